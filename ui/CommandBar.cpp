#include "ui/CommandBar.h"

#include "gui/Theme.h"
#include "guiservices/ActionManager.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tamberlode {

namespace {

const QString kMruKey = QStringLiteral("commandbar/mru");
constexpr qsizetype kMruLimit = 50;
constexpr int kNotRecentlyUsed = std::numeric_limits<int>::max();

struct RankKey {
    int score;
    int mruPosition;
    int index;
};

QString rowText(const CommandBar::Entry& entry)
{
    QString text =
        entry.category.isEmpty() ? entry.title : QStringLiteral("%1  \u203A  %2").arg(entry.category, entry.title);
    if (!entry.shortcut.isEmpty())
        text += QStringLiteral("    [%1]").arg(entry.shortcut);
    return text;
}

} // namespace

CommandBar::CommandBar(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("命令面板"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setModal(true);
    resize(560, 360);
    // The width is the palette's own: a long query neither widens it past the window nor leaves
    // it wide for the next opening.
    setFixedWidth(560);
    // Taken once: the window keeps one palette for its life, in the colours it was first built with.
    setStyleSheet(QStringLiteral("QDialog { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(themeColorBackground(), themeColorBorder()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(QStringLiteral("搜索面板、工具或操作..."));
    searchField->setClearButtonEnabled(true);
    searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;   border-bottom: 1px "
                                              "solid %1;   padding: 14px 18px; font-size: 14px; color: %2; }"
                                              "QLineEdit:focus { border-bottom: 1px solid %3; }")
                                   .arg(themeColorBorder(), themeColorText(), themeColorAccent()));
    connect(searchField, &QLineEdit::textChanged, this, &CommandBar::onTextChanged);
    layout->addWidget(searchField, 0);

    resultList = new QListWidget(this);
    resultList->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none;   font-size: 13px; "
                       "color: %1; outline: none; }"
                       "QListWidget::item { padding: 8px 18px; border: none; }"
                       "QListWidget::item:hover { background: %2; }"
                       "QListWidget::item:selected { background: %3; color: %4; }")
            .arg(themeColorText(), themeColorHover(), themeColorAccentSoft(), themeColorAccent()));
    connect(resultList, &QListWidget::itemActivated, this, &CommandBar::onItemActivated);
    layout->addWidget(resultList, 1);

    emptyLabel = new QLabel(this);
    emptyLabel->setAlignment(Qt::AlignCenter);
    emptyLabel->setWordWrap(true);
    // A query without a break in it asks for no width of its own.
    emptyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    emptyLabel->setTextFormat(Qt::RichText);
    emptyLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; padding: 36px 24px; }").arg(themeColorTextSecondary()));
    emptyLabel->hide();
    layout->addWidget(emptyLabel, 1);

    loadMru();
}

void CommandBar::addEntry(Entry entry)
{
    entries.append(std::move(entry));
}

void CommandBar::setEntries(QList<Entry> newEntries)
{
    entries = std::move(newEntries);
}

void CommandBar::addActionsFrom(ActionManager* registry, const QStringList& excluded)
{
    if (!registry)
        return;
    const QList<QAction*> actions = registry->actions();
    for (QAction* action : actions) {
        if (!action)
            continue;
        const QString id = action->property("tamberActionId").toString();
        if (id.isEmpty() || excluded.contains(id))
            continue;
        const QKeySequence shortcut = action->shortcut();
        // Guarded: an action deleted after it was added must not be triggered.
        const QPointer<QAction> target(action);
        entries.append({id, action->text().remove(QLatin1Char('&')), action->property("tamberCategory").toString(),
                        shortcut.isEmpty() ? QString() : shortcut.toString(QKeySequence::NativeText), [target] {
                            if (target)
                                target->trigger();
                        }});
    }
}

void CommandBar::onTextChanged(const QString& text)
{
    refresh(text);
}

// The query is matched exactly as typed, blanks included; only the listing order and the
// empty-state text treat a query of blanks as no query.
int CommandBar::score(const Entry& entry, const QString& query)
{
    if (query.isEmpty())
        return 1;
    const QString needle = query.toLower();
    const qsizetype inTitle = entry.title.toLower().indexOf(needle);
    if (inTitle >= 0)
        return 110 - int(std::min<qsizetype>(inTitle, 9));
    const qsizetype inCategory = entry.category.toLower().indexOf(needle);
    if (inCategory >= 0)
        return 55 - int(std::min<qsizetype>(inCategory, 5));
    return 0;
}

void CommandBar::refresh(const QString& query)
{
    visible.clear();
    resultList->clear();
    const bool queryPresent = !query.trimmed().isEmpty();

    QList<RankKey> ranked;
    for (int i = 0; i < entries.size(); ++i) {
        const int s = score(entries.at(i), query);
        if (s <= 0)
            continue;
        const qsizetype position = mru.indexOf(entries.at(i).id);
        ranked.append({s, position < 0 ? kNotRecentlyUsed : int(position), i});
    }
    std::sort(ranked.begin(), ranked.end(), [queryPresent](const RankKey& a, const RankKey& b) {
        if (queryPresent && a.score != b.score)
            return a.score > b.score;
        if (a.mruPosition != b.mruPosition)
            return a.mruPosition < b.mruPosition;
        return a.index < b.index;
    });

    for (const RankKey& key : std::as_const(ranked)) {
        const Entry& entry = entries.at(key.index);
        auto* row = new QListWidgetItem(rowText(entry), resultList);
        row->setData(Qt::UserRole, int(visible.size()));
        visible.append(entry);
    }

    if (visible.isEmpty()) {
        showEmptyState(queryPresent ? query.trimmed() : QString());
        return;
    }
    emptyLabel->hide();
    resultList->show();
    resultList->setCurrentRow(0);
}

void CommandBar::showEmptyState(const QString& query)
{
    resultList->hide();
    emptyLabel->setText(
        query.isEmpty() ? QStringLiteral("<b>输入关键词执行命令</b><br>面板导航、全局操作和快捷入口会在这里匹配显示。")
                        : QStringLiteral("<b>没有匹配命令: %1</b><br>试试输入功能名、面板名、操作关键词或快捷键提示。")
                              .arg(query.toHtmlEscaped()));
    emptyLabel->show();
}

void CommandBar::onItemActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= visible.size())
        return;
    // Copied first: the command may change the palette's entries, and it runs only once the
    // palette is closed, so the window it acts on is not behind a modal dialog.
    const std::function<void()> run = visible.at(index).run;
    recordUse(visible.at(index).id);
    accept();
    if (run)
        run();
}

void CommandBar::recordUse(const QString& id)
{
    if (id.isEmpty())
        return;
    mru.removeAll(id);
    mru.prepend(id);
    while (mru.size() > kMruLimit)
        mru.removeLast();
    QSettings().setValue(kMruKey, mru);
}

void CommandBar::loadMru()
{
    mru = QSettings().value(kMruKey).toStringList();
}

void CommandBar::keyPressEvent(QKeyEvent* event)
{
    // The search field keeps the focus; the keys it leaves alone steer the list from here.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: steerList(event); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: onItemActivated(resultList->currentItem()); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// Handed straight to the list rather than through the application: where the list cannot move
// (no row, first row and Up, last row and Down) it ignores the key, and an ignored key travels
// on to the list's parent, this palette, which would send it to the list again, for ever.
void CommandBar::steerList(QKeyEvent* event)
{
    static_cast<QObject*>(resultList)->event(event);
    event->accept();
}

void CommandBar::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On the primary screen, centred and a third of the way down, wherever the main window is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize current = size().isValid() ? size() : sizeHint();
        move((available.left() + available.right()) / 2 - current.width() / 2,
             available.top() + (available.height() - current.height()) / 3);
    }
    searchField->clear();
    refresh(QString());
    searchField->setFocus();
    raise();
    activateWindow();
}

} // namespace tamberlode
