/*
 * Drives the network panel through its real widgets while a fake platform supplies connections,
 * processes, signature verdicts and metrics. A typical test fills the fake, builds the page, waits
 * for its first refresh, then clicks, types or selects and compares labels, buttons, clipboard
 * text and recorded platform calls. The fake is filled and declared before the page, so the first
 * refresh finds the fixture and the page is destroyed first. SignatureService and MonitorService
 * are single instances that carry state from one test to the next, so the paths a test uses and
 * the order of the tests matter.
 */
#include "core/DisplayFormatters.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "guiservices/MonitorService.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/PopupMenuReader.h"
#include "support/WidgetShot.h"
#include "ui/panels/network/NetMonitorPanel.h"
#include "ui/widgets/ChartWidget.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QAtomicInt>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

using namespace tamberlode;
using test::ModalDialogDriver;

namespace {

// Verification the test holds: while gated, every verification waits for a permit, so a
// test decides when the check may go on. Answers from the platform's signatureStatuses.
struct VerifyGate {
    // The lambda holds the addresses of this gate and of the platform, so both have to outlive the
    // last verification. The tests get that by declaring platform, gate and page in this order,
    // which destroys the page first.
    explicit VerifyGate(test::FakePlatform& platform)
    {
        platform.verifier = [this, &platform](const QString& path) {
            // The flag is read once, on entry. A verification already past this line still needs
            // its permit after the flag is cleared, so opening the gate takes two steps: clear the
            // flag for later paths, then release a permit for the one that waits.
            if (gated.load()) {
                entered.release();
                proceed.acquire();
            }
            const int status = platform.signatureStatuses.value(path, SignatureStatus::Unknown);
            // Counted after the wait, so this tells finished verifications, while `entered` tells
            // those that have begun and may still be blocked.
            done.fetchAndAddOrdered(1);
            return status;
        };
    }

    // Atomic because the test changes it while a verification on another thread may be reading it.
    std::atomic<bool> gated{false};
    // Gains one permit for each gated verification that begins. A test takes the permit to learn
    // that the check has reached the gate.
    QSemaphore entered;
    QSemaphore proceed;
    QAtomicInt done;
};

// The local port is derived from the pid so that expected texts can be worked out by hand: pid 100
// gives 40100, pid 4242 gives 40242 and pid 0 gives 40000. Pids a multiple of 1000 apart share a
// port. An empty remote address, as for a listener, also gets remote port 0.
NetConnection tcp(quint32 pid, const QString& name, qint32 state, const QString& remote, const QString& exePath = {})
{
    NetConnection c;
    c.localAddress = QStringLiteral("10.0.0.2");
    c.localPort = quint16(40000 + pid % 1000);
    c.remoteAddress = remote;
    c.remotePort = remote.isEmpty() ? 0 : 443;
    c.state = state;
    c.pid = pid;
    c.processName = name;
    c.exePath = exePath;
    return c;
}

// The remote address and port keep their defaults; the copied text of such a row shows the remote
// side as a dash.
NetConnection udpEndpoint(quint32 pid, const QString& name)
{
    NetConnection c;
    c.protocol = NetProtocolUdp;
    c.localAddress = QStringLiteral("0.0.0.0");
    c.localPort = 53;
    c.state = TcpEstablished; // what a table may leave in a UDP row: still counted as established
    c.pid = pid;
    c.processName = name;
    return c;
}

// Puts a verdict into the signature cache, as an earlier check would have.
void preVerify(test::FakePlatform& platform, const QString& path, int status)
{
    // The status has to be in the fixture before verify() runs, since the answer it gets there is
    // what the cache then keeps.
    platform.signatureStatuses.insert(path, status);
    SignatureService::instance().verify(path);
}

// Finds the page's widgets by object name, so the tests need no access to the panel's own members.
// A name that no longer matches leaves a null pointer here, so an object renamed in the panel has
// to be renamed in this list too. The pointers are borrowed from the page and are valid only while
// it lives.
struct PageParts {
    explicit PageParts(NetMonitorPanel& page)
        : table(page.findChild<QTableView*>(QStringLiteral("net-table")))
        , search(page.findChild<QLineEdit*>(QStringLiteral("net-search")))
        , protocol(page.findChild<QComboBox*>(QStringLiteral("net-protocol")))
        , refresh(page.findChild<QPushButton*>(QStringLiteral("net-refresh")))
        , status(page.findChild<QLabel*>(QStringLiteral("net-status")))
        , alertTitle(page.findChild<QLabel*>(QStringLiteral("net-alert-title")))
        , alertDetail(page.findChild<QLabel*>(QStringLiteral("net-alert-detail")))
        , alertIcon(page.findChild<QLabel*>(QStringLiteral("net-alert-icon")))
        , download(page.findChild<QLabel*>(QStringLiteral("net-download")))
        , upload(page.findChild<QLabel*>(QStringLiteral("net-upload")))
        , downloadChart(page.findChild<ChartWidget*>(QStringLiteral("net-download-chart")))
        , uploadChart(page.findChild<ChartWidget*>(QStringLiteral("net-upload-chart")))
        , copy(page.findChild<QPushButton*>(QStringLiteral("net-copy")))
        , openLocation(page.findChild<QPushButton*>(QStringLiteral("net-open-location")))
        , snapshot(page.findChild<QPushButton*>(QStringLiteral("net-snapshot")))
        , explain(page.findChild<QPushButton*>(QStringLiteral("net-explain")))
    {
        // This order fixes the positions in cardValues(): visible endpoints, established, UDP,
        // suspicious. A result of 6, 4, 1, 2 therefore means six rows with four established, one
        // UDP and two suspicious, and index 3 is the suspicious count.
        for (const char* name : {"net-active", "net-established", "net-udp", "net-suspicious"})
            cards.append(page.findChild<QLabel*>(QLatin1String(name)));
    }

    QStringList cardValues() const
    {
        QStringList values;
        for (QLabel* card : cards)
            values << card->text();
        return values;
    }

    // Rows are counted in the model the view shows, so an index follows the current sort and
    // filter and must not be kept across a change of either. The tests rely on column 4 for the
    // PID, 5 for the process name and 6 for the risk.
    QString column(int row, int column) const { return table->model()->index(row, column).data().toString(); }

    // The risk of the row whose process has this name.
    QString riskOf(const QString& name) const
    {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (this->column(row, 5) == name)
                return this->column(row, 6);
        }
        // Reached when the filter hides the row or the name is wrong. No expected risk is empty,
        // so the caller's compare fails instead of passing by accident.
        return {};
    }

    // Selects the first visible row with this name, which is why the fixtures give their rows
    // distinct names.
    void selectRowOf(const QString& name) const
    {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (column(row, 5) == name) {
                table->selectRow(row);
                return;
            }
        }
        // QFAIL records the failure and returns from this helper; by default the calling test
        // still goes on with its next line.
        QFAIL(qPrintable(QStringLiteral("no row of %1").arg(name)));
    }

    QList<bool> selectionButtons() const
    {
        return {copy->isEnabled(), openLocation->isEnabled(), explain->isEnabled()};
    }

    // The alert icon's ground above its picture is the danger tint.
    bool alertLook() const
    {
        // One pixel in the middle column, just below the top edge, stands for the whole ground. A
        // picture or border that reached this point would change the answer.
        return test::WidgetShot::colorAt(alertIcon->grab().toImage(), QPoint(alertIcon->width() / 2, 1))
            == QLatin1String(themeColorDangerSoft());
    }

    QTableView* table;
    QLineEdit* search;
    QComboBox* protocol;
    QPushButton* refresh;
    QLabel* status;
    QLabel* alertTitle;
    QLabel* alertDetail;
    QLabel* alertIcon;
    QLabel* download;
    QLabel* upload;
    ChartWidget* downloadChart;
    ChartWidget* uploadChart;
    QPushButton* copy;
    QPushButton* openLocation;
    QPushButton* snapshot;
    QPushButton* explain;
    QList<QLabel*> cards;
};

// The page has run its first refresh once the status line left its initial text.
bool waitForFirstRefresh(const PageParts& parts)
{
    // The wait runs the event loop and gives up with false after its default timeout, hence the
    // QVERIFY around the calls. The literal has to equal the panel's initial text exactly: if the
    // two differ, the wait ends at once and the test goes on before any rows have arrived.
    return QTest::qWaitFor([&parts] { return parts.status->text() != QStringLiteral("正在枚举网络端点…"); });
}

// Two suspicious owners to public addresses, a LAN peer, a listener, a UDP endpoint and an
// ownerless connection in TIME_WAIT, all with verdicts already cached.
QList<NetConnection> judgedConnections(test::FakePlatform& platform)
{
    // Cached before the page exists, so its first refresh can already tell the suspicious rows and
    // the tests need not wait for a background check. The folder is kept apart from those of the
    // gated tests, whose paths must still be unchecked when they start.
    preVerify(platform, QStringLiteral("C:\\Judged\\alpha.exe"), SignatureStatus::Unsigned);
    preVerify(platform, QStringLiteral("C:\\Judged\\beta.exe"), SignatureStatus::Invalid);
    preVerify(platform, QStringLiteral("C:\\Judged\\lan.exe"), SignatureStatus::Signed);
    // Pid 0 with an empty name is the row the table shows as "(未知)", with local port 40000.
    NetConnection ownerless = tcp(0, QString(), TcpTimeWait, QStringLiteral("8.8.4.4"));
    // The counts expected elsewhere come from this list. Of six rows, alpha, beta, lan and the UDP
    // row count as established, one is UDP, and alpha and beta are suspicious: 6, 4, 1, 2. With
    // TCP only, the UDP row leaves 5, 3, 0, 2. Adding a row here changes those numbers and the "共
    // 6 个" texts.
    return {tcp(100, QStringLiteral("alpha.exe"), TcpEstablished, QStringLiteral("203.0.113.7"),
                QStringLiteral("C:\\Judged\\alpha.exe")),
            tcp(200, QStringLiteral("beta.exe"), TcpEstablished, QStringLiteral("8.8.8.8"),
                QStringLiteral("C:\\Judged\\beta.exe")),
            tcp(300, QStringLiteral("lan.exe"), TcpEstablished, QStringLiteral("192.168.1.20"),
                QStringLiteral("C:\\Judged\\lan.exe")),
            tcp(400, QStringLiteral("server.exe"), TcpListen, QString()),
            udpEndpoint(500, QStringLiteral("dns.exe")),
            ownerless};
}

// Read once at program start, so it keeps the value of that moment even if a later test switches
// the theme.
const QString kSecondary = QString::fromLatin1(themeColorTextSecondary());

ProcessSnapshot process(quint32 pid, const QString& name, const QString& exePath)
{
    ProcessSnapshot p;
    p.pid = pid;
    p.name = name;
    p.exePath = exePath;
    return p;
}

// Where the desktop would open a folder; registered for file URLs while it lives.
class FolderOpener : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name through the meta-object, so `open` has to remain a slot
    // that takes a QUrl, and a new name has to be repeated in this string.
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Right-clicks the row of `name` and reads the menu's entries ("text [enabled] tooltip"),
// then closes it. Empty when no menu opened.
QStringList menuOf(const PageParts& parts, const QString& name)
{
    QPoint pos;
    for (int row = 0; row < parts.table->model()->rowCount(); ++row) {
        if (parts.column(row, 5) == name)
            pos = parts.table->visualRect(parts.table->model()->index(row, 5)).center();
    }
    QStringList entries;
    // Emits the signal a right-click leads to instead of sending a mouse event. The position is
    // the centre of the process name cell in the coordinates of the table's viewport.
    test::readPopupMenu([&] { emit parts.table->customContextMenuRequested(pos); },
                        [&](QMenu* menu) {
                            for (QAction* action : menu->actions()) {
                                // An action without a tooltip of its own returns its text as the
                                // tooltip. Dropping an equal one leaves only tooltips that were
                                // really set, such as the reason why a kill is refused.
                                const QString tip = action->toolTip() == action->text() ? QString() : action->toolTip();
                                // The three strings go into a single arg() call, which fills the
                                // places in one pass. Chained calls would also replace a "%2"
                                // inside a process name, which processNamesShowAsTyped() passes
                                // through here. The trim removes the blank left behind when there
                                // is no tooltip.
                                entries.append(action->isSeparator()
                                                   ? QStringLiteral("---")
                                                   : QStringLiteral("%1 [%2] %3")
                                                         .arg(action->text(), QString::number(action->isEnabled()), tip)
                                                         .trimmed());
                            }
                            return static_cast<QAction*>(nullptr);
                        });
    return entries;
}

} // namespace

// Qt runs these slots in the order they are declared, and a slot whose name ends in _data supplies
// the rows for the slot of the same name. Signature verdicts, the last metrics sample and the
// clipboard outlive a single test, so moving a slot can change what a later one finds.
class TestNetMonitorPanel : public QObject {
    Q_OBJECT

private slots:
    void linuxShowsTheFailure()
    {
        test::FakePlatform platform; // no fixture: the Linux answer
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        QCOMPARE(parts.status->text(), QStringLiteral("枚举失败: 当前平台不支持网络监视"));
        QCOMPARE(test::WidgetShot::textColorOf(parts.status), QLatin1String(themeColorDanger()));
        QCOMPARE(parts.cardValues(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(parts.alertTitle->text(), QStringLiteral("风险监控 · 连接采样中"));
        QCOMPARE(parts.refresh->text(), QStringLiteral("刷新"));
        QVERIFY(parts.refresh->isEnabled());
        QCOMPARE(parts.download->text(), QStringLiteral("下载速率采样中"));
        // Without rows there is nothing to select and nothing to put into a snapshot, so the four
        // buttons stay off.
        for (QPushButton* button : {parts.copy, parts.openLocation, parts.snapshot, parts.explain})
            QVERIFY(!button->isEnabled());

        // Showing the page is what replaces the sampling text. The compares follow without a wait,
        // so the zeros come from the show itself and from a monitor that has taken no other sample
        // yet; this test therefore has to stay ahead of the one that feeds in 2048 KB/s.
        page.show();
        QCOMPARE(parts.download->text(), QStringLiteral("下载 0 KB/s"));
        QCOMPARE(parts.upload->text(), QStringLiteral("上传 0 KB/s"));
        page.hide();
    }

    // A failed refresh after a good one keeps what the good one showed.
    void failureKeepsTheLastRows()
    {
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        // Clearing the optional is the fake's way of saying that the platform has no network
        // listing. An empty list would be a success with 0 endpoints, as killAfterConsent() uses
        // it.
        platform.connections.reset();
        // The compares come straight after the click with no wait between, so a refresh by the
        // button has to finish within the click.
        parts.refresh->click();
        QCOMPARE(parts.status->text(), QStringLiteral("枚举失败: 当前平台不支持网络监视"));
        QCOMPARE(parts.table->model()->rowCount(), 6);
        QCOMPARE(parts.cardValues(), QStringList({"6", "4", "1", "2"}));
    }

    // Walks one page through a chain of filters and checks that cards, banner, status line and
    // snapshot button follow the visible rows and not the full list. The steps build on each
    // other: sort order and filters stay in force until a later step changes them.
    void cardsBannerFiltersAndSummary()
    {
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));

        // Established counts the UDP row in state 4 too; LAN and TIME_WAIT are not suspicious.
        QCOMPARE(parts.cardValues(), QStringList({"6", "4", "1", "2"}));
        QCOMPARE(parts.status->text(), QStringLiteral("共 6 个网络端点"));
        QCOMPARE(test::WidgetShot::textColorOf(parts.status), kSecondary);
        QVERIFY(parts.snapshot->isEnabled());
        QCOMPARE(parts.alertTitle->text(), QStringLiteral("风险告警 · 发现 2 个可疑外联"));
        QVERIFY(parts.alertLook());
        // Sorted by state text, alpha comes before beta.
        QCOMPARE(parts.alertDetail->text(),
                 QStringLiteral("alpha.exe 未签名/签名不可信, 正与公网 203.0.113.7:443 活跃通信, 建议核查来源。"));
        QCOMPARE(parts.alertDetail->textFormat(), Qt::PlainText);

        // Re-sorted by PID descending, the next update names beta.
        parts.table->sortByColumn(4, Qt::DescendingOrder);
        // Each row has a dot in its local address, so this filter hides nothing and serves only to
        // bring about the update. In descending PID order the rows of 500, 400 and 300 come first
        // but are not suspicious, so beta with 200 is the first suspicious one, ahead of alpha
        // with 100.
        parts.search->setText(QStringLiteral("."));
        QVERIFY(
            parts.alertDetail->text().startsWith(QStringLiteral("beta.exe 未签名/签名不可信, 正与公网 8.8.8.8:443")));

        // Upper case against "beta.exe" shows that the search ignores case. The single match is
        // established and suspicious, hence 1, 1, 0, 1, while the status line still gives the full
        // total of 6.
        parts.search->setText(QStringLiteral("BETA"));
        QCOMPARE(parts.cardValues(), QStringList({"1", "1", "0", "1"}));
        QCOMPARE(parts.status->text(), QStringLiteral("匹配 1 / 6 个网络端点"));

        // With nothing visible the banner has to fall back to its calm text and ground, although
        // the two suspicious connections are still in the full list.
        parts.search->setText(QStringLiteral("no such row"));
        QCOMPARE(parts.cardValues(), QStringList({"0", "0", "0", "0"}));
        QCOMPARE(parts.alertTitle->text(), QStringLiteral("风险监控 · 未发现可疑外联"));
        QVERIFY(!parts.alertLook());
        QVERIFY(!parts.snapshot->isEnabled());
        QCOMPARE(parts.status->text(), QStringLiteral("匹配 0 / 6 个网络端点"));

        parts.search->clear();
        // The one UDP row counts as visible, as established and as UDP, which gives 1, 1, 1, 0.
        parts.protocol->setCurrentIndex(parts.protocol->findText(QStringLiteral("UDP")));
        QCOMPARE(parts.cardValues(), QStringList({"1", "1", "1", "0"}));
        parts.protocol->setCurrentIndex(parts.protocol->findText(QStringLiteral("TCP")));
        QCOMPARE(parts.cardValues(), QStringList({"5", "3", "0", "2"}));
        // Both filters apply together: the only row matching "dns" is UDP and the protocol filter
        // still says TCP, so nothing is left.
        parts.search->setText(QStringLiteral("dns"));
        QCOMPARE(parts.cardValues(), QStringList({"0", "0", "0", "0"}));
    }

    void selectionButtonsAndSummary_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<bool>>("buttons"); // copy, open location, explain
        QTest::addColumn<QString>("summary");
        // A plain literal streamed into a QString column is read as UTF-8, so the Chinese texts
        // need no wrapper. Ports follow from the pid: 100 gives 40100 and, for the listener, 400
        // gives 40400.
        QTest::newRow("established") << "alpha.exe" << QList<bool>{true, true, true}
                                     << "共 6 个网络端点 · 已选 10.0.0.2:40100 ↔ 203.0.113.7:443 · 风险 可疑";
        QTest::newRow("listener") << "server.exe" << QList<bool>{true, true, false}
                                  << "共 6 个网络端点 · 已选 10.0.0.2:40400 ↔ — · 风险 监听";
        // With pid 0 the connection can still be copied, but there is no process to locate or to
        // explain, and the status line adds no summary of the selection.
        QTest::newRow("no owner") << "(未知)" << QList<bool>{true, false, false} << "共 6 个网络端点";
    }

    void selectionButtonsAndSummary()
    {
        QFETCH(QString, name);
        QFETCH(QList<bool>, buttons);
        QFETCH(QString, summary);
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));

        parts.selectRowOf(name);
        QCOMPARE(parts.selectionButtons(), buttons);
        QCOMPARE(parts.status->text(), summary);

        // A refresh drops the selection, and the buttons that depend on it have to go off with it.
        parts.refresh->click();
        QCOMPARE(parts.selectionButtons(), QList<bool>({false, false, false}));
    }

    // Follows one background check from start to end. The first listing shows owners not yet
    // checked as "关注" when they talk to public addresses; the gate holds the check there while the
    // test refreshes and selects, then opens, and the verdicts have to turn up in the rows, the
    // cards and the banner. The C:\Check paths are used by no other test, so none has a cached
    // verdict beforehand.
    void backgroundCheckJudgesTheOwners()
    {
        test::FakePlatform platform;
        VerifyGate gate(platform);
        platform.signatureStatuses = {{QStringLiteral("C:\\Check\\signed.exe"), SignatureStatus::Signed},
                                      {QStringLiteral("C:\\Check\\unsigned.exe"), SignatureStatus::Unsigned},
                                      {QStringLiteral("C:\\Check\\lan.exe"), SignatureStatus::Unsigned},
                                      {QStringLiteral("C:\\Check\\owner.exe"), SignatureStatus::Invalid}};
        // One connection leaves its path to the process list.
        platform.processes =
            QList<ProcessSnapshot>{{600, 0, QStringLiteral("owner.exe"), QStringLiteral("C:\\Check\\owner.exe")}};
        platform.connections = QList<NetConnection>{
            tcp(100, QStringLiteral("signed.exe"), TcpEstablished, QStringLiteral("203.0.113.7"),
                QStringLiteral("C:\\Check\\signed.exe")),
            tcp(200, QStringLiteral("unsigned.exe"), TcpSynSent, QStringLiteral("8.8.8.8"),
                QStringLiteral("C:\\Check\\unsigned.exe")),
            tcp(300, QStringLiteral("lan.exe"), TcpEstablished, QStringLiteral("192.168.1.20"),
                QStringLiteral("C:\\Check\\lan.exe")),
            tcp(400, QStringLiteral("listener.exe"), TcpListen, QString(), QStringLiteral("C:\\Check\\listener.exe")),
            tcp(500, QStringLiteral("loop.exe"), TcpEstablished, QStringLiteral("127.0.0.1"),
                QStringLiteral("C:\\Check\\loop.exe")),
            tcp(600, QStringLiteral("owner.exe"), TcpEstablished, QStringLiteral("8.8.4.4"))};
        // Set before the page is built, since the check may reach its first path as soon as the
        // first refresh is done.
        gate.gated = true;

        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        QCOMPARE(parts.riskOf(QStringLiteral("signed.exe")), QStringLiteral("关注"));
        QCOMPARE(parts.riskOf(QStringLiteral("unsigned.exe")), QStringLiteral("关注"));
        QCOMPARE(parts.riskOf(QStringLiteral("owner.exe")), QStringLiteral("关注"));
        QCOMPARE(parts.riskOf(QStringLiteral("lan.exe")), QStringLiteral("正常"));
        QVERIFY(!parts.alertLook());
        // Taking the permit proves that one verification is now blocked at the gate. The wait
        // polls and keeps the event loop running, which a plain acquire() would not.
        QVERIFY(QTest::qWaitFor([&gate] { return gate.entered.tryAcquire(); }));

        // While the check runs, a refresh starts no second one, and a selection made now
        // survives the check's reset in the buttons.
        parts.refresh->click();
        parts.selectRowOf(QStringLiteral("signed.exe"));
        QCOMPARE(parts.selectionButtons(), QList<bool>({true, true, true}));
        // Waits up to 200 ms for another verification to begin. The first check is stuck on its
        // path, so a further permit could only come from a second check.
        QVERIFY(!gate.entered.tryAcquire(1, 200));

        // The flag goes first so that the remaining paths pass freely; the permits then free the
        // verification that already waits. Far more are released than needed, and the surplus does
        // no harm because the gate belongs to this test.
        gate.gated = false;
        gate.proceed.release(100);
        QTRY_VERIFY(parts.alertLook());

        QCOMPARE(parts.riskOf(QStringLiteral("signed.exe")), QStringLiteral("正常"));
        QCOMPARE(parts.riskOf(QStringLiteral("unsigned.exe")), QStringLiteral("可疑"));
        QCOMPARE(parts.riskOf(QStringLiteral("owner.exe")), QStringLiteral("可疑"));
        QCOMPARE(parts.riskOf(QStringLiteral("lan.exe")), QStringLiteral("正常"));
        // Only unsigned.exe and owner.exe count. The unsigned lan.exe talks to a private address
        // and stays "正常", which shows that a bad signature alone does not make a row suspicious.
        QCOMPARE(parts.cardValues().at(3), QStringLiteral("2"));
        QCOMPARE(parts.alertTitle->text(), QStringLiteral("风险告警 · 发现 2 个可疑外联"));
        QVERIFY(parts.table->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(parts.selectionButtons(), QList<bool>({true, true, true}));

        // The LAN owner was checked; listener and loopback owners were not; the signer was
        // asked for the signed and the invalid file only.
        const QStringList calls = platform.calls();
        const auto verified = [&calls](const char* file) {
            return calls.contains(QStringLiteral("verifySignature:C:\\Check\\") + QLatin1String(file));
        };
        QVERIFY(verified("lan.exe"));
        QVERIFY(verified("owner.exe"));
        QVERIFY(!verified("listener.exe"));
        QVERIFY(!verified("loop.exe"));
        // The four are signed, unsigned, lan and owner. A second check started by the refresh, or
        // one path verified twice, would raise the number.
        QCOMPARE(calls.filter(QStringLiteral("verifySignature:")).size(), 4);
        QStringList signers = calls.filter(QStringLiteral("signatureSigner:"));
        // Sorted because the test does not fix the order in which the paths are checked.
        signers.sort();
        QCOMPARE(signers,
                 QStringList({"signatureSigner:C:\\Check\\owner.exe", "signatureSigner:C:\\Check\\signed.exe"}));
    }

    // Destroys the page while the first of four paths is blocked and checks that the other three
    // are never begun. The four paths differ, so a check that ran on would need four verifications
    // and leave `done` at 4.
    void destroyedDuringACheckStopsAfterThePathInProgress()
    {
        test::FakePlatform platform;
        VerifyGate gate(platform);
        QList<NetConnection> rows;
        for (int i = 0; i < 4; ++i)
            rows << tcp(700 + i, QStringLiteral("slow%1.exe").arg(i), TcpEstablished, QStringLiteral("8.8.8.8"),
                        QStringLiteral("C:\\Slow\\slow%1.exe").arg(i));
        platform.connections = rows;
        gate.gated = true;

        // Held by pointer so that the page can be destroyed in the middle of the test, while the
        // gate and the platform are still alive.
        auto page = std::make_unique<NetMonitorPanel>();
        QVERIFY(QTest::qWaitFor([&gate] { return gate.entered.tryAcquire(); }));
        // Enough permits for every path: a check that ignored the cancel would run through.
        std::thread releaser([&gate] {
            QThread::msleep(300);
            gate.proceed.release(10);
        });
        page.reset();
        // The destructor waited for the path in progress and nothing started after it.
        QCOMPARE(gate.done.loadAcquire(), 1);
        releaser.join();
        // Leaves time for a stray verification to show itself before the count is read again.
        QTest::qWait(100);
        QCOMPARE(gate.done.loadAcquire(), 1);
        QCOMPARE(platform.calls().filter(QStringLiteral("verifySignature:")).size(), 1);
    }

    void showingTwiceAppendsTheLastSampleTwiceButConnectsOnce()
    {
        test::FakePlatform platform;
        SystemMetrics metrics;
        metrics.netRecvKBs = 2048;
        metrics.netSendKBs = 12;
        platform.metrics = metrics;
        // One tick to take the fixture's sample, then no tick of its own during the test.
        MonitorService& monitor = MonitorService::instance();
        // The spy has to exist before sampling starts, or the one tick could pass unseen. After
        // stop() the service still holds this sample, and that is what the page takes when it is
        // shown.
        QSignalSpy tick(&monitor, &MonitorService::sampled);
        monitor.acquire();
        QVERIFY(tick.wait(5000));
        monitor.release();
        monitor.stop();

        NetMonitorPanel page;
        const PageParts parts(page);
        page.show();
        page.hide();
        page.show();
        // Each of the two shows adds the last sample once, hence two equal values. The label turns
        // to MB/s at this size: 2048 / 1024 = 2.0.
        QCOMPARE(parts.downloadChart->samples(), QList<double>({2048, 2048}));
        QCOMPARE(parts.uploadChart->samples(), QList<double>({12, 12}));
        QCOMPARE(parts.download->text(), QStringLiteral("下载 2.0 MB/s"));
        QCOMPARE(parts.upload->text(), QStringLiteral("上传 12 KB/s"));

        SystemMetrics next;
        next.netRecvKBs = 5;
        // Sent by hand in place of a timer tick. If the second show had connected the page again,
        // the value 5 would be added twice and the list would have four entries.
        emit monitor.sampled(next);
        QCOMPARE(parts.downloadChart->samples(), QList<double>({2048, 2048, 5}));
        QCOMPARE(parts.download->text(), QStringLiteral("下载 5 KB/s"));

        // A hidden page must take no samples, so the same signal now leaves the list at three.
        page.hide();
        emit monitor.sampled(next);
        QCOMPARE(parts.downloadChart->samples().size(), 3);

        // The charts as the page sets them up.
        QCOMPARE(parts.downloadChart->title(), QStringLiteral("下载趋势"));
        QCOMPARE(parts.uploadChart->title(), QStringLiteral("上传趋势"));
        QCOMPARE(parts.downloadChart->unit(), QStringLiteral("KB/s"));
        QCOMPARE(parts.downloadChart->color(), QColor(0x16, 0xA3, 0x4A));
        QCOMPARE(parts.uploadChart->color(), QColor(0xEA, 0x58, 0x0C));
        QVERIFY(parts.downloadChart->maxValue() < 0);
        QCOMPARE(parts.downloadChart->minimumHeight(), 86);
    }

    void copiedConnectionText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        // The row carries an established state, yet the copied text gives a dash for the state and
        // names the risk as a UDP endpoint: for UDP the state is not shown.
        QTest::newRow("UDP endpoint")
            << "dns.exe"
            << "进程: dns.exe\nPID: 500\n协议: UDP/IPv4\n本地: 0.0.0.0:53\n远端: —\n状态: —\n风险: UDP 端点"
            << "已复制连接信息: 0.0.0.0:53 ↔ —";
        QTest::newRow("pid 0 with a local address")
            << "(未知)"
            << "进程: (未知)\nPID: 0\n协议: TCP/IPv4\n本地: 10.0.0.2:40000\n远端: 8.8.4.4:443\n状态: TIME_WAIT\n风险: 正常"
            << "已复制连接信息: 10.0.0.2:40000 ↔ 8.8.4.4:443";
    }

    void copiedConnectionText()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, status);
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        parts.selectRowOf(name);
        parts.copy->click();
        QCOMPARE(QApplication::clipboard()->text(), text);
        QCOMPARE(parts.status->text(), status);
        QCOMPARE(test::WidgetShot::textColorOf(parts.status), QLatin1String(themeColorSuccess()));
    }

    // Checks the copied snapshot line by line with one of two rows filtered out, so counts of
    // visible rows and of the full list differ and cannot be mixed up unnoticed.
    void snapshotOfTheVisibleRows()
    {
        test::FakePlatform platform;
        platform.connections =
            QList<NetConnection>{tcp(100, QStringLiteral("alpha.exe"), TcpEstablished, QStringLiteral("192.168.1.20")),
                                 udpEndpoint(500, QStringLiteral("dns.exe"))};
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        parts.protocol->setCurrentIndex(1); // TCP only: one visible row of two
        QApplication::clipboard()->clear();
        parts.snapshot->click();

        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        // Eleven lines: title, time, endpoint counts, established, UDP, suspicious, download,
        // upload, a blank, the heading and one connection. The time cannot be foretold, so its
        // form alone is checked and the line is taken out before the rest is compared.
        QCOMPARE(lines.size(), 11);
        QVERIFY(QRegularExpression(QStringLiteral("^时间: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines.at(1))
                    .hasMatch());
        // The sampler's last values, whether or not it still runs (an earlier test left them).
        const SystemMetrics last = MonitorService::instance().lastSample();
        QStringList rest = lines;
        rest.removeAt(1);
        QCOMPARE(rest,
                 (QStringList{QStringLiteral("TamberLode 网络快照"), QStringLiteral("可见端点: 1 / 全部端点: 2"),
                              QStringLiteral("已建立 TCP: 1"), QStringLiteral("UDP 端点: 0"),
                              QStringLiteral("可疑外联: 0"), QStringLiteral("下载速率: ") + formatRate(last.netRecvKBs),
                              QStringLiteral("上传速率: ") + formatRate(last.netSendKBs), QString(),
                              QStringLiteral("可见连接:"),
                              QStringLiteral("TCP/IPv4 | 10.0.0.2:40100 -> 192.168.1.20:443 | 已建立 | "
                                             "PID 100 | alpha.exe | 风险 正常")}));
        QCOMPARE(parts.status->text(), QStringLiteral("已复制网络快照: 1 个可见端点"));

        // A filter that hides every row leaves the snapshot doing nothing.
        parts.search->setText(QStringLiteral("no such row"));
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        // The button is disabled by now and a click on it would do nothing, so the slot is called
        // by name to test its own guard.
        QMetaObject::invokeMethod(&page, "onCopySnapshotClicked");
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    // The two process lists tell the sources apart: one is in place at the refresh, the other at
    // the click. "in the map" empties the second, so success has to come from what the refresh
    // kept; "missing, listed anew" fills only the second, so success needs a new listing.
    void openProcessLocation_data()
    {
        QTest::addColumn<QList<ProcessSnapshot>>("atRefresh");
        QTest::addColumn<QList<ProcessSnapshot>>("atClick");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("opened");
        const QList<ProcessSnapshot> started{
            process(100, QStringLiteral("alpha.exe"), QStringLiteral("/opt/apps/alpha.exe"))};
        const QString warning = QStringLiteral("无法定位进程位置: alpha.exe (PID 100) 可能已退出或权限不足");
        QTest::newRow("in the map") << started << QList<ProcessSnapshot>{} << "已打开进程位置: /opt/apps" << 1;
        QTest::newRow("missing, listed anew")
            << QList<ProcessSnapshot>{} << started << "已打开进程位置: /opt/apps" << 1;
        QTest::newRow("missing, still missing") << QList<ProcessSnapshot>{} << QList<ProcessSnapshot>{} << warning << 0;
        // The map's empty entry is an answer: no new list that might find a path.
        QTest::newRow("empty entry") << QList<ProcessSnapshot>{process(100, QStringLiteral("alpha.exe"), QString())}
                                     << started << warning << 0;
    }

    // The connection of alpha.exe carries a C:\Judged path, but the folder expected is the one of
    // pid 100 in the process list. What is opened is the folder, not the program file in it.
    void openProcessLocation()
    {
        QFETCH(QList<ProcessSnapshot>, atRefresh);
        QFETCH(QList<ProcessSnapshot>, atClick);
        QFETCH(QString, status);
        QFETCH(int, opened);
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        platform.processes = atRefresh;
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        // Swapped only after the first refresh is done, so the page has already taken the earlier
        // list.
        platform.processes = atClick;
        parts.selectRowOf(QStringLiteral("alpha.exe"));
        const FolderOpener opener;
        parts.openLocation->click();
        QCOMPARE(parts.status->text(), status);
        QCOMPARE(opener.opened.size(), opened);
        if (opened)
            QCOMPARE(opener.opened.first(), QUrl::fromLocalFile(QStringLiteral("/opt/apps")));
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("entries");
        // The first entry is off because a listener has no remote side to explain. The kill entry
        // stands at index 4, after the separator, and other tests fetch it by that position.
        QTest::newRow("listener") << "server.exe"
                                  << QStringList{"AI 解释这条连接 [0]", "复制连接信息 [1]", "打开进程位置 [1]", "---",
                                                 "强制结束进程「server.exe」(PID 400) [1]"};
        QTest::newRow("pid 0: no menu") << "(未知)" << QStringList{};
    }

    void contextMenu()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, entries);
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        NetMonitorPanel page;
        const PageParts parts(page);
        page.resize(1100, 720);
        QVERIFY(waitForFirstRefresh(parts));
        QCOMPARE(menuOf(parts, name), entries);
    }

    void killEntryFollowsTheKillRule_data()
    {
        QTest::addColumn<quint32>("pid");
        QTest::addColumn<QString>("tip");
        // The casts are needed because test data has to match the column's type exactly, and
        // applicationPid() returns a 64-bit number.
        QTest::newRow("own process") << quint32(QCoreApplication::applicationPid()) << "不能结束 TamberLode 自身进程";
        QTest::newRow("System") << quint32(4) << "不能结束系统关键进程";
    }

    void killEntryFollowsTheKillRule()
    {
        QFETCH(quint32, pid);
        QFETCH(QString, tip);
        test::FakePlatform platform;
        platform.connections =
            QList<NetConnection>{tcp(pid, QStringLiteral("guarded.exe"), TcpEstablished, QStringLiteral("10.0.0.9"))};
        NetMonitorPanel page;
        const PageParts parts(page);
        page.resize(1100, 720);
        QVERIFY(waitForFirstRefresh(parts));
        const QStringList entries = menuOf(parts, QStringLiteral("guarded.exe"));
        // value() returns an empty string when the menu is shorter, so a missing entry fails the
        // compare instead of reading past the end.
        QCOMPARE(entries.value(4), QStringLiteral("强制结束进程「guarded.exe」(PID %1) [0] %2").arg(pid).arg(tip));
        // Called anyway, the kill asks nothing and ends nothing.
        ModalDialogDriver driver;
        QMetaObject::invokeMethod(&page, "onKillProcessRequested");
        QCOMPARE(driver.dialogsSeen(), 0);
        QVERIFY(platform.calls().filter(QStringLiteral("killProcess")).isEmpty());
    }

    // `meanwhile` is the process list as it stands once the user has answered. It decides between
    // a kill, a pid that now belongs to another program, and a process that is gone; the last two
    // have to end in a message and no kill.
    void killAfterConsent_data()
    {
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QList<ProcessSnapshot>>("meanwhile");
        QTest::addColumn<QStringList>("kills");
        QTest::addColumn<QString>("failure");
        const QList<ProcessSnapshot> same{
            process(100, QStringLiteral("alpha.exe"), QStringLiteral("C:\\Judged\\alpha.exe"))};
        QTest::newRow("refused") << false << same << QStringList{} << QString();
        QTest::newRow("allowed") << true << same << QStringList{"killProcess:100"} << QString();
        QTest::newRow("pid reused") << true
                                    << QList<ProcessSnapshot>{process(100, QStringLiteral("miner.exe"),
                                                                      QStringLiteral("C:\\Temp\\miner.exe"))}
                                    << QStringList{} << "PID 100 在授权期间已变为另一进程「miner.exe」— 未结束";
        QTest::newRow("gone") << true << QList<ProcessSnapshot>{} << QStringList{}
                              << "找不到 PID 100 对应的进程 — 可能已退出";
    }

    // Plays the whole path of a kill: consent dialog, a second look at the process, then the kill
    // or an error box. A refusal or an error must leave the status line as it was.
    void killAfterConsent()
    {
        QFETCH(bool, allow);
        QFETCH(QList<ProcessSnapshot>, meanwhile);
        QFETCH(QStringList, kills);
        QFETCH(QString, failure);
        test::FakePlatform platform;
        platform.connections = judgedConnections(platform);
        platform.processes =
            QList<ProcessSnapshot>{process(100, QStringLiteral("alpha.exe"), QStringLiteral("C:\\Judged\\alpha.exe"))};
        platform.changeResult = ToolResult::success(QStringLiteral("已结束进程 alpha.exe (PID 100)"));
        NetMonitorPanel page;
        const PageParts parts(page);
        QVERIFY(waitForFirstRefresh(parts));
        parts.selectRowOf(QStringLiteral("alpha.exe"));
        const QString before = parts.status->text();

        QString request;
        QString boxText;
        ModalDialogDriver driver;
        // Both handlers are queued before the slot is called, because that call does not return
        // until its dialogs are closed. The first answers the consent dialog and swaps the process
        // list just before the click, so the change falls between the question and the kill.
        driver.then([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                request += label->text() + QLatin1Char('\n');
            platform.processes = meanwhile;
            ModalDialogDriver::clickButton(dialog, allow ? QStringLiteral("允许") : QStringLiteral("拒绝"));
        });
        // Needed only when the kill is turned down after consent. In the other cases no second
        // dialog comes, `boxText` stays empty, and the compare below checks exactly that.
        driver.then([&](QDialog* dialog) {
            boxText = dialog->windowTitle() + QLatin1Char('|') + qobject_cast<QMessageBox*>(dialog)->text();
            dialog->accept();
        });
        QMetaObject::invokeMethod(&page, "onKillProcessRequested");
        QVERIFY(request.contains(QStringLiteral("即将强制结束进程「alpha.exe」(PID 100),此操作不可撤销。")));
        QVERIFY(request.contains(QStringLiteral("关联连接: 10.0.0.2:40100 ↔ 203.0.113.7:443\n协议: TCP")));
        QCOMPARE(platform.calls().filter(QStringLiteral("killProcess")), kills);
        QCOMPARE(boxText, failure.isEmpty() ? QString() : QStringLiteral("结束进程失败|") + failure);
        if (!allow || !failure.isEmpty()) {
            QCOMPARE(parts.status->text(), before);
            return;
        }
        QCOMPARE(parts.status->text(), QStringLiteral("已结束进程 alpha.exe (PID 100)"));
        // Half a second later the list is taken again, which drops the selection's summary.
        platform.connections = QList<NetConnection>{};
        QTRY_COMPARE(parts.status->text(), QStringLiteral("共 0 个网络端点"));
    }

    void processNamesShowAsTyped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("%1") << "a%1b.exe";
        QTest::newRow("%2") << "a%2b.exe";
        QTest::newRow("both") << "%2%1.exe";
    }

    // A process names itself: placeholders in its name are text, never filled with the pid.
    void processNamesShowAsTyped()
    {
        // The expected texts are joined with + and not with arg(), so that the "%1" in the name
        // cannot be replaced in the expectation itself. Menu entry, status line and consent dialog
        // are checked in turn, since each builds its own text from the name.
        QFETCH(QString, name);
        test::FakePlatform platform;
        platform.connections =
            QList<NetConnection>{tcp(4242, name, TcpEstablished, QStringLiteral("203.0.113.7"), QString())};
        NetMonitorPanel page;
        const PageParts parts(page);
        page.resize(1100, 720);
        QVERIFY(waitForFirstRefresh(parts));
        QCOMPARE(menuOf(parts, name).value(4),
                 QStringLiteral("强制结束进程「") + name + QStringLiteral("」(PID 4242) [1]"));

        parts.selectRowOf(name);
        // No process list is given and the connection has no path, so locating the process fails
        // and the warning shows the name.
        parts.openLocation->click();
        QCOMPARE(parts.status->text(),
                 QStringLiteral("无法定位进程位置: ") + name + QStringLiteral(" (PID 4242) 可能已退出或权限不足"));

        QString request;
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            for (QLabel* label : dialog->findChildren<QLabel*>())
                request += label->text() + QLatin1Char('\n');
            ModalDialogDriver::clickButton(dialog, QStringLiteral("拒绝"));
        });
        QMetaObject::invokeMethod(&page, "onKillProcessRequested");
        QVERIFY2(request.contains(QStringLiteral("即将强制结束进程「") + name
                                  + QStringLiteral("」(PID 4242),此操作不可撤销。")),
                 qPrintable(request));
    }

    // Run on Xvfb for the pictures: the judged rows in both themes, and the Linux page.
    void picturesInBothThemes()
    {
        // Lives for the whole test, so the four pictures are taken while it is in place.
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            // Set before the page is built, so the widgets are created under the theme they are
            // pictured in.
            test::WidgetShot::useTheme(mode);
            for (const bool linux : {false, true}) {
                test::FakePlatform platform;
                if (!linux)
                    platform.connections = judgedConnections(platform);
                NetMonitorPanel page;
                const PageParts parts(page);
                page.resize(1100, 720);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                QVERIFY(waitForFirstRefresh(parts));
                if (!linux)
                    parts.selectRowOf(QStringLiteral("alpha.exe"));
                // Lets pending events from the selection be handled before the picture is taken.
                QCoreApplication::processEvents();
                const QString path = test::WidgetShot::save(
                    &page, QStringLiteral("network-%1%2").arg(QLatin1String(mode), linux ? "-linux" : ""));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
        }
    }
};

// The .moc include that follows holds the meta-object code for FolderOpener and the test class,
// the two Q_OBJECT classes of this source, so it has to come after both definitions.
TAMBERLODE_GUI_TEST_MAIN(TestNetMonitorPanel)
#include "tst_netmonitorpanel.moc"
