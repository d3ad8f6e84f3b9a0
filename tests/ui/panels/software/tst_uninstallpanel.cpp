/*
 * Drives the installed-software page through its widgets and checks what a user would see: rows,
 * summary, status line, button states, clipboard text and dialogs. A FakePlatform supplies the
 * programs and records launches, and the page picks it up without being handed it, so it has to
 * exist and be filled before the page's delayed first listing. Each test therefore sets up the
 * platform, builds the page, waits for the listing and only then acts. Later refreshes are read
 * straight after the click. The last tests place the page in the main window to check the sidebar
 * badge, and save pictures in both themes.
 */
#include "SoftwarePageDriver.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/SidebarBadges.h"
#include "support/WidgetShot.h"
#include "ui/BadgeLabel.h"
#include "ui/MainWindow.h"
#include "ui/Sidebar.h"
#include "ui/panels/software/UninstallModel.h"
#include "ui/panels/software/UninstallPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace tamberlode;
using test::FakePlatform;
using test::ModalDialogDriver;
using namespace tamberlode::test;

namespace {

// One program of each kind: uninstallable, a system runtime, a Store entry without command,
// a plain program without any details, and a row without a name.
QList<UninstallEntry> fixture()
{
    // The sizes are in KB and all differ, so the listing order is fixed: 2097152, 51200, 25600,
    // 10, 0. The counts, totals and row numbers in the tests below depend on these values. Photo
    // Viewer has no key, which makes its display name its id, and Store Notes has a location of
    // blanks only.
    return {
        program("Golden Editor", "{GOLDEN}", UninstallMachine64, 2097152, "\"D:\\Apps\\Golden\\uninst.exe\" /S",
                "Golden Soft", "2.1.0", "D:\\Apps\\Golden"),
        program("Microsoft Visual C++ 2019 Redistributable", "{VC}", UninstallMachine32, 25600, "msiexec /x {VC}",
                "Microsoft Corporation", "14.29"),
        program("Store Notes", "StoreNotes", UninstallUser, 0, "", {}, {}, "   "),
        program("Photo Viewer", "", UninstallMachine64, 51200, "pv-uninst.exe"),
        program("", "Orphan", UninstallMachine64, 10, "orphan.exe"),
    };
}

QPushButton* button(UninstallPanel& page, const char* name)
{
    return part<QPushButton>(page, name);
}

// Reads the first column in view order, after sorting and filtering, so it checks both at once.
QStringList namesShown(UninstallPanel& page)
{
    QStringList names;
    QAbstractItemModel* model = table(page)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

// Finds the row by the name currently shown, so a filtered-out program cannot be selected. A null
// name picks the nameless row, because null and empty strings compare equal. If nothing matches,
// the running test fails with the name and the selection stays as it was.
void select(UninstallPanel& page, const QString& name)
{
    const int row = int(namesShown(page).indexOf(name));
    QVERIFY2(row >= 0, qPrintable(name));
    table(page)->selectRow(row);
}

// The buttons that need a row or a visible list. Refresh is left out because it stays usable after
// a failed listing.
const QList<const char*> kActionButtons{"uninstall-open-location", "uninstall-copy-command", "uninstall-copy-details",
                                        "uninstall-copy-snapshot", "uninstall-run",          "uninstall-ai-review"};

// Records what the consent dialog said and answers it; then records and closes the box after it.
struct UninstallAnswers {
    // Everything is copied out while the dialogs are open, as the tests compare the texts after
    // the click has returned.
    QString consentTitle;
    QStringList consentTexts;
    QString boxTitle;
    QString boxText;
};

// Queues two steps on the driver, so call it before the click that opens the dialog. The second
// step is used only if another dialog follows the consent. Answers are captured by reference and
// must outlive the dialogs, while the button text is copied.
void answerConsent(ModalDialogDriver& driver, UninstallAnswers& answers, const QString& answer)
{
    driver.then([&answers, answer](QDialog* dialog) {
        answers.consentTitle = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            answers.consentTexts.append(label->text());
        ModalDialogDriver::clickButton(dialog, answer);
    });
    driver.then([&answers](QDialog* dialog) {
        answers.boxTitle = dialog->windowTitle();
        // boxText stays empty when the second dialog is not a message box, so a comparison with
        // the expected text also checks its kind.
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            answers.boxText = box->text();
        dialog->accept();
    });
}

// Replaces the one line of the snapshot that changes with the clock, so the rest can be compared
// exactly. A time in another format is left alone and makes the comparison fail.
QString maskTime(QString report)
{
    // MultilineOption lets ^ and $ match at line breaks; without it the pattern would have to
    // cover the whole report.
    static const QRegularExpression time(QStringLiteral("^生成时间: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"),
                                         QRegularExpression::MultilineOption);
    return report.replace(time, QStringLiteral("生成时间: <时间>"));
}

// Takes the file URLs the page asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the handler by its name, so open has to remain a slot with that
    // spelling and a single QUrl parameter. While the catcher lives, no file manager is started.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Gives the file scheme back, so later tests do not reach a destroyed catcher.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace

class TestUninstallPanel : public QObject {
    Q_OBJECT

private slots:
    // Uses no FakePlatform, so the page asks the real back-end, which cannot list programs on the
    // platform the tests run on.
    void linuxListingFailsWithEveryActionDisabled()
    {
        UninstallPanel page;
        QCOMPARE(text(page, "uninstall-summary"), QStringLiteral("软件枚举准备就绪 · 完成后生成 建议摘要"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("正在读取已安装软件列表…"));
        QVERIFY(waitForListing(page));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("枚举失败: 当前平台不支持已安装软件枚举"));
        QVERIFY(colored(page, "uninstall-status", themeColorDanger()));
        // The summary keeps its opening text, as no listing has produced any counts to show.
        QCOMPARE(text(page, "uninstall-summary"), QStringLiteral("软件枚举准备就绪 · 完成后生成 建议摘要"));
        QCOMPARE(text(page, "uninstall-detail"), QStringLiteral("选择软件查看卸载风险摘要与本地判断依据。"));
        for (const char* name : kActionButtons)
            QVERIFY2(!button(page, name)->isEnabled(), name);
        QVERIFY(button(page, "uninstall-refresh")->isEnabled());
        QCOMPARE(button(page, "uninstall-refresh")->text(), QStringLiteral("刷新"));
    }

    void failedRefreshKeepsTheRowsShown()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        // Listed largest first; the runtime hides behind "隐藏系统组件".
        QCOMPARE(namesShown(page), QStringList({"Golden Editor", "Photo Viewer", "", "Store Notes"}));
        // Four of five rows are visible, and the counts cover only those. 2097152 + 51200 + 10 KB
        // is 2148362 KB, or 2.05 GB; the hidden runtime's 25600 KB is not included.
        QCOMPARE(text(page, "uninstall-summary"),
                 QStringLiteral("扫描结果 4 / 5 · 可卸载 1 · 谨慎 3 · 不建议 0 · 估算占用 2.05 GB"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("匹配 4 / 5 个"));
        // With nothing selected, the review button is meant for all cautious rows, so it is
        // enabled and labelled accordingly.
        auto* ai = button(page, "uninstall-ai-review");
        QVERIFY(ai->isEnabled());
        QCOMPARE(ai->text(), QStringLiteral("AI 复核谨慎项"));

        // An unset list means the listing fails, which differs from an empty list, a successful
        // listing of no programs.
        platform.uninstallEntries.reset();
        button(page, "uninstall-refresh")->click();
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("枚举失败: 当前平台不支持已安装软件枚举"));
        // The error replaces only the status line, so the user keeps the last good listing.
        QCOMPARE(namesShown(page).size(), 4);
    }

    void filtersNarrowTheSummaryAndTheStatus()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        auto* advice = part<QComboBox>(page, "uninstall-advice");
        QCOMPARE(advice->itemData(0), QVariant(QString()));
        // The comparison above cannot tell a null string from an empty one, so the null that
        // stands for "no filter" is checked separately.
        QVERIFY(advice->itemData(0).toString().isNull());

        // The runtime is the only 不建议 program and is still hidden as a system component, so both
        // filters together leave nothing.
        advice->setCurrentIndex(advice->findText(QStringLiteral("不建议")));
        QVERIFY(namesShown(page).isEmpty());
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("匹配 0 / 5 个"));
        QCOMPARE(text(page, "uninstall-summary"),
                 QStringLiteral("扫描结果 0 / 5 · 可卸载 0 · 谨慎 0 · 不建议 0 · 估算占用 0 MB"));
        // With no visible rows there is nothing to report, so the snapshot button goes off and
        // returns with the first row.
        QVERIFY(!button(page, "uninstall-copy-snapshot")->isEnabled());

        part<QCheckBox>(page, "uninstall-hide-system")->setChecked(false);
        QCOMPARE(namesShown(page), QStringList{"Microsoft Visual C++ 2019 Redistributable"});
        QVERIFY(button(page, "uninstall-copy-snapshot")->isEnabled());

        // The search runs over every column's text, the advice label included.
        advice->setCurrentIndex(0);
        // System components are still shown from here on. Only the advice column contains this
        // word; Golden Editor and the runtime have other labels and drop out. The total is 51210
        // KB, shown as 50.0 MB.
        part<QLineEdit>(page, "uninstall-search")->setText(QStringLiteral("谨慎"));
        QCOMPARE(namesShown(page), QStringList({"Photo Viewer", "", "Store Notes"}));
        QCOMPARE(text(page, "uninstall-summary"),
                 QStringLiteral("扫描结果 3 / 5 · 可卸载 0 · 谨慎 3 · 不建议 0 · 估算占用 50.0 MB"));
        // Matches the size text "2.00 GB", so the search ignores case and sees sizes as displayed.
        part<QLineEdit>(page, "uninstall-search")->setText(QStringLiteral("gb"));
        QCOMPARE(namesShown(page), QStringList{"Golden Editor"});
        part<QLineEdit>(page, "uninstall-search")->clear();
        // With no filter left and system components visible, the status changes from a match count
        // to the plain total.
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("共 5 个已安装软件"));
    }

    void selectionDrivesButtonsAndTheAdviceStrip()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));

        // A row without a name counts as no selection.
        select(page, QString());
        for (const char* name :
             {"uninstall-open-location", "uninstall-copy-command", "uninstall-copy-details", "uninstall-run"})
            QVERIFY2(!button(page, name)->isEnabled(), name);
        QCOMPARE(button(page, "uninstall-ai-review")->text(), QStringLiteral("AI 复核谨慎项"));
        QCOMPARE(text(page, "uninstall-detail"), QStringLiteral("选择软件查看卸载风险摘要与本地判断依据。"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("匹配 4 / 5 个"));

        // The leanest named program: no size, no command and a blank location. Its details can
        // still be copied, but the actions that need a location or command are off, and the
        // tooltips say why.
        select(page, QStringLiteral("Store Notes"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("匹配 4 / 5 个 · 已选 Store Notes (—)"));
        QCOMPARE(button(page, "uninstall-ai-review")->text(), QStringLiteral("AI 复核选中"));
        QVERIFY(button(page, "uninstall-copy-details")->isEnabled());
        // The location is three spaces, so the test also fails if blanks are taken for a path.
        QVERIFY(!button(page, "uninstall-open-location")->isEnabled());
        QCOMPARE(button(page, "uninstall-open-location")->toolTip(), QStringLiteral("该软件未记录安装位置"));
        QVERIFY(!button(page, "uninstall-copy-command")->isEnabled());
        QVERIFY(!button(page, "uninstall-run")->isEnabled());
        QCOMPARE(button(page, "uninstall-run")->toolTip(),
                 QStringLiteral("该软件未提供 UninstallString,可能是系统应用或 MSIX/Store 应用"));
        QCOMPARE(
            text(page, "uninstall-detail"),
            QStringLiteral("谨慎 · Store Notes · 该条目没有卸载命令,可能是 Store/MSIX 或系统登记项,建议先确认来源。"));
        QVERIFY(colored(page, "uninstall-detail", themeColorWarning()));

        // Has a location and a command, so the same buttons must come back on with their normal
        // tooltips.
        select(page, QStringLiteral("Golden Editor"));
        QVERIFY(button(page, "uninstall-open-location")->isEnabled());
        QCOMPARE(button(page, "uninstall-copy-command")->toolTip(), QStringLiteral("复制注册表中的 UninstallString"));
        QVERIFY(button(page, "uninstall-run")->isEnabled());
        QVERIFY(colored(page, "uninstall-detail", themeColorSuccess()));
        // Names from the registry are shown as typed.
        QCOMPARE(part<QLabel>(page, "uninstall-detail")->textFormat(), Qt::PlainText);
        QCOMPARE(part<QLabel>(page, "uninstall-status")->textFormat(), Qt::PlainText);

        button(page, "uninstall-copy-command")->click();
        // The command is copied exactly as recorded, quotes and switches included.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\"D:\\Apps\\Golden\\uninst.exe\" /S"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("已复制卸载命令: Golden Editor"));
        QVERIFY(colored(page, "uninstall-status", themeColorSuccess()));
        // The fixture's folder does not exist here, so the page has to warn and name the path
        // instead of opening anything.
        button(page, "uninstall-open-location")->click();
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("安装位置不存在或不可访问: D:\\Apps\\Golden"));
        QVERIFY(colored(page, "uninstall-status", themeColorWarning()));
    }

    void openLocationHandsTheFolderToTheDesktop()
    {
        QTemporaryDir folder;
        FakePlatform platform;
        // The two trailing spaces must be trimmed before the folder is checked and opened; the URL
        // and status below contain the path without them.
        platform.uninstallEntries = {program("Here", "Here", UninstallUser, 1, "u.exe", {}, {}, folder.path() + "  ")};
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        select(page, QStringLiteral("Here"));
        // Has to be in place before the click, or the real desktop would receive the folder.
        UrlCatcher desktop;
        button(page, "uninstall-open-location")->click();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("已打开安装位置: %1").arg(folder.path()));
        QVERIFY(colored(page, "uninstall-status", themeColorSuccess()));
    }

    // One program with every field filled and one with almost none, so each line is seen both with
    // a value and with its placeholder.
    void detailsReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("report");
        QTest::newRow("every field")
            << "Golden Editor"
            << "TamberLode 卸载项详情\n软件名: Golden Editor\n版本: 2.1.0\n发布者: Golden Soft\n"
               "来源: 系统 64\n估算大小: 2.00 GB\n建议: 可卸载\n安装位置: D:\\Apps\\Golden\n"
               "卸载命令: \"D:\\Apps\\Golden\\uninst.exe\" /S\n注册表键: {GOLDEN}";
        // A size of 0 and a location of blanks read as unknown, and the command has its own
        // placeholder, (未提供).
        QTest::newRow("nothing known") << "Store Notes"
                                       << "TamberLode 卸载项详情\n软件名: Store Notes\n版本: (未知)\n发布者: (未知)\n"
                                          "来源: 用户\n估算大小: —\n建议: 谨慎\n安装位置: (未知)\n卸载命令: (未提供)\n"
                                          "注册表键: StoreNotes";
    }

    void detailsReport()
    {
        QFETCH(QString, name);
        QFETCH(QString, report);
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        select(page, name);
        button(page, "uninstall-copy-details")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), report);
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("已复制软件详情: %1").arg(name));
    }

    void snapshotReportsTheVisibleRows()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        // The trailing space must be gone from the search line of the report, which expects
        // "Photo".
        part<QLineEdit>(page, "uninstall-search")->setText(QStringLiteral("Photo "));
        button(page, "uninstall-copy-snapshot")->click();
        QCOMPARE(maskTime(QGuiApplication::clipboard()->text()),
                 QStringLiteral("TamberLode 卸载管理快照\n生成时间: <时间>\n搜索条件: Photo\n建议筛选: 全部判断\n"
                                "可见/总数: 1 / 5\n可见估算占用: 50.0 MB\n建议统计: 可卸载 0 · 谨慎 1 · 不建议 0\n"
                                "可见卸载项:\n- [谨慎] 50.0 MB | Photo Viewer | (未知版本) | (未知发布者) | 系统 64 | "
                                "(未记录位置)\n  卸载命令: pv-uninst.exe"));
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("已复制卸载管理快照: 1 个可见条目"));

        part<QLineEdit>(page, "uninstall-search")->clear();
        auto* advice = part<QComboBox>(page, "uninstall-advice");
        // Three cautious rows remain, in the table's order by size: 51200, 10 and 0 KB. The report
        // must keep that order.
        advice->setCurrentIndex(advice->findText(QStringLiteral("谨慎")));
        button(page, "uninstall-copy-snapshot")->click();
        // 10 KB is a known size and rounds to 0.0 MB, whereas 0 KB is unknown and prints a dash.
        // The nameless row is listed too, with an empty name.
        QCOMPARE(maskTime(QGuiApplication::clipboard()->text()),
                 QStringLiteral("TamberLode 卸载管理快照\n生成时间: <时间>\n搜索条件: (无)\n建议筛选: 谨慎\n"
                                "可见/总数: 3 / 5\n可见估算占用: 50.0 MB\n建议统计: 可卸载 0 · 谨慎 3 · 不建议 0\n"
                                "可见卸载项:\n"
                                "- [谨慎] 50.0 MB | Photo Viewer | (未知版本) | (未知发布者) | 系统 64 | (未记录位置)\n"
                                "  卸载命令: pv-uninst.exe\n"
                                "- [谨慎] 0.0 MB |  | (未知版本) | (未知发布者) | 系统 64 | (未记录位置)\n"
                                "  卸载命令: orphan.exe\n"
                                "- [谨慎] — | Store Notes | (未知版本) | (未知发布者) | 用户 | (未记录位置)\n"
                                "  卸载命令: (未提供卸载命令)"));
    }

    // Goes through three rounds on one page: consent refused, consent given with a failing launch,
    // and consent given with a successful one. The platform's recorded calls show which rounds
    // reached the back-end.
    void uninstallRunsOnlyAfterConsent()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        QVERIFY(waitForListing(page));
        select(page, QStringLiteral("Golden Editor"));
        const QString before = text(page, "uninstall-status");
        {
            // Each round has its own driver in its own scope, so unused steps and the dialog count
            // do not carry over.
            ModalDialogDriver driver;
            UninstallAnswers answers;
            answerConsent(driver, answers, QStringLiteral("拒绝"));
            button(page, "uninstall-run")->click();
            // Only the consent dialog appeared; the step queued for a box after it was never
            // needed.
            QCOMPARE(driver.dialogsSeen(), 1);
            QCOMPARE(answers.consentTitle, QStringLiteral("执行卸载"));
            QVERIFY(answers.consentTexts.contains(QStringLiteral("即将启动「Golden Editor」的卸载程序。")));
            // The user must see the exact command before agreeing, along with version, publisher
            // and location.
            QVERIFY(answers.consentTexts.contains(
                QStringLiteral("版本: 2.1.0\n发布者: Golden Soft\n安装位置: D:\\Apps\\Golden\n"
                               "UninstallString: \"D:\\Apps\\Golden\\uninst.exe\" /S")));
            // Refusing must stop before the platform is asked to launch anything.
            QVERIFY(platform.calls().isEmpty());
            QCOMPARE(text(page, "uninstall-status"), before);
        }
        {
            // Allowed on this platform: the back-end's answer in a warning box, the status as it was.
            ModalDialogDriver driver;
            UninstallAnswers answers;
            answerConsent(driver, answers, QStringLiteral("允许"));
            button(page, "uninstall-run")->click();
            // The consent and then the failure box. changeResult has not been set yet, so the fake
            // answers with a failure.
            QCOMPARE(driver.dialogsSeen(), 2);
            QCOMPARE(answers.boxTitle, QStringLiteral("启动卸载失败"));
            QCOMPARE(answers.boxText, QStringLiteral("当前平台不支持执行卸载"));
            QCOMPARE(text(page, "uninstall-status"), before);
        }
        // From here the launch succeeds; the message goes to the status line and no second dialog
        // opens.
        platform.changeResult = ToolResult::success(QStringLiteral("已启动卸载程序: Golden Editor"));
        ModalDialogDriver driver;
        UninstallAnswers answers;
        answerConsent(driver, answers, QStringLiteral("允许"));
        button(page, "uninstall-run")->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("已启动卸载程序: Golden Editor"));
        QVERIFY(colored(page, "uninstall-status", themeColorSuccess()));
        // One call from the failed launch and one from the successful one, both by registry key.
        // The refused round left no trace.
        QCOMPARE(platform.calls(), QStringList({"launchUninstaller:{GOLDEN}", "launchUninstaller:{GOLDEN}"}));
        // The uninstaller runs on its own; the list stays until the user refreshes.
        QCOMPARE(namesShown(page).size(), 4);
    }

    void contextMenuSelectsTheRowAndHandsItToTheChat()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        UninstallPanel page;
        page.resize(1100, 720);
        // The page has to be visible with a real size, because the clicks are placed by row
        // geometry and the menu opens as a popup.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(waitForListing(page));
        // Connected before any menu opens, so the single signal counted below also shows that the
        // first two clicks sent none.
        QSignalSpy explained(&page, &UninstallPanel::explainSoftwareRequested);

        // Four rows do not fill a page of this height, so a point 5 pixels above the viewport's
        // bottom lies below the last row.
        QVERIFY(contextMenuAt(page, QPoint(20, table(page)->viewport()->height() - 5)).isEmpty());
        QVERIFY(contextMenuAt(page, centreOfRow(page, 2)).isEmpty()); // the nameless row
        // Row 1 is Photo Viewer in the listing by size. Both entries are expected to be enabled,
        // as neither carries the disabled mark.
        QCOMPARE(contextMenuAt(page, centreOfRow(page, 1), QStringLiteral("在 AI 对话中追问…")),
                 QStringList({"AI 复核此项", "在 AI 对话中追问…"}));
        // Nothing was selected beforehand, so the status shows that the right click itself
        // selected the row.
        QCOMPARE(text(page, "uninstall-status"), QStringLiteral("匹配 4 / 5 个 · 已选 Photo Viewer (50.0 MB)"));
        QCOMPARE(explained.size(), 1);
        QCOMPARE(explained.first().first().value<UninstallEntry>().displayName, QStringLiteral("Photo Viewer"));
    }

    // The badge counts every program listed, not just those the filters show: 5 here, although the
    // page hides the runtime.
    void sidebarBadgeFollowsTheRowCount()
    {
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        MainWindow window;
        auto* page = window.findChild<UninstallPanel*>();
        QVERIFY(page);
        QVERIFY(waitForListing(*page));
        BadgeLabel* badge = test::SidebarBadges::find(*window.findChild<Sidebar*>(), QStringLiteral("uninstaller"));
        QVERIFY(badge);
        // Taken once from the first badge and expected again after the refresh, so a new number
        // must not change its role.
        const QString role = badge->property("badgeRole").toString();
        QVERIFY(test::SidebarBadges::shows(badge, QStringLiteral("5"), role));
        // Keeps Golden Editor and the hidden runtime, so 2 again shows that filters do not matter.
        platform.uninstallEntries = fixture().mid(0, 2);
        button(*page, "uninstall-refresh")->click();
        QVERIFY(test::SidebarBadges::shows(badge, QStringLiteral("2"), role));
        // A successful listing with no programs hides the badge instead of showing 0.
        platform.uninstallEntries = QList<UninstallEntry>();
        button(*page, "uninstall-refresh")->click();
        QVERIFY(badge->isHidden());
    }

    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        FakePlatform platform;
        platform.uninstallEntries = fixture();
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so its widgets take their colours from
            // the right one from the start.
            test::WidgetShot::useTheme(mode);
            UninstallPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QVERIFY(waitForListing(page));
            // Brings the runtime into view; otherwise its 勿动 verdict would be missing from the
            // picture.
            part<QCheckBox>(page, "uninstall-hide-system")->setChecked(false);
            select(page, QStringLiteral("Golden Editor"));
            // Each state of the AI column once.
            auto* model = page.findChild<UninstallModel*>();
            model->setReviewVerdict(QStringLiteral("{GOLDEN}"), QStringLiteral("可卸"), QStringLiteral("常用编辑器"));
            model->setReviewVerdict(QStringLiteral("{VC}"), QStringLiteral("勿动"), QString());
            // Photo Viewer and the keyed programs are addressed by id: the key where there is one,
            // otherwise the display name.
            model->setReviewPending({QStringLiteral("Photo Viewer")});
            model->setReviewFailed(QStringLiteral("StoreNotes"), QStringLiteral("AI 未返回该项结论"));
            // Lets the updates from the setters reach the table before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&page, QStringLiteral("uninstall-panel-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        // Puts the light theme back, since the setting outlives the pages made in the loop.
        test::WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestUninstallPanel)
#include "tst_uninstallpanel.moc"
