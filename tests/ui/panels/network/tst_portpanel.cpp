/*
 * Drives the port panel through its own widgets against a fake platform and checks what the table,
 * the status line and the kill dialog show. A case fills the fake's connection and process lists,
 * builds a Page, clicks, and then compares texts and recorded platform calls. A modal dialog
 * blocks the click that opened it, so its answer is queued on a ModalDialogDriver before the kill
 * button is pressed. The fake is made anew for each data row, so no list or recorded call carries
 * over.
 */
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/network/PortPanel.h"

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

using namespace tamberlode;
using test::ModalDialogDriver;

namespace {

// Builds an endpoint with no remote side, bound to the wildcard address of its family. With
// NetFamilyIPv6 and port 53 the address is "::", which the table is expected to show as "[::]:53":
// the brackets come from the display, not from the record.
NetConnection endpoint(qint32 protocol, quint16 localPort, qint32 state, quint32 pid, const QString& name,
                       qint32 family = NetFamilyIPv4)
{
    NetConnection c;
    c.protocol = protocol;
    c.family = family;
    c.localAddress = family == NetFamilyIPv4 ? QStringLiteral("0.0.0.0") : QStringLiteral("::");
    c.localPort = localPort;
    c.state = state;
    c.pid = pid;
    c.processName = name;
    return c;
}

// An established connection, used as a decoy. Its remote port equals the port a case asks about,
// so code that matched on either side, or ignored the state, would list one row too many.
NetConnection outgoing(quint16 localPort, quint16 remotePort, quint32 pid, const QString& name)
{
    NetConnection c = endpoint(NetProtocolTcp, localPort, TcpEstablished, pid, name);
    c.localAddress = QStringLiteral("10.0.0.2");
    c.remoteAddress = QStringLiteral("203.0.113.7");
    c.remotePort = remotePort;
    return c;
}

// Sets the pid and the name alone. The executable path stays at its default, so in these cases a
// reused pid can be told from the original by its name only.
ProcessSnapshot process(quint32 pid, const QString& name)
{
    ProcessSnapshot p;
    p.pid = pid;
    p.name = name;
    return p;
}

// The page as a user meets it.
struct Page {
    // The object names must match those the panel gives its widgets: findChild() returns null for
    // an unknown name.
    Page()
    {
        widget.resize(1100, 720);
        port = widget.findChild<QLineEdit*>(QStringLiteral("port-edit"));
        listenOnly = widget.findChild<QCheckBox*>(QStringLiteral("port-listen-only"));
        table = widget.findChild<QTableWidget*>(QStringLiteral("port-table"));
        status = widget.findChild<QLabel*>(QStringLiteral("port-status"));
        query = widget.findChild<QPushButton*>(QStringLiteral("port-query"));
        list = widget.findChild<QPushButton*>(QStringLiteral("port-list"));
        kill = widget.findChild<QPushButton*>(QStringLiteral("port-kill"));
    }

    // setText() is not held back by a validator, so "0" or blanks reach the query handler even
    // where typing them would be refused. The table and status are read right after this returns,
    // without an event loop in between.
    void ask(const QString& text)
    {
        port->setText(text);
        query->click();
    }

    // Every row as "cell | cell | …".
    QStringList rows() const
    {
        // Needs an item in each cell, because item() returns null for a cell that was never
        // filled. A missing value therefore has to be an item with a placeholder such as "—".
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->item(row, column)->text();
            rows << cells.join(QStringLiteral(" | "));
        }
        return rows;
    }

    // Held by value; the pointers below refer to its children and own nothing.
    PortPanel widget;
    QLineEdit* port;
    QCheckBox* listenOnly;
    QTableWidget* table;
    QLabel* status;
    QPushButton* query;
    QPushButton* list;
    QPushButton* kill;
};

// The status line before the first query.
const QString kStart = QStringLiteral("输入端口号后点查询,或列出全部监听端口");

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies the rows for its
// namesake, and init() and cleanup() run around every row.
class TestPortPanel : public QObject {
    Q_OBJECT

private slots:
    // The panel is never handed this object: the fake is in force as long as it lives.
    void init() { m_platform = std::make_unique<test::FakePlatform>(); }
    // A case's Page is a local and is gone by now, so no panel outlives the fake it worked with.
    void cleanup() { m_platform.reset(); }

    // An empty answer from the back-end is reported as a result, with the port or a count of 0,
    // and not as an error.
    void linuxFindsNothing()
    {
        // Dropped before the Page is built, so the panel works with the built-in back-end from the
        // start.
        m_platform.reset(); // the built-in Linux back-end
        Page page;
        QCOMPARE(page.status->text(), kStart);
        QCOMPARE(page.table->rowCount(), 0);
        QStringList headers;
        for (int column = 0; column < page.table->columnCount(); ++column)
            headers << page.table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, (QStringList{"协议", "本地端点", "远端", "状态", "PID", "进程名"}));
        page.ask(QStringLiteral("3000"));
        QCOMPARE(page.status->text(), QStringLiteral("端口 3000:未发现占用进程"));
        page.list->click();
        QCOMPARE(page.status->text(), QStringLiteral("全部 TCP 监听端口:0 个"));
    }

    // Like every other table: each header text starts at its section's left padding.
    void headersAreLeftAligned()
    {
        Page page;
        page.widget.show();
        // Section positions and sizes are measured below, so the layout has to be settled first.
        QVERIFY(QTest::qWaitForWindowExposed(&page.widget));
        QHeaderView* header = page.table->horizontalHeader();
        const QImage picture = header->grab().toImage();
        for (int section = 0; section < header->count(); ++section) {
            // Worked example: a section at x 100, 80 wide, in a header 30 high gives a rectangle
            // from (101, 2), 78 wide and 25 high. That leaves out the section's side borders and
            // the three lowest pixel rows. Widget coordinates are used as image coordinates, which
            // presumes a device pixel ratio of 1.
            const int left = header->sectionViewportPosition(section);
            // Clear of the bottom rule; the section's own colour at its left edge is the ground.
            const QRect inside(left + 1, 2, header->sectionSize(section) - 2, header->height() - 5);
            const QColor ground = picture.pixelColor(inside.topLeft());
            const int ink = test::firstInkColumn(picture, inside, ground);
            // The ink must lie right of the section's edge and start within 12 pixels of it.
            // Centred text in a wide section would fail the second check.
            QVERIFY(ink > left);
            QVERIFY2(ink - left <= 12,
                     qPrintable(QStringLiteral("section %1 text at +%2").arg(section).arg(ink - left)));
        }
    }

    // The header's own colour keeps to the table's rounded frame.
    void headerStaysInsideTheRoundedFrame_data() { test::WidgetShot::addThemeRows(); }
    // A header painted as a plain rectangle would cover the points just outside the table's
    // rounded top corners. Those points must still show the page background, in each theme.
    void headerStaysInsideTheRoundedFrame()
    {
        // Comes before the page, so that the panel is built under the row's theme.
        test::WidgetShot::useThemeOfRow();
        Page page;
        page.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.widget));
        const QImage picture = page.widget.grab().toImage();
        // The picture is of the whole page, so the table's origin is mapped into page coordinates.
        const QRect frame(page.table->mapTo(&page.widget, QPoint()), page.table->size());
        for (const QPoint corner : test::outsideRoundedCorners(frame))
            QCOMPARE(test::WidgetShot::colorAt(picture, corner), QString::fromLatin1(themeColorBackground()));
    }

    // UDP has no connection state, so its state cell holds a dash and "listeners only" drops it.
    // An empty process name is shown as "(未知)".
    void queryOnePort_data()
    {
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("status");
        const QString tcp = QStringLiteral("TCP IPv4 | 0.0.0.0:53 | — | 监听中 | 10 | dnsd.exe");
        const QString udp = QStringLiteral("UDP IPv6 | [::]:53 | — | — | 11 | (未知)");
        QTest::newRow("TCP and UDP") << false << QStringList{tcp, udp} << "端口 53:2 个占用项";
        QTest::newRow("listeners only") << true << QStringList{tcp} << "端口 53:1 个占用项";
    }

    void queryOnePort()
    {
        QFETCH(bool, listenOnly);
        QFETCH(QStringList, rows);
        QFETCH(QString, status);
        // A connection whose remote port is 53 is not an occupant of port 53.
        m_platform->connections =
            QList<NetConnection>{endpoint(NetProtocolTcp, 53, TcpListen, 10, QStringLiteral("dnsd.exe")),
                                 outgoing(50123, 53, 12, QStringLiteral("client.exe")),
                                 endpoint(NetProtocolUdp, 53, TcpUnknown, 11, QString(), NetFamilyIPv6)};
        Page page;
        // Set before the query, so the table is filled once, already filtered.
        page.listenOnly->setChecked(listenOnly);
        page.ask(QStringLiteral("53"));
        QCOMPARE(page.rows(), rows);
        QCOMPARE(page.status->text(), status);
        // Role 256 is Qt::UserRole. The first cell carries the pid there as a number, apart from
        // the text in the PID column.
        QCOMPARE(page.table->item(0, 0)->data(256), QVariant(uint(10)));
    }

    // The ports arrive as 443, 80, 8080, which is also their order as text. Only a numeric sort
    // gives 80, 443, 8080. The established connection and the UDP endpoint must not appear.
    void listenersBySortedPort()
    {
        m_platform->connections =
            QList<NetConnection>{endpoint(NetProtocolTcp, 443, TcpListen, 1, QStringLiteral("web.exe")),
                                 outgoing(51000, 443, 2, QStringLiteral("browser.exe")),
                                 endpoint(NetProtocolTcp, 80, TcpListen, 1, QStringLiteral("web.exe")),
                                 endpoint(NetProtocolUdp, 5353, TcpUnknown, 3, QStringLiteral("mdns.exe")),
                                 endpoint(NetProtocolTcp, 8080, TcpListen, 4, QStringLiteral("proxy.exe"))};
        Page page;
        page.list->click();
        QStringList ports;
        for (int row = 0; row < page.table->rowCount(); ++row)
            ports << page.table->item(row, 1)->text();
        QCOMPARE(ports, (QStringList{"0.0.0.0:80", "0.0.0.0:443", "0.0.0.0:8080"}));
        QCOMPARE(page.status->text(), QStringLiteral("全部 TCP 监听端口:3 个"));
    }

    // Zero lies just below the valid range of 1 to 65535; the other two texts hold no number at
    // all.
    void invalidPortKeepsTheTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("blanks") << "   ";
    }

    // Lists first, so that there is a row to lose: a refused query changes the status line and
    // leaves the table as it was.
    void invalidPortKeepsTheTable()
    {
        QFETCH(QString, text);
        m_platform->connections =
            QList<NetConnection>{endpoint(NetProtocolTcp, 80, TcpListen, 1, QStringLiteral("web.exe"))};
        Page page;
        page.list->click();
        page.ask(text);
        QCOMPARE(page.status->text(), QStringLiteral("请输入有效端口号 (1-65535)"));
        QCOMPARE(page.table->rowCount(), 1);
    }

    // Both refusals come before any question is asked: first with nothing selected, then with a
    // selected row whose pid is 0.
    void killNeedsARowWithAPid()
    {
        m_platform->connections = QList<NetConnection>{endpoint(NetProtocolTcp, 135, TcpListen, 0, QString())};
        Page page;
        // Made before the first click, so that a dialog opened by either attempt is counted.
        ModalDialogDriver driver;
        page.kill->click();
        QCOMPARE(page.status->text(), QStringLiteral("请先在表格中选中一行"));
        page.list->click();
        page.table->selectRow(0);
        page.kill->click();
        QCOMPARE(page.status->text(), QStringLiteral("该项无有效 PID(系统进程),无法结束"));
        QCOMPARE(driver.dialogsSeen(), 0);
    }

    // With "进程 %1 (PID %2)" and chained arg() calls, the name "a%1b.exe" would put a second "%1"
    // into the text. The next arg() fills the lowest marker left, giving "a4242b.exe (PID %2)".
    void answeringNoChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("pid");
        QTest::newRow("plain name") << "web.exe" << quint32(7);
        // Placeholders in a process's own name are text, never filled with the pid.
        QTest::newRow("name holding %1") << "a%1b.exe" << quint32(4242);
        // Here a chained arg() would fill both "%2" markers at once and turn the name into
        // "a4242b.exe".
        QTest::newRow("name holding %2") << "a%2b.exe" << quint32(4242);
    }

    void answeringNoChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(quint32, pid);
        m_platform->connections = QList<NetConnection>{endpoint(NetProtocolTcp, 80, TcpListen, pid, name)};
        Page page;
        page.list->click();
        page.table->selectRow(0);
        const QString before = page.status->text();
        QString question;
        bool noIsDefault = false;
        ModalDialogDriver driver;
        // Runs inside kill->click() while the dialog is open, so the captured locals are alive and
        // filled once the click returns.
        driver.then([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            question = box->windowTitle() + QLatin1Char('|') + box->text();
            // Pressing Enter on the question must not kill anything.
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            box->button(QMessageBox::No)->click();
        });
        page.kill->click();
        // The name is joined with +, not passed to arg(), so a marker inside it stays text in the
        // expected question as well.
        QCOMPARE(question,
                 QStringLiteral("确认结束进程|确定要强制结束进程 ") + name
                     + QStringLiteral(" (PID %1) 吗?\n未保存的数据可能丢失。").arg(pid));
        QVERIFY(noIsDefault);
        QVERIFY(m_platform->calls().filter(QStringLiteral("killProcess")).isEmpty());
        QCOMPARE(page.status->text(), before);
    }

    // "field" is the port text at the moment of the kill, and "meanwhile" is the process list as
    // it stands when the user confirms.
    void confirmedKillRefreshesAndReports_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<ProcessSnapshot>>("meanwhile");
        QTest::addColumn<QStringList>("kills");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rows");
        const QList<ProcessSnapshot> same{process(7, QStringLiteral("web.exe"))};
        // The refresh after the kill: port 80's query or the listener list (80 and 8080).
        QTest::newRow("by port") << "80" << same << QStringList{"killProcess:7"} << "已结束进程 web.exe (PID 7)" << 1;
        // With no port in the field the refresh lists the listeners, hence two rows instead of
        // one.
        QTest::newRow("by listener list")
            << "" << same << QStringList{"killProcess:7"} << "已结束进程 web.exe (PID 7)" << 2;
        // The pid is unchanged but now belongs to another name, so no kill call may be recorded.
        QTest::newRow("pid reused") << "80" << QList<ProcessSnapshot>{process(7, QStringLiteral("miner.exe"))}
                                    << QStringList{} << "PID 7 在授权期间已变为另一进程「miner.exe」— 未结束" << 1;
    }

    void confirmedKillRefreshesAndReports()
    {
        QFETCH(QString, field);
        QFETCH(QList<ProcessSnapshot>, meanwhile);
        QFETCH(QStringList, kills);
        QFETCH(QString, status);
        QFETCH(int, rows);
        m_platform->connections =
            QList<NetConnection>{endpoint(NetProtocolTcp, 80, TcpListen, 7, QStringLiteral("web.exe")),
                                 endpoint(NetProtocolTcp, 8080, TcpListen, 8, QStringLiteral("proxy.exe"))};
        m_platform->processes = QList<ProcessSnapshot>{process(7, QStringLiteral("web.exe"))};
        // The fake's answer to the kill; its message must reach the status line unchanged.
        m_platform->changeResult = ToolResult::success(QStringLiteral("已结束进程 web.exe (PID 7)"));
        Page page;
        page.ask(QStringLiteral("80"));
        // The field changes without a query, so the table still shows the row for port 80 while
        // the refresh after the kill goes by the new text.
        page.port->setText(field);
        page.table->selectRow(0);
        ModalDialogDriver driver;
        driver.then([&](QDialog* dialog) {
            // Swapped before Yes is pressed: a check made ahead of the dialog would still see
            // web.exe and kill the wrong process.
            m_platform->processes = meanwhile;
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Yes)->click();
        });
        page.kill->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(m_platform->calls().filter(QStringLiteral("killProcess")), kills);
        QCOMPARE(page.status->text(), status);
        // The row count tells which of the two refreshes ran.
        QCOMPARE(page.table->rowCount(), rows);
    }

private:
    // linuxFindsNothing() empties this early; the later reset() in cleanup() then has nothing to
    // do.
    std::unique_ptr<test::FakePlatform> m_platform;
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TAMBERLODE_GUI_TEST_MAIN(TestPortPanel)
#include "tst_portpanel.moc"
