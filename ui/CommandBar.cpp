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

    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("搜索面板、工具或操作..."));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none;   border-bottom: 1px "
                       "solid %1;   padding: 14px 18px; font-size: 14px; color: %2; }"
                       "QLineEdit:focus { border-bottom: 1px solid %3; }")
            .arg(themeColorBorder(), themeColorText(), themeColorAccent()));
    connect(m_searchField, &QLineEdit::textChanged, this, &CommandBar::onTextChanged);
    layout->addWidget(m_searchField, 0);

    m_resultList = new QListWidget(this);
    m_resultList->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none;   font-size: 13px; "
                       "color: %1; outline: none; }"
                       "QListWidget::item { padding: 8px 18px; border: none; }"
                       "QListWidget::item:hover { background: %2; }"
                       "QListWidget::item:selected { background: %3; color: %4; }")
            .arg(themeColorText(), themeColorHover(), themeColorAccentSoft(), themeColorAccent()));
    connect(m_resultList, &QListWidget::itemActivated, this, &CommandBar::onItemActivated);
    layout->addWidget(m_resultList, 1);

    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    // A query without a break in it asks for no width of its own.
    m_emptyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_emptyLabel->setTextFormat(Qt::RichText);
    m_emptyLabel->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 13px; padding: 36px 24px; }").arg(themeColorTextSecondary()));
    m_emptyLabel->hide();
    layout->addWidget(m_emptyLabel, 1);

    loadMru();
}

void CommandBar::addEntry(Entry entry)
{
    m_entries.append(std::move(entry));
}

void CommandBar::setEntries(QList<Entry> newEntries)
{
    m_entries = std::move(newEntries);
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
        m_entries.append({id, action->text().remove(QLatin1Char('&')), action->property("tamberCategory").toString(),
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
    m_visible.clear();
    m_resultList->clear();
    const bool queryPresent = !query.trimmed().isEmpty();

    QList<RankKey> ranked;
    for (int i = 0; i < m_entries.size(); ++i) {
        const int s = score(m_entries.at(i), query);
        if (s <= 0)
            continue;
        const qsizetype position = m_mru.indexOf(m_entries.at(i).id);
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
        const Entry& entry = m_entries.at(key.index);
        auto* row = new QListWidgetItem(rowText(entry), m_resultList);
        row->setData(Qt::UserRole, int(m_visible.size()));
        m_visible.append(entry);
    }

    if (m_visible.isEmpty()) {
        showEmptyState(queryPresent ? query.trimmed() : QString());
        return;
    }
    m_emptyLabel->hide();
    m_resultList->show();
    m_resultList->setCurrentRow(0);
}

void CommandBar::showEmptyState(const QString& query)
{
    m_resultList->hide();
    m_emptyLabel->setText(
        query.isEmpty() ? QStringLiteral("<b>输入关键词执行命令</b><br>面板导航、全局操作和快捷入口会在这里匹配显示。")
                        : QStringLiteral("<b>没有匹配命令: %1</b><br>试试输入功能名、面板名、操作关键词或快捷键提示。")
                              .arg(query.toHtmlEscaped()));
    m_emptyLabel->show();
}

void CommandBar::onItemActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_visible.size())
        return;
    // Copied first: the command may change the palette's entries, and it runs only once the
    // palette is closed, so the window it acts on is not behind a modal dialog.
    const std::function<void()> run = m_visible.at(index).run;
    recordUse(m_visible.at(index).id);
    accept();
    if (run)
        run();
}

void CommandBar::recordUse(const QString& id)
{
    if (id.isEmpty())
        return;
    m_mru.removeAll(id);
    m_mru.prepend(id);
    while (m_mru.size() > kMruLimit)
        m_mru.removeLast();
    QSettings().setValue(kMruKey, m_mru);
}

void CommandBar::loadMru()
{
    m_mru = QSettings().value(kMruKey).toStringList();
}

void CommandBar::keyPressEvent(QKeyEvent* event)
{
    // The search field keeps the focus; the keys it leaves alone steer the list from here.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: steerList(event); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: onItemActivated(m_resultList->currentItem()); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(event);
    }
}

// Handed straight to the list rather than through the application: where the list cannot move
// (no row, first row and Up, last row and Down) it ignores the key, and an ignored key travels
// on to the list's parent, this palette, which would send it to the list again, for ever.
void CommandBar::steerList(QKeyEvent* event)
{
    static_cast<QObject*>(m_resultList)->event(event);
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
    m_searchField->clear();
    refresh(QString());
    m_searchField->setFocus();
    raise();
    activateWindow();
}

} // namespace tamberlode
