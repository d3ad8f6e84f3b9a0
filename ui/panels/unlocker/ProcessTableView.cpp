/*
 * Sets up a list-like table for the process rows: its style, its row height and the widths of its
 * columns. The constructor does what needs no model. Column widths wait for setModel, since the
 * header has no sections to size before a model is attached.
 */
#include "ui/panels/unlocker/ProcessTableView.h"

#include "gui/Theme.h"
#include "ui/widgets/TableStyle.h"

#include <QHeaderView>

namespace tamberlode {

namespace {

constexpr int kRowHeight = 32;
constexpr int kCheckWidth = 40;
constexpr int kPidWidth = 80;
constexpr int kRightsWidth = 100;

} // namespace

ProcessTableView::ProcessTableView(QWidget* parent)
    : QTableView(parent)
{
    applyStyle();
    tablestyle::setUpListTable(this);
    setSortingEnabled(false);
    setWordWrap(false);
    // Cutting in the middle keeps both ends of a long name readable, so the extension stays
    // visible.
    setTextElideMode(Qt::ElideMiddle);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tablestyle::installRowHover(this);
}

void ProcessTableView::setModel(QAbstractItemModel* model)
{
    // The base class must take the model first: configureColumns asks model() for its columns and
    // addresses header sections that exist only from then on.
    QTableView::setModel(model);
    configureColumns();
}

void ProcessTableView::applyStyle()
{
    // This table sits inside the page's framed box, hence no border of its own.
    setStyleSheet(
        QStringLiteral(
            "QTableView { background: palette(base); border: none; outline: none; font-size: 13px; color: %1; "
            "selection-background-color: %2; selection-color: %3; alternate-background-color: %4; }\n"
            "QTableView::item { padding: 4px 8px; border: none; }\n"
            "QTableView::item:hover { background: %5; }\n"
            "QTableView::item:selected, QTableView::item:selected:hover { background: %2; }\n"
            "QHeaderView { background: palette(base); border: none; }\n"
            "QTableCornerButton::section { background: palette(base); border: none; }\n"
            "QHeaderView::section { background: palette(base); color: %6; padding: 6px 8px; border: none; "
            "border-bottom: 1px solid %5; font-size: 11px; font-weight: 400; }\n"
            "QToolTip { background-color: #0F172A; color: #F8FAFC; border: none; border-radius: 6px; "
            "padding: 6px 10px; }\n")
            .arg(QLatin1String(themeColorText()), QLatin1String(themeColorAccentSoft()),
                 QLatin1String(themeColorTextEmphasis()), QLatin1String(themeColorBackgroundAlt()),
                 QLatin1String(themeColorHover()), QLatin1String(themeColorTextSecondary())));
}

// The widths belong to the five process columns; another model keeps the header's defaults.
void ProcessTableView::configureColumns()
{
    // Also covers a null model, which detaches the table and leaves no section to configure.
    if (!model() || model()->columnCount() <= 4)
        return;
    QHeaderView* header = horizontalHeader();
    const auto fixed = [header](int column, int width) {
        // Fixed mode stops the user from dragging the section; resizeSection still works in it.
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    };
    fixed(0, kCheckWidth);
    fixed(1, kPidWidth);
    // Name and path share what the fixed columns leave: a header 820 pixels wide has 820 - 40 - 80
    // - 100 = 600 left, so each gets 300.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    fixed(4, kRightsWidth);
}

} // namespace tamberlode
