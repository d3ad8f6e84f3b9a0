/*
 * Drives the service page through its widgets against a fake platform and checks what the user
 * sees and what reaches the platform, the operation log, the clipboard and the desktop. Most tests
 * build a Fixture, which fills the fake, waits for the first listing and finds widgets by object
 * name or button text. Changing a service goes through a modal consent dialog, so a test queues
 * its answers on a ModalDialogDriver before the click and compares the results after it. The
 * operation log is one instance shared by the whole run and is emptied after each test.
 */
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/services/ServicePanel.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

using namespace tamberlode;
using tamberlode::test::FakePlatform;
using tamberlode::test::ModalDialogDriver;

namespace {

// The codes are those the expected labels bear out: state 0 is stopped, 1 starting, 3 running and
// 6 paused; start type 0 is a boot driver, 2 automatic, 3 delayed automatic, 4 manual, 5 disabled
// and 6 unknown. A pid of 0 shows as a dash and an empty path as not recorded.
ServiceItem service(const QString& name, const QString& displayName, qint32 state, qint32 startType, quint32 pid = 0,
                    const QString& binaryPath = QString())
{
    ServiceItem item;
    item.name = name;
    item.displayName = displayName;
    item.state = state;
    item.startType = startType;
    item.pid = pid;
    item.binaryPath = binaryPath;
    return item;
}

// Eight services that between them reach the branches the tests look at. The counts in the
// expected texts come from here: four are running, two stopped (Fax and wuauserv), one starting
// and one paused. Adding an entry or changing a state shifts those numbers. Order matters too,
// since tests change Spooler as entry 0 and wuauserv as entry 5.
QList<ServiceItem> fixtureServices()
{
    ServiceItem spooler = service("Spooler", "打印后台处理程序", 3, 2, 1234, "C:\\Windows\\System32\\spoolsv.exe");
    spooler.description = QStringLiteral("该服务在后台执行打印作业并处理与打印机的交互。");
    return {spooler,
            service("RpcSs", "远程过程调用 (RPC)", 3, 2, 900, "C:\\Windows\\system32\\svchost.exe -k rpcss"),
            service("HTTP", "HTTP 服务", 3, 4),
            service("disk", "磁盘驱动", 3, 0, 0, "\\SystemRoot\\System32\\drivers\\disk.sys"),
            service("Fax", "传真", 0, 5, 0, "C:\\Windows\\system32\\fxssvc.exe"),
            service("wuauserv", "Windows 更新", 0, 4),
            service("PendingSvc", "Pending svc", 1, 3),
            service("PausedSvc", "Paused svc", 6, 6)};
}

// The page on the fixture, its first refresh done.
struct Fixture {
    // The page member is already built when this body runs, so its first listing must still be
    // pending for the data below to be in it. The wait at the end runs the event loop until that
    // listing has been shown.
    Fixture()
    {
        fake.services = fixtureServices();
        // The names differ on purpose from the list: "RPCSS" and "http" only match RpcSs and HTTP
        // when case is ignored, and "Missing" matches nothing. The jump test needs both kinds.
        fake.dependencies.insert(QStringLiteral("Spooler"), {"RPCSS", "http", "Missing"});
        fake.dependents.insert(QStringLiteral("Spooler"), {"Fax"});
        fake.dependents.insert(QStringLiteral("RpcSs"), {"Spooler", "Fax"});
        page.resize(1100, 720);
        // If the wait times out, the macro returns from this constructor only. The test is marked
        // failed but its body still goes on with the half-ready page.
        QTRY_VERIFY(!status()->text().startsWith(QStringLiteral("正在枚举")));
    }

    template <typename T>
    T* part(const char* name) const
    {
        return page.findChild<T*>(QLatin1String(name));
    }
    QLabel* status() const { return part<QLabel>("svc-status"); }
    QTableView* table() const { return part<QTableView>("svc-table"); }
    QLineEdit* search() const { return part<QLineEdit>("svc-search"); }
    QTreeWidget* tree() const { return part<QTreeWidget>("svc-dependencies"); }

    // Matches the whole text exactly and gives nullptr when nothing fits, so a changed caption
    // makes the tests crash on the dereference instead of failing with a message.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : page.findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QToolButton* startTypeButton() const { return part<QToolButton>("svc-starttype"); }

    // Menu texts are not the labels used elsewhere: the menu says "禁用" and "自动 (延迟)" where the
    // status and dialogs say "已禁用" and "自动(延迟)". Pass the menu's wording here.
    QAction* startTypeChoice(const QString& text) const
    {
        for (QAction* action : startTypeButton()->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Selects the row of the named service, as a click would.
    void select(const QString& name) const
    {
        // Walks the view's own model, so it sees only rows that pass the search, in their sorted
        // order. A service hidden by the search counts as not found.
        QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name) {
                table()->selectRow(row);
                return;
            }
        }
        // QFAIL leaves this helper, not the test that called it. The calling test goes on with
        // whatever was selected before.
        QFAIL(qPrintable(QStringLiteral("no row %1").arg(name)));
    }

    // Column 0 holds the service name, column 1 the display name. An empty result means that no
    // row is selected.
    QString selectedName() const
    {
        const QModelIndexList rows = table()->selectionModel()->selectedRows(0);
        return rows.isEmpty() ? QString() : rows.first().data().toString();
    }

    // Reads the second label of each card as its value, so the result depends on the order in
    // which the page creates its cards and their labels.
    QStringList cardValues() const
    {
        QStringList values;
        for (QFrame* card : page.findChildren<QFrame*>(QStringLiteral("svc-card")))
            values << card->findChildren<QLabel*>().at(1)->text();
        return values;
    }

    // What reached the platform's changing operations.
    QStringList changes() const
    {
        QStringList calls = fake.calls();
        // The fake also notes the dependency lookups that a mere selection causes. Dropping them
        // lets a test state that nothing was changed by comparing with an empty list.
        calls.removeIf([](const QString& call) { return call.startsWith(QStringLiteral("serviceDepend")); });
        return calls;
    }

    // Must stay declared before the page: members are built in this order and destroyed in
    // reverse, so the fake is in place before the page starts and outlives it.
    FakePlatform fake;
    ServicePanel page;
};

bool styledIn(QWidget* widget, const char* color)
{
    return test::WidgetShot::textColorOf(widget) == QLatin1String(color);
}

struct Consent {
    QString title;
    QStringList texts; // every label of the dialog
};

// Answers the consent with `answer`, then notes and closes the warning box that may follow.
void answerConsent(ModalDialogDriver& driver, Consent& consent, const QString& answer, QString* warning = nullptr)
{
    // The lambda keeps a reference to the caller's consent and runs only when the dialog appears,
    // so the consent must live until then. Queue both steps before the click, because the click
    // does not return while a modal dialog is open.
    driver.then([&consent, answer](QDialog* dialog) {
        consent.title = dialog->windowTitle();
        for (QLabel* label : dialog->findChildren<QLabel*>())
            consent.texts << label->text();
        ModalDialogDriver::clickButton(dialog, answer);
    });
    // After a refusal or a successful change no second dialog comes and this step stays unused.
    // After a failure it notes title and text joined by a bar, such as "启动服务|当前平台不支持服务管理", and
    // closes the box so that the click can return.
    driver.then([warning](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box && warning)
            *warning = dialog->windowTitle() + QLatin1Char('|') + box->text();
        dialog->accept();
    });
}

OperationLogService& log()
{
    return OperationLogService::instance();
}

} // namespace

// Takes the desktop's "open this folder" in place of a file manager.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Keeps a reference to the caller's list, which therefore has to outlive this object. The slot
    // is looked up by its name, "open", when the handler is registered, so renaming it breaks that
    // registration without a compile error.
    explicit UrlCatcher(QList<QUrl>& opened)
        : m_opened(opened)
    {
    }

public slots:
    void open(const QUrl& url) { m_opened.append(url); }

private:
    QList<QUrl>& m_opened;
};

class TestServicePanel : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and each data row. Without it, records from one row would be counted in
    // the next, where tests expect exactly one record or none.
    void cleanup() { log().clear(); }

    void linuxListingFailsAndOffersNothing()
    {
        // No fake is set up here, so the listing gets the answer of the platform the test runs on.
        // The first text is compared before the event loop has run, which holds only while the
        // page delivers its listing later than its constructor.
        ServicePanel page;
        auto* status = page.findChild<QLabel*>(QStringLiteral("svc-status"));
        QCOMPARE(status->text(), QStringLiteral("正在枚举 Windows 服务…"));
        QTRY_COMPARE(status->text(), QStringLiteral("枚举失败: 当前平台不支持服务管理"));
        QVERIFY(styledIn(status, themeColorDanger()));
        for (QFrame* card : page.findChildren<QFrame*>(QStringLiteral("svc-card")))
            QCOMPARE(card->findChildren<QLabel*>().at(1)->text(), QStringLiteral("0"));
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            // Buttons without text are left out because Qt's own widgets bring some along. Of the
            // rest only the refresh button may stay usable after a failed listing.
            if (button->text() != QStringLiteral("刷新") && !button->text().isEmpty())
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        }
        // The page is never shown in this test, so isVisible() would be false for both widgets.
        // isHidden() tells which of the two was hidden explicitly.
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("svc-detail-hint"))->isHidden());
        QVERIFY(page.findChild<QWidget*>(QStringLiteral("svc-detail-content"))->isHidden());
    }

    void cardsAndSummaryFollowTheSearch()
    {
        Fixture f;
        QCOMPARE(f.status()->text(), QStringLiteral("共 8 个服务 · 运行中 4"));
        // 可见, 运行中, 已停止, 已禁用, 变更中: the paused service counts only as visible.
        QCOMPARE(f.cardValues(), QStringList({"8", "4", "2", "1", "1"}));
        // Sorted by display name at first.
        QCOMPARE(f.table()->model()->index(0, 1).data().toString(), QStringLiteral("HTTP 服务"));
        QVERIFY(f.button(QStringLiteral("复制服务快照"))->isEnabled());

        // Upper case finds "PendingSvc" and "PausedSvc", so case is ignored. The paths of RpcSs
        // and Fax also contain "svc" but do not match, so paths are not searched. The status line
        // keeps counting 4 running services over the full list, while the running card counts
        // visible rows and drops to 0.
        f.search()->setText(QStringLiteral("SVC"));
        QCOMPARE(f.status()->text(), QStringLiteral("匹配 2 / 8 个 · 运行中 4"));
        QCOMPARE(f.cardValues(), QStringList({"2", "0", "0", "0", "1"}));
        const QLabel* visible =
            f.page.findChildren<QFrame*>(QStringLiteral("svc-card")).first()->findChildren<QLabel*>().at(1);
        QCOMPARE(visible->toolTip(), QStringLiteral("当前筛选可见 2 个服务, 全部 8 个"));
        // The PID and the state label are searchable too.
        f.search()->setText(QStringLiteral("1234"));
        QCOMPARE(f.table()->model()->rowCount(), 1);
        f.search()->setText(QStringLiteral("已停止"));
        QCOMPARE(f.table()->model()->rowCount(), 2);
    }

    void selectionAddsDependencyCounts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("toolTip");
        // The count is of the names as reported, so "Missing" is one of the 3 although no such
        // service is listed. A direction with no entries is left out of both summary and tooltip,
        // as the next two rows show.
        QTest::newRow("both ways")
            << "Spooler"
            << "共 8 个服务 · 运行中 4 · 已选 打印后台处理程序 (运行中) · 被 1 个服务依赖 · 依赖 3 项"
            << "此服务依赖:\n  RPCSS\n  http\n  Missing\n依赖此服务 (停止前会先停这些):\n  Fax";
        QTest::newRow("dependents only")
            << "RpcSs"
            << "共 8 个服务 · 运行中 4 · 已选 远程过程调用 (RPC) (运行中) · 被 2 个服务依赖"
            << "依赖此服务 (停止前会先停这些):\n  Spooler\n  Fax";
        QTest::newRow("none") << "wuauserv"
                              << "共 8 个服务 · 运行中 4 · 已选 Windows 更新 (已停止)"
                              << "";
    }

    void selectionAddsDependencyCounts()
    {
        QFETCH(QString, name);
        QFETCH(QString, summary);
        QFETCH(QString, toolTip);
        Fixture f;
        f.select(name);
        QCOMPARE(f.status()->text(), summary);
        QCOMPARE(f.status()->toolTip(), toolTip);
        // Dropping the selection must take the added text and the tooltip away again, or the line
        // would go on describing a service that is no longer selected.
        f.table()->clearSelection();
        QCOMPARE(f.status()->text(), QStringLiteral("共 8 个服务 · 运行中 4"));
        QVERIFY(f.status()->toolTip().isEmpty());
    }

    void buttonsFollowTheSelectedService_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<bool>("startType");
        QTest::addColumn<bool>("openLocation");
        QTest::addColumn<QString>("startTypeTip");
        // Start needs a stopped service that is not disabled, stop needs a running one, so the
        // starting and the paused service allow neither. The start type can be changed in any of
        // these states except for the boot driver. Opening the location follows whether the
        // fixture gives a path.
        QTest::newRow("running") << "Spooler" << false << true << true << true << "当前启动类型: 自动 — 点击选择新类型";
        QTest::newRow("stopped disabled")
            << "Fax" << false << false << true << true << "当前启动类型: 已禁用 — 点击选择新类型";
        QTest::newRow("stopped manual, no path")
            << "wuauserv" << true << false << true << false << "当前启动类型: 手动 — 点击选择新类型";
        QTest::newRow("boot driver") << "disk" << false << true << false << true
                                     << "引导/系统驱动的启动类型不允许从此处修改";
        QTest::newRow("pending") << "PendingSvc" << false << false << true << false
                                 << "当前启动类型: 自动(延迟) — 点击选择新类型";
        QTest::newRow("paused, unknown type")
            << "PausedSvc" << false << false << true << false << "当前启动类型: 未知 — 点击选择新类型";
    }

    void buttonsFollowTheSelectedService()
    {
        QFETCH(QString, name);
        QFETCH(bool, start);
        QFETCH(bool, stop);
        QFETCH(bool, startType);
        QFETCH(bool, openLocation);
        QFETCH(QString, startTypeTip);
        Fixture f;
        QPushButton* startButton = f.button(QStringLiteral("启动"));
        QPushButton* stopButton = f.button(QStringLiteral("停止"));
        // With nothing selected yet, both must be off; the checks after the selection then show
        // that selecting a row is what turns them on.
        QVERIFY(!startButton->isEnabled() && !f.button(QStringLiteral("AI 解释服务风险"))->isEnabled());
        f.select(name);
        QCOMPARE(startButton->isEnabled(), start);
        QCOMPARE(startButton->toolTip(), start ? QString() : QStringLiteral("仅在服务已停止且未被禁用时可启动"));
        QCOMPARE(stopButton->isEnabled(), stop);
        QCOMPARE(stopButton->toolTip(), stop ? QString() : QStringLiteral("仅在服务运行时可停止"));
        QCOMPARE(f.startTypeButton()->isEnabled(), startType);
        QCOMPARE(f.startTypeButton()->toolTip(), startTypeTip);
        QCOMPARE(f.button(QStringLiteral("打开服务位置"))->isEnabled(), openLocation);
        QVERIFY(f.button(QStringLiteral("复制服务详情"))->isEnabled());
        QVERIFY(f.button(QStringLiteral("AI 解释服务风险"))->isEnabled());
        // A search that hides the row drops the selection, and the buttons follow.
        f.search()->setText(QStringLiteral("no such service"));
        QVERIFY(!stopButton->isEnabled() && !startButton->isEnabled() && !f.startTypeButton()->isEnabled());
    }

    void refusedConsentChangesAndRecordsNothing()
    {
        Fixture f;
        // The fake would answer with success, so a refusal that was ignored would show up in the
        // calls, in the log and in the status text.
        f.fake.changeResult = ToolResult::success(QStringLiteral("服务已停止"));
        f.select(QStringLiteral("Spooler"));
        const QString before = f.status()->text();
        ModalDialogDriver driver;
        Consent consent;
        answerConsent(driver, consent, QStringLiteral("拒绝"));
        f.button(QStringLiteral("停止"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(consent.title, QStringLiteral("停止服务"));
        QVERIFY(f.changes().isEmpty());
        QVERIFY(log().records().isEmpty());
        QCOMPARE(f.status()->text(), before);
    }

    void successfulStopIsUndoableAndListsAgainLater()
    {
        Fixture f;
        f.fake.changeResult = ToolResult::success(QStringLiteral("服务已停止"));
        f.select(QStringLiteral("Spooler"));
        ModalDialogDriver driver;
        Consent consent;
        answerConsent(driver, consent, QStringLiteral("允许"));
        f.button(QStringLiteral("停止"))->click();

        QVERIFY(consent.texts.contains(
            QStringLiteral("即将停止服务「打印后台处理程序」(Spooler),依赖此服务的功能可能失效。")));
        QVERIFY(
            consent.texts.contains(QStringLiteral("服务名: Spooler\n显示名: 打印后台处理程序\n当前状态: 运行中\n"
                                                  "启动类型: 自动\n二进制路径: C:\\Windows\\System32\\spoolsv.exe")));
        // Exactly one changing call, made with the service name. The log's target uses the display
        // name instead, which is why the record carries the service name separately for undoing.
        QCOMPARE(f.changes(), QStringList({"stopService:Spooler"}));
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        QCOMPARE(QStringList({record.category, record.action, record.target, record.detail, record.source}),
                 QStringList({"服务", "停止服务", "打印后台处理程序", "服务已停止", "GUI"}));
        QVERIFY(record.success && record.undoable);
        // The undo data names the opposite operation: after a stop it is "start", to be applied to
        // the service name.
        QCOMPARE(QStringList({record.undoKind, record.undoTargetId, record.undoArg}),
                 QStringList({"service", "Spooler", "start"}));
        QCOMPARE(f.status()->text(), QStringLiteral("服务已停止"));
        QVERIFY(styledIn(f.status(), themeColorSuccess()));

        // The fake now reports Spooler as stopped, as it would be after a real stop. Only a new
        // listing can bring this into the page, so the running count falling from 4 to 3 proves
        // that one took place.
        QList<ServiceItem> after = fixtureServices();
        after[0].state = 0;
        after[0].pid = 0;
        f.fake.services = after;
        QTest::qWait(700);
        // After 700 ms the selection must still be there, so the new listing has not come yet and
        // the success message is still readable. It then has another second to arrive, and its
        // arrival drops the selection and with it the buttons and details.
        QCOMPARE(f.selectedName(), QStringLiteral("Spooler"));
        QTRY_COMPARE_WITH_TIMEOUT(f.status()->text(), QStringLiteral("共 8 个服务 · 运行中 3"), 1000);
        QVERIFY(f.selectedName().isEmpty());
        QVERIFY(!f.button(QStringLiteral("停止"))->isEnabled());
        QVERIFY(!f.page.findChild<QWidget*>(QStringLiteral("svc-detail-hint"))->isHidden());
    }

    void linuxAnswerShowsTheBoxAndRecordsTheFailure()
    {
        Fixture f; // listing from the fixture, every change answered as on Linux
        f.select(QStringLiteral("wuauserv"));
        const QString before = f.status()->text();
        ModalDialogDriver driver;
        Consent consent;
        QString warning;
        answerConsent(driver, consent, QStringLiteral("允许"), &warning);
        f.button(QStringLiteral("启动"))->click();
        QCOMPARE(consent.title, QStringLiteral("启动服务"));
        QVERIFY(consent.texts.contains(QStringLiteral("即将启动服务「Windows 更新」(wuauserv)")));
        // Without a path the detail ends with the start type.
        QVERIFY(consent.texts.contains(
            QStringLiteral("服务名: wuauserv\n显示名: Windows 更新\n当前状态: 已停止\n启动类型: 手动")));
        QCOMPARE(warning, QStringLiteral("启动服务|当前平台不支持服务管理"));
        // value(0) gives an empty record when the log is empty, so a missing entry fails the
        // comparisons below instead of reading past the end.
        const OperationRecord record = log().records().value(0);
        QCOMPARE(log().records().size(), 1);
        QCOMPARE(QStringList({record.action, record.target, record.detail}),
                 QStringList({"启动服务", "Windows 更新", "当前平台不支持服务管理"}));
        QVERIFY(!record.success && !record.undoable);
        QVERIFY(record.undoKind.isEmpty() && record.undoTargetId.isEmpty() && record.undoArg.isEmpty());
        // No refresh follows a failure.
        f.fake.services = QList<ServiceItem>{};
        QTest::qWait(1200);
        QCOMPARE(f.status()->text(), before);
        QCOMPARE(f.table()->model()->rowCount(), 8);
    }

    void startTypeChanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("undoArg");
        // The call carries the new type and the undo argument the old one: Spooler goes from 2 to
        // 5, giving "setServiceStartType:Spooler:5" and "type:2". Only disabling adds the second
        // sentence about the consequences. The last row shows that even an unknown type, 6, is
        // kept for undoing.
        QTest::newRow("automatic to disabled")
            << "Spooler"
            << "禁用"
            << "即将把服务「打印后台处理程序」的启动类型从「自动」改为「已禁用」(下次启动生效)。\n"
               "禁用后此服务下次启动不会自动运行, 依赖它的功能将受影响。"
            << "setServiceStartType:Spooler:5"
            << "type:2";
        QTest::newRow("automatic to delayed")
            << "Spooler"
            << "自动 (延迟)"
            << "即将把服务「打印后台处理程序」的启动类型从「自动」改为「自动(延迟)」(下次启动生效)。"
            << "setServiceStartType:Spooler:3"
            << "type:2";
        QTest::newRow("unknown to manual") << "PausedSvc"
                                           << "手动"
                                           << "即将把服务「Paused svc」的启动类型从「未知」改为「手动」(下次启动生效)。"
                                           << "setServiceStartType:PausedSvc:4"
                                           << "type:6";
    }

    void startTypeChanges()
    {
        QFETCH(QString, name);
        QFETCH(QString, choice);
        QFETCH(QString, summary);
        QFETCH(QString, call);
        QFETCH(QString, undoArg);
        Fixture f;
        f.fake.changeResult = ToolResult::success(QStringLiteral("启动类型已更新"));
        f.select(name);
        ModalDialogDriver driver;
        Consent consent;
        answerConsent(driver, consent, QStringLiteral("允许"));
        f.startTypeChoice(choice)->trigger();
        QCOMPARE(consent.title, QStringLiteral("设服务启动类型"));
        // The dialog has several labels, so the summary is looked for among all of them, and a
        // failure prints the lot.
        QVERIFY2(consent.texts.contains(summary), qPrintable(consent.texts.join(QLatin1Char('|'))));
        QCOMPARE(f.changes(), QStringList({call}));
        const OperationRecord record = log().records().value(0);
        QCOMPARE(record.action, QStringLiteral("设服务启动类型"));
        QCOMPARE(record.undoArg, undoArg);
        QVERIFY(record.undoable);
    }

    void theCurrentStartTypeAgainOnlySaysSo()
    {
        Fixture f;
        f.fake.changeResult = ToolResult::success();
        f.select(QStringLiteral("Spooler"));
        const QString style = f.status()->styleSheet();
        ModalDialogDriver driver;
        f.startTypeChoice(QStringLiteral("自动"))->trigger();
        // Gives a dialog that opens a little late the chance to be seen before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(driver.dialogsSeen(), 0);
        QCOMPARE(f.status()->text(), QStringLiteral("服务「打印后台处理程序」启动类型已经是「自动」"));
        // This message is neither success nor failure, so the line must keep the style it had
        // before.
        QCOMPARE(f.status()->styleSheet(), style);
        QVERIFY(f.changes().isEmpty());
        QVERIFY(log().records().isEmpty());
    }

    void detailCardShowsTheServiceAndItsDependencies()
    {
        Fixture f;
        f.select(QStringLiteral("Spooler"));
        QVERIFY(f.page.findChild<QWidget*>(QStringLiteral("svc-detail-hint"))->isHidden());
        QStringList texts;
        // Only direct children are taken, in the order they were created, and a hidden label
        // counts as an empty string. This keeps each text at a fixed position even when a service
        // has no description or path.
        for (QLabel* label : f.part<QWidget>("svc-detail-content")->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            texts << (label->isHidden() ? QString() : label->text());
        QCOMPARE(texts.mid(0, 5),
                 QStringList({"打印后台处理程序", "键名: Spooler", "状态: 运行中   ·   启动: 自动   ·   PID: 1234",
                              "该服务在后台执行打印作业并处理与打印机的交互。",
                              "路径: C:\\Windows\\System32\\spoolsv.exe"}));
        QTreeWidget* tree = f.tree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("此服务依赖 (3)"));
        QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("http"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("依赖此服务 (1)"));
        // Enabled alone means that a group heading can be neither selected nor edited, unlike an
        // ordinary dependency entry.
        QCOMPARE(tree->topLevelItem(0)->flags(), Qt::ItemIsEnabled);

        // Without dependencies: "(无)" in each group, and neither it nor a group jumps.
        f.select(QStringLiteral("wuauserv"));
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("此服务依赖 (0)"));
        QTreeWidgetItem* none = tree->topLevelItem(1)->child(0);
        QCOMPARE(none->text(0), QStringLiteral("(无)"));
        QCOMPARE(none->flags(), Qt::ItemIsEnabled);
        const QString before = f.status()->text();
        // Emitting the signal directly tests the page's handler without a mouse, so this page need
        // not be shown.
        emit tree->itemDoubleClicked(none, 0);
        emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
        QCOMPARE(f.selectedName(), QStringLiteral("wuauserv"));
        QCOMPARE(f.status()->text(), before);
    }

    // A dependency written in another case, hidden by the search: the search is cleared and
    // the target selected, centred and focused.
    void jumpsToADependencyThroughAHidingSearch()
    {
        Fixture f;
        // Real mouse events and keyboard focus need a window on screen, so this test shows the
        // page and waits for it.
        f.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.page));
        // This text matches the display name of Spooler but not that of HTTP, so the jump target
        // is out of the table when the double click comes.
        f.search()->setText(QStringLiteral("打印"));
        f.select(QStringLiteral("Spooler"));
        QTreeWidgetItem* http = f.tree()->topLevelItem(0)->child(1);
        // An item has an empty rectangle until the tree has laid it out with its group expanded.
        // Clicking before that would miss it.
        QTRY_VERIFY(!f.tree()->visualItemRect(http).isEmpty());
        const QRect rect = f.tree()->visualItemRect(http);
        // The view takes a double click only on the row its first press went to.
        QTest::mouseClick(f.tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(f.tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(f.search()->text(), QString());
        QCOMPARE(f.selectedName(), QStringLiteral("HTTP"));
        // All 8 rows being back shows that the cleared search also reached the table and not just
        // the input field.
        QCOMPARE(f.table()->model()->rowCount(), 8);
        QTRY_VERIFY(f.table()->hasFocus());
        QCOMPARE(f.part<QWidget>("svc-detail-content")->findChild<QLabel*>()->text(), QStringLiteral("HTTP 服务"));

        // A dependency not in the list says so and keeps the selection.
        f.select(QStringLiteral("Spooler"));
        // Child 2 is "Missing", the third name given for Spooler.
        emit f.tree()->itemDoubleClicked(f.tree()->topLevelItem(0)->child(2), 0);
        QCOMPARE(f.status()->text(), QStringLiteral("未找到依赖服务「Missing」(可能未注册或已删除)"));
        QVERIFY(styledIn(f.status(), themeColorWarning()));
        QCOMPARE(f.selectedName(), QStringLiteral("Spooler"));
    }

    void detailsReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines"); // from line 3 on
        QTest::newRow("full") << "Spooler"
                              << QStringList({"服务键名: Spooler", "显示名: 打印后台处理程序", "状态: 运行中",
                                              "启动类型: 自动", "PID: 1234",
                                              "描述: 该服务在后台执行打印作业并处理与打印机的交互。",
                                              "二进制命令: C:\\Windows\\System32\\spoolsv.exe",
                                              "解析文件: C:\\Windows\\System32\\spoolsv.exe",
                                              "此服务依赖: RPCSS, http, Missing", "依赖此服务: Fax"});
        // Each absent value has its own placeholder, so the report keeps its 12 lines whatever the
        // service lacks.
        QTest::newRow("bare") << "wuauserv"
                              << QStringList({"服务键名: wuauserv", "显示名: Windows 更新", "状态: 已停止",
                                              "启动类型: 手动", "PID: —", "描述: (无)", "二进制命令: (未记录)",
                                              "解析文件: (未解析)", "此服务依赖: (无)", "依赖此服务: (无)"});
    }

    void detailsReport()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        Fixture f;
        f.select(name);
        f.button(QStringLiteral("复制服务详情"))->click();
        const QStringList report = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        // A title, the time and the ten lines of the data row. The time changes with each run, so
        // only its form is checked.
        QCOMPARE(report.size(), 12);
        QCOMPARE(report.at(0), QStringLiteral("TamberLode 服务详情"));
        QVERIFY(QRegularExpression(QStringLiteral("^生成时间: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                    .match(report.at(1))
                    .hasMatch());
        QCOMPARE(report.mid(2), lines);
        // mid(5) cuts the label off the display name line: "显示名: " is five characters long, which
        // leaves "打印后台处理程序" for the first row.
        QCOMPARE(f.status()->text(), QStringLiteral("已复制服务详情: %1").arg(lines.at(1).mid(5)));
        QVERIFY(styledIn(f.status(), themeColorSuccess()));
    }

    void snapshotReportsTheVisibleList()
    {
        Fixture f;
        // The filter takes the text as typed, the report trims it.
        f.search()->setText(QStringLiteral(" svc"));
        f.button(QStringLiteral("复制服务快照"))->click();
        QStringList report = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        report.removeAt(1); // the time
        // The services come in the table's sorted order, Paused before Pending, although the
        // fixture has them the other way round. The delayed automatic type counts as automatic,
        // the unknown type in none of the three groups.
        QCOMPARE(report,
                 QStringList(
                     {"TamberLode 服务管理快照", "搜索条件: svc", "可见/总数: 2 / 8",
                      "运行状态: 运行中 0 · 已停止 0 · 变更中 1", "启动类型: 自动 1 · 手动 0 · 已禁用 0",
                      "可见服务:", "- PausedSvc | Paused svc | 状态 已暂停 | 启动 未知 | PID —", "  路径: (未记录路径)",
                      "- PendingSvc | Pending svc | 状态 启动中… | 启动 自动(延迟) | PID —", "  路径: (未记录路径)"}));
        QCOMPARE(f.status()->text(), QStringLiteral("已复制服务管理快照: 2 个可见服务"));
        f.search()->clear();
        f.button(QStringLiteral("复制服务快照"))->click();
        report = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
        // The time line is still in this report, so positions are one higher than in the list
        // compared above.
        QCOMPARE(report.at(2), QStringLiteral("搜索条件: (无)"));
        // Three automatic (Spooler, RpcSs and the delayed PendingSvc), two manual and one disabled
        // make 6 of 8; the boot driver and the unknown type are not counted. The size is seven
        // heading lines plus two for each of the 8 services.
        QCOMPARE(report.at(5), QStringLiteral("启动类型: 自动 3 · 手动 2 · 已禁用 1"));
        QCOMPARE(report.size(), 7 + 2 * 8);
    }

    void explainSendsTheSelectedServiceOnly()
    {
        Fixture f;
        QSignalSpy spy(&f.page, &ServicePanel::explainServiceRequested);
        // Calls the slot directly because the button is disabled without a selection. The slot
        // itself must also send nothing then.
        QMetaObject::invokeMethod(&f.page, "onExplainClicked");
        QCOMPARE(spy.count(), 0);
        f.select(QStringLiteral("RpcSs"));
        f.button(QStringLiteral("AI 解释服务风险"))->click();
        QCOMPARE(spy.count(), 1);
        const auto item = spy.at(0).at(0).value<ServiceItem>();
        QCOMPARE(item.name, QStringLiteral("RpcSs"));
        QCOMPARE(item.pid, 900u);
    }

    void openLocationOpensTheBinarysFolder()
    {
        Fixture f;
        QList<QUrl> opened;
        UrlCatcher catcher(opened);
        // The handler replaces the desktop's for the whole process, so no file manager is started
        // while the test runs.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const QString folder = QDir::tempPath();
        QList<ServiceItem> list = fixtureServices();
        // Quotes and an argument surround the path, so the page has to pick the file out of the
        // command line before it can take the folder. The folder is a real one, while the test
        // never creates the file.
        list[5].binaryPath = QStringLiteral("\"%1/missing.exe\" -k").arg(folder);
        f.fake.services = list;
        // No wait follows: the row is selected at once, so the test relies on this slot having put
        // the new list into the table by the time it returns.
        QMetaObject::invokeMethod(&f.page, "onRefresh");
        f.select(QStringLiteral("wuauserv"));
        f.button(QStringLiteral("打开服务位置"))->click();
        // Done before the comparisons, because a failed one leaves the function and would keep a
        // handler registered whose catcher is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(QDir(folder).absolutePath())}));
        QCOMPARE(f.status()->text(), QStringLiteral("已打开服务文件位置: %1").arg(QDir(folder).absolutePath()));

        // A command line that names no file: a click that still arrives only says so.
        f.select(QStringLiteral("PausedSvc"));
        QVERIFY(!f.button(QStringLiteral("打开服务位置"))->isEnabled());
        QMetaObject::invokeMethod(&f.page, "onOpenLocationClicked");
        QCOMPARE(f.status()->text(), QStringLiteral("服务「Paused svc」未提供可定位的二进制路径"));
        QVERIFY(styledIn(f.status(), themeColorWarning()));
    }

    // Run on Xvfb for the pictures: a selected service in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so each picture comes from a page created
            // in that theme rather than one switched afterwards.
            test::WidgetShot::useTheme(mode);
            Fixture f;
            f.page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.page));
            f.select(QStringLiteral("Spooler"));
            // Lets the events caused by the selection, such as layout and repainting, be handled
            // before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&f.page, QStringLiteral("services-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
    }
};

// The .moc file included below holds the generated code for the two Q_OBJECT classes. It is needed
// because they are declared in this .cpp and not in a header, and it has to come after both.
TAMBERLODE_GUI_TEST_MAIN(TestServicePanel)
#include "tst_servicepanel.moc"
