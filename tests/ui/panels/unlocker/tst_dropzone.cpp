/*
 * Drives a DropZone with synthetic drops, drags and mouse clicks, then checks the batches it
 * reports, the pixels it paints and the folders its dialogs start in. BatchLog turns both batch
 * signals into one ordered list of strings, so a single comparison covers order and counts. The
 * drop tests build URLs with localFiles and derive the expected paths from the same list with
 * pathsOf. The dialog test queues a handler on the driver before each click, because the modal
 * dialog must be answered while the click is still being handled.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "support/DragAndDrop.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/ModalDialogDriver.h"
#include "ui/panels/unlocker/DropZone.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using namespace tamberlode;

namespace {

// %1 takes the current limit. The tests compare the whole text, so a change of the default wording
// in the widget has to be repeated here.
const QString kHint = QStringLiteral("点击选择 · 右键文件夹 · 支持批量(最多 %1 个)");

// The names carry their index, so a test can tell which files survived a cut and in which order.
// Nothing creates these files; the paths are only text.
QList<QUrl> localFiles(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls.append(QUrl::fromLocalFile(QStringLiteral("/data/file-%1.txt").arg(i)));
    return urls;
}

// Keeps the order and skips URLs that are not local, which is the same selection the zone is
// expected to make.
QStringList pathsOf(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// Records both batch signals in the order they arrive.
struct BatchLog {
    // The lambdas capture this, so the log must stay at one address and the zone must not emit
    // once the log is gone. The zone is also the context object, which ends the connections with
    // it.
    explicit BatchLog(DropZone& zone)
    {
        QObject::connect(&zone, &DropZone::tooManyFiles, &zone, [this](int requested, int max) {
            events.append(QStringLiteral("tooManyFiles %1 %2").arg(requested).arg(max));
        });
        QObject::connect(&zone, &DropZone::filesDropped, &zone, [this](const QStringList& paths) {
            events.append(QStringLiteral("filesDropped %1").arg(paths.size()));
            dropped = paths;
        });
    }
    QStringList events;
    // Holds the latest batch only, since each filesDropped overwrites it, while events grows until
    // a test clears it.
    QStringList dropped;
};

// Relies on the zone having a QLabel with this object name; findChild gives null for an unknown
// name, and the result is used directly.
QString hintOf(const DropZone& zone)
{
    return zone.findChild<QLabel*>(QStringLiteral("dropzone-hint"))->text();
}

QFileDialog* fileDialog(QDialog* dialog)
{
    // The cast gives null for any other dialog, and the warning then names what was opened
    // instead.
    auto* files = qobject_cast<QFileDialog*>(dialog);
    if (!files)
        qWarning() << "not a file dialog:" << dialog;
    return files;
}

// Types the names into the dialog's name field, as a user picking several files does.
void pickIn(QDialog* dialog, const QStringList& names)
{
    // A file dialog reads several names from one field when each is quoted: a.log and b.log become
    // "a.log" "b.log". The names are relative, so the dialog must already be in their folder. The
    // field is looked up by the object name it has in Qt's own dialog, not a native one.
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted.join(QLatin1Char(' ')));
    dialog->accept();
}

} // namespace

class TestDropZone : public QObject {
    Q_OBJECT

private slots:
    void dropDeliversLocalPathsCutToTheLimit_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("dropped");

        // One file over the default limit of 50: the warning comes first with the requested count
        // and the limit, then the first 50 paths follow. Exactly 50 files must give no warning.
        const QList<QUrl> fiftyOne = localFiles(51);
        QTest::newRow("51 files") << fiftyOne << QStringList{"tooManyFiles 51 50", "filesDropped 50"}
                                  << pathsOf(fiftyOne.mid(0, 50));
        const QList<QUrl> fifty = localFiles(50);
        QTest::newRow("50 files") << fifty << QStringList{"filesDropped 50"} << pathsOf(fifty);
        // The web URL is neither delivered nor counted, so three URLs give a batch of 2. The
        // folder passes like a file, and the space in the first name must arrive unescaped.
        const QList<QUrl> mixed{QUrl::fromLocalFile("/data/a b.txt"), QUrl("https://example.com/page"),
                                QUrl::fromLocalFile("/data/folder")};
        QTest::newRow("two files and a web URL")
            << mixed << QStringList{"filesDropped 2"} << QStringList{"/data/a b.txt", "/data/folder"};
    }

    void dropDeliversLocalPathsCutToTheLimit()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, events);
        QFETCH(QStringList, dropped);
        DropZone zone;
        BatchLog log(zone);
        QVERIFY(test::dragAndDrop(zone, urls));
        QCOMPARE(log.events, events);
        QCOMPARE(log.dropped, dropped);
        QCOMPARE(zone.property("state").toString(), QStringLiteral("idle"));
    }

    void dragOfWebUrlsOnlyIsIgnored()
    {
        DropZone zone;
        BatchLog log(zone);
        // The events only point to the mime data, so it has to outlive both of them.
        QMimeData mime;
        mime.setUrls({QUrl("https://example.com/a.zip"), QUrl("ftp://example.com/b")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &enter);
        QVERIFY(!enter.isAccepted());
        QCOMPARE(zone.property("state").toString(), QStringLiteral("idle"));

        // Even a drop that reaches the zone anyway delivers nothing.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &drop);
        QVERIFY(!drop.isAccepted());
        QVERIFY(log.events.isEmpty());
    }

    // The frame must change on screen, not only in the property: the style re-reads it.
    void dragOverLightsTheFrameUntilItLeaves_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void dragOverLightsTheFrameUntilItLeaves()
    {
        QFETCH(QString, theme);
        // The theme is set before the page is built, so that the style sheet, the zone and the
        // expected colours all use the same palette.
        SettingsService::instance().setThemeMode(theme);
        QWidget page;
        page.setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(themeColorBackground())));
        auto* zone = new DropZone(&page);
        zone->setGeometry(12, 12, 360, 140);
        // Leaves a margin of 12 on every side: 12 + 360 + 12 = 384 and 12 + 140 + 12 = 164.
        page.resize(384, 164);
        // The zone spans y 12 to 152 and this strip 32 to 132, so it stays 20 pixels away from the
        // corners at both ends. The second area starts 6 pixels in from the left edge, clear of
        // the strip.
        const QRect leftBorder(12, 12 + 20, 2, 100);
        const QRect inside(12 + 6, 12 + 30, 10, 80);

        const QImage idle = page.grab().toImage();
        QVERIFY(test::hasPixel(idle, leftBorder, QColor(themeColorBorderStrong())));
        QVERIFY(!test::hasPixel(idle, inside, QColor(themeColorAccentSoft())));

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/data/a.txt")});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QCOMPARE(zone->property("state").toString(), QStringLiteral("dragover"));
        const QImage over = page.grab().toImage();
        QVERIFY(test::hasPixel(over, leftBorder, QColor(themeColorAccent())));
        QVERIFY(test::hasPixel(over, inside, QColor(themeColorAccentSoft())));
        saveForReview(idle, over, theme);

        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(zone, &leave);
        QCOMPARE(zone->property("state").toString(), QStringLiteral("idle"));
        QVERIFY(test::hasPixel(page.grab().toImage(), leftBorder, QColor(themeColorBorderStrong())));
    }

    void maxFilesNeverBelowOneAndLeavesACustomHint()
    {
        DropZone zone;
        QSignalSpy changed(&zone, &DropZone::maxFilesChanged);
        QCOMPARE(hintOf(zone), kHint.arg(50));

        // Both 0 and -3 become 1. The first call changes 50 to 1 and signals; the second changes
        // nothing, so the spy still holds one entry.
        zone.setMaxFiles(0);
        QCOMPARE(zone.maxFiles(), 1);
        QCOMPARE(hintOf(zone), kHint.arg(1));
        zone.setMaxFiles(-3);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 1);

        // Once a custom hint is set, a new limit is still signalled and applied to drops, but no
        // longer rewrites the text.
        zone.setHintText(QStringLiteral("自定义提示"));
        zone.setMaxFiles(2);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(hintOf(zone), QStringLiteral("自定义提示"));

        BatchLog log(zone);
        QVERIFY(test::dragAndDrop(zone, localFiles(3)));
        QCOMPARE(log.events, (QStringList{"tooManyFiles 3 2", "filesDropped 2"}));
    }

    void dialogsPickFilesAndFolders()
    {
        QTemporaryDir folder;
        QStringList names;
        // The files must really exist for the dialog to accept them; opening for writing creates
        // them. Two-digit padding, from locked-00.log to locked-59.log, makes name order equal
        // number order.
        for (int i = 0; i < 60; ++i) {
            names.append(QStringLiteral("locked-%1.log").arg(i, 2, 10, QLatin1Char('0')));
            QFile file(folder.filePath(names.last()));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString inner = folder.filePath(QStringLiteral("inner"));
        QVERIFY(QDir().mkpath(inner));
        // The first dialog is expected to start on the desktop, so that folder has to exist.
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(QDir().mkpath(desktop));

        DropZone zone;
        zone.show();
        BatchLog log(zone);
        test::ModalDialogDriver driver;
        QStringList startFolders;
        // Must run first in each handler, before setDirectory replaces the folder the dialog
        // opened in.
        const auto startsIn = [&startFolders](QDialog* dialog) {
            if (QFileDialog* files = fileDialog(dialog))
                startFolders.append(files->directory().absolutePath());
        };

        driver.then([&](QDialog* dialog) {
            startsIn(dialog);
            fileDialog(dialog)->setDirectory(folder.path());
            pickIn(dialog, names);
        });
        QTest::mouseClick(&zone, Qt::LeftButton);
        // Picked files go through the same cut as dropped ones: of 60, indexes 0 to 49 are
        // delivered.
        QCOMPARE(log.events, (QStringList{"tooManyFiles 60 50", "filesDropped 50"}));
        QCOMPARE(log.dropped.first(), folder.filePath(names.first()));
        QCOMPARE(log.dropped.last(), folder.filePath(names.at(49)));

        log.events.clear();
        driver.then([&](QDialog* dialog) {
            startsIn(dialog);
            dialog->reject();
        });
        QTest::mouseClick(&zone, Qt::LeftButton);
        QVERIFY(log.events.isEmpty());

        driver.then([&](QDialog* dialog) {
            startsIn(dialog);
            fileDialog(dialog)->setDirectory(inner); // opened, then "Choose"
            dialog->accept();
        });
        QTest::mouseClick(&zone, Qt::RightButton);
        QCOMPARE(log.events, QStringList{"filesDropped 1"});
        QCOMPARE(log.dropped, QStringList{inner});

        driver.then([&](QDialog* dialog) {
            startsIn(dialog);
            dialog->reject();
        });
        QTest::mouseClick(&zone, Qt::LeftButton);

        const QString picked = QDir(folder.path()).absolutePath();
        // The first dialog starts on the desktop and the second where files were picked.
        // Cancelling leaves that folder unchanged for the third. After inner is chosen, the fourth
        // starts in the folder that contains it, not in inner itself.
        QCOMPARE(startFolders, (QStringList{QDir(desktop).absolutePath(), picked, picked, picked}));
        QCOMPARE(driver.dialogsSeen(), 4);
    }

private:
    // Writes the two screenshots only when the environment variable names a folder. That folder
    // must exist, because QImage::save does not create it.
    static void saveForReview(const QImage& idle, const QImage& over, const QString& theme)
    {
        const QString folder = qEnvironmentVariable("TAMBERLODE_SHOT_DIR");
        if (folder.isEmpty())
            return;
        idle.save(QStringLiteral("%1/dropzone-%2-idle.png").arg(folder, theme));
        over.save(QStringLiteral("%1/dropzone-%2-dragover.png").arg(folder, theme));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestDropZone)
#include "tst_dropzone.moc"
