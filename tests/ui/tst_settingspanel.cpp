/*
 * Runs SettingsPanel against the SettingsService singleton and checks both directions: building
 * the page must not write, and a user's input must reach the service. Controls are found by the
 * visible title of their row, so a changed title breaks the lookup. init() puts known values back
 * before every test, since the service instance outlives them. The autostart tests set up a
 * FakePlatform first and read its call log; the last test saves pictures of the page in both
 * themes.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/SettingsPanel.h"
#include "ui/widgets/ToggleSwitch.h"

#include "../ai/ProfileStoreFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// Every change signal of the settings service, counted together.
class ChangeLog {
public:
    ChangeLog()
    {
        SettingsService* s = &SettingsService::instance();
        // QMetaMethod gives signals with different argument types one common type, so one loop can
        // spy on them all. The signal of a new setting has to be added here to be counted.
        const auto signalsOf = {
            QMetaMethod::fromSignal(&SettingsService::monitorIntervalMsChanged),
            QMetaMethod::fromSignal(&SettingsService::alertRingBufferSizeChanged),
            QMetaMethod::fromSignal(&SettingsService::cpuThresholdPercentChanged),
            QMetaMethod::fromSignal(&SettingsService::memThresholdPercentChanged),
            QMetaMethod::fromSignal(&SettingsService::mcpHttpTokenChanged),
            QMetaMethod::fromSignal(&SettingsService::themeModeChanged),
            QMetaMethod::fromSignal(&SettingsService::startMinimizedChanged),
            QMetaMethod::fromSignal(&SettingsService::autoStartChanged),
        };
        for (const QMetaMethod& signal : signalsOf)
            m_spies.emplace_back(std::make_unique<QSignalSpy>(s, signal));
    }

    int count() const
    {
        int total = 0;
        for (const auto& spy : m_spies)
            total += int(spy->count());
        return total;
    }

private:
    // QSignalSpy can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// The control of the row whose title is `title`.
template <typename Control>
Control* rowControl(SettingsPanel& page, const QString& title)
{
    // A title may occur on a label that has no such control under its parent; the search then goes
    // on to the next label. Null means that no row fits.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        if (label->text() == title) {
            if (auto* control = label->parentWidget()->findChild<Control*>())
                return control;
        }
    }
    return nullptr;
}

QRadioButton* themeButton(SettingsPanel& page, const QString& text)
{
    for (QRadioButton* button : page.findChildren<QRadioButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Types into a spin box as a user does: selects all, then one key at a time.
void typeInto(QSpinBox* spin, const QString& keys)
{
    // With everything selected the first key replaces the old text, suffix included. Each further
    // key makes the spin box read its text again, which is how one typed number can give several
    // values.
    spin->setFocus();
    QLineEdit* edit = spin->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
}

} // namespace

class TestSettingsPanel : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        removeStoreFiles();
        SettingsService& settings = SettingsService::instance();
        settings.setMonitorIntervalMs(1000);
        settings.setCpuThresholdPercent(80);
        settings.setMemThresholdPercent(90);
        settings.setAlertRingBufferSize(1000);
        settings.setStartMinimized(false);
        settings.setThemeMode(QStringLiteral("light"));
    }

    void buildingThePageWritesNothing()
    {
        SettingsService& settings = SettingsService::instance();
        // These three differ from what init() set, so a page that wrote its widgets' starting
        // values back would fire a signal. They come before ChangeLog so that their own signals
        // stay out of the count.
        settings.setStartMinimized(true);
        settings.setCpuThresholdPercent(0);
        settings.setThemeMode(QStringLiteral("system"));
        const ChangeLog changes;
        SettingsPanel page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(changes.count(), 0);

        QCOMPARE(rowControl<QSpinBox>(page, "采样间隔")->value(), 1000);
        // A threshold of 0 is shown as the word for off in place of a number.
        QCOMPARE(rowControl<QSpinBox>(page, "CPU 阈值告警")->text(), QStringLiteral("关闭"));
        QCOMPARE(rowControl<QSpinBox>(page, "内存阈值告警")->text(), QStringLiteral("90 %"));
        QCOMPARE(rowControl<QSpinBox>(page, "保留事件数")->text(), QStringLiteral("1000 条"));
        QVERIFY(rowControl<ToggleSwitch>(page, "启动后最小化到托盘")->isChecked());
        QVERIFY(themeButton(page, "跟随系统")->isChecked());
    }

    void spinBoxesWriteEveryAcceptedValue_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("keys");
        // The values expected from typing the keys one by one, before the service raises low
        // thresholds: 75 passes through 7, while 2500 passes through 2 and 25, which the spin box
        // does not accept, and then 250.
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("interval") << "采样间隔"
                                  << "4000" << QList<int>{4000}; // 4, 40, 400 are below the range
        QTest::newRow("cpu") << "CPU 阈值告警"
                             << "75" << QList<int>{7, 75};
        QTest::newRow("memory") << "内存阈值告警"
                                << "60" << QList<int>{6, 60};
        QTest::newRow("ring") << "保留事件数"
                              << "2500" << QList<int>{250, 2500};
    }

    void spinBoxesWriteEveryAcceptedValue()
    {
        QFETCH(QString, row);
        QFETCH(QString, keys);
        QFETCH(QList<int>, written);
        SettingsService& settings = SettingsService::instance();
        QSignalSpy interval(&settings, &SettingsService::monitorIntervalMsChanged);
        QSignalSpy cpu(&settings, &SettingsService::cpuThresholdPercentChanged);
        QSignalSpy mem(&settings, &SettingsService::memThresholdPercentChanged);
        QSignalSpy ring(&settings, &SettingsService::alertRingBufferSizeChanged);
        SettingsPanel page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        typeInto(rowControl<QSpinBox>(page, row), keys);

        QSignalSpy* spy = row == "采样间隔" ? &interval
            : row == "CPU 阈值告警"         ? &cpu
            : row == "内存阈值告警"         ? &mem
                                            : &ring;
        QList<int> stored;
        for (const QList<QVariant>& arguments : *spy)
            stored << arguments.first().toInt();
        // The service raises thresholds of 1 to 49 to 50.
        for (int& value : written) {
            // Just the two percentages are lifted: typing 75 into the CPU row is stored as 50 and
            // 75, typing 60 into the memory row as 50 and 60.
            if (spy != &interval && spy != &ring && value > 0 && value < 50)
                value = 50;
        }
        QCOMPARE(stored, written);
        // The sum equals the one spy's count when the other three stayed silent, so typing in one
        // row touched no other of these settings.
        QCOMPARE(interval.count() + cpu.count() + mem.count() + ring.count(), spy->count());
    }

    void aThresholdArrowedUpFromOffStoresFifty()
    {
        SettingsService::instance().setMemThresholdPercent(0);
        SettingsPanel page;
        QSpinBox* mem = rowControl<QSpinBox>(page, "内存阈值告警");
        QCOMPARE(mem->text(), QStringLiteral("关闭"));
        // One step from 0 puts 1 in the spin box; the service lifts that 1 to 50, and the two then
        // differ.
        mem->stepUp();
        QCOMPARE(SettingsService::instance().memThresholdPercent(), 50);
        QCOMPARE(mem->text(), QStringLiteral("1 %")); // the page does not follow the service
    }

    void themeButtonsWriteOnlyANewMode()
    {
        SettingsService& settings = SettingsService::instance();
        QSignalSpy themes(&settings, &SettingsService::themeModeChanged);
        SettingsPanel page;
        QVERIFY(themeButton(page, "亮色")->isChecked());
        // Clicking the checked button leaves the mode at light, so no signal is expected. The
        // count then goes to 1 for dark, 2 for system, and stays at 2 for the second click on
        // system.
        themeButton(page, "亮色")->click();
        QCOMPARE(themes.count(), 0);
        themeButton(page, "暗色")->click();
        QCOMPARE(themes.count(), 1);
        QCOMPARE(settings.themeMode(), QStringLiteral("dark"));
        themeButton(page, "跟随系统")->click();
        QCOMPARE(settings.themeMode(), QStringLiteral("system"));
        themeButton(page, "跟随系统")->click();
        QCOMPARE(themes.count(), 2);
    }

    void startMinimisedWritesThrough()
    {
        SettingsPanel page;
        rowControl<ToggleSwitch>(page, "启动后最小化到托盘")->click();
        QVERIFY(SettingsService::instance().startMinimized());
    }

    // Linux refuses every autostart request: one request, the switch back off, a warning.
    void autoStartIsRevertedWhenRefused()
    {
        // Built before the page, so that the page's request goes to it and shows up in calls().
        FakePlatform platform;
        SettingsPanel page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ToggleSwitch* autoStart = rowControl<ToggleSwitch>(page, "开机自启动");
        QVERIFY(!autoStart->isChecked());
        autoStart->click();
        // filter() keeps the entries that contain the text, so other calls to the platform do not
        // disturb the comparison. A single entry means that switching back did not send a second
        // request.
        QCOMPARE(platform.calls().filter("setAutoStart"), QStringList({"setAutoStart:on"}));
        QVERIFY(!autoStart->isChecked());
        QVERIFY(!SettingsService::instance().autoStart());
    }

    // The switch is read at the first show of each page, not while it is built, and only once.
    void autoStartIsReadAtTheFirstShowOnly()
    {
        FakePlatform platform;
        // Makes the platform grant requests, so the service can be turned on before the page
        // exists. That request is the first of the three entries compared at the end.
        platform.changeResult = ToolResult::success(QStringLiteral("已开启"));
        SettingsService& settings = SettingsService::instance();
        QVERIFY(settings.setAutoStart(true).ok);

        SettingsPanel page;
        ToggleSwitch* autoStart = rowControl<ToggleSwitch>(page, "开机自启动");
        QVERIFY(!autoStart->isChecked());
        page.show();
        QVERIFY(autoStart->isChecked());
        {
            // Puts the switch at odds with the service, which still holds true. The blocker keeps
            // this from counting as a user's click and sending a request.
            const QSignalBlocker blocker(autoStart);
            autoStart->setChecked(false);
        }
        page.hide();
        page.show();
        // A second read would have switched it on again from the service's value.
        QVERIFY(!autoStart->isChecked());

        // A request the platform grants keeps the switch where the user put it.
        autoStart->click();
        QVERIFY(autoStart->isChecked());
        autoStart->click();
        QVERIFY(!autoStart->isChecked());
        // The first entry is the test's own setAutoStart(true); the two clicks made the others,
        // and the blocked setChecked() none.
        QCOMPARE(platform.calls().filter("setAutoStart"),
                 QStringList({"setAutoStart:on", "setAutoStart:on", "setAutoStart:off"}));
        QVERIFY(!settings.autoStart());
    }

    // Run under Xvfb: the page at its top and bottom, light and dark, for a person to look at.
    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        AiProfile profile;
        profile.name = QStringLiteral("DeepSeek 日常");
        profile.provider = AiProvider::OpenAiCompatible;
        profile.baseUrl = QStringLiteral("https://api.deepseek.com");
        profile.apiKey = QStringLiteral("sk-demo");
        profile.model = QStringLiteral("deepseek-chat");
        QVERIFY(AiProfileService::instance().saveActiveProfile(profile));
        for (const char* mode : {"light", "dark"}) {
            WidgetShot::useTheme(mode);
            SettingsPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QScrollBar* scroll = page.findChild<QScrollArea*>()->verticalScrollBar();
            // With nothing to scroll, all three positions would be 0 and the pictures alike.
            QVERIFY(scroll->maximum() > 0);
            const struct {
                const char* name;
                int value;
            } positions[] = {{"top", 0}, {"profiles", scroll->maximum() / 2}, {"bottom", scroll->maximum()}};
            for (const auto& position : positions) {
                scroll->setValue(position.value);
                QCoreApplication::processEvents();
                const QString path = WidgetShot::save(&page, QStringLiteral("settings-%1-%2").arg(position.name, mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
        }
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestSettingsPanel)
#include "tst_settingspanel.moc"
