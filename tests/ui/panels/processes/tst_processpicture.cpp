// The process page on a real X server (Xvfb) with the CJK font, in both themes: as Linux
// leaves it, and with a list, a risky selection and a finished verification, each saved
// beside the test program for a person to look at.

#include "ProcessFixture.h"
#include "core/records/SignatureStatus.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/WidgetShot.h"
#include "ui/panels/processes/ProcessExplorerPanel.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace tamberlode;
using test::process;

namespace {

// Bytes in a mebibyte, so 412 * kMiB in the list below is 432013312 bytes.
constexpr qint64 kMiB = 1048576;

// Fills the status and signer maps of the given fake platform as a side effect, then returns the
// list, which the caller still has to store in the platform. The updater is given the status
// Unsigned and no signer, while Code.exe and explorer.exe get neither.
QList<ProcessSnapshot> fixtureProcesses(test::FakePlatform& platform)
{
    const QString chrome = QStringLiteral("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    const QString updater = QStringLiteral("C:\\Users\\李雷\\AppData\\Local\\Temp\\更新助手.exe");
    const QString code = QStringLiteral("C:\\Users\\李雷\\AppData\\Local\\Programs\\Code\\Code.exe");
    const QString svchost = QStringLiteral("C:\\Windows\\System32\\svchost.exe");
    platform.signatureStatuses = {
        {chrome, SignatureStatus::Signed}, {updater, SignatureStatus::Unsigned}, {svchost, SignatureStatus::Signed}};
    platform.signers = {{chrome, QStringLiteral("Google LLC")}, {svchost, QStringLiteral("Microsoft Windows")}};
    // Asked only after both maps are filled, because an answer taken earlier could not reflect
    // them.
    for (const QString& path : {chrome, updater, svchost}) {
        SignatureService::instance().verify(path);
        SignatureService::instance().signer(path);
    }
    return {
        process(4, "System", {}, 8 * kMiB, 0, 0.1, 0),
        process(1288, "chrome.exe", chrome, 412 * kMiB, 655 * kMiB, 12.4, 980),
        process(1302, "chrome.exe", chrome, 96 * kMiB, 120 * kMiB, 0.8, 1288),
        process(6120, "更新助手.exe", updater, 38 * kMiB, 54 * kMiB, 31.5, 3300),
        process(3300, "Code.exe", code, 780 * kMiB, 1210 * kMiB, 4.2, 2992),
        process(888, "svchost.exe", svchost, 22 * kMiB, 18 * kMiB, -1, 700),
        process(91, "Registry", {}, 60 * kMiB, 5 * kMiB, -1, 4),
        process(2992, "explorer.exe", QStringLiteral("C:\\Windows\\explorer.exe"), 140 * kMiB, 90 * kMiB, 1.5, 2960)};
}

} // namespace

class TestProcessPicture : public QObject {
    Q_OBJECT

private:
    // Shown at the size of a page in the window, then saved under the build folder's shots.
    static QImage shoot(ProcessExplorerPanel& page, const QString& name)
    {
        page.resize(1100, 720);
        page.show();
        // A page that is not exposed in time only causes a warning, so a picture is still taken
        // and saved.
        if (!QTest::qWaitForWindowExposed(&page))
            qWarning() << "the page was not exposed";
        // Runs the event loop a little longer, so that pending layout and paint events are handled
        // before the grab.
        QTest::qWait(150);
        const QImage picture = page.grab().toImage();
        qInfo().noquote() << "picture:" << test::WidgetShot::saveImage(picture, name);
        return picture;
    }

    // Looks the label up by object name, so the page has to keep calling it status-line.
    static QLabel* status(ProcessExplorerPanel& page) { return page.findChild<QLabel*>(QStringLiteral("status-line")); }

private slots:
    void initTestCase()
    {
        // A failure here keeps the picture rows from running, so no pictures come from another
        // platform plugin such as offscreen.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Away from the page, so that no hover look shows in the pictures.
        QCursor::setPos(1590, 990);
    }

    // The last row leaves the dark theme set, so the light one is put back at the end.
    void cleanupTestCase() { test::WidgetShot::useTheme("light"); }

    void picture_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }

    // Runs once per theme. The failure page comes first because it needs the state before a
    // FakePlatform exists; its block ends, and destroys that page, before the fake platform and
    // the second page are made.
    void picture()
    {
        QFETCH(QString, theme);
        const test::WidgetShot::ProgramFont font;
        test::WidgetShot::useTheme(qPrintable(theme));
        {
            ProcessExplorerPanel page;
            QTRY_VERIFY(status(page)->text().startsWith(QStringLiteral("枚举失败")));
            const QImage linux = shoot(page, QStringLiteral("processes-linux-%1").arg(theme));
            QLabel* line = status(page);
            // Widget geometry is in logical pixels but the picture is in device pixels, so both
            // are scaled. At a ratio of 2, a label at (10, 690) is searched from (20, 1380).
            const QRect area(line->mapTo(&page, QPoint(0, 0)) * linux.devicePixelRatio(),
                             line->size() * linux.devicePixelRatio());
            QVERIFY(test::hasPixel(linux, area, QColor(QLatin1String(themeColorDanger()))));
        }
        test::FakePlatform platform;
        platform.processes = fixtureProcesses(platform);
        SystemMetrics metrics;
        // Agrees with the two byte counts below, as 24.9 of 31.9 GiB is about 78 percent.
        metrics.commitPercent = 78;
        metrics.commitChargeBytes = quint64(24.9 * 1073741824.0);
        metrics.commitLimitBytes = quint64(31.9 * 1073741824.0);
        platform.metrics = metrics;
        ProcessExplorerPanel page;
        QTRY_VERIFY(status(page)->text().startsWith(QStringLiteral("共 ")));
        auto* table = page.findChild<QTableView*>();
        // The row is found by the process id in column 1, since the order of the table need not be
        // that of the fixture.
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 1).data().toUInt() == 6120)
                table->selectRow(row);
        }
        shoot(page, QStringLiteral("processes-filled-%1").arg(theme));

        // The row menu of the shell process, with its restart entry.
        QString menuShot;
        // The timer must run before the signal is emitted. menuShot is checked right after the
        // loop, so the picture has to be taken while the emit is still being handled, from the
        // event loop that runs while the menu is open.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // Stopped before the wait, because qWait handles timer events too and would enter this
            // handler again.
            poll.stop();
            QTest::qWait(100);
            menuShot = test::WidgetShot::save(menu, QStringLiteral("processes-menu-%1").arg(theme));
            // The open menu has to go away for the handling of the signal to end and the test to
            // continue.
            menu->close();
        });
        poll.start();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            // visualRect gives viewport coordinates, the ones a table view uses for this signal.
            if (table->model()->index(row, 1).data().toUInt() == 2992)
                emit table->customContextMenuRequested(table->visualRect(table->model()->index(row, 1)).center());
        }
        // Still empty if no visible popup menu was met while the signal was handled.
        QVERIFY(!menuShot.isEmpty());
        qInfo().noquote() << "picture:" << menuShot;
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestProcessPicture)
#include "tst_processpicture.moc"
