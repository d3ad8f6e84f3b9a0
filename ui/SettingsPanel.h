#pragma once

#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QButtonGroup;
class QSpinBox;
class QVBoxLayout;

namespace tamberlode {

class SettingsService;
class ToggleSwitch;

// The settings page: sampling, thresholds, alert ring size, autostart, start minimised, the AI
// profiles and the theme, then the about section. Every change is written the moment the
// control changes; the page reads the settings once, when it is built, and then only writes.
class SettingsPanel : public PageWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(QWidget* parent = nullptr);

protected:
    void firstShown() override;

private:
    void setupUi();
    void loadValues();
    void addRow(QVBoxLayout* card, const QString& title, const QString& hint, QWidget* control);
    // A spin box of the page whose every accepted value goes to `setter` at once.
    QSpinBox* makeSpinBox(int minimum, int maximum, int step, const QString& suffix,
                          void (SettingsService::*setter)(int));
    static QString spinBoxStyle();
    void onThemeClicked(int id);
    void onAutoStartToggled(bool on);

    QSpinBox* m_intervalSpin = nullptr;
    QSpinBox* m_cpuSpin = nullptr;
    QSpinBox* m_memSpin = nullptr;
    QSpinBox* m_ringSpin = nullptr;
    QButtonGroup* m_themeGroup = nullptr;
    ToggleSwitch* m_autoStartSwitch = nullptr;
    ToggleSwitch* m_startMinSwitch = nullptr;
};

} // namespace tamberlode
