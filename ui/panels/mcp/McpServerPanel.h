#pragma once

#include "mcp/clients/McpSetupRecords.h"
#include "ui/widgets/PageWidget.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tamberlode {

// The page on which the user registers the sidecar with the AI clients and takes it out again:
// where the sidecar is, a handshake that proves it answers, one row per configuration target
// with the state of its entry, bulk actions and ready-made snippets. Every file operation and the
// handshake are mcpsetup's; they run synchronously on the GUI thread. Rows are built once, their
// states are read again on every show.
class McpServerPanel : public PageWidget {
    Q_OBJECT

public:
    explicit McpServerPanel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void shown() override;

private:
    // One configuration target; the widgets belong to the row's frame.
    struct ClientRow {
        QString configPath;
        mcpsetup::ConfigFormat format = mcpsetup::ConfigFormat::JsonMcpServers;
        QString clientName;
        QLabel* statusLabel = nullptr;
        QPushButton* connectButton = nullptr;
        QPushButton* removeButton = nullptr;
    };

    void buildUi();
    QWidget* buildEndpointCard();
    QWidget* buildBulkRow();
    QWidget* buildClientList();
    QWidget* buildClientCard(const mcpsetup::AiClient& client);
    QWidget* buildClientRow(const mcpsetup::AiClient& client, const mcpsetup::AiClientInstance& instance);
    QWidget* buildToolsCard();
    QPushButton* makeButton(const QString& text, const QString& style, const QString& toolTip = {});

    void refreshRow(const ClientRow& row);
    void refreshAll();
    void connectRow(int index);
    void removeRow(int index);
    void connectAll();
    void removeAll();
    void runSelfTest();
    void copyToClipboard(const QString& text, const QString& confirmation);
    void showMessage(const QString& text, const char* color);

    QList<ClientRow> m_rows;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_selfTestButton = nullptr;
};

} // namespace tamberlode
