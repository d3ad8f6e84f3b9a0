/*
 * Exercises what the process page does with a selected process: ending it after consent,
 * restarting the shell, checking its signature, copying reports, opening its folder or a web
 * search, and the context menu. A case fills the fake platform, builds a Page, queues its dialog
 * answers, triggers a button or menu entry, and compares the status line, the clipboard and the
 * recorded platform calls. The queued handlers run in order while the dialog is open, and some
 * change the process list there. Steps that the page delays are awaited through the event loop.
 */
#include "ProcessFixture.h"
#include "ProcessPage.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/PopupMenuReader.h"
#include "support/ScopedEnvironmentVariable.h"
#include "ui/panels/processes/ProcessExplorerModel.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace tamberlode;
using test::ModalDialogDriver;
using test::Page;
using test::process;

namespace {

// With this unit 5120 * kMiB reads "5120 MB" in a process's own line and "5.00 GB" in the
// snapshot's totals.
constexpr qint64 kMiB = 1048576;

// The style sheet is compared as text, so this must match the panel's string character for
// character. The colour is what tells success, warning and failure apart.
QString statusSheet(const char* color)
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(color));
}

// Where the desktop would open a URL of one scheme; registered while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme)
        : m_scheme(scheme)
    {
        // Qt calls the handler by its name, so "open" has to stay a slot. While it is registered,
        // openUrl() for this scheme comes here and no browser or file manager starts.
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    // Without this, a later URL of the scheme would be sent to a destroyed object.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    QString m_scheme;
};

// What a user reads in a dialog: every label's text, one per line.
QString dialogText(QDialog* dialog)
{
    // findChildren() also descends into nested widgets, so this reads consent dialogs and message
    // boxes alike. A label of several lines stays in one piece, which lets a case match text
    // across its line breaks.
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(label->text());
    return texts.join(QLatin1Char('\n'));
}

// One menu line as the tests compare it. Text alone in braces means an enabled entry without a
// tooltip. The defaulted comparison covers all three members, so a wrong tooltip fails just as a
// wrong text does.
struct MenuEntry {
    MenuEntry() = default;
    MenuEntry(QString entryText, bool entryEnabled = true, QString entryToolTip = {})
        : text(std::move(entryText))
        , enabled(entryEnabled)
        , toolTip(std::move(entryToolTip))
    {
    }

    QString text;
    bool enabled = true;
    QString toolTip;
    bool operator==(const MenuEntry&) const = default;
};

// Qt Test finds this by argument-dependent lookup to print a differing entry; "[0]" marks a
// disabled one. Qt Test frees the result with delete[], so it has to come from qstrdup().
char* toString(const MenuEntry& entry)
{
    return qstrdup(QStringLiteral("%1 [%2] %3").arg(entry.text).arg(entry.enabled).arg(entry.toolTip).toUtf8());
}

// Right-clicks the table at `pos` and reads the menu as shown, then closes it; with
// `trigger`, chooses that entry instead. Empty when no menu opened.
QList<MenuEntry> rightClick(const Page& page, QPoint pos, const QString& trigger = {})
{
    // Emits the table's signal itself instead of sending a mouse event, so `pos` must be in
    // viewport coordinates. The second callback reads the open menu and returns the action to
    // choose, or null to choose none.
    QList<MenuEntry> entries;
    test::readPopupMenu([&] { emit page.table()->customContextMenuRequested(pos); },
                        [&](QMenu* menu) {
                            QAction* chosen = nullptr;
                            for (QAction* action : menu->actions()) {
                                if (action->isSeparator()) {
                                    // Separators have no text of their own worth comparing, so
                                    // they get a fixed one and their positions are checked too.
                                    entries.append({QStringLiteral("---"), true, {}});
                                    continue;
                                }
                                // QAction::toolTip() falls back to the action's text when no
                                // tooltip was set, so equal texts are recorded as no tooltip.
                                entries.append({action->text(), action->isEnabled(),
                                                action->toolTip() == action->text() ? QString() : action->toolTip()});
                                // A trigger that matches no entry leaves `chosen` null and nothing
                                // is carried out. Callers notice by the missing effect.
                                if (action->text() == trigger)
                                    chosen = action;
                            }
                            return chosen;
                        });
    return entries;
}

// Replaces the time only if it parses as an ISO date and time; otherwise the report comes back
// unchanged and the caller's comparison fails. The multiline option is needed because the time
// stands on the report's second line.
QString maskedTime(QString report)
{
    static const QRegularExpression time(QStringLiteral("^生成时间: (\\S+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = time.match(report);
    if (match.hasMatch() && QDateTime::fromString(match.captured(1), Qt::ISODate).isValid())
        report.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("<time>"));
    return report;
}

} // namespace

class TestProcessActions : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_platform = std::make_unique<test::FakePlatform>();
        // The clipboard is shared by the whole program; text left by an earlier row could
        // otherwise satisfy a later comparison.
        QApplication::clipboard()->clear();
    }
    void cleanup() { m_platform.reset(); }

    // There are two ways to say no: the refuse button, and closing the dialog without pressing any
    // button.
    void refusedConsentChangesNothing_data()
    {
        QTest::addColumn<bool>("pressRefuse");
        QTest::newRow("拒绝") << true;
        QTest::newRow("dialog closed") << false;
    }

    void refusedConsentChangesNothing()
    {
        QFETCH(bool, pressRefuse);
        m_platform->processes =
            QList<ProcessSnapshot>{process(4242, "notepad.exe", "C:\\Windows\\notepad.exe", 0, 0, 1, 900)};
        Page page;
        page.selectPid(4242);
        // Taken before the click, to show afterwards that a refusal leaves the status line
        // untouched.
        const QString status = page.status()->text();
        QString request;
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            request = dialog->windowTitle() + QLatin1Char('\n') + dialogText(dialog);
            if (pressRefuse)
                ModalDialogDriver::clickButton(dialog, QStringLiteral("拒绝"));
            else
                dialog->reject();
        });
        page.kill()->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QVERIFY(request.startsWith(QStringLiteral("结束进程")));
        QVERIFY(request.contains(QStringLiteral("即将强制结束进程「notepad.exe」(PID 4242),此操作不可撤销。")));
        // A working set of 0 leaves the memory line out.
        QVERIFY(request.contains(QStringLiteral("可执行路径: C:\\Windows\\notepad.exe\n父进程 PID: 900")));
        QVERIFY(!m_platform->calls().join(' ').contains(QLatin1String("killProcess")));
        QCOMPARE(page.status()->text(), status);
        // Gives a dialog opened late, from the event loop, the chance to show up in the count.
        QTest::qWait(50);
        QCOMPARE(driver.dialogsSeen(), 1);
    }

    // The hint about protected processes goes with the answer that names "OpenProcess"; the
    // lower-case spelling gets none, so the match is case-sensitive. The first row leaves the
    // platform's answer unset and expects its default message.
    void killFailureShowsTheBox_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("informative");
        const QString hint =
            QStringLiteral("常见原因:目标是受保护进程 / 系统服务。\n请以管理员身份重启 TamberLode 后重试。");
        QTest::newRow("Linux") << QString() << QString();
        QTest::newRow("OpenProcess") << "OpenProcess 失败 (错误 5)" << hint;
        QTest::newRow("other case") << "openprocess 失败" << QString();
    }

    void killFailureShowsTheBox()
    {
        QFETCH(QString, answer);
        QFETCH(QString, informative);
        // Null means that the default answer stays; isNull() keeps this apart from an answer that
        // is merely empty.
        if (!answer.isNull())
            m_platform->changeResult = ToolResult::failure(answer);
        // 20 * 1048576 bytes must read "20.0 MB" in the consent text. A working set above 0 brings
        // in the memory line that refusedConsentChangesNothing() expects to be absent.
        m_platform->processes =
            QList<ProcessSnapshot>{process(4242, "notepad.exe", "C:\\Windows\\notepad.exe", 20 * kMiB, 0, 1, 900)};
        Page page;
        page.selectPid(4242);
        QString detail;
        QString title, text, informativeText;
        ModalDialogDriver driver;
        // The handlers are used up in the order queued: this one answers the consent dialog, the
        // next one the failure box.
        driver.then([&](QDialog* dialog) {
            detail = dialogText(dialog);
            ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
        });
        driver.then([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            informativeText = box->informativeText();
            box->accept();
        });
        page.kill()->click();
        QCOMPARE(driver.dialogsSeen(), 2);
        QVERIFY(detail.contains(
            QStringLiteral("可执行路径: C:\\Windows\\notepad.exe\n内存占用: 20.0 MB\n父进程 PID: 900")));
        // Exactly one kill, for the selected pid; the failure is not retried.
        QCOMPARE(m_platform->calls().filter(QStringLiteral("killProcess")), QStringList{"killProcess:4242"});
        QCOMPARE(title, QStringLiteral("结束进程失败"));
        QCOMPARE(text, answer.isNull() ? QStringLiteral("killProcess 仅支持 Windows") : answer);
        QCOMPARE(informativeText, informative);
    }

    // The success message stays readable for a while before the new listing replaces it with the
    // process count.
    void killSuccessListsAgainAfterHalfASecond()
    {
        m_platform->changeResult = ToolResult::success(QStringLiteral("已结束进程 notepad.exe (PID 4242)"));
        m_platform->processes = QList<ProcessSnapshot>{process(4242, "notepad.exe", {}), process(7, "svc.exe", {})};
        Page page;
        page.selectPid(4242);
        ModalDialogDriver driver;
        driver.then([](QDialog* dialog) { ModalDialogDriver::clickButton(dialog, QStringLiteral("允许")); });
        page.kill()->click();
        QCOMPARE(page.status()->text(), QStringLiteral("已结束进程 notepad.exe (PID 4242)"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorSuccess()));
        // Changed after the kill has returned, so the row count shows whether a listing has run
        // since: 2 before, 1 after.
        m_platform->processes = QList<ProcessSnapshot>{process(7, "svc.exe", {})};
        // Still within the half second, so the old rows must be there. QTRY_COMPARE then polls
        // until the delayed listing arrives.
        QTest::qWait(300);
        QCOMPARE(page.table()->model()->rowCount(), 2);
        QTRY_COMPARE(page.table()->model()->rowCount(), 1);
        QCOMPARE(page.status()->text(), QStringLiteral("共 1 个进程"));
        QCOMPARE(driver.dialogsSeen(), 1);
    }

    // The consent dialog waits for the user as long as it takes; the pid may be reused.
    void processChangedDuringConsent_data()
    {
        QTest::addColumn<QList<ProcessSnapshot>>("meanwhile");
        QTest::addColumn<QString>("message");
        // Same pid and image path, other name.
        QTest::newRow("another name") << QList<ProcessSnapshot>{process(4242, "miner.exe", "C:\\Windows\\notepad.exe")}
                                      << "PID 4242 在授权期间已变为另一进程「miner.exe」— 未结束";
        // Same pid and name, other folder: comparing names alone would miss this one.
        QTest::newRow("another image") << QList<ProcessSnapshot>{process(4242, "notepad.exe", "C:\\Temp\\notepad.exe")}
                                       << "PID 4242 在授权期间已变为另一进程「notepad.exe」— 未结束";
        QTest::newRow("gone") << QList<ProcessSnapshot>{} << "找不到 PID 4242 对应的进程 — 可能已退出";
    }

    // A process is taken to be the same only if pid, name and path all still agree after the
    // consent. Otherwise a message box explains why nothing was ended.
    void processChangedDuringConsent()
    {
        QFETCH(QList<ProcessSnapshot>, meanwhile);
        QFETCH(QString, message);
        // If the kill were made after all, it would succeed and no second dialog would open, so
        // the count of 2 would fail as well.
        m_platform->changeResult = ToolResult::success(QStringLiteral("ok"));
        m_platform->processes = QList<ProcessSnapshot>{process(4242, "notepad.exe", "C:\\Windows\\notepad.exe")};
        Page page;
        page.selectPid(4242);
        QString text;
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            // Has to come before the click: pressing the button ends the dialog, and the page then
            // looks the pid up again.
            m_platform->processes = meanwhile;
            ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
        });
        driver.then([&](QDialog* dialog) {
            text = qobject_cast<QMessageBox*>(dialog)->text();
            dialog->accept();
        });
        page.kill()->click();
        QCOMPARE(driver.dialogsSeen(), 2);
        QCOMPARE(text, message);
        QVERIFY(m_platform->calls().filter(QStringLiteral("killProcess")).isEmpty());
    }

    // The shell is started from the Windows folder, never from the row's own path.
    void shellRestart_data()
    {
        QTest::addColumn<QByteArray>("windir");
        QTest::addColumn<QByteArray>("systemRoot");
        QTest::addColumn<bool>("launches");
        QTest::addColumn<QString>("shell");
        // windir wins when both are given, and its trailing backslash is not doubled: "D:\Win\"
        // gives "D:\Win\explorer.exe".
        QTest::newRow("windir") << QByteArray("D:\\Win\\") << QByteArray("E:\\Other") << true
                                << "D:\\Win\\explorer.exe";
        QTest::newRow("SystemRoot") << QByteArray() << QByteArray("E:\\Root") << true << "E:\\Root\\explorer.exe";
        // With neither variable the path falls back to C:\Windows. The start fails here, yet the
        // list is refreshed all the same.
        QTest::newRow("neither, start fails") << QByteArray() << QByteArray() << false << "C:\\Windows\\explorer.exe";
    }

    void shellRestart()
    {
        QFETCH(QByteArray, windir);
        QFETCH(QByteArray, systemRoot);
        QFETCH(bool, launches);
        QFETCH(QString, shell);
        // Both stay in force for the whole case, since the shell is launched some time after the
        // consent.
        const test::ScopedEnvironmentVariable windirVariable("windir", windir);
        const test::ScopedEnvironmentVariable rootVariable("SystemRoot", systemRoot);
        // This path must appear in the consent text, which tells the user what is running, but not
        // in the recorded launch.
        const QString planted = QStringLiteral("C:\\Users\\a\\AppData\\Local\\Temp\\explorer.exe");
        m_platform->changeResult = ToolResult::success(QStringLiteral("已结束"));
        m_platform->launchSucceeds = launches;
        m_platform->processes = QList<ProcessSnapshot>{process(3100, "Explorer.EXE", planted)};
        Page page(true);
        QString detail;
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            detail = dialog->windowTitle() + QLatin1Char('\n') + dialogText(dialog);
            // The shell keeps its pid, name and path, so the check after the consent passes. The
            // added process makes the later refresh visible as a second row.
            m_platform->processes = QList<ProcessSnapshot>{process(3100, "Explorer.EXE", planted), process(1, "a", {})};
            ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
        });
        // The dialog opens and is answered within this call, so `detail` is filled when it
        // returns.
        rightClick(page, page.rowPoint(3100), QStringLiteral("重启 Windows 资源管理器 (Explorer)"));
        QVERIFY(detail.startsWith(QStringLiteral("重启 Windows 资源管理器")));
        QVERIFY(detail.contains(QStringLiteral("即将结束并重新启动 Windows 外壳 explorer.exe (PID 3100)。\n"
                                               "任务栏、托盘图标和桌面会短暂消失, 随后自动恢复。")));
        QVERIFY(detail.contains(QStringLiteral("可执行路径: ") + planted));
        QCOMPARE(page.status()->text(), QStringLiteral("已结束 explorer.exe, 正在重新启动外壳…"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorTextSecondary()));
        // The launch is delayed: nothing may have started after 500 ms, and the next line waits
        // until it does.
        QTest::qWait(500);
        QVERIFY(m_platform->calls().filter(QStringLiteral("launchUnelevated")).isEmpty());
        QTRY_VERIFY(!m_platform->calls().filter(QStringLiteral("launchUnelevated")).isEmpty());
        // The pattern is anchored to the start of a call's name and keeps kills and launches only.
        // The comparison then fixes their number, their order and their arguments.
        const QStringList acts = m_platform->calls().filter(QRegularExpression(QStringLiteral("^(kill|launch)")));
        QCOMPARE(acts, (QStringList{QStringLiteral("killProcess:3100"), QStringLiteral("launchUnelevated:") + shell}));
        // The list is refreshed right after the start, whether it succeeded or not.
        QCOMPARE(page.table()->model()->rowCount(), 2);
        QCOMPARE(page.status()->text(), QStringLiteral("共 2 个进程"));
    }

    // No answer is set, so the kill fails with the platform's default message. The restart must
    // end there, with the reason in the status line and no message box.
    void shellRestartMessages()
    {
        m_platform->processes = QList<ProcessSnapshot>{process(3100, "explorer.exe", {})};
        Page page(true);
        QString detail;
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            detail = dialogText(dialog);
            ModalDialogDriver::clickButton(dialog, QStringLiteral("允许"));
        });
        rightClick(page, page.rowPoint(3100), QStringLiteral("重启 Windows 资源管理器 (Explorer)"));
        // The process has no readable path, so the consent text shows the shell's path in the
        // Windows folder.
        QVERIFY(detail.contains(QStringLiteral("可执行路径: C:\\Windows\\explorer.exe")));
        QCOMPARE(page.status()->text(), QStringLiteral("重启失败: 无法结束 explorer.exe — killProcess 仅支持 Windows"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorDanger()));
        // Outlasts the 500 ms that shellRestart() allows before a launch, so that a start still
        // pending would be recorded.
        QTest::qWait(900);
        QVERIFY(m_platform->calls().filter(QStringLiteral("launchUnelevated")).isEmpty());
    }

    void detailsReport()
    {
        // Signature results are cached for the whole program; a path used by another case could
        // bring that case's status along.
        const QString path = test::freshPath("Contoso\\svc.exe");
        m_platform->signatureStatuses.insert(path, SignatureStatus::Signed);
        m_platform->signers.insert(path, QStringLiteral("Contoso Ltd"));
        // The first process fills every line: 12.34 MiB is 12939427 bytes and reads "12.3 MB",
        // 5120 MiB loses its decimals, and a CPU of 2.25 becomes "2.3%". The second has nothing
        // but pids: no name, no path, sizes of 0 and a CPU of -1, which stands for not measured.
        m_platform->processes = QList<ProcessSnapshot>{
            process(321, "svc.exe", path, qint64(12.34 * kMiB), 5120 * kMiB, 2.25, 8), process(9, {}, {}, 0, 0, -1, 4)};
        Page page(true);
        page.selectPid(321);
        // Verified first, so that the report has a status and a signer to print.
        rightClick(page, page.rowPoint(321), QStringLiteral("验证此进程签名"));
        QCOMPARE(page.status()->text(), QStringLiteral("已验签「svc.exe」: 已签名 ✓"));
        page.button(QStringLiteral("复制详情"))->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("TamberLode 进程详情\n进程名: svc.exe\nPID: 321\n父进程 PID: 8\n"
                                "CPU: 2.3%\n内存: 12.3 MB\n提交内存: 5120 MB\n"
                                "签名状态: 已签名 ✓\n签名者: Contoso Ltd\n可执行路径: ")
                     + path);
        QCOMPARE(page.status()->text(), QStringLiteral("已复制进程详情: svc.exe (PID 321)"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorSuccess()));

        // Each missing value has its own placeholder. A size of 0 and a CPU of -1 both become a
        // dash, while the name, the signer and the path each get a text in brackets.
        page.selectPid(9);
        page.button(QStringLiteral("复制详情"))->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("TamberLode 进程详情\n进程名: (未知进程)\nPID: 9\n父进程 PID: 4\n"
                                "CPU: —\n内存: —\n提交内存: —\n"
                                "签名状态: 未知\n签名者: (未缓存)\n可执行路径: (无权访问)"));
    }

    // The totals leave out negative sizes: 5120 MiB makes 5.00 GB, and new.exe's -5 and -9 take
    // nothing away. Signatures are counted one by one: big.exe is signed, raw tool.exe is
    // unsigned, new.exe has a path not yet verified, and PID 5 has no path, so it counts as
    // unknown. The %big, %raw and %new marks stand for paths made when the case runs.
    void snapshotReport_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no search, every signature")
            << ""
            << "全部签名"
            << "TamberLode 进程管理快照\n生成时间: <time>\n搜索条件: (无)\n签名筛选: 全部签名\n可见/总数: 4 / 4\n"
               "资源合计: 工作集 5.00 GB · 提交 150 MB\n签名统计: 已签名 1 · 签名无效 0 · 未签名 1 · 未验证 1 · 未知 "
               "1\n"
               "可见进程:\n"
               "- PID 30 | PPID 1 | big.exe | CPU 1.0% | 内存 5120 MB | 提交 — | 已签名 ✓\n  签名者: Big Co\n  路径: "
               "%big\n"
               "- PID 20 | PPID 1 | raw tool.exe | CPU — | 内存 — | 提交 150 MB | 未签名\n  签名者: (未缓存)\n  路径: "
               "%raw\n"
               "- PID 10 | PPID 1 | new.exe | CPU 0.0% | 内存 — | 提交 — | —\n  签名者: (未缓存)\n  路径: %new\n"
               "- PID 5 | PPID 0 | (未知进程) | CPU — | 内存 — | 提交 — | 未知\n  签名者: (未缓存)\n  路径: (无权访问)";
        // The search text is printed without its leading blank. Totals and signature counts cover
        // the visible process alone, while "1 / 4" still names the full number. In the totals an
        // empty sum reads "0 MB", not a dash.
        QTest::newRow("search and an entry")
            << " tool"
            << "未签名"
            << "TamberLode 进程管理快照\n生成时间: <time>\n搜索条件: tool\n签名筛选: 未签名\n可见/总数: 1 / 4\n"
               "资源合计: 工作集 0 MB · 提交 150 MB\n签名统计: 已签名 0 · 签名无效 0 · 未签名 1 · 未验证 0 · 未知 0\n"
               "可见进程:\n"
               "- PID 20 | PPID 1 | raw tool.exe | CPU — | 内存 — | 提交 150 MB | 未签名\n  签名者: (未缓存)\n  路径: "
               "%raw";
    }

    void snapshotReport()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        const QString big = test::freshPath("big.exe");
        const QString raw = test::freshPath("raw.exe");
        const QString fresh = test::freshPath("new.exe");
        m_platform->signatureStatuses = {{big, SignatureStatus::Signed}, {raw, SignatureStatus::Unsigned}};
        m_platform->signers = {{big, QStringLiteral("Big Co")}};
        // Fills the signature cache ahead of the listing, so the page knows both statuses without
        // a verify click. raw.exe is given no signer, and its line must still say that none is
        // cached.
        for (const QString& path : {big, raw}) {
            SignatureService::instance().verify(path);
            SignatureService::instance().signer(path);
        }
        // Listed out of PID order, so the sort below has something to change.
        m_platform->processes = QList<ProcessSnapshot>{
            process(10, "new.exe", fresh, -5, -9, 0, 1), process(30, "big.exe", big, 5120 * kMiB, 0, 1, 1),
            process(20, "raw tool.exe", raw, 0, 150 * kMiB, -1, 1), process(5, {}, {}, 0, 0, -1, 0)};
        Page page;
        page.search()->setText(search);
        // Selects an existing entry of the combo box, so the text must be exactly one of its
        // entries.
        page.filter()->setCurrentText(filter);
        // Sorted by PID, descending: the report follows the view.
        page.table()->sortByColumn(1, Qt::DescendingOrder);
        page.button(QStringLiteral("复制进程快照"))->click();
        expected.replace(QStringLiteral("%big"), big)
            .replace(QStringLiteral("%raw"), raw)
            .replace(QStringLiteral("%new"), fresh);
        // The time differs on each run, so it is checked for its format and then masked.
        QCOMPARE(maskedTime(QApplication::clipboard()->text()), expected);
        // Each visible process begins a line with "- PID", so counting those in the expected text
        // gives the number in the message: 4 in one row and 1 in the other.
        QCOMPARE(page.status()->text(),
                 QStringLiteral("已复制进程管理快照: %1 个可见进程").arg(expected.count(QStringLiteral("\n- PID"))));
    }

    void webSearchAndFolderActions()
    {
        // tool.exe itself is never created: opening the location needs the folder only.
        QTemporaryDir folder;
        const QString tool = folder.filePath(QStringLiteral("tool.exe"));
        m_platform->processes =
            QList<ProcessSnapshot>{process(55, "My App 测试~.exe", tool),
                                   process(56, "gone.exe", QStringLiteral("/nonexistent/dir/gone.exe"))};
        Page page(true);
        // Both are registered before any action, so that neither the search nor the folder reaches
        // the real desktop.
        UrlRecorder web(QStringLiteral("https"));
        UrlRecorder files(QStringLiteral("file"));
        page.selectPid(55);
        rightClick(page, page.rowPoint(55), QStringLiteral("在线搜索进程名"));
        QCOMPARE(web.opened.size(), 1);
        const QUrl url = web.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/search"));
        // The blanks become %20 and not "+", the Chinese characters become their UTF-8 bytes in
        // percent form, and "~" stays as it is.
        QCOMPARE(url.query(QUrl::FullyEncoded), QStringLiteral("q=My%20App%20%E6%B5%8B%E8%AF%95~.exe"));
        QCOMPARE(page.status()->text(), QStringLiteral("已在浏览器搜索进程: My App 测试~.exe"));

        page.button(QStringLiteral("打开位置"))->click();
        QCOMPARE(files.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
        QCOMPARE(page.status()->text(), QStringLiteral("已打开进程所在目录: %1").arg(folder.path()));
        page.button(QStringLiteral("复制路径"))->click();
        QCOMPARE(QApplication::clipboard()->text(), tool);
        QCOMPARE(page.status()->text(), QStringLiteral("已复制进程路径: %1").arg(tool));

        // With the folder missing the user gets a warning, and the count of opened folders stays
        // at 1.
        page.selectPid(56);
        page.button(QStringLiteral("打开位置"))->click();
        QCOMPARE(page.status()->text(), QStringLiteral("进程路径不存在或不可访问: /nonexistent/dir/gone.exe"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorWarning()));
        QCOMPARE(files.opened.size(), 1);
    }

    void verifySelected()
    {
        const QString path = test::freshPath("raw.exe");
        m_platform->signatureStatuses.insert(path, SignatureStatus::Unsigned);
        m_platform->processes = QList<ProcessSnapshot>{process(20, "raw.exe", path), process(21, "Registry", {})};
        Page page(true);
        // The panel's own model, not the one the view shows, so the columns below are its columns.
        auto* model = page.widget().findChild<ProcessExplorerModel*>();
        // Attached after the first listing, so that only the change made by the verification is
        // counted.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        rightClick(page, page.rowPoint(20), QStringLiteral("验证此进程签名"));
        QCOMPARE(page.status()->text(), QStringLiteral("已验签「raw.exe」: 未签名"));
        QCOMPARE(page.status()->styleSheet(), statusSheet(themeColorWarning()));
        QCOMPARE(changed.size(), 1);
        // Argument 0 of dataChanged is the top left index and argument 2 the list of roles. Column
        // 5 is the only one reported, and the roles are compared in order.
        QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 5);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), (QList<int>{Qt::DisplayRole, Qt::ToolTipRole, Qt::EditRole}));
        // The card for the selected process has to follow the new status without a new selection.
        QCOMPARE(page.label("card-subtitle")->text(), QStringLiteral("PID 20 · 父进程 PID 0 · 未签名"));
        // An unsigned file has no signer, so the platform is not asked for one.
        QCOMPARE(m_platform->calls().filter(QStringLiteral("signatureSigner")), QStringList{});
    }

    void menuEntries_data()
    {
        QTest::addColumn<ProcessSnapshot>("row");
        QTest::addColumn<QList<MenuEntry>>("entries");
        const QString noPath = QStringLiteral("该进程没有可读取的可执行路径");
        const MenuEntry explain{QStringLiteral("AI 解释这个进程")};
        const MenuEntry separator{QStringLiteral("---")};
        const MenuEntry restart{
            QStringLiteral("重启 Windows 资源管理器 (Explorer)"), true,
            QStringLiteral("结束并重新启动 Windows 外壳 — 任务栏/托盘/桌面图标会短暂消失后自动恢复")};
        // Builds the menu expected for a process with a readable path. The restart entry appears
        // for the shell alone, right before the kill entry, which keeps its place when it is
        // disabled and then says why in its tooltip.
        const auto withPath = [&](const QString& name, quint32 pid, bool shell, bool mayKill, const QString& killTip) {
            QList<MenuEntry> entries{explain,
                                     separator,
                                     {QStringLiteral("验证此进程签名")},
                                     {QStringLiteral("在线搜索进程名")},
                                     separator,
                                     {QStringLiteral("打开文件所在位置")},
                                     {QStringLiteral("复制路径")},
                                     {QStringLiteral("复制详情")},
                                     separator};
            if (shell)
                entries.append(restart);
            entries.append({QStringLiteral("结束进程「%1」(PID %2)").arg(name).arg(pid), mayKill, killTip});
            return entries;
        };
        // The shell is recognised whatever the case of its name.
        QTest::newRow("EXPLORER.EXE") << process(3100, "EXPLORER.EXE", "C:\\Windows\\EXPLORER.EXE")
                                      << withPath("EXPLORER.EXE", 3100, true, true, {});
        // The process name differs here, but the file name of its image is enough to offer the
        // restart.
        QTest::newRow("image named explorer.exe")
            << process(3101, "shell.exe", "C:\\Odd\\Explorer.exe") << withPath("shell.exe", 3101, true, true, {});
        // The pid is this test program's own, which is what makes the page refuse the kill.
        QTest::newRow("own process") << process(quint32(QCoreApplication::applicationPid()), "tamber-lode",
                                                "C:\\Apps\\tamber-lode.exe")
                                     << withPath("tamber-lode", quint32(QCoreApplication::applicationPid()), false,
                                                 false, QStringLiteral("不能结束 TamberLode 自身进程"));
        QTest::newRow("System") << process(4, "System", "C:\\Windows\\ntoskrnl.exe")
                                << withPath("System", 4, false, false, QStringLiteral("不能结束系统关键进程"));
        // Without a path, verifying, opening and copying the path are disabled with a reason;
        // without a name, so is the search, though it gives none. Ending the process is still
        // offered, as that needs the pid only.
        QTest::newRow("no path, no name") << process(77, {}, {})
                                          << QList<MenuEntry>{explain,
                                                              separator,
                                                              {QStringLiteral("验证此进程签名"), false,
                                                               QStringLiteral("该进程无可读取路径,无法验签")},
                                                              {QStringLiteral("在线搜索进程名"), false, {}},
                                                              separator,
                                                              {QStringLiteral("打开文件所在位置"), false, noPath},
                                                              {QStringLiteral("复制路径"), false, noPath},
                                                              {QStringLiteral("复制详情")},
                                                              separator,
                                                              {QStringLiteral("结束进程「(未知)」(PID 77)")}};
    }

    void menuEntries()
    {
        QFETCH(ProcessSnapshot, row);
        QFETCH(QList<MenuEntry>, entries);
        m_platform->processes = QList<ProcessSnapshot>{row};
        Page page(true);
        // The whole list is compared, so an extra entry, a changed order or a misplaced separator
        // fails too.
        QCOMPARE(rightClick(page, page.rowPoint(row.pid)), entries);
    }

    void menuBelowTheRows()
    {
        m_platform->processes = QList<ProcessSnapshot>{process(11, "a.exe", {}), process(12, "b.exe", {})};
        Page page(true);
        // Ten pixels above the lower edge of the viewport, which is below two rows in a page 720
        // high.
        const QPoint below(40, page.table()->viewport()->height() - 10);
        // Nothing is selected yet, so there is no process a menu could act on.
        QVERIFY(rightClick(page, below).isEmpty());
        page.selectPid(12);
        // The same point now opens a menu, and it acts on the selected process, PID 12, not on one
        // under the pointer.
        const QList<MenuEntry> entries = rightClick(page, below);
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries.last().text, QStringLiteral("结束进程「b.exe」(PID 12)"));
    }

private:
    // Made by init() and dropped by cleanup(), so a case may change its lists at any time, even
    // from a dialog handler.
    std::unique_ptr<test::FakePlatform> m_platform;
};

// UrlRecorder and the test class both carry Q_OBJECT in this source file, so the moc output has to
// be included after them.
TAMBERLODE_GUI_TEST_MAIN(TestProcessActions)
#include "tst_processactions.moc"
