/*
 * Shows the clipboard service's text history in a searchable two-column table and lets the user
 * copy an entry back, delete it or clear the history. The service owns the data and the table is a
 * throwaway view: reload rebuilds it in full on first show and on itemsChanged. Searching only
 * hides rows, so row numbers keep matching the service's indexes. Copying and deleting both get
 * their row from actionRow, which also decides whether their buttons are enabled.
 */
#include "ui/panels/tools/ClipboardHistoryPanel.h"

#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "guiservices/ClipboardService.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The page's status line: 12 px, led by a dot.
constexpr stylesheet::StatusLook kStatusLook{12, true};

constexpr int kTimeColumn = 0;
constexpr int kTextColumn = 1;

// One line per entry in the table; the tooltip keeps the text as it was copied.
QString flattened(const QString& text)
{
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

ClipboardHistoryPanel::ClipboardHistoryPanel(QWidget* parent)
    : PageWidget(parent)
{
    // The widgets must exist before the service is connected, because reload uses the table,
    // search field, status label and buttons without null checks.
    buildUi();
    connect(&ClipboardService::instance(), &ClipboardService::itemsChanged, this, &ClipboardHistoryPanel::reload);
}

void ClipboardHistoryPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("剪贴板历史"),
                                      QStringLiteral("后台记录复制的文本  ·  点击回填到剪贴板  ·  最多保留 200 条"),
                                      this));

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("搜索历史内容…"));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(stylesheet::textField() + QStringLiteral("QLineEdit { padding: 6px 12px; }"));
    connect(m_search, &QLineEdit::textChanged, this, &ClipboardHistoryPanel::applyFilter);
    layout->addWidget(m_search);

    buildTable();
    layout->addWidget(m_table, 1);
    layout->addWidget(buildBottomRow());
}

void ClipboardHistoryPanel::buildTable()
{
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("clipboard-table"));
    tablestyle::setUpRecordTable(m_table, {QStringLiteral("时间"), QStringLiteral("内容")});
    // Unsorted, so a row number is the entry's index in the service's history.
    m_table->setSortingEnabled(false);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &ClipboardHistoryPanel::updateButtons);
    connect(m_table, &QTableWidget::itemDoubleClicked, this, &ClipboardHistoryPanel::onCopyBack);
}

QWidget* ClipboardHistoryPanel::buildBottomRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_status = new QLabel(row);
    m_status->setObjectName(QStringLiteral("clipboard-status"));
    m_status->setTextFormat(Qt::PlainText);
    stylesheet::showStatus(m_status, QStringLiteral("就绪"), themeColorTextSecondary(), kStatusLook);
    layout->addWidget(m_status, 1);

    const QString outline = stylesheet::outlineButton() + stylesheet::plainBorderWhenDisabled();
    m_copyBackButton = stylesheet::button(QStringLiteral("回填剪贴板"), outline, row);
    m_clearButton = stylesheet::button(QStringLiteral("清空"), outline, row);
    m_deleteButton = stylesheet::button(QStringLiteral("删除"), stylesheet::dangerOutlineButton(), row);
    // Nothing is selected yet, so the two row actions start disabled. The clear button stays
    // enabled and its handler copes with an empty table.
    m_copyBackButton->setEnabled(false);
    m_deleteButton->setEnabled(false);
    for (QPushButton* button : {m_copyBackButton, m_clearButton, m_deleteButton})
        layout->addWidget(button);
    connect(m_copyBackButton, &QPushButton::clicked, this, &ClipboardHistoryPanel::onCopyBack);
    connect(m_clearButton, &QPushButton::clicked, this, &ClipboardHistoryPanel::onClearClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &ClipboardHistoryPanel::onDeleteClicked);
    return row;
}

// Loads entries the service already held before this panel connected; itemsChanged only covers
// later changes. A change may also have filled the table before the first show, which is harmless
// since reload starts over.
void ClipboardHistoryPanel::firstShown()
{
    reload();
}

void ClipboardHistoryPanel::reload()
{
    const QList<ClipboardItem> items = ClipboardService::instance().items();
    const QBrush timeColour{QColor(QLatin1String(themeColorTextTertiary()))};
    // Dropping to zero rows deletes the old items and the current row with them, so a selection
    // doesn't survive a reload and can't slide onto a different entry.
    m_table->setRowCount(0);
    m_table->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        const ClipboardItem& item = items.at(row);
        auto* time = new QTableWidgetItem(item.time.toString(QStringLiteral("MM-dd HH:mm:ss")));
        time->setForeground(timeColour);
        auto* text = new QTableWidgetItem(flattened(item.text));
        text->setToolTip(item.text);
        // The cell's own text is flattened, so the exact text is kept here for searching and
        // copying back.
        text->setData(Qt::UserRole, item.text);
        m_table->setItem(row, kTimeColumn, time);
        m_table->setItem(row, kTextColumn, text);
    }
    // New rows start out visible, so the search still in the field has to be applied again.
    applyFilter();
    updateButtons();
    stylesheet::showStatus(m_status, QStringLiteral("共 %1 条历史").arg(items.size()), themeColorTextSecondary(),
                           kStatusLook);
}

void ClipboardHistoryPanel::applyFilter()
{
    // Decided on the text as recorded: a needle across a line break that the cell shows as a
    // blank does not match.
    const QString needle = m_search->text().trimmed();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem* text = m_table->item(row, kTextColumn);
        const bool shown =
            needle.isEmpty() || (text && text->data(Qt::UserRole).toString().contains(needle, Qt::CaseInsensitive));
        m_table->setRowHidden(row, !shown);
    }
    // Hiding a row doesn't raise a selection change, yet it can make the current row unusable, so
    // the buttons are refreshed here.
    updateButtons();
}

// Returns the current row, or -1 if there is none, the search hides it or it has no text item.
// With row 3 current and a search that hides it, the result is -1 and both row actions do nothing
// until it is visible again or another row is picked.
int ClipboardHistoryPanel::actionRow() const
{
    const int row = m_table->currentRow();
    if (row < 0 || m_table->isRowHidden(row) || !m_table->item(row, kTextColumn))
        return -1;
    return row;
}

void ClipboardHistoryPanel::updateButtons()
{
    const bool usable = actionRow() >= 0;
    m_copyBackButton->setEnabled(usable);
    m_deleteButton->setEnabled(usable);
}

void ClipboardHistoryPanel::onCopyBack()
{
    const int row = actionRow();
    if (row < 0)
        return;
    // toString gives a separate string, so the text stays valid even if the call leads to a reload
    // that deletes the item.
    ClipboardService::instance().copyBack(m_table->item(row, kTextColumn)->data(Qt::UserRole).toString());
    stylesheet::showStatus(m_status, QStringLiteral("已回填到剪贴板, 可 Ctrl+V 粘贴"), themeColorTextSecondary(),
                           kStatusLook);
}

void ClipboardHistoryPanel::onDeleteClicked()
{
    const int row = actionRow();
    if (row < 0)
        return;
    // Hidden rows still count: if the search leaves only rows 2 and 5 visible, deleting the lower
    // one passes 5, its index in the full history.
    ClipboardService::instance().remove(row);
    // Set after the removal, so that a reload triggered during the call can't replace this message
    // with its entry count.
    stylesheet::showStatus(m_status, QStringLiteral("已删除 1 条"), themeColorTextSecondary(), kStatusLook);
}

void ClipboardHistoryPanel::onClearClicked()
{
    // Counts hidden rows too, so clearing works on the whole history even when the search matches
    // nothing.
    if (m_table->rowCount() == 0)
        return;
    if (messagebox::exec(this, QMessageBox::Warning, QStringLiteral("清空剪贴板历史"),
                         QStringLiteral("确定清空全部剪贴板历史? 该操作不可撤销。"),
                         QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    ClipboardService::instance().clear();
    stylesheet::showStatus(m_status, QStringLiteral("已清空"), themeColorTextSecondary(), kStatusLook);
}

} // namespace tamberlode
