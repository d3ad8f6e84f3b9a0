#pragma once

#include <QTableView>

namespace tamberlode {

// The unlocker's locking-process table: unsorted, so rows stand in the query's order, with a
// narrow check column and whole-row hover.
class ProcessTableView : public QTableView {
    Q_OBJECT

public:
    explicit ProcessTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

private:
    void applyStyle();
    void configureColumns();
};

} // namespace tamberlode
