/*
 * Drives the unlocker page through drops, clicks, chip removals and a local socket, and compares
 * its labels, style sheets, log, clipboard and message boxes with exact strings. Each test builds
 * a fresh Page, which owns the manager, the panel and a driver that answers modal dialogs. A query
 * on Linux fails with a modal box, so its answer has to be queued before the action that starts
 * the query. Successful results are simulated by emitting the manager's processesUpdated signal.
 * The temporary directory, the clipboard and the manager's log file outlive a single Page, so
 * tests must not rely on finding them empty.
 */
#include "HolderFixture.h"
#include "core/SettingsService.h"
#include "gui/IconHelper.h"
#include "gui/Theme.h"
#include "services/UnlockerManager.h"
#include "support/DragAndDrop.h"
#include "support/DropHostClient.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "ui/panels/unlocker/DropBrokerService.h"
#include "ui/panels/unlocker/DropZone.h"
#include "ui/panels/unlocker/ProcessTableModel.h"
#include "ui/panels/unlocker/UnlockerPanel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace tamberlode;
using tamberlode::test::holder;

namespace {

// The same wording must reach the message box, the status label and the page log, so the tests
// build all three expectations from this one constant.
const QString kLinuxRefusal = QStringLiteral("FileUnlockService 仅支持 Windows 10+");

// Style sheets are compared as plain strings, so even a change of spacing here or in the panel
// makes the comparisons fail.
QString statusSheet(const char* color)
{
    return QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(color));
}

QList<QUrl> urlsOf(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// The rows differ on purpose: row 0 is complete, row 1 has no path and needs administrator rights,
// row 2 has no name. Tests address them by index, and the expected report depends on this order.
const QList<ProcessInfo> kHolders{holder(4120, QStringLiteral("Code.exe"), QStringLiteral("C:\\Apps\\Code\\Code.exe")),
                                  holder(3012, QStringLiteral("svchost.exe"), {}, true),
                                  holder(77, {}, QStringLiteral("/usr/bin/tail"))};

// Where the desktop would open a folder; registered for "file" URLs while it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its name, so open must stay an invokable slot taking a QUrl, and
    // renaming it means changing this string too.
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is registered for the whole process; removing it keeps later tests from reaching
    // a recorder that is gone.
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// The page with a real, initialised manager, and the user's view of it.
struct Page {
    Page()
    {
        // The constructor body runs after the members are built, so the panel already exists when
        // the manager is initialised.
        manager.initialize();
        // relayedBatchArrivesWhole later compares the page's width with this 1100.
        page.resize(1100, 720);
    }

    // Finds a button by its exact visible text. A miss gives a warning and null, which the tests
    // would then dereference, so a changed caption has to be changed in the accessors below as
    // well.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : page.findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        qWarning() << "no button" << text;
        return nullptr;
    }
    QPushButton* openLocation() const { return button(QStringLiteral("打开目标位置")); }
    QPushButton* copyPaths() const { return button(QStringLiteral("复制目标路径")); }
    QPushButton* copyReport() const { return button(QStringLiteral("复制解锁报告")); }
    // The two leading spaces belong to the caption; without them the exact match in button()
    // fails.
    QPushButton* closeHandles() const { return button(QStringLiteral("  关闭句柄(友好)")); }
    QPushButton* forceKill() const { return button(QStringLiteral("  结束进程(强制)")); }
    QPushButton* deleteOnReboot() const { return button(QStringLiteral("  重启后删除")); }
    QPushButton* clearLog() const { return button(QStringLiteral("清空日志")); }
    QToolButton* toggleAll() const { return page.findChild<QToolButton*>(QStringLiteral("toggle-all")); }
    ProcessTableModel* model() const { return page.findChild<ProcessTableModel*>(); }
    DropZone* zone() const { return page.findChild<DropZone*>(); }

    // The status label is recognised by the bullet that starts its text, so every status message
    // must keep that prefix. The search runs afresh on each call and returns the first match, or
    // null if there is none.
    QLabel* status() const
    {
        for (QLabel* label : page.findChildren<QLabel*>()) {
            if (label->text().startsWith(QStringLiteral("● ")))
                return label;
        }
        return nullptr;
    }
    QString title() const { return page.findChildren<QLabel*>(QStringLiteral("table-header-title")).first()->text(); }
    QTextEdit* log() const { return page.findChild<QTextEdit*>(); }

    // The page log's lines without their time, "LEVEL message" each.
    QStringList logLines() const
    {
        // An empty log gives an empty list, because empty parts are skipped. A line without a time
        // is reported but kept as it is, so the comparison in the test still sees it.
        QStringList lines;
        static const QRegularExpression time(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));
        for (const QString& line : log()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!time.match(line).hasMatch())
                qWarning() << "log line without its time:" << line;
            // remove() edits in place and line is const, hence the copy.
            lines.append(QString(line).remove(time));
        }
        return lines;
    }

    // The chips as the user sees them, after the removed ones are gone.
    QList<QWidget*> chips() const
    {
        // Widgets released with deleteLater() remain children of the page until their deferred
        // delete event is handled. Sending those events here, for all receivers, keeps closed
        // chips out of the search below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.findChildren<QWidget*>(QStringLiteral("chip"));
    }
    QStringList chipTexts() const
    {
        QStringList texts;
        for (QWidget* chip : chips())
            texts.append(chip->findChild<QLabel*>(QStringLiteral("chip-text"))->text());
        return texts;
    }
    // The index counts the chips present now, from 0, and must be in range. If targets remain
    // after the click, the page queries again and a failure box opens, so queue an answer first.
    void closeChip(int index) const
    {
        chips().at(index)->findChild<QToolButton*>(QStringLiteral("chip-close"))->click();
    }

    // A drop on the zone; on Linux the query fails and its box is answered with OK.
    void dropAndDismissFailure(const QStringList& paths)
    {
        // The box runs its own event loop inside the drop, so dragAndDrop() does not return until
        // the box is answered. Queuing the answer after the drop would be too late.
        expectFailureBox();
        if (!test::dragAndDrop(*zone(), urlsOf(paths)))
            qWarning() << "the zone refused the drop";
    }
    void expectFailureBox() { answer(QMessageBox::Ok); }

    // Queues the answer to the next message box and records its title, text and default.
    void answer(QMessageBox::StandardButton choice)
    {
        // The lambda runs when a dialog appears, after answer() has returned, so choice is
        // captured by value.
        driver.then([this, choice](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) {
                qWarning() << "not a message box:" << dialog;
                // An unexpected dialog is closed so that the test does not hang. It adds nothing
                // to boxes, so checks on the number of boxes still notice it.
                dialog->reject();
                return;
            }
            // Recorded before the click, because the click closes the box. A box without a default
            // button is stored as 0.
            boxes.append({box->windowTitle(), box->text(), int(box->standardButtons()),
                          box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0});
            // The choice must be one of the buttons the box offers, since button() returns null
            // for any other.
            box->button(choice)->click();
        });
    }

    // Holds copies, because the tests compare them after the box has closed.
    struct Box {
        QString title;
        QString text;
        int buttons;
        int defaultButton;
    };

    // The order of these members matters: the panel receives the manager's address, so the manager
    // must be built before it and destroyed after it.
    UnlockerManager manager{nullptr};
    UnlockerPanel page{&manager};
    test::ModalDialogDriver driver;
    QList<Box> boxes;
};

// Opening for writing creates an empty file, or empties an existing one, and the file closes at
// the end of each round. A name may contain a folder, as in "open-me/inside.txt", but that folder
// must already exist. The returned paths are full ones, in the order of the names.
QStringList makeFiles(const QTemporaryDir& dir, const QStringList& names)
{
    QStringList paths;
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qWarning() << "cannot create" << file.fileName();
        paths.append(file.fileName());
    }
    return paths;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot named before that suffix.
class TestUnlockerPanel : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and removed with the object. A file made by one test is still there for
    // the next, so use new names where a path must not exist.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Expected colours are read from the current theme, so the theme is fixed before any page
        // is built.
        SettingsService::instance().setThemeMode(QStringLiteral("light"));
        applyTheme();
        QVERIFY(m_dir.isValid());
    }

    void startsIdleAndCreatesTheBrokerOnFirstShow()
    {
        Page p;
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 选择目标即可查询"));
        QCOMPARE(p.status()->text(), QStringLiteral("● Restart Manager 会话已开启"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorSuccess()));
        // The casts give the list one element type, since the controls are a mix of QPushButton
        // and QToolButton.
        for (QWidget* control : {static_cast<QWidget*>(p.openLocation()), static_cast<QWidget*>(p.copyPaths()),
                                 static_cast<QWidget*>(p.copyReport()), static_cast<QWidget*>(p.closeHandles()),
                                 static_cast<QWidget*>(p.forceKill()), static_cast<QWidget*>(p.deleteOnReboot()),
                                 static_cast<QWidget*>(p.clearLog()), static_cast<QWidget*>(p.toggleAll())})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(p.log()->toPlainText().isEmpty());
        QVERIFY(p.chips().isEmpty());
        // The broker is a child of the page and must be missing until the first show. Hiding and
        // showing again must leave one broker, not add a second.
        QVERIFY(p.page.findChildren<DropBrokerService*>().isEmpty());

        p.page.show();
        QCOMPARE(p.page.findChildren<DropBrokerService*>().size(), 1);
        p.page.hide();
        p.page.show();
        QCOMPARE(p.page.findChildren<DropBrokerService*>().size(), 1);
    }

    void dropOnLinuxEndsInTheServicesRefusal()
    {
        Page p;
        p.page.show();
        const QStringList files = makeFiles(m_dir, {"locked.docx", "notes.txt"});
        const QString folder = m_dir.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(folder));
        QStringList statusWhileQuerying;
        // The drop returns only after the query has failed, so the querying state has to be
        // sampled from inside it. Each log message adds two entries, text then style sheet; the
        // first pair belongs to the opening INFO line, which is why the check below takes mid(0,
        // 2).
        connect(&p.manager, &UnlockerManager::logEmitted, &p.page,
                [&] { statusWhileQuerying << p.status()->text() << p.status()->styleSheet(); });

        p.dropAndDismissFailure(files + QStringList{folder});

        QCOMPARE(statusWhileQuerying.mid(0, 2), (QStringList{"● 查询中 · 3 个路径", statusSheet(themeColorAccent())}));
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].title, QStringLiteral("查询失败"));
        QCOMPARE(p.boxes[0].text, QStringLiteral("无法查询占用进程:\n\n") + kLinuxRefusal);
        QCOMPARE(p.status()->text(), QStringLiteral("● 查询失败 · ") + kLinuxRefusal);
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorDanger()));
        QCOMPARE(p.logLines(), (QStringList{"INFO 查询 3 个路径的占用进程...", "ERROR 查询失败: " + kLinuxRefusal}));

        QCOMPARE(p.chipTexts(), (QStringList{"locked.docx", "notes.txt", "project"}));
        const QList<QWidget*> chips = p.chips();
        // The chip shows just the last part of the path, so the tooltip is where the full path can
        // be read.
        QCOMPARE(chips.at(2)->toolTip(), folder);
        const auto iconOf = [](QWidget* chip) {
            for (QLabel* label : chip->findChildren<QLabel*>()) {
                // The text label is named "chip-text", so the label without an object name is the
                // one holding the icon.
                if (label->objectName().isEmpty())
                    return label->pixmap().toImage();
            }
            return QImage();
        };
        // The icons are compared pixel by pixel, so the expected ones must be drawn with the same
        // colour and the same size of 12 as the chip's.
        const QColor emphasis{QLatin1String(themeColorTextEmphasis())};
        QCOMPARE(iconOf(chips.at(0)), IconHelper::pixmap(QStringLiteral("type/file-text.svg"), emphasis, 12).toImage());
        QCOMPARE(iconOf(chips.at(2)), IconHelper::pixmap(QStringLiteral("misc/folder.svg"), emphasis, 12).toImage());

        // A failed query still leaves targets and a log, so actions on those are enabled, while
        // actions that need listed processes stay off.
        QVERIFY(p.openLocation()->isEnabled() && p.copyPaths()->isEnabled() && p.copyReport()->isEnabled());
        QVERIFY(!p.forceKill()->isEnabled() && !p.closeHandles()->isEnabled() && !p.toggleAll()->isEnabled());
        QVERIFY(!p.deleteOnReboot()->isEnabled());
        QVERIFY(p.clearLog()->isEnabled());
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 查询失败"));
    }

    // Linux never finds a holder, so the results arrive as the manager would send them.
    void resultsAreCheckedSelectedAndReported()
    {
        Page p;
        const QStringList files = makeFiles(m_dir, {"a.psd", "b.log"});
        // The drop supplies the two targets and two log lines that the report needs; the emitted
        // result then replaces the failed state in the title and the status.
        p.dropAndDismissFailure(files);
        emit p.manager.processesUpdated(kHolders);

        // New holders arrive checked.
        QCOMPARE(p.model()->checkedCount(), 3);
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 3 个"));
        QCOMPARE(p.status()->text(), QStringLiteral("● 查询完成 · 发现 3 个占用进程"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorSuccess()));
        QVERIFY(p.toggleAll()->isEnabled() && p.closeHandles()->isEnabled() && p.forceKill()->isEnabled());
        QVERIFY(p.deleteOnReboot()->isEnabled());

        // Row 1 is PID 3012. The title gains its "selected" part once the selection is partial:
        // with 3 of 3 checked it shows just the total, with 2 of 3 it shows both numbers.
        p.model()->setData(p.model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 3 个 · 已选 2 个"));
        QCOMPARE(p.status()->text(), QStringLiteral("● 已选 2 个进程"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorAccent()));

        // From a partial selection the button checks everything, and from a full one it clears
        // everything. The checked count runs 2, 3, 0 here, and the third click below brings it
        // back to 3.
        p.toggleAll()->click();
        QCOMPARE(p.model()->checkedCount(), 3);
        p.toggleAll()->click();
        QCOMPARE(p.model()->checkedCount(), 0);
        QCOMPARE(p.status()->text(), QStringLiteral("● 已选 0 个进程"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorTextSecondary()));
        QVERIFY(!p.closeHandles()->isEnabled() && !p.forceKill()->isEnabled() && p.toggleAll()->isEnabled());
        p.toggleAll()->click();
        // Leaves one row unchecked so that the report has to show both marks.
        p.model()->setData(p.model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);

        p.copyPaths()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), files.join('\n'));
        QCOMPARE(p.status()->text(), QStringLiteral("● 已复制 2 个目标路径"));

        p.copyReport()->click();
        QCOMPARE(p.status()->text(), QStringLiteral("● 已复制文件解锁报告 · 2 个路径 / 3 个进程"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorSuccess()));
        QString report = QGuiApplication::clipboard()->text();
        // The times differ on every run. Their format is checked first, then they are replaced by
        // fixed marks so that the whole report can be compared as one string.
        const QRegularExpression generated(QStringLiteral("\n生成时间: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n"));
        QVERIFY2(generated.match(report).hasMatch(), qPrintable(report));
        report.replace(generated, QStringLiteral("\n生成时间: T\n"));
        report.replace(QRegularExpression(QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\]")), QStringLiteral("[t]"));
        // Row 1 shows the substitute for a missing path and row 2 the one for a missing name. The
        // emitted result wrote no log line, so the log part holds just the two lines from the
        // drop.
        QCOMPARE(report,
                 QStringList({"TamberLode 文件解锁报告", "生成时间: T", "目标路径: 2 个", "- " + files[0],
                              "- " + files[1], "", "占用进程: 3 个, 已勾选: 2 个",
                              "- [已勾选] PID 4120 | Code.exe | 普通权限 | C:\\Apps\\Code\\Code.exe",
                              "- [未勾选] PID 3012 | svchost.exe | 需要管理员 | 路径不可访问",
                              "- [已勾选] PID 77 | (未命名) | 普通权限 | /usr/bin/tail", "", "操作日志:",
                              "- [t] INFO 查询 2 个路径的占用进程...", "- [t] ERROR 查询失败: " + kLinuxRefusal})
                     .join('\n'));

        // An empty result is an ordinary one.
        emit p.manager.processesUpdated({});
        // The title counts 0 processes and does not fall back to the idle text, because the
        // targets are still there.
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 0 个"));
        QCOMPARE(p.status()->text(), QStringLiteral("● 查询完成 · 发现 0 个占用进程"));
        QVERIFY(!p.toggleAll()->isEnabled() && !p.forceKill()->isEnabled() && p.deleteOnReboot()->isEnabled());
    }

    void forceKillAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("logged");
        // Two of the three holders stay checked, so the manager warns once per PID and the summary
        // counts 0 successes and 2 failures.
        QTest::newRow("yes") << int(QMessageBox::Yes)
                             << QStringList{"WARN → 结束进程: 用户已确认,执行 2 个 PID",
                                            "WARN killProcess 仅支持 Windows", "WARN killProcess 仅支持 Windows",
                                            "WARN 批量杀进程完成:成功 0 / 失败 2"};
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringList{"INFO 用户取消结束进程"};
    }

    void forceKillAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, logged);
        Page p;
        emit p.manager.processesUpdated(kHolders);
        // Unchecks PID 77, which leaves the 2 processes named in the box and in the log.
        p.model()->setData(p.model()->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
        // Removes what earlier requests wrote, so that the file's existence at the end depends on
        // this click alone.
        QFile::remove(UnlockerManager::logFilePath());

        p.answer(QMessageBox::StandardButton(answer));
        p.forceKill()->click();
        QCOMPARE(p.boxes.size(), 1);
        QCOMPARE(p.boxes[0].title, QStringLiteral("强制结束进程"));
        QCOMPARE(p.boxes[0].text,
                 QStringLiteral("将立即终止 2 个进程,**未保存的数据将丢失**。\n\n"
                                "请仅在确认这些进程不重要时执行。\n\n是否继续?"));
        QCOMPARE(p.boxes[0].buttons, int(QMessageBox::Yes | QMessageBox::Cancel));
        // With Cancel as the default, pressing Enter by reflex does not end any process.
        QCOMPARE(p.boxes[0].defaultButton, int(QMessageBox::Cancel));
        QCOMPARE(p.logLines(), logged);
        // Only a confirmed kill reaches the manager, which writes every request to its file.
        QCOMPARE(QFile::exists(UnlockerManager::logFilePath()), answer == QMessageBox::Yes);
    }

    // No answer is queued, because closing handles goes ahead without a confirmation box. The
    // request fails on Linux, and a failed request must leave the three rows listed.
    void closeHandlesActsAtOnce()
    {
        Page p;
        emit p.manager.processesUpdated(kHolders);
        p.closeHandles()->click();
        QCOMPARE(p.logLines(),
                 (QStringList{"INFO → 关闭句柄: 请求已勾选进程保存退出", "ERROR closeHandlesSync 仅支持 Windows"}));
        QCOMPARE(p.model()->rowCount(), 3);
    }

    void deleteOnRebootAfterRemovingOneOfTwoTargets()
    {
        Page p;
        const QStringList files = makeFiles(m_dir, {"old.dll", "stuck.tmp"});
        p.dropAndDismissFailure(files);
        QVERIFY(!p.deleteOnReboot()->isEnabled());

        // One target remains after the removal, so the page queries again and a second failure box
        // opens.
        p.expectFailureBox();
        p.closeChip(0);
        QCOMPARE(p.chipTexts(), QStringList{"stuck.tmp"});
        QVERIFY(p.deleteOnReboot()->isEnabled());
        // Skips the two lines logged by the drop. The removal adds three more, at indexes 2 to 4,
        // so the reboot messages checked further down begin at index 5.
        QCOMPARE(p.logLines().mid(2),
                 (QStringList{"INFO 用户移除路径: " + files[0], "INFO 查询 1 个路径的占用进程...",
                              "ERROR 查询失败: " + kLinuxRefusal}));

        p.answer(QMessageBox::Cancel);
        p.deleteOnReboot()->click();
        p.answer(QMessageBox::Yes);
        p.deleteOnReboot()->click();
        // The boxes are the failed drop, the failed query after the removal, the cancelled
        // confirmation and the accepted one, which is therefore index 3.
        QCOMPARE(p.boxes.size(), 4);
        QCOMPARE(p.boxes[3].title, QStringLiteral("重启后删除文件"));
        QCOMPARE(p.boxes[3].text,
                 QStringLiteral("将在系统**下次重启时**删除 1 个文件,操作**不可撤销**。\n\n"
                                "需要管理员权限,如失败请右键以管理员身份重启 TamberLode。\n\n是否继续?"));
        QCOMPARE(p.boxes[3].defaultButton, int(QMessageBox::Cancel));
        QCOMPARE(p.logLines().mid(5),
                 (QStringList{"INFO 用户取消重启后删除", "WARN → 重启后删除: 用户已确认,标记 1 个文件",
                              "ERROR scheduleDeleteOnReboot 仅支持 Windows"}));
    }

    void removingTargetsUntilNoneRemain()
    {
        Page p;
        const QStringList files = makeFiles(m_dir, {"twice.txt", "once.txt"});
        // The same path given twice makes two chips, but closing either removes the path itself:
        // closing chip 2 takes chip 0 with it, so 3 chips become 1.
        p.dropAndDismissFailure({files[0], files[1], files[0]});
        QCOMPARE(p.chipTexts(), (QStringList{"twice.txt", "once.txt", "twice.txt"}));
        emit p.manager.processesUpdated(kHolders);

        p.expectFailureBox();
        p.closeChip(2);
        QCOMPARE(p.chipTexts(), QStringList{"once.txt"});
        // The holders belonged to the old target set, so they must be gone even though the new
        // query failed.
        QCOMPARE(p.model()->rowCount(), 0);

        p.closeChip(0);
        QVERIFY(p.chips().isEmpty());
        QCOMPARE(p.boxes.size(), 2); // no query for an empty target list
        QCOMPARE(p.title(), QStringLiteral("占用进程 · 选择目标即可查询"));
        QCOMPARE(p.status()->text(), QStringLiteral("● 已移除最后一个路径 · 查询结果已清空"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorTextSecondary()));
        QVERIFY(!p.openLocation()->isEnabled() && !p.copyPaths()->isEnabled() && !p.deleteOnReboot()->isEnabled());
        // The report stays available without targets, because it still lists the removed paths and
        // the log.
        QVERIFY(p.copyReport()->isEnabled());

        p.copyReport()->click();
        const QStringList report = QGuiApplication::clipboard()->text().split('\n');
        QCOMPARE(report.mid(2, 6),
                 (QStringList{"目标路径: 0 个", "- 当前路径列表为空", "", "最近移除路径:", "- " + files[1],
                              "- " + files[0]}));
        QCOMPARE(report.mid(9, 2),
                 (QStringList{"占用进程: 0 个, 已勾选: 0 个",
                              "- 占用进程列表为空: 当前未发现占用进程, 或本次未对目标路径执行查询"}));

        // A new target set forgets the removals.
        p.dropAndDismissFailure({files[1]});
        p.copyReport()->click();
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("最近移除路径:")));
    }

    void logShowsMessagesLiterallyInTheirLevelColour()
    {
        Page p;
        // The tag, the entity and the %1 would each be changed if the message were treated as HTML
        // or used as a pattern for arg().
        p.manager.log(QStringLiteral("<b>&amp; %1</b> & done"), FileUnlockService::Warning);
        p.manager.log(QStringLiteral("plain"), FileUnlockService::Error);
        QCOMPARE(p.logLines(), (QStringList{"WARN <b>&amp; %1</b> & done", "ERROR plain"}));
        // One block per message, with no empty block before the first.
        QCOMPARE(p.log()->document()->blockCount(), 2);

        // find() returns a cursor with the first match selected, and charFormat() describes the
        // character just before the cursor's end, so the colour read is that of the match's last
        // character. The first "[" opens the time stamp.
        const auto colourOf = [&](const QString& text) {
            return p.log()->document()->find(text).charFormat().foreground().color();
        };
        QCOMPARE(colourOf(QStringLiteral("WARN")), QColor(QLatin1String(themeColorWarning())));
        QCOMPARE(colourOf(QStringLiteral("ERROR")), QColor(QLatin1String(themeColorDanger())));
        QCOMPARE(colourOf(QStringLiteral("<b>")), QColor(QLatin1String(themeColorText())));
        QCOMPARE(colourOf(QStringLiteral("[")), QColor(QLatin1String(themeColorTextTertiary())));

        p.dropAndDismissFailure(makeFiles(m_dir, {"c.txt"}));
        p.copyReport()->click();
        // The line breaks at both ends of the pattern make it match a whole report line, which
        // shows that the copied text is unescaped too.
        QVERIFY(QGuiApplication::clipboard()->text().contains(
            QRegularExpression(QStringLiteral("\\n- \\[\\d\\d:\\d\\d:\\d\\d\\] WARN <b>&amp; %1</b> & done\\n"))));

        QVERIFY(p.clearLog()->isEnabled());
        p.clearLog()->click();
        QVERIFY(p.log()->toPlainText().isEmpty());
        QVERIFY(!p.clearLog()->isEnabled());
        QCOMPARE(p.status()->text(), QStringLiteral("● 已清空当前页操作日志"));
        QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorTextSecondary()));
    }

    // The drop zone's limit is for drops on the zone; the host's batch, bounded by the broker's
    // line limit, arrives whole over the drop socket.
    void relayedBatchArrivesWhole()
    {
        // Set up before the page is shown, since showing it creates the broker that takes the
        // connection. Being declared first, it also outlives the page.
        test::FakePlatform platform;
        platform.peerImageVerified = true;
        Page p;
        p.page.show();
        QStringList names;
        for (int i = 0; i < 200; ++i)
            names.append(QStringLiteral("relayed-%1.bin").arg(i, 3, 10, QLatin1Char('0')));
        const QStringList files = makeFiles(m_dir, names);

        p.expectFailureBox();
        test::DropHostClient host;
        QVERIFY(host.connected());
        host.send(test::DropHostClient::pathsLine(files) + '\n');
        // Unlike a direct drop, the batch travels through a socket, so the event loop has to run
        // until the box has been seen.
        QTRY_COMPARE(p.boxes.size(), 1);
        QCOMPARE(p.logLines().first(), QStringLiteral("INFO 查询 200 个路径的占用进程..."));
        QVERIFY(p.logLines().filter(QStringLiteral("文件过多")).isEmpty());
        QCOMPARE(p.chipTexts(), names);
        // However long the row of chips, the page keeps its width.
        QCOMPARE(p.page.width(), 1100);
        // The current width alone could hide a problem until the next layout pass; the minimum
        // size hint shows that 200 chips do not force the page to grow.
        QVERIFY(p.page.minimumSizeHint().width() < 1100);
        p.copyPaths()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), files.join(QLatin1Char('\n')));
    }

    void openLocation_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("opened");
        const QString folder = m_dir.filePath(QStringLiteral("open-me"));
        // The folder must exist before the first row creates a file in it.
        QVERIFY(QDir().mkpath(folder));
        QTest::newRow("file") << makeFiles(m_dir, {"open-me/inside.txt"}).first() << folder;
        QTest::newRow("folder") << folder << folder;
        // A missing file falls back to the folder that directly contains it.
        QTest::newRow("gone file in a kept folder") << folder + QStringLiteral("/gone.txt") << folder;
        // Here the direct parent "no/such" is missing as well. The temporary directory further up
        // does exist, but the page must not climb to it. The empty second column means that
        // nothing is opened.
        QTest::newRow("gone folder") << m_dir.filePath(QStringLiteral("no/such/file.txt")) << QString();
    }

    void openLocation()
    {
        QFETCH(QString, target);
        QFETCH(QString, opened);
        // Must be alive when the button is clicked, so that the request is recorded and no real
        // file manager starts.
        UrlRecorder desktop;
        Page p;
        p.dropAndDismissFailure({target});
        p.openLocation()->click();
        if (opened.isEmpty()) {
            QVERIFY(desktop.opened.isEmpty());
            QCOMPARE(p.status()->text(), QStringLiteral("● 路径不可访问 · ") + target);
            QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorWarning()));
        } else {
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(opened)});
            QCOMPARE(p.status()->text(), QStringLiteral("● 已打开目标位置 · ") + opened);
            QCOMPARE(p.status()->styleSheet(), statusSheet(themeColorSuccess()));
        }
    }

    void driveRootChipShowsTheWholePath()
    {
        Page p;
        // The root has no last path component, so a chip labelled by file name alone would be
        // blank.
        p.dropAndDismissFailure({QStringLiteral("/")});
        QCOMPARE(p.chipTexts(), QStringList{"/"});
    }
};

// The .moc include after this is required because classes with Q_OBJECT are defined in this source
// file and not in a header.
TAMBERLODE_GUI_TEST_MAIN(TestUnlockerPanel)
#include "tst_unlockerpanel.moc"
