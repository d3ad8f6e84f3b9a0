#pragma once

#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tamberlode {

// The page "clipboard": the texts the clipboard service records, newest first, searchable,
// each one copied back, deleted or all cleared through the service. The page keeps no data:
// every change of the history refills its table, shown or not.
class ClipboardHistoryPanel : public PageWidget {
    Q_OBJECT

public:
    explicit ClipboardHistoryPanel(QWidget* parent = nullptr);

protected:
    void firstShown() override;

private:
    void buildUi();
    void buildTable();
    QWidget* buildBottomRow();

    void reload();
    void applyFilter();
    void updateButtons();
    // The row whose entry the actions work on, or -1.
    int actionRow() const;

    void onCopyBack();
    void onDeleteClicked();
    void onClearClicked();

    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_copyBackButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tamberlode
