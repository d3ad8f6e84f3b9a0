/*
 * Drives the toolbox page by clicking its switches and buttons, then reads back what a user would
 * see: the status line's text and colour, the switch positions and the operation log. The expected
 * texts are those of a platform without the Windows actions, so apart from the NumLock guard an
 * action ends in a refusal in the danger colour. Both services and the log are process-wide
 * singletons, which is why init() resets what earlier tests leave behind. BusyPool holds back the
 * one action that runs on a thread pool, so its waiting state can be checked before its result.
 */
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "services/NumLockGuardService.h"
#include "services/SystemToolsService.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/TestSandbox.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/ToolboxPanel.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QFile>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace tamberlode;

namespace {

// What the status line says before any action. The recycle bin test also compares against it to
// choose the colour it expects.
const QString kReady = QStringLiteral("就绪");

OperationLogService& log()
{
    return OperationLogService::instance();
}

// Callers use the result without a null check, so the page must keep a label under this object
// name.
QLabel* statusLabel(ToolboxPanel& page)
{
    return page.findChild<QLabel*>(QStringLiteral("toolbox-status"));
}

QString statusOf(ToolboxPanel& page)
{
    return statusLabel(page)->text();
}

// The status label's colour, as drawn.
QString statusColourOf(ToolboxPanel& page)
{
    QLabel* status = statusLabel(page);
    // A style sheet's colour reaches the palette when the widget is polished, which Qt otherwise
    // leaves until it is first shown. Some tests read the colour of a page they never show.
    status->ensurePolished();
    return status->palette().color(QPalette::WindowText).name().toUpper();
}

// Upper case on both sides, because QColor::name() gives lower-case hex digits and the theme may
// spell its colours either way.
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

// Looks at direct children alone, so the page itself must be the parent of its cards. The order of
// the result is the order the first test expects them in.
QList<QWidget*> cards(ToolboxPanel& page)
{
    return page.findChildren<QWidget*>(QStringLiteral("tool-card"), Qt::FindDirectChildrenOnly);
}

// Matches the whole label, not a part of it, and gives null when no button carries it. The tests
// click the result directly, so a changed label has to be changed here too.
QPushButton* buttonOf(ToolboxPanel& page, const QString& text)
{
    for (QPushButton* button : page.findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Occupies the only thread of the global pool until released, so a task the page starts waits in
// the pool's queue where the test can see it waiting.
class BusyPool {
public:
    // Returns once the pool's single thread is inside the blocking task; a task started after that
    // can only queue.
    BusyPool()
        : m_maxThreads(QThreadPool::globalInstance()->maxThreadCount())
    {
        // Set before the task starts, or another pool thread could run the page's task beside the
        // blocked one. The limit belongs to the whole process, hence the saved value.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] {
            m_started.release();
            m_release.acquire();
        });
        // Waits for the pool thread to give the permit, which proves the task is running and not
        // merely queued.
        m_started.acquire();
    }
    // The order matters: the blocked task must be let go before waitForDone() can return, and it
    // must have ended before the semaphores it uses are destroyed. The wait also covers tasks that
    // queued up behind it.
    ~BusyPool()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_maxThreads);
    }
    // A test may call this early and the destructor calls it again; the flag turns the second call
    // into nothing. Only the thread that owns the object touches the flag, so it needs no lock.
    void release()
    {
        if (!m_released)
            m_release.release();
        m_released = true;
    }

private:
    int m_maxThreads;
    // Both semaphores start at zero: the pool thread releases this one and the test waits for it.
    QSemaphore m_started;
    // The opposite direction: the pool thread waits here until release() gives its one permit.
    QSemaphore m_release;
    bool m_released = false;
};

} // namespace

class TestToolboxPanel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        log().clear();
        // The guard's setting is stored, so a test that turned it on would otherwise change the
        // starting position of the switch in the next one.
        NumLockGuardService::instance().setEnabled(false);
    }

    // Flattens each card to one line, its labels followed by the switch state or the button text
    // in brackets, so a single comparison covers wording, order and kind of control.
    void sixCardsThenTheNoticeAndTheStatus()
    {
        ToolboxPanel page;
        QStringList shown;
        for (QWidget* card : cards(page)) {
            QStringList line;
            for (QLabel* label : card->findChildren<QLabel*>())
                line.append(label->text());
            if (auto* toggle = card->findChild<ToggleSwitch*>())
                line.append(toggle->isChecked() ? QStringLiteral("[on]") : QStringLiteral("[off]"));
            if (auto* button = card->findChild<QPushButton*>()) {
                line.append(QStringLiteral("[%1]").arg(button->text()));
                QCOMPARE(button->minimumWidth(), 120);
                QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            }
            shown.append(line.join(QStringLiteral(" | ")));
        }
        QCOMPARE(shown,
                 QStringList({
                     "防睡眠(咖啡因) | 阻止屏幕关闭与系统休眠 · 下载/演示/长任务时用 | [off]",
                     "NumLock 锁定守护 | 休眠唤醒后自动重新点亮 NumLock · 补「快速启动」覆盖初始值的缺口 | [off]",
                     "清空回收站 | 永久删除回收站全部内容 · 释放磁盘空间 | [清空]",
                     "重启资源管理器 | 结束并重启 explorer.exe · 任务栏/桌面卡死或改设置后用 | [重启]",
                     "解除文件阻止标记 | 删除下载文件的 MOTW(Zone.Identifier) · 去掉「已阻止」/SmartScreen 拦截 | "
                     "[选择文件…]",
                     "创建系统还原点 | 改注册表/停服务/删启动项前先建一个 · 出问题可从「系统属性→系统保护」一键回滚 · "
                     "需系统保护已开启 | [创建还原点]",
                 }));

        // Below the stretch: the notice, then the status line.
        auto* layout = qobject_cast<QVBoxLayout*>(page.layout());
        // Positions are counted from the end, so the check holds however many items stand above
        // the stretch.
        const int count = layout->count();
        QVERIFY(layout->itemAt(count - 3)->spacerItem());
        auto* notice = qobject_cast<QLabel*>(layout->itemAt(count - 2)->widget());
        QVERIFY(notice);
        QCOMPARE(notice->text(), QStringLiteral("系统工具箱仅在 Windows 平台可用。"));
        QCOMPARE(layout->itemAt(count - 1)->widget(), statusLabel(page));
        QCOMPARE(statusOf(page), kReady);
        QCOMPARE(statusColourOf(page), token(themeColorTextSecondary()));
    }

    void theSwitchesStartFromTheServices()
    {
        // Has to come before the page is built, since the starting position is what is being
        // checked.
        NumLockGuardService::instance().setEnabled(true);
        ToolboxPanel page;
        // Follows the card order: index 0 is the keep-awake switch, index 1 the NumLock guard. The
        // next two tests rely on the same indices.
        const QList<ToggleSwitch*> switches = page.findChildren<ToggleSwitch*>();
        QCOMPARE(switches.size(), 2);
        QVERIFY(!switches.at(0)->isChecked());
        QVERIFY(switches.at(1)->isChecked());
    }

    void keepAwakeRefusedJumpsBackOnce()
    {
        ToolboxPanel page;
        page.show();
        ToggleSwitch* keepAwake = page.findChildren<ToggleSwitch*>().at(0);
        QSignalSpy toggled(keepAwake, &ToggleSwitch::toggled);
        QTest::mouseClick(keepAwake, Qt::LeftButton);
        // The click announces the change once. The page then puts the switch back without a second
        // signal, which would otherwise count as another request.
        QCOMPARE(toggled.size(), 1);
        QVERIFY(!keepAwake->isChecked());
        QVERIFY(!SystemToolsService::instance().keepAwake());
        QCOMPARE(statusOf(page), QStringLiteral("防睡眠仅在 Windows 平台可用"));
        QCOMPARE(statusColourOf(page), token(themeColorDanger()));
    }

    void theNumLockGuardIsStoredAndReported()
    {
        ToolboxPanel page;
        page.show();
        ToggleSwitch* guard = page.findChildren<ToggleSwitch*>().at(1);
        QTest::mouseClick(guard, Qt::LeftButton);
        QVERIFY(guard->isChecked());
        QVERIFY(NumLockGuardService::instance().isEnabled());
        // Read through a separate QSettings object, so the value must have reached the settings
        // and not just the service's memory.
        QCOMPARE(QSettings().value(NumLockGuardService::kSettingsKey).toBool(), true);
        QCOMPARE(statusOf(page), QStringLiteral("已开启 NumLock 锁定守护"));
        QCOMPARE(statusColourOf(page), token(themeColorSuccess()));

        QTest::mouseClick(guard, Qt::LeftButton);
        QVERIFY(!guard->isChecked());
        QCOMPARE(QSettings().value(NumLockGuardService::kSettingsKey).toBool(), false);
        QCOMPARE(statusOf(page), QStringLiteral("已关闭 NumLock 锁定守护"));
        QCOMPARE(statusColourOf(page), token(themeColorSuccess()));
    }

    // Escape serves here as a marker for pressing the key, not as a button of the box. The answers
    // are stored as int and cast back when a button is looked up.
    void emptyingTheRecycleBinAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("status");
        QTest::newRow("no") << int(QMessageBox::No) << kReady;
        QTest::newRow("escaped") << int(QMessageBox::Escape) << kReady;
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("清空回收站仅在 Windows 平台可用");
    }

    void emptyingTheRecycleBinAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QString, status);
        ToolboxPanel page;
        page.show();
        test::ModalDialogDriver driver;
        QString title;
        QString text;
        bool noIsDefault = false;
        QMessageBox::StandardButtons buttons;
        // Registered before the click, because the click returns only after the dialog has been
        // answered. The values are copied out and compared afterwards, where a failed check ends
        // the test and not just this lambda.
        driver.then([&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
            // With Yes and No as the buttons, Qt takes Escape as No, so this row must end like the
            // "no" row.
            if (answer == QMessageBox::Escape)
                test::ModalDialogDriver::pressKey(dialog, Qt::Key_Escape);
            else
                box->button(QMessageBox::StandardButton(answer))->click();
        });
        buttonOf(page, QStringLiteral("清空"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(title, QStringLiteral("确认清空回收站"));
        QCOMPARE(text, QStringLiteral("将永久删除回收站中的所有项目,无法恢复。确定继续?"));
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(noIsDefault);
        QCOMPARE(statusOf(page), status);
        // An unanswered or declined question leaves the neutral colour; the refusal after Yes
        // turns it to danger.
        QCOMPARE(statusColourOf(page), token(status == kReady ? themeColorTextSecondary() : themeColorDanger()));
    }

    // No dialog driver is set up: the action asks nothing, and its result is there as soon as
    // click() returns.
    void restartingExplorerAnswersAtOnce()
    {
        ToolboxPanel page;
        buttonOf(page, QStringLiteral("重启"))->click();
        QCOMPARE(statusOf(page), QStringLiteral("重启资源管理器仅在 Windows 平台可用"));
        QCOMPARE(statusColourOf(page), token(themeColorDanger()));
    }

    void unblockingAsksForAFile_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("status");
        QTest::newRow("cancelled") << false << kReady;
        QTest::newRow("picked") << true << QStringLiteral("解除阻止标记仅在 Windows 平台可用");
    }

    void unblockingAsksForAFile()
    {
        QFETCH(bool, pick);
        QFETCH(QString, status);
        const QString folder = test::TestSandbox::current()->root();
        // Opening for writing and closing again leaves an empty file for the dialog to pick.
        QFile file(folder + QStringLiteral("/setup.exe"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        ToolboxPanel page;
        page.show();
        test::ModalDialogDriver driver;
        QString caption;
        driver.then([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            caption = files->windowTitle();
            if (!pick) {
                files->reject();
                return;
            }
            // The folder comes first, since the bare file name typed next is resolved against it.
            // "fileNameEdit" is the line edit inside Qt's own file dialog, so this needs the
            // non-native one.
            files->setDirectory(folder);
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("setup.exe"));
            // QFileDialog makes accept() protected while QDialog has it public. The call is
            // virtual, so the file dialog's version still runs.
            static_cast<QDialog*>(files)->accept();
        });
        buttonOf(page, QStringLiteral("选择文件…"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(caption, QStringLiteral("选择要解除阻止的文件"));
        QCOMPARE(statusOf(page), status);
    }

    // Goes through three stages: queued, finished and recorded, then started a second time.
    void theRestorePointRunsOnThePoolAndIsRecorded()
    {
        ToolboxPanel page;
        QPushButton* create = buttonOf(page, QStringLiteral("创建还原点"));
        {
            // Must exist before the click, or the task could finish before the waiting state is
            // checked.
            BusyPool pool;
            create->click();
            // Queued behind the busy thread: nothing has finished, the page waits.
            QCoreApplication::processEvents();
            QVERIFY(!create->isEnabled());
            QCOMPARE(statusOf(page), QStringLiteral("正在创建系统还原点(可能需要数十秒)…"));
            QCOMPARE(statusColourOf(page), token(themeColorTextSecondary()));
            QVERIFY(log().records().isEmpty());
            pool.release();
        }
        // The closing brace has already seen the task through, but its result reaches the page
        // through the event loop, so this has to keep processing events.
        QTRY_VERIFY(create->isEnabled());
        QCOMPARE(statusOf(page), QStringLiteral("系统还原点仅在 Windows 平台可用"));
        QCOMPARE(statusColourOf(page), token(themeColorDanger()));
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        // The refusal shown in the status line is also the record's detail, so a failed attempt
        // leaves a trace too.
        QCOMPARE(QStringList({record.category, record.action, record.target, record.detail, record.source}),
                 QStringList({"系统还原", "创建还原点", "手动", "系统还原点仅在 Windows 平台可用", "GUI"}));
        QVERIFY(!record.success);
        QVERIFY(!record.undoable);
        // Finished watchers have to go, or each click would leave one more child on the page.
        QTRY_VERIFY(page.findChildren<QFutureWatcher<ToolResult>*>().isEmpty());

        // The button serves again.
        create->click();
        QTRY_COMPARE(log().records().size(), 2);
        QVERIFY(create->isEnabled());
    }

    void aPageClosedDuringTheRestorePointRecordsNothing()
    {
        {
            BusyPool pool;
            auto* page = new ToolboxPanel;
            buttonOf(*page, QStringLiteral("创建还原点"))->click();
            // Deleted while its task still waits behind the busy thread. The brace then empties
            // the pool before the log is looked at.
            delete page;
        }
        // Gives a completion event that outlived the page the chance to write its record, which
        // the next line would catch.
        QCoreApplication::processEvents();
        QVERIFY(log().records().isEmpty());
    }

    // Run on Xvfb for the pictures: the page as Linux shows it, after a refusal, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            // Two themes times two states give four pictures, such as "toolbox-refused-dark".
            for (bool refused : {false, true}) {
                ToolboxPanel page;
                page.resize(1100, 720);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                if (refused)
                    buttonOf(page, QStringLiteral("重启"))->click();
                QCoreApplication::processEvents();
                const QString path = test::WidgetShot::save(
                    &page, QStringLiteral("toolbox-%1-%2").arg(refused ? "refused" : "ready", mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
        }
    }
};

// The class with Q_OBJECT stands in a .cpp, so the moc output has to be included below it.
TAMBERLODE_GUI_TEST_MAIN(TestToolboxPanel)
#include "tst_toolboxpanel.moc"
