// The unlocker page on a real X server (Xvfb) with the CJK font, in both themes: once as it
// starts and once with targets, holders and log lines, each saved beside the test program
// for a person to look at.

#include "HolderFixture.h"
#include "app/GuiMode.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "services/UnlockerManager.h"
#include "support/DragAndDrop.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/unlocker/DropZone.h"
#include "ui/panels/unlocker/ProcessTableModel.h"
#include "ui/panels/unlocker/UnlockerPanel.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace tamberlode;

class TestUnlockerPicture : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QImage shoot(UnlockerPanel& page, const QString& name)
    {
        page.setAutoFillBackground(true);
        page.resize(1100, 720);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qWarning() << "the page was not exposed";
        QTest::qWait(100);
        const QImage picture = page.grab().toImage();
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (!picture.save(path))
            qWarning() << "cannot save" << path;
        qInfo().noquote() << "picture:" << path;
        return picture;
    }

    // Fills the page as a user session would: a drop (its Linux failure answered), then the
    // holders the manager reports, one unchecked.
    void fill(UnlockerManager& manager, UnlockerPanel& page)
    {
        QStringList paths;
        for (const QString& name : {QStringLiteral("设计稿-终版.psd"), QStringLiteral("build.log")}) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            paths.append(file.fileName());
        }
        const QString folder = m_dir.filePath(QStringLiteral("项目资料"));
        QVERIFY(QDir().mkpath(folder));
        test::ModalDialogDriver driver;
        driver.then([](QDialog* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); });
        QVERIFY(test::dragAndDrop(
            *page.findChild<DropZone*>(),
            {QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(folder)}));
        QCOMPARE(driver.dialogsSeen(), 1);
        manager.log(QStringLiteral("查询完成: 发现 3 个占用进程,默认全选"), FileUnlockService::Info);
        emit manager.processesUpdated(
            {test::holder(4120, QStringLiteral("Photoshop.exe"),
                          QStringLiteral("C:\\Program Files\\Adobe\\Photoshop.exe"), false),
             test::holder(1236, QStringLiteral("svchost.exe"), QStringLiteral("C:\\Windows\\System32\\svchost.exe"),
                          true, QStringLiteral("SysMain")),
             test::holder(77, {}, {}, false)});
        auto* model = page.findChild<ProcessTableModel*>();
        model->setData(model->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QApplication::setFont(uiFont());
        QVERIFY(m_dir.isValid());
        // Away from the page, so that no hover look shows in the pictures.
        QCursor::setPos(1590, 990);
    }

    void cleanupTestCase() { SettingsService::instance().setThemeMode(QStringLiteral("light")); }

    void picture_data() { test::WidgetShot::addThemeRows(); }

    void picture()
    {
        const QString theme = test::WidgetShot::useThemeOfRow();
        UnlockerManager manager(nullptr);
        manager.initialize();
        {
            UnlockerPanel page(&manager);
            const QImage idle = shoot(page, QStringLiteral("unlocker-idle-%1.png").arg(theme));
            QLabel* status = nullptr;
            for (QLabel* label : page.findChildren<QLabel*>()) {
                if (label->text().startsWith(QStringLiteral("● ")))
                    status = label;
            }
            QVERIFY(status);
            const QRect statusArea(status->mapTo(&page, QPoint(0, 0)) * idle.devicePixelRatio(),
                                   status->size() * idle.devicePixelRatio());
            QVERIFY(test::hasPixel(idle, statusArea, QColor(QLatin1String(themeColorSuccess()))));
        }
        UnlockerPanel page(&manager);
        fill(manager, page);
        // The drag was sent straight to the zone, so no real pointer ever left it again.
        page.findChild<DropZone*>()->setAttribute(Qt::WA_UnderMouse, false);
        shoot(page, QStringLiteral("unlocker-filled-%1.png").arg(theme));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestUnlockerPicture)
#include "tst_unlockerpicture.moc"
