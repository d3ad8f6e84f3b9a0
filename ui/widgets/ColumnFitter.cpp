#include "ui/widgets/ColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>

namespace tamberlode {

void ColumnFitter::install(QTableView* view, int column)
{
    auto* fitter = new ColumnFitter(view, column);
    view->viewport()->installEventFilter(fitter);
    connect(view->horizontalHeader(), &QHeaderView::sectionCountChanged, fitter, &ColumnFitter::fit);
    fitter->fit();
}

ColumnFitter::ColumnFitter(QTableView* view, int column)
    : QObject(view)
    , m_view(view)
    , m_column(column)
    , m_givenWidths(givenWidths())
{
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && m_view && watched == m_view->viewport())
        fit();
    return false;
}

int ColumnFitter::headerNeed(int logical) const
{
    const QHeaderView* header = m_view->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = logical;
    option.orientation = Qt::Horizontal;
    option.fontMetrics = header->fontMetrics();
    option.text = header->model() ? header->model()->headerData(logical, Qt::Horizontal).toString() : QString();
    if (header->isSortIndicatorShown())
        option.sortIndicator = QStyleOptionHeader::SortDown; // room for it on any column it may move to
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

// A stretched last section fills what is left, but the header never makes it narrower than its
// default section size.
int ColumnFitter::stretchedLastNeed() const
{
    const QHeaderView* header = m_view->horizontalHeader();
    return std::max(headerNeed(header->logicalIndex(header->count() - 1)), header->defaultSectionSize());
}

void ColumnFitter::fit()
{
    if (!m_view || m_fitting)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    if (header->count() != int(m_givenWidths.size()))
        m_givenWidths = givenWidths();
    m_fitting = true;
    // Each column starts from the width it was given; a stretched last column counts only what
    // its header needs (it takes the rest by itself). Where that is more than the viewport
    // shows, the chosen column gives way first, then the others from the left, none below
    // what its own header needs.
    const int last = header->logicalIndex(header->count() - 1);
    const bool lastStretches = header->stretchLastSection();
    QList<int> widths = m_givenWidths;
    int total = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        total += logical == last && lastStretches ? stretchedLastNeed() : widths.at(logical);
    }
    int excess = total - m_view->viewport()->width();
    QList<int> order{m_column};
    for (int logical = 0; logical < header->count(); ++logical) {
        if (logical != m_column && !(logical == last && lastStretches))
            order << logical;
    }
    for (const int logical : std::as_const(order)) {
        if (excess <= 0)
            break;
        if (logical >= header->count() || header->isSectionHidden(logical))
            continue;
        const int yielded = std::clamp(widths.at(logical) - headerNeed(logical), 0, excess);
        widths[logical] -= yielded;
        excess -= yielded;
    }
    for (int logical = 0; logical < header->count(); ++logical) {
        if (!(logical == last && lastStretches) && header->sectionSize(logical) != widths.at(logical))
            header->resizeSection(logical, widths.at(logical));
    }
    m_fitting = false;
}

QList<int> ColumnFitter::givenWidths() const
{
    QList<int> widths;
    const QHeaderView* header = m_view->horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical)
        widths << header->sectionSize(logical);
    return widths;
}

} // namespace tamberlode
