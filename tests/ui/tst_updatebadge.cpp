/*
 * Checks the update badge's text, width, icon, animations and clicks in each phase of
 * UpdateService. Many tests emit the service's signals themselves through announce, which drives
 * the badge but leaves the service's own phase alone. The others point the service at a loopback
 * HTTP server and let a real check, download or restart request run. The service is a single
 * instance shared by all tests, so its phase and server outlive each badge, and tests that wait on
 * a download do so until it has settled.
 */
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/LoopbackHttpServer.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/UpdateBadge.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>

using namespace tamberlode;
using Phase = UpdateService::Phase;

namespace {

const QByteArray kManifestPath = "/tamberlode/update.json";

UpdateService& updates()
{
    return UpdateService::instance();
}

// What the service would say; the badge cannot tell these from the real thing.
void announce(Phase phase, int pct = -1)
{
    // Only the signal is sent: updates().phase() keeps its value, and a badge created afterwards
    // does not see the announced phase.
    emit updates().phaseChanged(phase, pct);
}

// Finds an animation by the property it drives, and returns null when the badge has none for it.
// The callers here use the result unchecked, so the badge must own one for each name they pass.
QPropertyAnimation* animationOf(const UpdateBadge& badge, const char* property)
{
    const QList<QPropertyAnimation*> all = badge.findChildren<QPropertyAnimation*>();
    for (QPropertyAnimation* animation : all) {
        if (animation->propertyName() == property)
            return animation;
    }
    return nullptr;
}

QStringList runningAnimations(const UpdateBadge& badge)
{
    QStringList names;
    // The fixed order of the names lets the result be compared directly with an expected list.
    for (const char* property : {"spinAngle", "bounce", "glow"}) {
        if (animationOf(badge, property)->state() == QAbstractAnimation::Running)
            names.append(QString::fromLatin1(property));
    }
    return names;
}

int widthFor(const UpdateBadge& badge, const QString& label)
{
    // Everything except the text takes a fixed 37 px, so the label and the font alone decide the
    // badge's width.
    return QFontMetrics(badge.font()).horizontalAdvance(label) + 37;
}

// The icon as painted: at rest it sits at (8, 5), 14 px square.
bool showsIcon(UpdateBadge& badge, const QString& path, const char* color)
{
    // The images are compared whole, so a wrong icon, a wrong colour or a shift by one pixel makes
    // this false. A bouncing or spinning icon matches only while it is still at its rest position.
    const QImage painted = test::WidgetShot::paintedAlone(&badge).copy(8, 5, 14, 14);
    QImage expected(14, 14, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    // The temporary painter is destroyed at the end of this statement, so the drawing is finished
    // before the comparison.
    QPainter(&expected).drawPixmap(0, 0, IconHelper::pixmap(path, QColor(color), 14));
    return painted == expected;
}

void hover(QWidget* widget, bool on)
{
    if (on) {
        // Sent by hand so that the result does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

QByteArray manifest(const QString& version, const QUrl& download)
{
    // Passing both values in one arg() call replaces them in a single pass, so a percent sign
    // inside the version or an encoded address is not taken for a placeholder.
    return QStringLiteral(R"({"version":"%1","notes":"修复若干问题","download_url":"%2"})")
        .arg(version, download.toString())
        .toUtf8();
}

// Counts the presses that reach the badge's parent.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // The press is counted and then passed on, so the parent still handles it.
        return false;
    }
};

} // namespace

// The cases that only announce phases leave the service itself in Idle; the cases that talk
// to a local update server each start with their own check and never leave it busy.
class TestUpdateBadge : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a theme left behind by an earlier test
    // has no effect.
    void init() { test::WidgetShot::useTheme("light"); }

    void eachPhaseShowsItsRow_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("icon");
        // Holds the address of the colour function rather than the colour, so the value is read
        // when the row runs, after init has set the theme.
        QTest::addColumn<quintptr>("color");
        QTest::addColumn<QStringList>("running");
        const auto row = [](const char* name, Phase phase, const char* label, const char* tip, const char* icon,
                            const char* (*color)(), QStringList running) {
            QTest::newRow(name) << int(phase) << QString::fromUtf8(label) << QString::fromUtf8(tip)
                                << QString::fromLatin1(icon) << quintptr(color) << running;
        };
        row("idle", Phase::Idle, "v0.3.0", "当前版本 v0.3.0 — 点击检查更新", "action/refresh.svg", themeColorTextSoft,
            {});
        row("checking", Phase::Checking, "检查中", "正在检查更新…", "action/refresh.svg", themeColorTextSoft,
            {"spinAngle"});
        // The tip ends in a bare "v" because the phase is only announced: the service has found no
        // update and has no version to give.
        row("available", Phase::Available, "有新版本", "发现新版本 v", "action/download.svg", themeColorSuccess, {});
        row("downloading", Phase::Downloading, "42%", "正在下载新版本 42%", "action/download.svg", themeColorSuccess,
            {"bounce"});
        row("ready", Phase::Ready, "重启更新", "新版本 v 已就绪 — 点击重启更新", "action/check.svg", themeColorAccent,
            {"glow"});
        row("installing", Phase::Installing, "重启中", "正在重启安装…", "action/refresh.svg", themeColorAccent,
            {"spinAngle"});
    }

    void eachPhaseShowsItsRow()
    {
        QFETCH(int, phase);
        QFETCH(QString, label);
        QFETCH(QString, tip);
        QFETCH(QString, icon);
        QFETCH(quintptr, color);
        QFETCH(QStringList, running);
        UpdateBadge badge;
        // 42 is sent with each phase, but only the downloading row expects to see it; the other
        // phases must ignore the number.
        announce(Phase(phase), 42);
        QCOMPARE(badge.toolTip(), tip);
        QCOMPARE(badge.sizeHint(), QSize(widthFor(badge, label), 24));
        QCOMPARE(badge.minimumSizeHint(), badge.sizeHint());
        QCOMPARE(runningAnimations(badge), running);
        if (phase != Phase::Ready) // Ready paints its fill beneath the icon
            QVERIFY(showsIcon(badge, icon, reinterpret_cast<const char* (*)()>(color)()));
        announce(Phase::Idle);
    }

    // No signal is sent here, so the badge must read the service's current phase while it is being
    // constructed.
    void startsFromTheServicePhase()
    {
        const UpdateBadge badge;
        QCOMPARE(updates().phase(), Phase::Idle);
        QCOMPARE(badge.toolTip(), QStringLiteral("当前版本 v0.3.0 — 点击检查更新"));
        QVERIFY(runningAnimations(badge).isEmpty());
    }

    // announce passes -1 when no percentage is given; the badge must turn it into 0 in both the
    // tip and the label.
    void negativePercentShowsZero()
    {
        UpdateBadge badge;
        announce(Phase::Downloading, -1);
        QCOMPARE(badge.toolTip(), QStringLiteral("正在下载新版本 0%"));
        QCOMPARE(badge.sizeHint().width(), widthFor(badge, QStringLiteral("0%")));
        announce(Phase::Idle);
    }

    void progressWidensAndRepositionsWithoutRestartingTheBob()
    {
        UpdateBadge badge;
        QSignalSpy reposition(&badge, &UpdateBadge::wantReposition);
        announce(Phase::Downloading, 9);
        // Attached after the first announcement, so the start of the animation is not recorded. A
        // restart at 10 or 100 would show up as state changes.
        QSignalSpy bobState(animationOf(badge, "bounce"), &QAbstractAnimation::stateChanged);
        QList<int> widths{badge.sizeHint().width()};
        for (int pct : {10, 100}) {
            announce(Phase::Downloading, pct);
            widths.append(badge.sizeHint().width());
        }
        // One request for each announcement, 9, 10 and 100. Each adds a digit to the label, so
        // each also makes the badge wider.
        QCOMPARE(reposition.size(), 3);
        QVERIFY(widths.at(0) < widths.at(1) && widths.at(1) < widths.at(2));
        QCOMPARE(widths.at(2), widthFor(badge, QStringLiteral("100%")));
        QCOMPARE(bobState.size(), 0);
        announce(Phase::Idle);
    }

    void readyGlowsUntilItIsLeft()
    {
        UpdateBadge badge;
        announce(Phase::Ready);
        QPropertyAnimation* glow = animationOf(badge, "glow");
        QCOMPARE(glow->duration(), 2400);
        QCOMPARE(glow->easingCurve().type(), QEasingCurve::InOutSine);
        // A loop count of -1 means that the animation repeats until it is stopped.
        QCOMPARE(glow->loopCount(), -1);
        // Waits for the animation to move off zero; otherwise the reset checked below would prove
        // nothing.
        QTRY_VERIFY(badge.glow() > 0.01);
        announce(Phase::Available);
        QCOMPARE(glow->state(), QAbstractAnimation::Stopped);
        // Stopping alone would freeze the glow at its current value, so leaving the phase must
        // also set it back to exactly 0.
        QCOMPARE(badge.glow(), 0.0);
        announce(Phase::Idle);
    }

    void fillFollowsPhaseAndHover_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<QString>("fill"); // empty: none
        QTest::newRow("idle") << int(Phase::Idle) << false << QString();
        QTest::newRow("idle hovered") << int(Phase::Idle) << true << QString::fromLatin1(themeColorHover());
        QTest::newRow("ready") << int(Phase::Ready) << false << QString::fromLatin1(themeColorAccentSubtle());
        QTest::newRow("ready hovered") << int(Phase::Ready) << true << QString::fromLatin1(themeColorAccentSubtle());
    }

    void fillFollowsPhaseAndHover()
    {
        QFETCH(int, phase);
        QFETCH(bool, hovered);
        QFETCH(QString, fill);
        UpdateBadge badge;
        announce(Phase(phase));
        hover(&badge, hovered);
        const QImage picture = test::WidgetShot::paintedAlone(&badge);
        // Four pixels from the right edge and halfway down the 24 px height, which is inside the
        // fill but past the end of the label.
        const QPoint rightEnd(picture.width() - 4, 12);
        // Where nothing is painted there is no colour to compare, so transparency is checked
        // instead. The hovered Ready row expects the same fill as the plain one: the phase wins
        // over the hover.
        if (fill.isEmpty())
            QCOMPARE(picture.pixelColor(rightEnd).alpha(), 0);
        else
            QCOMPARE(test::WidgetShot::colorAt(picture, rightEnd), fill.toUpper());
        hover(&badge, false);
        announce(Phase::Idle);
    }

    // The outcome signals change the tip without a change of phase. A later outcome replaces an
    // earlier one, and the next phase brings back its own text.
    void outcomesReplaceThePhaseTipUntilTheNextPhase()
    {
        UpdateBadge badge;
        announce(Phase::Idle);
        emit updates().noUpdate(QStringLiteral("0.3.0"));
        QCOMPARE(badge.toolTip(), QStringLiteral("已是最新版本 (v0.3.0)"));
        emit updates().checkFailed(QStringLiteral("网络异常"));
        QCOMPARE(badge.toolTip(), QStringLiteral("检查更新失败: 网络异常"));
        announce(Phase::Available);
        emit updates().downloadFailed(QStringLiteral("连接被重置"));
        QCOMPARE(badge.toolTip(), QStringLiteral("下载失败: 连接被重置 — 点击重试"));
        announce(Phase::Checking);
        QCOMPARE(badge.toolTip(), QStringLiteral("正在检查更新…"));
        announce(Phase::Idle);
    }

    // A reason or note from the server is shown as the text it is, not as markup.
    void serverTextIsNotRenderedAsMarkup()
    {
        UpdateBadge badge;
        emit updates().checkFailed(QStringLiteral("<b>bad</b>"));
        // Qt displays a tool tip that looks like HTML as rich text, so the server's angle brackets
        // must arrive as entities.
        QVERIFY(badge.toolTip().contains(QStringLiteral("&lt;b&gt;bad&lt;/b&gt;")));
        QVERIFY(!badge.toolTip().contains(QStringLiteral("<b>")));
        announce(Phase::Idle);
    }

    void onlyLeftPressesAreTheBadges()
    {
        test::LoopbackHttpServer server;
        // The service is pointed at the local server, so a check started by mistake would appear
        // in the request list read at the end.
        updates().setServerForTesting(server.url());
        QWidget parent;
        auto* badge = new UpdateBadge(&parent);
        PressCounter counter;
        parent.installEventFilter(&counter);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QSignalSpy phases(&updates(), &UpdateService::phaseChanged);
        QTest::mouseClick(badge, Qt::RightButton);
        // The badge leaves a right press unhandled, so Qt passes it to the parent, where it is
        // counted.
        QCOMPARE(counter.presses, 1);
        QCOMPARE(phases.size(), 0);

        announce(Phase::Downloading, 5);
        QTest::mouseClick(badge, Qt::LeftButton);
        // Still 1: the badge keeps the left press for itself even while it is busy and has nothing
        // to do.
        QCOMPARE(counter.presses, 1);
        QCOMPARE(phases.size(), 1); // only the announcement: a busy badge does nothing
        announce(Phase::Idle);
        QCOMPARE(server.requests().size(), 0);
    }

    void leftClickInIdleChecksTheServer()
    {
        test::LoopbackHttpServer server;
        // Offers the same version the badge shows as current, so the check ends in noUpdate and no
        // download address is needed.
        server.setJson(kManifestPath, manifest(QStringLiteral("0.3.0"), {}));
        updates().setServerForTesting(server.url());
        UpdateBadge badge;
        badge.show();
        QVERIFY(QTest::qWaitForWindowExposed(&badge));
        QTest::mouseClick(&badge, Qt::LeftButton);
        // Read without waiting: the service must enter Checking during the click itself, before
        // any reply can arrive.
        QCOMPARE(badge.toolTip(), QStringLiteral("正在检查更新…"));
        QTRY_COMPARE(badge.toolTip(), QStringLiteral("已是最新版本 (v0.3.0)"));
        QCOMPARE(server.requestCount(kManifestPath), 1);
        QCOMPARE(updates().phase(), Phase::Idle);
        QVERIFY(runningAnimations(badge).isEmpty());
    }

    void foundUpdateDownloadsAndAFailureIsRetriedByClick()
    {
        test::LoopbackHttpServer server;
        server.setJson(kManifestPath, manifest(QStringLiteral("9.9.9"), server.url(QStringLiteral("/setup.exe"))));
        // The manifest is valid but the installer answers 404, so the check succeeds and the
        // download that follows it fails.
        server.setJson("/setup.exe", "{}", 404);
        updates().setServerForTesting(server.url());
        UpdateBadge badge;
        QTest::mouseClick(&badge, Qt::LeftButton);
        QTRY_COMPARE(server.requestCount("/setup.exe"), 1); // started without a click
        QTRY_VERIFY(badge.toolTip().startsWith(QStringLiteral("下载失败: ")));
        QVERIFY(badge.toolTip().endsWith(QStringLiteral(" — 点击重试")));
        // After the failure the label is that of Available again, and this is the phase in which a
        // click means another download.
        QCOMPARE(badge.sizeHint().width(), widthFor(badge, QStringLiteral("有新版本")));

        // A badge made now starts where the service is.
        const UpdateBadge later;
        // The new badge knows the phase and the version from the service, but not the failure,
        // which was only sent as a signal before it existed.
        QCOMPARE(later.toolTip(), QStringLiteral("发现新版本 v9.9.9"));

        QTest::mouseClick(&badge, Qt::LeftButton);
        // The second request proves that the click started the download again.
        QTRY_COMPARE(server.requestCount("/setup.exe"), 2);
        // Waits for the second failure too, so the service is not left busy for the next test.
        QTRY_COMPARE(updates().phase(), Phase::Available);
    }

    // On this platform the signature check refuses every installer, so a confirmed restart
    // ends back in Available with the service's reason: the call was made.
    void readyClickAsksBeforeTheRestart()
    {
        test::LoopbackHttpServer server;
        server.setJson(kManifestPath, manifest(QStringLiteral("9.9.9"), server.url(QStringLiteral("/setup.exe"))));
        // Any body is enough to reach Ready, because this filler is refused only when the
        // installation is confirmed.
        server.setBody("/setup.exe", QByteArray(4096, 'x'));
        updates().setServerForTesting(server.url());
        UpdateBadge badge;
        updates().checkNow();
        QTRY_COMPARE(updates().phase(), Phase::Ready);
        // The notes from the manifest follow on a second line of the tip.
        QCOMPARE(badge.toolTip(), QStringLiteral("新版本 v9.9.9 已就绪 — 点击重启更新\n修复若干问题"));

        test::ModalDialogDriver driver;
        QString title;
        QString text;
        QString notes;
        QStringList buttons;
        // Copies the texts out while the dialog exists, since it may be gone by the time the click
        // returns. The variables are captured by reference and outlive both clicks.
        const auto read = [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            title = box->windowTitle();
            text = box->text();
            notes = box->informativeText();
            buttons.clear();
            for (QAbstractButton* button : box->buttons())
                buttons.append(button->text());
        };
        // The answer has to be queued before the click: the question is modal, so mouseClick does
        // not return until the dialog is closed.
        driver.then([&](QDialog* dialog) {
            read(dialog);
            test::ModalDialogDriver::clickButton(dialog, QStringLiteral("稍后"));
        });
        QTest::mouseClick(&badge, Qt::LeftButton);
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(title, QStringLiteral("更新就绪"));
        QCOMPARE(text, QStringLiteral("新版本 v9.9.9 已下载完成, 是否立即重启并安装?"));
        QCOMPARE(notes, QStringLiteral("修复若干问题"));
        QCOMPARE(buttons.size(), 2);
        // The order of the buttons differs between platforms, so only their presence is checked.
        QVERIFY(buttons.contains(QStringLiteral("立即重启")) && buttons.contains(QStringLiteral("稍后")));
        // Choosing later must leave the downloaded update ready, which the second click below
        // depends on.
        QCOMPARE(updates().phase(), Phase::Ready);

        driver.then([](QDialog* dialog) { test::ModalDialogDriver::clickButton(dialog, QStringLiteral("立即重启")); });
        QTest::mouseClick(&badge, Qt::LeftButton);
        QCOMPARE(driver.dialogsSeen(), 2);
        // No waiting is needed, because the refusal has already been reported when the click
        // returns.
        QCOMPARE(updates().phase(), Phase::Available);
        QCOMPARE(badge.toolTip(),
                 QStringLiteral("下载失败: 安装包数字签名校验未通过, 已阻止运行, 请重新下载 — 点击重试"));
    }

    // Drawn under Xvfb for a person to look at: every phase in both themes, and the theme
    // switch recolouring the icon.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            QWidget strip;
            strip.setStyleSheet(QStringLiteral("background: %1;").arg(themeColorBackground()));
            // Six phases at 32 px each; the sheet below has the same size.
            strip.resize(140, 6 * 32);
            auto* badge = new UpdateBadge(&strip);
            strip.show();
            QVERIFY(QTest::qWaitForWindowExposed(&strip));
            QImage sheet(140, 6 * 32, QImage::Format_RGB32);
            sheet.fill(QColor(themeColorBackground()));
            QPainter painter(&sheet);
            const QList<std::pair<Phase, int>> phases = {{Phase::Idle, -1},      {Phase::Checking, -1},
                                                         {Phase::Available, -1}, {Phase::Downloading, 42},
                                                         {Phase::Ready, -1},     {Phase::Installing, -1}};
            for (int i = 0; i < phases.size(); ++i) {
                announce(phases.at(i).first, phases.at(i).second);
                // The ring would otherwise be near zero here, since its animation has only just
                // begun.
                if (phases.at(i).first == Phase::Ready)
                    badge->setGlow(1.0); // the ring at its strongest
                // No layout manages the badge, so it has to be resized by hand whenever a new
                // label changes its size hint.
                badge->resize(badge->sizeHint());
                // Row i starts at 4 + 32 * i, so the fifth phase is drawn at y 132. A badge is 24
                // px high, which leaves 4 px free above and below it.
                painter.drawImage(QPoint(8, 4 + i * 32), badge->grab().toImage());
            }
            // The painter must be finished before the sheet is read for scaling.
            painter.end();
            // Three times the size, pixel for pixel, so the 14 px icons can be judged.
            const QImage large = sheet.scaled(sheet.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QVERIFY(!test::WidgetShot::saveImage(large, QStringLiteral("updatebadge-%1").arg(mode)).isEmpty());
            announce(Phase::Idle);
        }

        // The loop ended in dark, so this badge takes its first icon in the dark colour. After the
        // switch to light and refreshTheme, the icon must match the light colour although the
        // phase has not changed.
        UpdateBadge badge;
        announce(Phase::Downloading, 7);
        test::WidgetShot::useTheme("light");
        badge.refreshTheme();
        QVERIFY(showsIcon(badge, QStringLiteral("action/download.svg"), themeColorSuccess()));
        announce(Phase::Idle);
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestUpdateBadge)
#include "tst_updatebadge.moc"
