/*
 * Drives the virus scan page by its buttons and by slots invoked by name, and checks what the page
 * shows, which Defender runs took place and what the operation log gained. Tests with a fake
 * Defender build a DefenderPage, wait in shownAndProbed() for the answer to the first-show probe,
 * then write fixtures that set the output and delay of the next run. pressWhenIdle() starts a scan
 * and waitForStatus() follows it to its running and final texts. The operation log is shared by
 * all tests in the process, so they compare its size before and after a step.
 */
#include "CleanupPageDriver.h"
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "scanners/ScannerRecords.h"
#include "support/FakeDefender.h"
#include "support/FakePlatform.h"
#include "support/FileTree.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/cleanup/VirusScanPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

#include <memory>
#include <optional>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// The bare error text. The page puts its own prefix before it: one for the banner after a failed
// probe, another for the status line after a failed scan.
const QString kNoPowerShell = QStringLiteral("无法启动 PowerShell(系统缺少 PowerShell?)");
// The status line after a probe that found Defender. shownAndProbed() compares the whole text, so
// this string also serves as the sign that the probe has answered.
const QString kReady = QStringLiteral("Windows Defender 就绪 · 可扫描指定路径,或用快速/全盘扫描");

// Builds the JSON that the fake prints. `threats` must be a complete JSON array, "[]" for none.
// The probe and the scans read the same "stdout" fixture, so every output also carries the status
// fields.
QByteArray scriptOutput(const QByteArray& threats)
{
    return R"({"ok":true,"error":"","available":true,"realtime":true,"engine":"1.1.24","sigver":"1.403.7","sigdate":"2024-05-06 07:08","threats":)"
        + threats + "}";
}

// One row for each way a detection can look: a top severity, a middle one, and an unnamed level
// with empty action and time. The second has two paths in its one "file" value. Inside the raw
// strings `\\` is the JSON escape, so the decoded paths have single backslashes.
const QByteArray kThreeThreats =
    R"([{"file":"C:\\Users\\a\\Downloads\\x.exe","name":"Trojan:Win32/Wacatac","severity":"严重","action":"已隔离","time":"2024-05-06 07:09:10"},)"
    R"({"file":"C:\\Users\\a\\AppData\\Local\\Temp\\y.dll; C:\\z.dll","name":"PUA:Win32/Presenoker","severity":"中","action":"已删除","time":"2024-05-06 07:09:11"},)"
    R"({"file":"D:\\tools\\keygen.exe","name":"HackTool:Win32/Keygen","severity":"级别3","action":"","time":""}])";

// Banner and status are both plain labels on the same page, so they are told apart by object name.
// A label renamed in the page makes these lookups return null.
QLabel* banner(QWidget& page)
{
    return page.findChild<QLabel*>(QStringLiteral("banner"));
}
QLabel* status(QWidget& page)
{
    return page.findChild<QLabel*>(QStringLiteral("status"));
}
// Searches by type alone, which is unambiguous as long as the page holds a single table.
QTableWidget* table(QWidget& page)
{
    return page.findChild<QTableWidget*>();
}
// isVisibleTo() asks whether the bar would show if the page did. That makes the check valid for
// pages that a test never shows, where isVisible() would be false in any case.
bool busyBarShown(QWidget& page)
{
    return page.findChild<QProgressBar*>()->isVisibleTo(&page);
}

// The colour is taken from the theme in force at the moment of the call, so the expected text has
// to be built under the same theme as the page.
QString realtimeSpan(bool on)
{
    return QStringLiteral("<span style='color:%1;'>%2</span>")
        .arg(QLatin1String(on ? themeColorSuccess() : themeColorWarning()),
             on ? QStringLiteral("实时保护 开") : QStringLiteral("实时保护 关"));
}

// Expects `engine` and `signature` as finished HTML: a value with markup has to be passed already
// escaped. The three values go into one arg() call, which fills all places in a single pass, so a
// "%1" inside a value would stay as it is.
QString bannerText(const QString& engine, const QString& signature, bool realtime)
{
    return QStringLiteral("Windows Defender · 引擎 %1 · 病毒库 %2 · %3").arg(engine, signature, realtimeSpan(realtime));
}

// Presses `text` until the page has left its previous run behind and starts the next one:
// a run's thread ends a moment after its last report, and a press meanwhile does nothing.
bool pressWhenIdle(QWidget& page, const QString& text, const QString& startedStatus)
{
    return QTest::qWaitFor(
        [&] {
            // The click and the comparison follow each other without a turn of the event loop. The
            // start text is therefore seen before a queued report of the new run can replace it,
            // and the pressing stops there.
            button(&page, text)->click();
            return status(page)->text() == startedStatus;
        },
        10000);
}

// Compares only the beginning, because running texts contain seconds or file names and final ones
// contain counts. A text left by an earlier run would match at once, so a scan has to be started
// through pressWhenIdle() first, which waits for the start text.
bool waitForStatus(QWidget& page, const QString& prefix, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return status(page)->text().startsWith(prefix); }, timeoutMs);
}

// Hands the page a result as if a run had just ended, without any process. The call is direct, as
// page and test share a thread, so the page is up to date on return.
void feedFinished(VirusScanPanel& page, const DefenderStatus& defender, const QList<VirusThreatItem>& threats)
{
    // The type names are spelled with their namespace because invokeMethod() compares them as text
    // with the slot's recorded signature. A failure here leaves only this helper; the calling test
    // goes on.
    QVERIFY(QMetaObject::invokeMethod(&page, "onFinished", Q_ARG(tamberlode::DefenderStatus, defender),
                                      Q_ARG(QList<tamberlode::VirusThreatItem>, threats)));
}

// Returns a record only if the log grew by exactly one since `before`. With 5 records before the
// scan, 6 gives the last one, while 5 (nothing logged) and 7 (logged twice) both give nullopt.
std::optional<OperationRecord> newestRecord(qsizetype before)
{
    const QList<OperationRecord> records = OperationLogService::instance().records();
    if (records.size() != before + 1)
        return std::nullopt;
    return records.last();
}

// A page with Defender present, its probe answered and ended.
struct DefenderPage {
    // The page already exists when this body runs, since members are built first. That is early
    // enough for the settings, because the probe starts with the first show and not with the
    // construction.
    DefenderPage()
    {
        platform.defenderSupported = true;
        defender.fixture().file(QStringLiteral("stdout"), scriptOutput("[]"));
    }
    // Returns once the ready text appears. The probe's thread may still be ending then, so the
    // next button press has to be repeated until it takes effect.
    bool shownAndProbed()
    {
        page.resize(1100, 720);
        page.show();
        return QTest::qWaitFor([&] { return status(page)->text() == kReady; }, 20000);
    }
    void writeFixture(const QString& name, const QByteArray& content) const { defender.fixture().file(name, content); }

    // The fakes are declared before the page, so they are destroyed after it and still stand while
    // the page's destructor waits for a running scan.
    FakePlatform platform;
    FakeDefender defender;
    // Held by pointer so that a test can destroy the page alone and watch the fakes afterwards.
    std::unique_ptr<VirusScanPanel> owned = std::make_unique<VirusScanPanel>();
    // Bound to the object in `owned`, so it must stay below that member and must not be used after
    // owned.reset().
    VirusScanPanel& page = *owned;
};

} // namespace

// For each test with a `_data` partner, Qt Test runs the body once per row, and QFETCH reads the
// row's columns by name. Every test builds its own page, so no page state passes from one to the
// next.
class TestVirusScanPanel : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first page is built, because the scanner records travel through the
    // meta-object system: as slot arguments, signal values and test columns.
    void initTestCase() { registerScannerMetaTypes(); }

    void probesOnFirstShowOnly()
    {
        DefenderPage p;
        // The delay keeps the probe running long enough for a button press to fall inside it.
        p.writeFixture(QStringLiteral("sleep-status"), "1");
        p.page.show();
        QCOMPARE(banner(p.page)->text(), QStringLiteral("正在检测 Windows Defender 状态…"));
        // A scan button pressed while the probe runs does nothing.
        QVERIFY(QTest::qWaitFor([&] { return !p.defender.lines(QStringLiteral("runs")).isEmpty(); }, 10000));
        // The first line in the run list proves that the probe's process has started, so the press
        // below really meets a running probe.
        const QString idleStatus = status(p.page)->text();
        button(&p.page, QStringLiteral("快速扫描"))->click();
        QCOMPARE(status(p.page)->text(), idleStatus);
        QVERIFY(!busyBarShown(p.page));
        // The scan buttons stay enabled during a probe, so it is not a disabled state that makes
        // the press above do nothing.
        QVERIFY(button(&p.page, QStringLiteral("全盘扫描"))->isEnabled());

        QVERIFY(waitForStatus(p.page, kReady));
        QCOMPARE(banner(p.page)->text(),
                 bannerText(QStringLiteral("1.1.24"), QStringLiteral("1.403.7 (2024-05-06 07:08)"), true));
        QVERIFY(hasColor(banner(p.page), themeColorText()));
        QCOMPARE(table(p.page)->rowCount(), 0);

        // Shown again: no second probe, so the next press starts the quick scan at once.
        p.page.hide();
        p.page.show();
        QVERIFY(pressWhenIdle(p.page, QStringLiteral("快速扫描"),
                              QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描完成")));
        // The run list settles the matter: a probe caused by the second show would have put
        // another "status|" between these two.
        QCOMPARE(p.defender.lines(QStringLiteral("runs")), (QStringList{"status|", "quick|"}));
    }

    void quickScanEndsWithThreatsAndARecord_data()
    {
        // `threats` is the JSON array for the script. The final status and the log detail are
        // separate columns because their wording differs: the log leaves out how the threats were
        // handled and the name of the scan.
        QTest::addColumn<QByteArray>("threats");
        QTest::addColumn<QString>("finalStatus");
        QTest::addColumn<QString>("statusColor");
        QTest::addColumn<QString>("detail");
        QTest::newRow("three detections")
            << kThreeThreats << QStringLiteral("扫描完成 · Defender 检出 3 个威胁,已按其策略处置")
            << QString::fromLatin1(themeColorDanger()) << QStringLiteral("Defender 检出 3 个威胁");
        QTest::newRow("none") << QByteArray("[]") << QStringLiteral("扫描完成 · 未发现威胁 (快速扫描)")
                              << QString::fromLatin1(themeColorSuccess()) << QStringLiteral("未发现威胁");
    }

    void quickScanEndsWithThreatsAndARecord()
    {
        QFETCH(QByteArray, threats);
        QFETCH(QString, finalStatus);
        QFETCH(QString, statusColor);
        QFETCH(QString, detail);
        DefenderPage p;
        QVERIFY(p.shownAndProbed());
        // Written after the probe has answered with an empty list, so the rows checked below can
        // come only from the scan's own run.
        p.writeFixture(QStringLiteral("stdout"), scriptOutput(threats));
        // Long enough for the page to show the elapsed time at least once before the result
        // arrives.
        p.writeFixture(QStringLiteral("sleep-quick"), "1.5");
        const qsizetype records = OperationLogService::instance().records().size();

        QVERIFY(pressWhenIdle(p.page, QStringLiteral("快速扫描"),
                              QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        // While the scan runs, the cancel button stands in for the start button and the path field
        // is locked. The checks after the end expect the buttons back.
        QVERIFY(busyBarShown(p.page));
        QVERIFY(button(&p.page, QStringLiteral("取消"))->isVisibleTo(&p.page));
        QVERIFY(!button(&p.page, QStringLiteral("开始扫描"))->isVisibleTo(&p.page));
        QVERIFY(!p.page.findChild<QLineEdit*>(QStringLiteral("path"))->isEnabled());
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描中… 已用 ")));
        // A single `\d` accepts 0 to 9 seconds: "已用 1 秒" matches, "已用 10 秒" does not. The round
        // brackets are escaped because they belong to the text.
        QVERIFY(
            QRegularExpression(QStringLiteral("^扫描中… 已用 \\d 秒 \\(Defender 全系统扫描,无法逐文件显示,请稍候\\)$"))
                .match(status(p.page)->text())
                .hasMatch());

        // Both rows share this beginning. The wait ends on it and the next line compares the full
        // text, so a wrong count fails with both texts printed instead of running into the
        // timeout.
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描完成")));
        QCOMPARE(status(p.page)->text(), finalStatus);
        QVERIFY(status(p.page)->styleSheet().contains(statusColor));
        QVERIFY(!busyBarShown(p.page));
        QVERIFY(button(&p.page, QStringLiteral("开始扫描"))->isVisibleTo(&p.page));
        QVERIFY(button(&p.page, QStringLiteral("快速扫描"))->isEnabled());

        const std::optional<OperationRecord> record = newestRecord(records);
        QVERIFY(record);
        QCOMPARE(record->category, QStringLiteral("安全"));
        QCOMPARE(record->action, QStringLiteral("病毒扫描"));
        QCOMPARE(record->target, QStringLiteral("快速扫描"));
        // A scan that finds threats still counts as successful: the flag says that the scan
        // completed, and the findings go into the detail.
        QVERIFY(record->success);
        QCOMPARE(record->detail, detail);
        QCOMPARE(record->source, QStringLiteral("GUI"));
        QVERIFY(!record->undoable);

        if (threats == kThreeThreats) {
            QTableWidget* rows = table(p.page);
            QCOMPARE(rows->rowCount(), 3);
            const QStringList names{"Trojan:Win32/Wacatac", "PUA:Win32/Presenoker", "HackTool:Win32/Keygen"};
            // The colour follows the severity: 严重 gives danger, 中 gives warning, and the unnamed
            // 级别3 falls back to the normal text colour.
            const char* colors[] = {themeColorDanger(), themeColorWarning(), themeColorText()};
            for (int row = 0; row < 3; ++row) {
                QCOMPARE(rows->item(row, 0)->text(), names[row]);
                QCOMPARE(rows->item(row, 1)->foreground().color(), QColor(colors[row]));
            }
            // The third detection has an empty action, which the table shows as a dash.
            QCOMPARE(rows->item(2, 2)->text(), QStringLiteral("—"));
            // Both paths of the second detection stay together in one cell, and the tooltip holds
            // the whole text.
            QCOMPARE(rows->item(1, 4)->toolTip(),
                     QStringLiteral("C:\\Users\\a\\AppData\\Local\\Temp\\y.dll; C:\\z.dll"));
        }
    }

    void customScanShowsEachFile()
    {
        DefenderPage p;
        // A custom scan needs this command-line tool. Without it the scan fails with the message
        // that customTargetOnLinux() expects.
        p.defender.installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        // Slows down each file, so that polling catches the first one while it is still on
        // display.
        p.writeFixture(QStringLiteral("sleep-mpcmdrun"), "0.6");
        FileTree target;
        target.file(QStringLiteral("a.exe"), "a");
        target.file(QStringLiteral("b.dll"), "b");
        QVERIFY(p.shownAndProbed());
        const qsizetype records = OperationLogService::instance().records().size();

        // The spaces around the path check that the page trims it: the final text and the log
        // record below must hold the bare folder.
        p.page.findChild<QLineEdit*>(QStringLiteral("path"))
            ->setText(QStringLiteral("  ") + target.root() + QLatin1Char(' '));
        QVERIFY(pressWhenIdle(p.page, QStringLiteral("开始扫描"),
                              QStringLiteral("扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        // The start text has a space in "扫描 中…" and the progress text has none, so this prefix
        // cannot match the start text by mistake.
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描中 1/2 · 当前: ")));
        const QString shown = status(p.page)->text();
        // The order in which a folder's files are visited is not fixed, so either file may come
        // first.
        QVERIFY2(shown == QStringLiteral("扫描中 1/2 · 当前: a.exe")
                     || shown == QStringLiteral("扫描中 1/2 · 当前: b.dll"),
                 qPrintable(shown));
        // The status line shows the bare file name and the tooltip the full path, whose folder
        // must be the scanned one.
        QCOMPARE(QFileInfo(status(p.page)->toolTip()).absolutePath(), target.root());

        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描完成")));
        QCOMPARE(status(p.page)->text(), QStringLiteral("扫描完成 · 未发现威胁 (%1)").arg(target.root()));
        const std::optional<OperationRecord> record = newestRecord(records);
        QVERIFY(record);
        QCOMPARE(record->target, target.root());
        // The tool is started once per file, so two files leave two lines.
        QCOMPARE(p.defender.lines(QStringLiteral("mpcmdrun")).size(), 2);
    }

    void cancelEndsTheScanWithoutARecord()
    {
        DefenderPage p;
        // Far longer than any limit in this test, so the scan can end in time only through the
        // cancel button.
        p.writeFixture(QStringLiteral("sleep-quick"), "30");
        QVERIFY(p.shownAndProbed());
        const qsizetype records = OperationLogService::instance().records().size();
        QVERIFY(pressWhenIdle(p.page, QStringLiteral("快速扫描"),
                              QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        // The elapsed-time text shows that the run is under way, so the cancel hits a working scan
        // and not one about to start.
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描中… 已用 ")));
        QElapsedTimer elapsed;
        elapsed.start();
        button(&p.page, QStringLiteral("取消"))->click();
        QVERIFY(waitForStatus(p.page, QStringLiteral("已取消扫描"), 5000));
        // Stricter than the wait above, which allows 5 seconds so that a slow cancel is reported
        // by this line and a missing one by the wait.
        QVERIFY(elapsed.elapsed() < 3000);
        QVERIFY(!busyBarShown(p.page));
        // Cancelling has to end the Defender process as well, not just stop the page from
        // listening to it.
        QVERIFY(!p.defender.running(QStringLiteral("pid")));
        QCOMPARE(OperationLogService::instance().records().size(), records);
    }

    void fullScanAsksFirst_data()
    {
        // The button travels as an int and is turned back into a StandardButton when the box is
        // answered.
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << int(QMessageBox::No);
        QTest::newRow("yes") << int(QMessageBox::Yes);
    }

    void fullScanAsksFirst()
    {
        QFETCH(int, answer);
        DefenderPage p;
        QVERIFY(p.shownAndProbed());
        QString text;
        bool noIsDefault = false;
        ModalDialogDriver driver;
        // The answer is arranged before the button is pressed, since the modal box holds up the
        // press until it is closed. The box is gone afterwards, so its texts and default button
        // are copied out here.
        driver.then([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            box->button(QMessageBox::StandardButton(answer))->click();
        });
        // Pressed again until the probe's thread has ended and the question comes.
        QVERIFY(QTest::qWaitFor(
            [&] {
                button(&p.page, QStringLiteral("全盘扫描"))->click();
                // Stops at the first box, so the question is answered once and no further press
                // follows.
                return driver.dialogsSeen() == 1;
            },
            10000));
        QCOMPARE(text,
                 QStringLiteral(
                     "全盘扫描|全盘扫描会检查整机所有文件,可能耗时数十分钟到数小时,期间可随时取消。\n\n确定开始吗?"));
        QVERIFY(noIsDefault);
        if (answer == QMessageBox::No) {
            // After No the page is as it was before: the ready text stands and the run list holds
            // the probe alone.
            QCOMPARE(status(p.page)->text(), kReady);
            QCOMPARE(p.defender.lines(QStringLiteral("runs")), QStringList{"status|"});
            return;
        }
        QVERIFY(waitForStatus(p.page, QStringLiteral("扫描完成 · 未发现威胁 (全盘扫描)")));
        QCOMPARE(p.defender.lines(QStringLiteral("runs")), (QStringList{"status|", "full|"}));
    }

    // A run that still waits inside one Defender call when the page goes away (here the
    // detection collection of a custom scan, which is not cancellable) gets three seconds;
    // its thread then ends on its own, after the page.
    void destroyingThePageMidScanWaitsAtMostThreeSeconds_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("cancellable quick scan") << false;
        QTest::newRow("inside the detection collection") << true;
    }

    void destroyingThePageMidScanWaitsAtMostThreeSeconds()
    {
        QFETCH(bool, stuck);
        auto p = std::make_unique<DefenderPage>();
        p->defender.installCommandLineScanner(QStringLiteral("ProgramFiles/Windows Defender/MpCmdRun.exe"));
        p->writeFixture(QStringLiteral("sleep-quick"), "30");
        // Both delays are set for both rows; the button pressed below decides which one takes
        // effect.
        p->writeFixture(QStringLiteral("sleep-custom-collect"), "5");
        FileTree target;
        const QString file = target.file(QStringLiteral("one.exe"), "1");
        QVERIFY(p->shownAndProbed());
        p->page.findChild<QLineEdit*>(QStringLiteral("path"))->setText(file);
        QVERIFY(pressWhenIdle(p->page, stuck ? QStringLiteral("开始扫描") : QStringLiteral("快速扫描"),
                              stuck ? QStringLiteral("扫描 中… (Defender 正在检查,大范围扫描可能较久)")
                                    : QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        // The first line is the probe and the second is the run under test. For the custom scan
        // the file tool keeps a list of its own, so a second line here means that the collection
        // has begun.
        QVERIFY(QTest::qWaitFor([&] { return p->defender.lines(QStringLiteral("runs")).size() == 2; }, 10000));

        QElapsedTimer elapsed;
        elapsed.start();
        // Destroys the page alone. The fakes inside `p` must outlive it, because the thread left
        // behind still uses them.
        p->owned.reset();
        const qint64 waited = elapsed.elapsed();
        // The bounds enclose the three-second grace period. Waiting for the whole collection would
        // take about 5 seconds and break the upper bound; giving up at once would break the lower
        // one.
        if (stuck)
            QVERIFY2(waited >= 2500 && waited < 4500, qPrintable(QString::number(waited)));
        else
            QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
        // The abandoned thread finishes its call, reports to nobody and deletes itself.
        QVERIFY(QTest::qWaitFor([&] { return !p->defender.running(QStringLiteral("pid")); }, 10000));
        // The process can be gone a moment before its thread has dealt with the result, so the
        // fakes are kept a little longer.
        QTest::qWait(300);
    }

    void bannerFromTheStatus_data()
    {
        QTest::addColumn<DefenderStatus>("defender");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("textColor");
        const QString normal = QString::fromLatin1(themeColorText());
        // The fields are, in order: available, realtime, engine, signature version, signature
        // date. Empty versions are shown as 未知.
        QTest::newRow("all unknown") << DefenderStatus{true, false, {}, {}, {}}
                                     << bannerText(QStringLiteral("未知"), QStringLiteral("未知"), false) << true
                                     << normal;
        QTest::newRow("signature without date")
            << DefenderStatus{true, true, QStringLiteral("1.1"), QStringLiteral("2.2"), {}}
            << bannerText(QStringLiteral("1.1"), QStringLiteral("2.2"), true) << true << normal;
        // The date is appended in brackets before the text is tested for emptiness. An empty
        // version with a date thus gives " (2024-01-02 03:04)", with its leading space, and not
        // 未知.
        QTest::newRow("date only")
            << DefenderStatus{true, true, QStringLiteral("1.1"), {}, QStringLiteral("2024-01-02 03:04")}
            << bannerText(QStringLiteral("1.1"), QStringLiteral(" (2024-01-02 03:04)"), true) << true << normal;
        // The banner is rich text for the sake of the coloured span, so version texts must be
        // escaped to appear as written.
        QTest::newRow("markup in a version")
            << DefenderStatus{true, true, QStringLiteral("<b>x</b>"), QStringLiteral("a&b"), {}}
            << bannerText(QStringLiteral("&lt;b&gt;x&lt;/b&gt;"), QStringLiteral("a&amp;b"), true) << true << normal;
        // Without Defender the other fields are ignored, even though two of them are filled here.
        QTest::newRow("unavailable") << DefenderStatus{false, true, QStringLiteral("1.1"), {}, {}}
                                     << QStringLiteral(
                                            "系统 Windows Defender 未激活或不可用 (可能已被第三方杀毒软件接管)")
                                     << false << QString::fromLatin1(themeColorDanger());
    }

    void bannerFromTheStatus()
    {
        QFETCH(DefenderStatus, defender);
        QFETCH(QString, text);
        // Also stands for "Defender is available": the one row without rich text is the
        // unavailable one, and the status check below relies on that.
        QFETCH(bool, rich);
        QFETCH(QString, textColor);
        // This page is never shown, so no probe of its own can interfere with the fed result.
        VirusScanPanel page;
        const QString idleStatus = status(page)->text();
        const qsizetype records = OperationLogService::instance().records().size();
        feedFinished(page, defender, {});
        QCOMPARE(banner(page)->text(), text);
        QCOMPARE(banner(page)->textFormat(), rich ? Qt::RichText : Qt::PlainText);
        QCOMPARE(test::WidgetShot::textColorOf(banner(page)), textColor);
        // The probe touches nothing but the banner and, when Defender is there, the status line.
        QCOMPARE(status(page)->text(), rich ? kReady : idleStatus);
        QVERIFY(!busyBarShown(page));
        QCOMPARE(OperationLogService::instance().records().size(), records);
    }

    void fileProgressTexts()
    {
        VirusScanPanel page;
        // With a total above zero the text is a path: 4 of 9 gives "4/9" and the part after the
        // last slash. The markup in the name checks that the label takes it literally.
        QVERIFY(QMetaObject::invokeMethod(&page, "onFileProgress", Q_ARG(int, 4), Q_ARG(int, 9),
                                          Q_ARG(QString, QStringLiteral("/data/in box/<b>.exe"))));
        QCOMPARE(status(page)->text(), QStringLiteral("扫描中 4/9 · 当前: <b>.exe"));
        QCOMPARE(status(page)->textFormat(), Qt::PlainText);
        QCOMPARE(status(page)->toolTip(), QStringLiteral("/data/in box/<b>.exe"));
        // A total of zero marks the text as a message, which is shown whole. The tooltip must be
        // cleared too, or the path of the previous file would remain.
        QVERIFY(QMetaObject::invokeMethod(&page, "onFileProgress", Q_ARG(int, 0), Q_ARG(int, 0),
                                          Q_ARG(QString, QStringLiteral("正在统计文件… 已发现 500 个"))));
        QCOMPARE(status(page)->text(), QStringLiteral("正在统计文件… 已发现 500 个"));
        QVERIFY(status(page)->toolTip().isEmpty());
    }

    // The Linux back-end's answers, unchanged; the last scan's kind then decides how fed
    // results are shown.
    void threatRowsAndTheExplainButton()
    {
        VirusScanPanel page;
        page.show();
        QVERIFY(QTest::qWaitFor(
            [&] { return banner(page)->text().startsWith(QStringLiteral("Windows Defender 不可用")); }, 10000));
        QCOMPARE(banner(page)->text(), QStringLiteral("Windows Defender 不可用: ") + kNoPowerShell);
        // The banner's danger look: its ground inside, its border at the edge.
        const QImage look = banner(page)->grab().toImage();
        // Three pixels in at half height lies on the banner's ground, past the border. The point
        // in the middle of the top row lies on the border itself.
        QCOMPARE(test::WidgetShot::colorAt(look, QPoint(3, look.height() / 2)), QLatin1String(themeColorDangerSoft()));
        QCOMPARE(test::WidgetShot::colorAt(look, QPoint(look.width() / 2, 0)), QLatin1String(themeColorDangerBorder()));
        QVERIFY(pressWhenIdle(page, QStringLiteral("快速扫描"),
                              QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        QVERIFY(waitForStatus(page, QStringLiteral("扫描失败")));
        QCOMPARE(status(page)->text(), QStringLiteral("扫描失败: ") + kNoPowerShell);

        // The fields are, in order: file, name, severity, action, time. The four severities are
        // empty, an unnamed level, low and high.
        const QList<VirusThreatItem> threats{
            {QStringLiteral("C:\\a.exe"), QStringLiteral("Virus:A"), QString(), QString(), QString()},
            {QStringLiteral("C:\\b.exe"), QStringLiteral("Virus:B"), QStringLiteral("级别7"), QStringLiteral("状态9"),
             QStringLiteral("2024-01-02 03:04:05")},
            {QStringLiteral("C:\\c.exe"), QStringLiteral("Virus:C"), QStringLiteral("低"), QStringLiteral("已阻止"),
             QString()},
            {QStringLiteral("C:\\d.exe"), QStringLiteral("Virus:D"), QStringLiteral("高"), QStringLiteral("已隔离"),
             QString()},
        };
        feedFinished(page, DefenderStatus{true, true, {}, {}, {}}, threats);
        QTableWidget* rows = table(page);
        QCOMPARE(rows->rowCount(), 4);
        QCOMPARE(rows->item(0, 1)->text(), QStringLiteral("—"));
        QCOMPARE(rows->item(0, 2)->text(), QStringLiteral("—"));
        // Empty and unnamed severities take the normal text colour, 低 the secondary one, and 高 the
        // same danger colour as 严重.
        const char* colors[] = {themeColorText(), themeColorText(), themeColorTextSecondary(), themeColorDanger()};
        for (int row = 0; row < 4; ++row)
            QCOMPARE(rows->item(row, 1)->foreground().color(), QColor(colors[row]));
        QCOMPARE(rows->item(1, 3)->text(), QStringLiteral("2024-01-02 03:04:05"));

        QPushButton* explain = button(&page, QStringLiteral("问 AI 详解"));
        // Filling the table selects nothing, and without a selected row there is no threat to
        // explain.
        QVERIFY(!explain->isEnabled());
        QSignalSpy asked(&page, &VirusScanPanel::explainThreatRequested);
        rows->selectRow(2);
        QVERIFY(explain->isEnabled());
        explain->click();
        QCOMPARE(asked.size(), 1);
        // The signal carries the whole record of the selected row, here row 2, and not its table
        // texts.
        const auto item = asked.at(0).at(0).value<VirusThreatItem>();
        QCOMPARE(item.name, QStringLiteral("Virus:C"));
        QCOMPARE(item.file, QStringLiteral("C:\\c.exe"));
        rows->clearSelection();
        QVERIFY(!explain->isEnabled());

        // Every scan start empties the table and disables the button again.
        rows->selectRow(1);
        QVERIFY(explain->isEnabled());
        QVERIFY(pressWhenIdle(page, QStringLiteral("快速扫描"),
                              QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
        QVERIFY(!explain->isEnabled());
        // Checked right after the start, before the scan can report, so it is the start that
        // emptied the table and not the failure.
        QCOMPARE(rows->rowCount(), 0);
        QVERIFY(waitForStatus(page, QStringLiteral("扫描失败")));
    }

    void customTargetOnLinux_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // Trimmed to an empty path, which is refused like a missing one; nothing follows the
        // colon.
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("目标不存在: ");
        QTest::newRow("missing") << QStringLiteral(" /no/such/file ") << QStringLiteral("目标不存在: /no/such/file");
        // HOME is a placeholder that the test replaces with the home folder, which exists. The
        // scan therefore starts and fails later, at the missing tool.
        QTest::newRow("existing folder") << QStringLiteral(
            "HOME") << QStringLiteral("扫描失败: 未找到 Windows Defender 命令行工具(MpCmdRun.exe),无法逐文件扫描");
    }

    void customTargetOnLinux()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        VirusScanPanel page;
        page.findChild<QLineEdit*>(QStringLiteral("path"))
            ->setText(path.replace(QStringLiteral("HOME"), QDir::homePath()));
        // One press is enough: the page was never shown, so no probe's thread can be in the way.
        button(&page, QStringLiteral("开始扫描"))->click();
        if (shown.startsWith(QStringLiteral("目标不存在"))) {
            // Refused at once: nothing started.
            QCOMPARE(status(page)->text(), shown);
            QVERIFY(hasColor(status(page), themeColorDanger()));
            QVERIFY(!busyBarShown(page));
            return;
        }
        // The target was accepted, so the failure comes from the scan's thread and has to be
        // waited for.
        QVERIFY(waitForStatus(page, QStringLiteral("扫描失败")));
        QCOMPARE(status(page)->text(), shown);
        QVERIFY(hasColor(status(page), themeColorDanger()));
        QCOMPARE(table(page)->rowCount(), 0);
    }

    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so that all its colours come from that
            // theme.
            WidgetShot::useTheme(mode);
            DefenderPage p;
            QVERIFY(p.shownAndProbed());
            p.writeFixture(QStringLiteral("stdout"), scriptOutput(kThreeThreats));
            QVERIFY(pressWhenIdle(p.page, QStringLiteral("快速扫描"),
                                  QStringLiteral("快速扫描 中… (Defender 正在检查,大范围扫描可能较久)")));
            QVERIFY(waitForStatus(p.page, QStringLiteral("扫描完成")));
            // A selected row puts the selection colour and the enabled explain button into the
            // picture.
            table(p.page)->selectRow(1);
            QCoreApplication::processEvents();
            const QString path = WidgetShot::save(&p.page, QStringLiteral("virus-scan-panel-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        // Leaves the process in the light theme after the dark pass.
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestVirusScanPanel)
#include "tst_virusscanpanel.moc"
