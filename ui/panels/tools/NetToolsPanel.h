#pragma once

#include "core/records/ToolResult.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tamberlode {

// The page "nettools": the hosts file in an editor (reload, save with a backup and a DNS
// flush), DNS presets applied to every active interface at once, and a DNS cache flush. The
// system-tools service does the work; the status line shows each of its answers unchanged.
class NetToolsPanel : public PageWidget {
    Q_OBJECT

public:
    explicit NetToolsPanel(QWidget* parent = nullptr);

    void loadHosts();

private:
    void setupUi();
    QWidget* buildHostsButtonRow();
    QWidget* buildPresetRow();
    QWidget* buildFlushRow();

    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tamberlode
