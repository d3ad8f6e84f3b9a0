#pragma once

#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tamberlode {

// The page "ports": which process holds a port, or every TCP listener, asked afresh from the
// connection list at each query; the process of a selected row can be ended after a yes/no
// question. The page does nothing until the user asks.
class PortPanel : public PageWidget {
    Q_OBJECT

public:
    explicit PortPanel(QWidget* parent = nullptr);

private:
    void buildUi();
    QWidget* buildQueryRow();
    void buildTable();
    QWidget* buildFooter();

    void query();
    void listListeners();
    void killSelected();

    QLineEdit* m_portEdit = nullptr;
    QCheckBox* m_listenOnlyCheck = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_killButton = nullptr;
    QLabel* m_statusLabel = nullptr;
};

} // namespace tamberlode
