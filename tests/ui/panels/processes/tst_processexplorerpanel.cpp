/*
 * Runs the process panel the way a user does, through buttons, search, filter and selection, and
 * compares the texts, colours and enabled states that result. Before a test, init() sets up a new
 * FakePlatform; the test fills it first and then builds a Page, because the page lists the
 * processes while it is being built. Signature results go through the shared SignatureService, so
 * tests use fresh paths to avoid each other's cached answers. Verification runs in the background:
 * some tests let the event loop run until the expected text appears, others hold the fake verifier
 * to act in the middle of a run.
 */
#include "ProcessFixture.h"
#include "ProcessPage.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/processes/ProcessExplorerModel.h"
#include "ui/panels/processes/ProcessExplorerPanel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <thread>

using namespace tamberlode;
using test::Page;
using test::process;

namespace {

constexpr qint64 kMiB = 1048576;
// A double, so that the products can be cast to quint64 byte counts where the metrics are filled.
constexpr double kGiB = 1073741824.0;

// The style of the status line differs only in its colour, so comparing the whole sheet tells
// whether a message is shown as error, success, warning or neutral.
QString statusSheet(const char* color)
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(color));
}

} // namespace

class TestProcessExplorerPanel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before each data row as well, so no row sees the processes or the call
    // log of the one before.
    void init() { m_platform = std::make_unique<test::FakePlatform>(); }
    // Runs after the test function has returned, when a Page on its stack is already gone.
    void cleanup() { m_platform.reset(); }

    void linuxShowsTheEnumerationFailure()
    {
        // Takes the fake away before the page is built, so the listing fails with the message for
        // an unsupported platform.
        m_platform.reset();
        Page page;
        QCOMPARE(page.status()->text(), QStringLiteral("枚举失败: 当前平台不支持进程枚举"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorDanger()));
        QCOMPARE(page.table()->model()->rowCount(), 0);
        QVERIFY(!page.button(QStringLiteral("复制进程快照"))->isEnabled());
        QCOMPARE(page.label("commit-label")->text(), QStringLiteral("已提交内存 —"));
        QCOMPARE(test::WidgetShot::textColorOf(page.label("commit-label")), QLatin1String(themeColorTextTertiary()));
        QCOMPARE(page.label("card-title")->text(), QStringLiteral("选择进程查看风险详情"));
        // Refresh stays enabled after a failure so that the user can try again.
        QCOMPARE(page.button(QStringLiteral("刷新"))->isEnabled(), true);
    }

    // A failed listing keeps the rows of the last good one.
    void failedRefreshKeepsTheRows()
    {
        m_platform->processes = QList<ProcessSnapshot>{process(100, "a.exe", {}), process(200, "b.exe", {})};
        Page page;
        QCOMPARE(page.status()->text(), QStringLiteral("共 2 个进程"));
        // Leaves no list at all, which counts as a failed listing; an empty list would be a valid
        // result with no processes.
        m_platform->processes.reset();
        page.button(QStringLiteral("刷新"))->click();
        QCOMPARE(page.status()->text(), QStringLiteral("枚举失败: 当前平台不支持进程枚举"));
        QCOMPARE(page.table()->model()->rowCount(), 2);
    }

    void searchMatchesAnyColumn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<uint>>("pids");
        QTest::addColumn<QString>("summary");
        QTest::newRow("name, any case") << "CHROME" << QList<uint>{1200, 4410} << "匹配 2 / 4 个进程";
        QTest::newRow("pid digits") << "44" << QList<uint>{4410} << "匹配 1 / 4 个进程";
        // Matches PID 1200 by its number and PID 7 by its folder Build1200. The expected PIDs are
        // in ascending order, not in the order of the input.
        QTest::newRow("digits in a path") << "1200" << QList<uint>{7, 1200} << "匹配 2 / 4 个进程";
        QTest::newRow("nothing") << "zzz" << QList<uint>{} << "匹配 0 / 4 个进程";
        // An empty search shows all rows and brings back the plain total instead of the "matched
        // of total" text.
        QTest::newRow("cleared") << "" << QList<uint>{7, 1200, 4410, 9000} << "共 4 个进程";
    }

    void searchMatchesAnyColumn()
    {
        QFETCH(QString, text);
        QFETCH(QList<uint>, pids);
        QFETCH(QString, summary);
        m_platform->processes = QList<ProcessSnapshot>{
            process(1200, "chrome.exe", "C:\\Apps\\chrome.exe"), process(4410, "Chrome.exe", "C:\\Apps\\chrome.exe"),
            process(7, "agent.exe", "C:\\Build1200\\agent.exe"), process(9000, "notepad.exe", {})};
        Page page;
        page.search()->setText(text);
        QCOMPARE(page.visiblePids(), pids);
        QCOMPARE(page.status()->text(), summary);
        // The copy button follows the visible rows: with "zzz" four processes are loaded, yet
        // nothing is left to copy.
        QCOMPARE(page.button(QStringLiteral("复制进程快照"))->isEnabled(), !pids.isEmpty());
    }

    void signatureFilterEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QList<uint>>("pids");
        QTest::newRow("全部签名") << "全部签名" << QList<uint>{1, 2, 3, 4, 5, 6};
        QTest::newRow("未验证") << "未验证" << QList<uint>{5};
        QTest::newRow("已签名") << "已签名" << QList<uint>{1};
        QTest::newRow("签名无效") << "签名无效" << QList<uint>{2};
        QTest::newRow("未签名") << "未签名" << QList<uint>{3};
        // PID 4 was verified with the result Unknown, PID 6 has no path to verify; both end up
        // under this entry.
        QTest::newRow("未知 holds the rows without a path") << "未知" << QList<uint>{4, 6};
    }

    void signatureFilterEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QList<uint>, pids);
        // Five paths but only four statuses: the last one is never verified and so is the only row
        // under 未验证.
        const QStringList paths{test::freshPath("signed.exe"), test::freshPath("bad.exe"), test::freshPath("raw.exe"),
                                test::freshPath("odd.exe"), test::freshPath("new.exe")};
        const QList<int> statuses{SignatureStatus::Signed, SignatureStatus::Invalid, SignatureStatus::Unsigned,
                                  SignatureStatus::Unknown};
        QList<ProcessSnapshot> rows;
        for (int i = 0; i < paths.size(); ++i) {
            if (i < statuses.size()) {
                m_platform->signatureStatuses.insert(paths[i], statuses[i]);
                // Verified before the page exists, so the filter finds the results in the cache
                // without a run from the panel.
                SignatureService::instance().verify(paths[i]);
            }
            // PIDs count from 1, so the path at index 0 belongs to PID 1 and the unverified one at
            // index 4 to PID 5.
            rows.append(process(quint32(i + 1), QStringLiteral("p%1.exe").arg(i + 1), paths[i]));
        }
        rows.append(process(6, "Registry", {}));
        m_platform->processes = rows;
        Page page;
        QComboBox* filter = page.filter();
        QCOMPARE(filter->count(), 6);
        QCOMPARE(filter->itemData(0).toInt(), -1);
        QCOMPARE(filter->itemData(5).toInt(), 4);
        filter->setCurrentText(entry);
        // On a combo box that is not editable, setCurrentText() ignores a text it does not have.
        // This check makes a missing entry fail here and not as a puzzling list of PIDs.
        QCOMPARE(filter->currentText(), entry);
        QCOMPARE(page.visiblePids(), pids);
    }

    void killButtonFollowsTheKillRule_data()
    {
        QTest::addColumn<uint>("pid");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("toolTip");
        // The PID of the running test, which the panel must recognise as its own process.
        QTest::newRow("own process") << uint(QCoreApplication::applicationPid()) << false
                                     << "不能结束 TamberLode 自身进程";
        QTest::newRow("System") << 4u << false << "不能结束系统关键进程";
        QTest::newRow("another") << 4321u << true << "强制结束此进程 — 数据可能丢失";
    }

    void killButtonFollowsTheKillRule()
    {
        QFETCH(uint, pid);
        QFETCH(bool, enabled);
        QFETCH(QString, toolTip);
        m_platform->processes = QList<ProcessSnapshot>{process(pid, "x.exe", {}), process(99, "other.exe", {})};
        Page page;
        // With nothing selected the button is disabled and carries the same tooltip as for a
        // system process.
        QVERIFY(!page.kill()->isEnabled());
        QCOMPARE(page.kill()->toolTip(), QStringLiteral("不能结束系统关键进程"));
        page.selectPid(pid);
        QCOMPARE(page.kill()->isEnabled(), enabled);
        QCOMPARE(page.kill()->toolTip(), toolTip);
        // Clearing the selection must bring back the starting state, or the button would stay
        // enabled for a row that is no longer selected.
        page.table()->clearSelection();
        QVERIFY(!page.kill()->isEnabled());
        QCOMPARE(page.kill()->toolTip(), QStringLiteral("不能结束系统关键进程"));
    }

    void detailCardAndSummary()
    {
        const QString path = test::freshPath("Contoso\\svc.exe");
        m_platform->signatureStatuses.insert(path, SignatureStatus::Signed);
        // The markup in the name shows whether a label would interpret text that comes from a
        // certificate.
        m_platform->signers.insert(path, QStringLiteral("Contoso <b>Ltd</b>"));
        // After the path come memory, commit, CPU and parent PID. The second process lacks path,
        // commit and CPU sample, which gives the card its dashes.
        m_platform->processes =
            QList<ProcessSnapshot>{process(321, "svc.exe", path, qint64(12.34 * kMiB), 150 * kMiB, 2.25, 8),
                                   process(9, "secure.exe", {}, 5120 * kMiB, 0, -1, 4)};
        Page page;
        QCOMPARE(page.label("card-path")->text(), QStringLiteral("可执行路径: —"));
        QVERIFY(!page.button(QStringLiteral("复制详情"))->isEnabled());
        QSignalSpy explained(&page.widget(), &ProcessExplorerPanel::explainProcessRequested);
        // Without a selected process the click must not send a request.
        page.button(QStringLiteral("AI 解释这个进程"))->click();
        QCOMPARE(explained.size(), 0);

        page.selectPid(321);
        QCOMPARE(page.label("card-title")->text(), QStringLiteral("svc.exe"));
        // The last part is the signature, still a dash because this path has not been verified
        // yet.
        QCOMPARE(page.label("card-subtitle")->text(), QStringLiteral("PID 321 · 父进程 PID 8 · —"));
        // The card rounds like the table: 2.25 becomes 2.3%, 12.34 MB becomes 12.3 MB, and 150 MB
        // has no decimal.
        QCOMPARE(page.label("card-resources")->text(),
                 QStringLiteral("CPU: 2.3%\n内存: 12.3 MB\n提交内存: 150 MB\n父进程 PID: 8"));
        QCOMPARE(page.label("card-clues")->text(),
                 QStringLiteral("处置线索:\n签名者: —\n进程名: svc.exe\n路径来源: %1").arg(path));
        QCOMPARE(page.status()->text(), QStringLiteral("共 2 个进程 · 已选 svc.exe (PID 321, 12.3 MB)"));
        QVERIFY(page.button(QStringLiteral("打开位置"))->isEnabled());
        QCOMPARE(page.button(QStringLiteral("复制路径"))->toolTip(), QStringLiteral("复制可执行文件完整路径"));
        QVERIFY(page.button(QStringLiteral("AI 解释选中进程"))->isEnabled());
        page.button(QStringLiteral("AI 解释选中进程"))->click();
        QCOMPARE(explained.size(), 1);
        // The first argument of the first emission carries the whole record, so the receiver need
        // not look the process up again.
        QCOMPARE(explained.at(0).at(0).value<ProcessSnapshot>().pid, 321u);

        // Once the signer is cached, the card names it; outside text stays plain text.
        SignatureService::instance().verify(path);
        SignatureService::instance().signer(path);
        // Going to another row and back changes the selection twice, so the card is filled again
        // and picks up the signer cached in between.
        page.selectPid(9);
        page.selectPid(321);
        QCOMPARE(page.label("card-clues")->text().section('\n', 1, 1), QStringLiteral("签名者: Contoso <b>Ltd</b>"));
        QCOMPARE(page.label("card-subtitle")->text(), QStringLiteral("PID 321 · 父进程 PID 8 · 已签名 ✓"));
        // The text() of a label returns the tags in either case; only the format shows that they
        // are displayed as typed and not rendered as bold.
        for (const char* name : {"card-title", "card-path", "card-clues", "card-subtitle"})
            QCOMPARE(page.label(name)->textFormat(), Qt::PlainText);

        page.selectPid(9);
        // A selected process without a path gets a reason here, unlike the bare dash shown while
        // nothing is selected.
        QCOMPARE(page.label("card-path")->text(), QStringLiteral("可执行路径: (受保护进程或无权限读取)"));
        QCOMPARE(page.label("card-resources")->text(),
                 QStringLiteral("CPU: —\n内存: 5120 MB\n提交内存: —\n父进程 PID: 4"));
        QVERIFY(page.label("card-clues")->text().endsWith(QStringLiteral("\n路径来源: 受保护进程或无权限读取")));
        QVERIFY(!page.button(QStringLiteral("打开位置"))->isEnabled());
        QCOMPARE(page.button(QStringLiteral("复制路径"))->toolTip(), QStringLiteral("该进程没有可读取的可执行路径"));
        // The details can still be copied, as only the actions on the file need a path.
        QVERIFY(page.button(QStringLiteral("复制详情"))->isEnabled());
    }

    void riskHint_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("risky");
        // A good signature does not outweigh the folder: a program under Temp or AppData is marked
        // in spite of it, and upper or lower case makes no difference.
        QTest::newRow("signed under AppData\\Local\\TEMP")
            << "C:\\Users\\a\\AppData\\Local\\TEMP\\x.exe" << int(SignatureStatus::Signed) << true;
        QTest::newRow("signed under appdata")
            << "C:\\Users\\a\\appdata\\Roaming\\x.exe" << int(SignatureStatus::Signed) << true;
        QTest::newRow("unsigned in Program Files")
            << "C:\\Program Files\\x.exe" << int(SignatureStatus::Unsigned) << true;
        QTest::newRow("invalid") << "C:\\Program Files\\y.exe" << int(SignatureStatus::Invalid) << true;
        QTest::newRow("signed in Program Files") << "C:\\Program Files\\z.exe" << int(SignatureStatus::Signed) << false;
        // The word has to be a folder of the path, not the file name. The row also shows that the
        // status Unknown alone is no risk.
        QTest::newRow("a file named temp is no folder")
            << "C:\\Tools\\Temp.exe" << int(SignatureStatus::Unknown) << false;
    }

    void riskHint()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, risky);
        // The paths of the data rows are fixed, so a running number gives each its own cache
        // entry. It is added behind the file name and leaves the folders, which the rule looks at,
        // unchanged.
        const QString unique = QStringLiteral("%1#%2").arg(path).arg(m_serial++);
        m_platform->signatureStatuses.insert(unique, status);
        SignatureService::instance().verify(unique);
        m_platform->processes = QList<ProcessSnapshot>{process(50, "x.exe", unique)};
        Page page;
        page.selectPid(50);
        QLabel* hint = page.label("card-hint");
        // Text and background colour change together with the message, so all three are derived
        // from the one flag.
        const char* text = risky ? themeColorWarning() : themeColorAccent();
        const char* ground = risky ? themeColorWarningSoft() : themeColorAccentSoft();
        QCOMPARE(hint->text(),
                 risky ? QStringLiteral("AI 提示: 路径或签名存在风险信号,建议点击 AI 解释并核对来源。")
                       : QStringLiteral("AI 提示: 当前未见明显风险信号,可结合资源占用和父进程继续判断。"));
        QCOMPARE(hint->styleSheet(),
                 QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; "
                                "padding: 8px; color: %3; font-size: 11px;")
                     .arg(QLatin1String(ground), QLatin1String(themeColorBorder()), QLatin1String(text)));
    }

    void commitLabel_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("color");
        // The limits apply to the exact percentage: 74.9 is shown as 75% in the normal colour,
        // 75.0 as 75% in the warning colour. At 89.9 and 90 the step to danger works the same way.
        QTest::newRow("74.9") << 74.9 << "已提交内存  12.0 / 16.0 GB  (75%)" << themeColorTextSecondary();
        QTest::newRow("75") << 75.0 << "已提交内存  12.0 / 16.0 GB  (75%)" << themeColorWarning();
        QTest::newRow("89.9") << 89.9 << "已提交内存  12.0 / 16.0 GB  (90%)" << themeColorWarning();
        QTest::newRow("90") << 90.0 << "已提交内存  12.0 / 16.0 GB  (90%)" << themeColorDanger();
    }

    void commitLabel()
    {
        QFETCH(double, percent);
        QFETCH(QString, text);
        QFETCH(QString, color);
        SystemMetrics metrics;
        // Set apart from the byte counts, which always stand at 12 of 16 GB. The label must
        // therefore show this value and not work out 75% itself.
        metrics.commitPercent = percent;
        metrics.commitChargeBytes = quint64(12 * kGiB);
        metrics.commitLimitBytes = quint64(16 * kGiB);
        m_platform->metrics = metrics;
        Page page;
        QLabel* commit = page.label("commit-label");
        QCOMPARE(commit->text(), text);
        QCOMPARE(commit->styleSheet(),
                 QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 10px; "
                                "font-size: 12px; color: %3; }QToolTip { background-color: #0F172A; color: #F8FAFC; "
                                "border: none; border-radius: 6px; padding: 6px 10px; }")
                     .arg(QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorBorder()), color));
    }

    // Twenty rows of one executable are one path to verify.
    void verifyVisibleRows()
    {
        const QString path = test::freshPath("worker.exe");
        QList<ProcessSnapshot> rows;
        for (quint32 pid = 100; pid < 120; ++pid)
            rows.append(process(pid, "worker.exe", path));
        // Has no path and so adds nothing to the total, which stays at 1.
        rows.append(process(5, "Secure System", {}));
        m_platform->processes = rows;
        Page page;
        QPushButton* verify = page.verifyButton();
        QCOMPARE(verify->text(), QStringLiteral("验签可见行"));
        verify->click();
        // No events have been processed since the click, so the page still shows the start of the
        // run even if the worker is already done.
        QCOMPARE(page.status()->text(), QStringLiteral("验签中 (后台进行, 可继续操作)... 0 / 1"));
        QCOMPARE(verify->text(), QStringLiteral("取消验签"));
        // The button stays usable during the run because it now serves to cancel it.
        QVERIFY(verify->isEnabled());
        QVERIFY(!page.progress()->isHidden());
        QCOMPARE(page.progress()->maximum(), 1);
        // Lets the event loop run until the result arrives or the time is up. The fake has no
        // status for this path, so it is counted as unknown.
        QTRY_COMPARE(page.status()->text(),
                     QStringLiteral("验签完成: 0 已签名 / 0 失败 / 0 未签名 / 1 未知 (共 1 路径)"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorSuccess()));
        QCOMPARE(verify->text(), QStringLiteral("验签可见行"));
        QVERIFY(page.progress()->isHidden());
        // Asked once for twenty rows: the paths are reduced to distinct ones before the work
        // starts.
        QCOMPARE(m_platform->calls().count(QStringLiteral("verifySignature:") + path), 1);
    }

    void verifyWithNothingVisible()
    {
        // PID 1 would need verifying, but the search hides it; the visible PID 2 has no path.
        m_platform->processes =
            QList<ProcessSnapshot>{process(1, "a.exe", test::freshPath("a.exe")), process(2, "Registry", {})};
        Page page;
        page.search()->setText(QStringLiteral("Registry"));
        page.verifyButton()->click();
        QCOMPARE(page.status()->text(), QStringLiteral("当前可见行无需验签"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorTextSecondary()));
        QVERIFY(page.progress()->isHidden());
        QVERIFY(!m_platform->calls().join(' ').contains(QLatin1String("verifySignature")));
    }

    // The verifier holds the run at its first path, so the cancel lands while it runs.
    void cancelEndsWithTheCancelledReport()
    {
        // Counts the verifier calls that have begun, while the other semaphore keeps them from
        // finishing.
        QSemaphore entered;
        QSemaphore release;
        const QString signedPath = test::freshPath("done.exe");
        m_platform->signatureStatuses.insert(signedPath, SignatureStatus::Signed);
        // Done before the blocking verifier is installed, as it would otherwise hang this thread.
        // The run finds the result in the cache and reports it as the one signed path.
        SignatureService::instance().verify(signedPath);
        m_platform->verifier = [&](const QString&) {
            // Signals first and blocks afterwards; the other way round the test would never learn
            // that the run has started.
            entered.release();
            release.acquire();
            return int(SignatureStatus::Unsigned);
        };
        QList<ProcessSnapshot> rows{process(1, "done.exe", signedPath)};
        // 200 paths, far more than are worked on at once, so that many are still waiting when the
        // cancel comes.
        for (quint32 pid = 10; pid < 210; ++pid)
            rows.append(process(pid, "p.exe", test::freshPath(QStringLiteral("p%1.exe").arg(pid))));
        m_platform->processes = rows;
        Page page;
        QPushButton* verify = page.verifyButton();
        verify->click();
        // Waits up to five seconds for a verifier call, so the second click is sure to meet a run
        // in progress.
        QVERIFY(entered.tryAcquire(1, 5000));
        verify->click();
        QCOMPARE(verify->text(), QStringLiteral("取消中..."));
        QVERIFY(!verify->isEnabled());
        // More permits than there are paths, so no worker can remain blocked, however many still
        // get to the verifier.
        release.release(1000);
        QTRY_VERIFY(page.status()->text().startsWith(QStringLiteral("验签已取消")));
        // One call in the log belongs to the path verified in advance. With nine calls, for
        // example, eight paths came out unsigned and the other 192 count as unknown.
        const int unsignedDone = int(m_platform->calls().filter(QStringLiteral("verifySignature:")).size()) - 1;
        QCOMPARE(page.status()->text(),
                 QStringLiteral("验签已取消 (已完成部分: 1 已签名 / 0 失败 / %1 未签名 / %2 未知)")
                     .arg(unsignedDone)
                     .arg(200 - unsignedDone));
        // Shows that the cancel cut the run short and did not just change the wording of the
        // report.
        QVERIFY(unsignedDone < 200);
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorWarning()));
        QVERIFY(verify->isEnabled());
        QCOMPARE(verify->text(), QStringLiteral("验签可见行"));
        // The verifier refers to the semaphores on this stack and must not outlive them.
        m_platform->verifier = nullptr;
    }

    // The destructor waits for the paths in progress; nothing reaches the gone page.
    void destroyingThePageDuringARunWaits()
    {
        QSemaphore entered;
        // Atomic because the workers, the releasing thread and the test thread all use these
        // values without a lock.
        std::atomic<bool> released{false};
        std::atomic<int> running{0};
        m_platform->verifier = [&](const QString&) {
            // Raised before the signal, so at least one call is counted as running once the test
            // gets past its wait.
            ++running;
            entered.release();
            while (!released)
                QThread::msleep(5);
            --running;
            return int(SignatureStatus::Unsigned);
        };
        QList<ProcessSnapshot> rows;
        for (quint32 pid = 10; pid < 30; ++pid)
            rows.append(process(pid, "p.exe", test::freshPath(QStringLiteral("gone%1.exe").arg(pid))));
        m_platform->processes = rows;
        // Held by pointer so that the test decides when it ends, and with verification still going
        // on.
        auto page = std::make_unique<Page>();
        page->verifyButton()->click();
        QVERIFY(entered.tryAcquire(1, 5000));
        // Has to be a thread of its own: destroy() blocks this one until the workers finish, and
        // they finish only once the flag is set.
        std::thread releaser([&] {
            QThread::msleep(200);
            released = true;
        });
        page->destroy();
        // A destroy() that did not wait would return within the 200 ms, with the workers still in
        // the verifier and the count above 0.
        QCOMPARE(running.load(), 0);
        releaser.join();
        // Processes events for a moment, so that a late result addressed to the destroyed page
        // would show up here.
        QTest::qWait(50);
        // The workers must be finished before the verifier and the local variables it refers to go
        // away.
        QThreadPool::globalInstance()->waitForDone();
        m_platform->verifier = nullptr;
    }

    void verifiedRowsLeaveTheNotVerifiedFilter()
    {
        const QString path = test::freshPath("fresh.exe");
        m_platform->processes = QList<ProcessSnapshot>{process(1, "fresh.exe", path), process(2, "Registry", {})};
        Page page;
        page.filter()->setCurrentText(QStringLiteral("未验证"));
        // Only PID 1 is listed, since a row without a path counts as unknown and not as
        // unverified.
        QCOMPARE(page.visiblePids(), QList<uint>{1});
        page.verifyButton()->click();
        QTRY_VERIFY(page.status()->text().startsWith(QStringLiteral("验签完成")));
        // The filter is applied again when the run ends, so the row disappears without the user
        // touching anything.
        QCOMPARE(page.visiblePids(), QList<uint>{});
        page.filter()->setCurrentText(QStringLiteral("未知"));
        // The fake knows no status for the path, so PID 1 becomes Unknown and joins the row
        // without a path.
        QCOMPARE(page.visiblePids(), (QList<uint>{1, 2}));
    }

    void tableStartsSortedByCommitDescending()
    {
        m_platform->processes = QList<ProcessSnapshot>{
            process(1, "a", {}, 0, 10 * kMiB), process(2, "b", {}, 0, 300 * kMiB), process(3, "c", {}, 0, 20 * kMiB)};
        Page page;
        QAbstractItemModel* model = page.table()->model();
        // Commit sizes of 10, 300 and 20 MB put PID 2 first and PID 1 last, before any header is
        // clicked.
        QCOMPARE(model->index(0, 1).data().toUInt(), 2u);
        QCOMPARE(model->index(2, 1).data().toUInt(), 1u);
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers.append(model->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"进程名", "PID", "CPU%", "内存", "提交内存", "签名", "可执行路径"}));
    }

private:
    // A pointer, because the platform is replaced for each run and one test has to work without
    // it.
    std::unique_ptr<test::FakePlatform> m_platform;
    // Never set back; Qt Test uses one object for all data rows, so the number stays unique across
    // them.
    int m_serial = 0;
};

TAMBERLODE_GUI_TEST_MAIN(TestProcessExplorerPanel)
#include "tst_processexplorerpanel.moc"
