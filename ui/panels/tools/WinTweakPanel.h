#pragma once

#include "services/WinTweakService.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace tamberlode {

class ToggleSwitch;

// The page "tweaks": one switch per shell tweak of the tweak service, grouped under their
// category headings, applied the moment it is flipped. The service records every change
// itself; the page only reverts a switch the service refused and marks the Explorer restart
// that some tweaks need. Where there is no registry it shows a notice and nothing else.
class WinTweakPanel : public PageWidget {
    Q_OBJECT

public:
    // `supported` is the platform's answer; the default asks the tweak service.
    explicit WinTweakPanel(QWidget* parent = nullptr, bool supported = WinTweakService::isSupported());

    void markRestartNeeded();

private:
    void setupUi(bool supported);
    void buildCards();
    void addTweakCard(const TweakDef& tweak);
    QWidget* buildRestartRow();

    void onSwitchToggled(ToggleSwitch* toggle, const QString& id, bool needsExplorerRestart, bool on);
    void onRestartClicked();

    QVBoxLayout* m_layout = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QPushButton* m_restartButton = nullptr;
    bool m_restartPending = false;
};

} // namespace tamberlode
