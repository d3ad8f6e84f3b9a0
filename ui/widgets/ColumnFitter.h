#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTableView;

namespace tamberlode {

// Keeps every header of a table whole when the table is narrower than its columns' widths:
// one wide column (a name or a path, whose cells elide anyway) gives up width first, then the
// others, none below what its own header needs, so that no column is pushed out of sight behind
// a scroll bar. Where the table is wide enough the columns keep the widths they were given.
class ColumnFitter : public QObject {
    Q_OBJECT

public:
    // Fits `view` from now on, taking width from `column`; owned by the view.
    static void install(QTableView* view, int column);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColumnFitter(QTableView* view, int column);

    void fit();
    int headerNeed(int logical) const;
    int stretchedLastNeed() const;
    QList<int> givenWidths() const;

    QPointer<QTableView> m_view;
    int m_column = 0;
    // The widths the page gave its columns, which the fitter returns to when there is room.
    QList<int> m_givenWidths;
    bool m_fitting = false;
};

} // namespace tamberlode
