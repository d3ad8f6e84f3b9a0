#pragma once

#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tamberlode {

class ToggleSwitch;
struct ToolResult;

// The page "toolbox": six one-click conveniences as cards, two switches (keep the machine
// awake, keep NumLock on) and four actions (empty the recycle bin, restart Explorer, unblock a
// downloaded file, create a restore point). Every outcome lands in the one status line; only
// emptying the recycle bin asks first, and only the restore point leaves the GUI thread.
class ToolboxPanel : public PageWidget {
    Q_OBJECT

public:
    explicit ToolboxPanel(QWidget* parent = nullptr);

private:
    void setupUi();

    void onKeepAwakeToggled(bool on, ToggleSwitch* toggle);
    void onNumLockToggled(bool on, ToggleSwitch* toggle);
    void onEmptyRecycleBin();
    void onRestartExplorer();
    void onUnblockFile();
    void onCreateRestorePoint(QPushButton* button);

    QVBoxLayout* m_cardsLayout = nullptr;
    ToggleSwitch* m_keepAwakeSwitch = nullptr;
    ToggleSwitch* m_numLockSwitch = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tamberlode
