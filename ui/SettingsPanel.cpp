/*
 * Builds the settings page as a column of cards in a scroll area and ties its controls to
 * SettingsService. Building comes first, then the stored values are filled in, and the autostart
 * state follows at the first show. Number boxes and the start-minimised switch are connected
 * straight to a setter of the service, while autostart and theme pass through slots here, because
 * one can fail and has to be undone and the other is skipped when nothing changes. Wherever code
 * rather than the user moves a box or switch, its signals are blocked, so that loading a value
 * does not write it back.
 */
#include "ui/SettingsPanel.h"

#include "ai/pages/AiProfilePanel.h"
#include "core/SettingsService.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "guiservices/TrayService.h"
#include "ui/AboutSection.h"
#include "ui/SettingsCard.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tamberlode {

namespace {

// The minimum and maximum pairs feed both the spin box ranges and the hint texts, so changing one
// here keeps the two in step.
constexpr int kIntervalMin = 500;
constexpr int kIntervalMax = 5000;
// Shown in the hint only: the box starts from what SettingsService returns, and nothing here falls
// back to this number. The ring default below works the same way.
constexpr int kIntervalDefault = 1000;
constexpr int kRingMin = 100;
constexpr int kRingMax = 10000;
constexpr int kRingDefault = 1000;
// This and the three threshold numbers after it only fill in the memory hint. Changing them alters
// the text, not when a notification appears or which value is saved.
constexpr int kThresholdCooldownSeconds = 60;
constexpr int kThresholdRaisedFrom = 1;
constexpr int kThresholdRaisedTo = 49;
constexpr int kThresholdFloor = 50;
constexpr int kAutoStartMessageMs = 5000;

// Theme button ids, in the order the buttons stand.
const QStringList kThemeModes{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("system")};

} // namespace

SettingsPanel::SettingsPanel(QWidget* parent)
    : PageWidget(parent)
{
    // Has to run before loadValues, which uses the spin boxes, the start-minimised switch and the
    // theme group without a null check.
    setupUi();
    loadValues();
}

QString SettingsPanel::spinBoxStyle()
{
    // %1 is the text colour, %2 the border, also used for the lines beside the arrows, %3 the
    // accent on hover and focus, %4 the tint behind a hovered arrow. One arg() call with all four
    // fills every place in a single pass. The colours are fixed when the string is built, so a box
    // keeps them until it gets a new sheet.
    return QStringLiteral("QSpinBox { background: palette(base); color: %1; border: 1px solid %2; border-radius: 6px; "
                          "padding: 4px 8px; min-width: 132px; min-height: 22px; }"
                          "QSpinBox:hover, QSpinBox:focus { border-color: %3; }"
                          "QSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; "
                          "width: 20px; border-left: 1px solid %2; border-top-right-radius: 6px; "
                          "background: transparent; }"
                          "QSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; "
                          "width: 20px; border-left: 1px solid %2; border-bottom-right-radius: 6px; "
                          "background: transparent; }"
                          "QSpinBox::up-button:hover, QSpinBox::down-button:hover { background: %4; }"
                          "QSpinBox::up-arrow { image: url(:/icons/misc/chevron-up.svg); width: 10px; height: 10px; }"
                          "QSpinBox::down-arrow { image: url(:/icons/misc/chevron-down.svg); width: 10px; "
                          "height: 10px; }")
        .arg(tokenText(themeColorText()), tokenText(themeColorBorder()), tokenText(themeColorAccent()),
             tokenText(themeColorHover()));
}

// While the user types, only numbers inside the range reach the setter. With the 500 to 5000
// interval box, typing 1500 passes 1, 15 and 150 in silence and writes 1500; with a 0 to 100
// threshold box, typing 85 writes 8 and then 85.
QSpinBox* SettingsPanel::makeSpinBox(int minimum, int maximum, int step, const QString& suffix,
                                     void (SettingsService::*setter)(int))
{
    auto* spin = new QSpinBox(this);
    // Set before the signal is connected: a new box holds 0, so a minimum of 500 moves its value,
    // and with the connection in place that would overwrite the stored setting.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setSuffix(suffix);
    setToolTipStyledSheet(spin, spinBoxStyle());
    // Keyboard tracking stays on: each value the box accepts while the user types is written.
    connect(spin, &QSpinBox::valueChanged, &SettingsService::instance(), setter);
    return spin;
}

void SettingsPanel::setupUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);

    auto* header =
        new PanelHeader(QStringLiteral("设置"),
                        QStringLiteral("运行时参数 · 阈值告警 · AI 配置 · 外观主题 —— 修改即时生效,无需重启"), this);
    header->addChip(QStringLiteral("Ctrl+,"));
    layout->addWidget(header);

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, which lets the word-wrapped hints break into
    // lines instead of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setToolTipStyledSheet(scroll, QStringLiteral("QScrollArea { background: transparent; border: none; }"));

    // Made without a parent, as the scroll area takes ownership in setWidget below. The sheet
    // names the object, so the transparent background stays off the cards inside.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsScrollContent"));
    setToolTipStyledSheet(content, QStringLiteral("#settingsScrollContent { background: transparent; }"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 4, 0);
    contentLayout->setSpacing(14);

    QVBoxLayout* monitor = makeCard(content, contentLayout, QStringLiteral("实时监控"));
    m_intervalSpin =
        makeSpinBox(kIntervalMin, kIntervalMax, 100, QStringLiteral(" ms"), &SettingsService::setMonitorIntervalMs);
    addRow(monitor, QStringLiteral("采样间隔"),
           QStringLiteral("PDH 周期采样间隔。范围 %1 - %2 ms,默认 %3 ms。修改立即生效。")
               .arg(QString::number(kIntervalMin), QString::number(kIntervalMax), QString::number(kIntervalDefault)),
           m_intervalSpin);
    m_cpuSpin = makeSpinBox(0, 100, 1, QStringLiteral(" %"), &SettingsService::setCpuThresholdPercent);
    // Qt shows this text in place of the number and suffix at the minimum, so 0 reads as switched
    // off rather than "0 %".
    m_cpuSpin->setSpecialValueText(QStringLiteral("关闭"));
    addRow(monitor, QStringLiteral("CPU 阈值告警"),
           QStringLiteral("CPU 占用达该百分比时托盘弹通知 (每指标 60 秒冷却)。设 0 = 关闭。"), m_cpuSpin);
    m_memSpin = makeSpinBox(0, 100, 1, QStringLiteral(" %"), &SettingsService::setMemThresholdPercent);
    m_memSpin->setSpecialValueText(QStringLiteral("关闭"));
    // Nothing here sets the box again after an edit, so it goes on showing the number entered; the
    // hint is where the user learns that 1 to 49 is stored as 50.
    addRow(monitor, QStringLiteral("内存阈值告警"),
           QStringLiteral("内存占用达该百分比时托盘弹通知 (每指标 %1 秒冷却)。设 0 = 关闭; 设 %2 - %3 按 %4 保存。")
               .arg(QString::number(kThresholdCooldownSeconds), QString::number(kThresholdRaisedFrom),
                    QString::number(kThresholdRaisedTo), QString::number(kThresholdFloor)),
           m_memSpin);

    QVBoxLayout* alerts = makeCard(content, contentLayout, QStringLiteral("异常告警"));
    m_ringSpin = makeSpinBox(kRingMin, kRingMax, 100, QStringLiteral(" 条"), &SettingsService::setAlertRingBufferSize);
    addRow(alerts, QStringLiteral("保留事件数"),
           QStringLiteral(
               "内存中保留的最近告警事件条数。范围 %1 - %2 条,默认 %3 条。修改立即生效,调小时立即丢弃最旧的事件。")
               .arg(QString::number(kRingMin), QString::number(kRingMax), QString::number(kRingDefault)),
           m_ringSpin);

    QVBoxLayout* startup = makeCard(content, contentLayout, QStringLiteral("启动与后台"));
    m_autoStartSwitch = new ToggleSwitch(this);
    m_autoStartSwitch->setCursor(Qt::PointingHandCursor);
    // Goes through a slot of the panel, unlike the switch below, because the service returns a
    // result that may be a failure.
    connect(m_autoStartSwitch, &ToggleSwitch::toggled, this, &SettingsPanel::onAutoStartToggled);
    addRow(startup, QStringLiteral("开机自启动"),
           QStringLiteral(
               "登录 Windows 时自动启动 TamberLode —— 以管理员身份静默运行到托盘, 不弹 UAC(通过任务计划实现)。"),
           m_autoStartSwitch);
    m_startMinSwitch = new ToggleSwitch(this);
    m_startMinSwitch->setCursor(Qt::PointingHandCursor);
    connect(m_startMinSwitch, &ToggleSwitch::toggled, &SettingsService::instance(),
            &SettingsService::setStartMinimized);
    addRow(startup, QStringLiteral("启动后最小化到托盘"),
           QStringLiteral("启动时不显示主窗口, 直接最小化到系统托盘后台运行。双击托盘图标或全局热键可随时唤回主窗口。"),
           m_startMinSwitch);

    contentLayout->addWidget(new AiProfilePanel(content));

    QVBoxLayout* appearance = makeCard(content, contentLayout, QStringLiteral("外观"));
    auto* themes = new QWidget(this);
    setToolTipStyledSheet(themes, QStringLiteral("background: transparent;"));
    auto* themesLayout = new QHBoxLayout(themes);
    themesLayout->setContentsMargins(0, 0, 0, 0);
    themesLayout->setSpacing(18);
    m_themeGroup = new QButtonGroup(this);
    m_themeGroup->setExclusive(true);
    // Each label's index becomes its button id and is looked up in kThemeModes, so both lists need
    // the same length and order.
    const QStringList labels{QStringLiteral("亮色"), QStringLiteral("暗色"), QStringLiteral("跟随系统")};
    for (int id = 0; id < labels.size(); ++id) {
        // Both indicator states measure 18 px across, 14 + 2 × 2 unchecked and 8 + 2 × 5 checked,
        // so the label does not shift on a click. The radius of 9 is half of that and makes the
        // ring round.
        auto* button = new QRadioButton(labels.at(id), themes);
        button->setCursor(Qt::PointingHandCursor);
        // The indicator is drawn whether checked or not: a ring, and a thick accent ring when checked.
        button->setStyleSheet(
            QStringLiteral("QRadioButton { font-size: 13px; color: %1; background: transparent; }"
                           "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px; "
                           "border: 2px solid %2; background: palette(base); }"
                           "QRadioButton::indicator:hover { border-color: %3; }"
                           "QRadioButton::indicator:checked { border: 5px solid %3; width: 8px; height: 8px; }")
                .arg(tokenText(themeColorText()), tokenText(themeColorTextSecondary()), tokenText(themeColorAccent())));
        m_themeGroup->addButton(button, id);
        themesLayout->addWidget(button);
    }
    connect(m_themeGroup, &QButtonGroup::idClicked, this, &SettingsPanel::onThemeClicked);
    addRow(appearance, QStringLiteral("主题模式"),
           QStringLiteral("全 panel 暗色化已实现 — sidebar / 业务面板 / 菜单 / tooltip 全部跟随。切换立即生效 "
                          "(面板会重载,搜索/选中等临时状态会重置)。"),
           themes);

    contentLayout->addWidget(new AboutSection(content));
    // Takes the spare height on a tall window, so the cards keep their own height at the top.
    contentLayout->addStretch(1);

    // Comes after the content has its layout, as QScrollArea requires.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
}

// Lays out one setting: title and hint in a column that takes the free width, the control at the
// top right. An empty hint leaves just the title, and a null control gives a row of text alone.
void SettingsPanel::addRow(QVBoxLayout* card, const QString& title, const QString& hint, QWidget* control)
{
    auto* row = new QWidget;
    setToolTipStyledSheet(row, QStringLiteral("background: transparent;"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    auto* heading = new QLabel(title, row);
    setToolTipStyledSheet(heading, stylesheet::label(themeColorText(), 13));
    text->addWidget(heading);
    if (!hint.isEmpty()) {
        auto* hintLabel = new QLabel(hint, row);
        hintLabel->setWordWrap(true);
        setToolTipStyledSheet(hintLabel, stylesheet::label(themeColorTextSecondary(), 11));
        text->addWidget(hintLabel);
    }
    rowLayout->addLayout(text, 1);
    if (control) {
        // The controls were created as children of the panel; from here on the row owns them.
        control->setParent(row);
        rowLayout->addWidget(control, 0, Qt::AlignTop);
    }
    // The row has no parent until now; joining the card's layout makes it a child of the card.
    card->addWidget(row);
}

// Leaves out the autostart switch, which firstShown fills in.
void SettingsPanel::loadValues()
{
    const SettingsService& settings = SettingsService::instance();
    auto load = [](QSpinBox* spin, int value) {
        // Without the blocker setValue would call the connected setter. A value outside the range
        // is shown as the nearest limit and not written back: an interval of 200 would read 500.
        const QSignalBlocker blocker(spin);
        spin->setValue(value);
    };
    load(m_intervalSpin, settings.monitorIntervalMs());
    load(m_cpuSpin, settings.cpuThresholdPercent());
    load(m_memSpin, settings.memThresholdPercent());
    load(m_ringSpin, settings.alertRingBufferSize());
    {
        const QSignalBlocker blocker(m_startMinSwitch);
        m_startMinSwitch->setChecked(settings.startMinimized());
    }
    // Unknown modes read as light. The group reports clicks only, so checking writes nothing.
    const int themeId = std::max(0, int(kThemeModes.indexOf(settings.themeMode())));
    m_themeGroup->button(themeId)->setChecked(true);
}

void SettingsPanel::onThemeClicked(int id)
{
    // at() needs a valid index, and a button group uses negative ids for buttons added without
    // one.
    if (id < 0 || id >= kThemeModes.size())
        return;
    SettingsService& settings = SettingsService::instance();
    // The same mode again would rebuild every page for nothing.
    if (kThemeModes.at(id) != settings.themeMode())
        settings.setThemeMode(kThemeModes.at(id));
}

void SettingsPanel::onAutoStartToggled(bool on)
{
    // The switch has already moved when this runs, so a failure means moving it back: if turning
    // on fails, it returns to off.
    const ToolResult result = SettingsService::instance().setAutoStart(on);
    if (!result.ok && m_autoStartSwitch) {
        // Without the blocker, moving the switch back would enter this slot again and ask the
        // service for the opposite change.
        const QSignalBlocker blocker(m_autoStartSwitch);
        m_autoStartSwitch->setChecked(!on);
    }
    // Success and failure both notify, with the service's own message; only the icon differs.
    TrayService::instance().showMessage(QStringLiteral("开机自启"), result.message,
                                        result.ok ? QSystemTrayIcon::Information : QSystemTrayIcon::Warning,
                                        kAutoStartMessageMs);
}

// Asked at the first show rather than at build time, so building the page asks the platform
// nothing.
void SettingsPanel::firstShown()
{
    if (m_autoStartSwitch) {
        // Showing the current state must not count as a toggle, which would set autostart again
        // and raise a tray message.
        const QSignalBlocker blocker(m_autoStartSwitch);
        m_autoStartSwitch->setChecked(SettingsService::instance().autoStart());
    }
}

} // namespace tamberlode
