/*
 * Drives the operation log page as a user would: records go into the shared log service, the page
 * shows them, and an undo is asked for by row, button or context menu. The modal boxes that follow
 * are answered by a driver which also notes their text, so the tests can compare question, result
 * and log entry. Some tests use the real Linux back-end, which refuses the changes, others a fake
 * that carries them out and lists its calls. The log is shared by the whole program and is cleared
 * after each case. The first test depends on a log file written before the service is first used.
 */
#include "core/AppPaths.h"
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/OperationLogPanel.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

using namespace tamberlode;

namespace {

// One instance serves every test in the program, so whatever a test records stays until cleanup
// clears it.
OperationLogService& log()
{
    return OperationLogService::instance();
}

// The record gets no time and no detail, and keeps the default success. The shown target and the
// undo fields are set apart from each other, which lets later cases make them disagree.
OperationRecord undoable(const QString& kind, const QString& targetId, const QString& arg,
                         const QString& target = QStringLiteral("Foo"))
{
    OperationRecord record;
    record.category = QStringLiteral("测试");
    record.action = QStringLiteral("变更");
    record.target = target;
    record.undoable = true;
    record.undoKind = kind;
    record.undoTargetId = targetId;
    record.undoArg = arg;
    return record;
}

// The seeded file of the page picture and of the first-show case: one undoable change, one failure.
QList<OperationRecord> seededRecords()
{
    // Undo fields are filled in for the successful record only. The other one stays at its
    // defaults there and is marked as failed.
    OperationRecord tweak = undoable(QStringLiteral("tweak"), QStringLiteral("show-file-ext"), QStringLiteral("off"),
                                     QStringLiteral("显示文件扩展名"));
    tweak.time = QDateTime(QDate(2024, 5, 6), QTime(9, 30, 0));
    tweak.category = QStringLiteral("系统优化");
    tweak.action = QStringLiteral("启用");
    tweak.detail = QStringLiteral("始终显示 .exe/.txt 等后缀,防伪装文件钓鱼");
    OperationRecord failed;
    failed.time = QDateTime(QDate(2024, 5, 6), QTime(9, 31, 0));
    failed.category = QStringLiteral("服务");
    failed.action = QStringLiteral("停止服务");
    failed.target = QStringLiteral("Spooler");
    failed.success = false;
    failed.detail = QStringLiteral("当前平台不支持服务管理");
    // Oldest first, as the log stores them, so the failed one of 9:31 is shown above the tweak of
    // 9:30.
    return {tweak, failed};
}

// Copies of what a dialog said, kept because the dialog itself is gone by the time a test compares
// them.
struct Box {
    QString title;
    QString text;
    // True only for a message box that has a No button and has it as its default.
    bool noIsDefault = false;
};

// Answers the next modal box with `button` (Escape when the box lacks it) and notes what it said.
void answerNext(test::ModalDialogDriver& driver, QList<Box>& seen, QMessageBox::StandardButton button)
{
    // The list is captured by reference and has to stay alive until the box has been answered. The
    // button is copied.
    driver.then([&seen, button](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // The box is noted before it is answered, since answering closes it. A dialog that is not
        // a message box is noted with an empty text.
        seen.append({dialog->windowTitle(), box ? box->text() : QString(),
                     box && box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No)});
        // A click ends the box as a user would. When the wanted button is absent, reject stands
        // for Escape, so a wrong expectation cannot leave the test hanging in an open box.
        if (box && box->button(button))
            box->button(button)->click();
        else
            dialog->reject();
    });
}

// Shows the page, logs `record` and undoes it from the top row, answering the boxes in turn.
QList<Box> undoNewest(OperationLogPanel& page, const OperationRecord& record,
                      const QList<QMessageBox::StandardButton>& answers)
{
    // The page has to be shown first: it fills its table on showing, and after that a new record
    // arrives on top as row 0.
    page.show();
    log().record(record);
    test::ModalDialogDriver driver;
    QList<Box> seen;
    // The answers are queued before the undo starts, because undoRecord does not return until its
    // boxes are answered. An answer too many is simply not used, so callers can pass Yes and Ok
    // even where only the question appears.
    for (QMessageBox::StandardButton answer : answers)
        answerNext(driver, seen, answer);
    page.undoRecord(0);
    return seen;
}

// The page over a back-end that carries every change out.
struct UndoingPage {
    // Members are built in the order of their declaration, so the fake is there before the page
    // and outlives it. Swapping the two would break that.
    UndoingPage() { fake.changeResult = ToolResult::success(QStringLiteral("完成")); }
    test::FakePlatform fake;
    OperationLogPanel page;
};

template <typename T>
T* part(OperationLogPanel& page, const char* name)
{
    // Searches all descendants by object name and gives null when none matches. The callers use
    // the result unchecked, so renaming a widget in the page means renaming it here as well.
    return page.findChild<T*>(QLatin1String(name));
}

QStringList targetsShown(OperationLogPanel& page)
{
    // Reads the model that the table really uses, not the log service, so a page that fails to
    // follow the log is noticed.
    QAbstractItemModel* model = part<QTableView>(page, "oplog-table")->model();
    QStringList targets;
    // Column 3 is the target, and row 0 is the newest record.
    for (int row = 0; row < model->rowCount(); ++row)
        targets.append(model->index(row, 3).data().toString());
    return targets;
}

// Opens the page's context menu at `position` in the table's viewport; returns the texts of
// the menu that opened (then closed unanswered), or nothing when none did.
QStringList contextMenuAt(OperationLogPanel& page, QPoint position, bool trigger = false)
{
    QStringList texts;
    // The timer is started before the event is sent, because an open menu may block in its own
    // event loop and then only a timer can reach it.
    QTimer::singleShot(50, &page, [&texts, trigger] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        // With trigger set, the first action is made active and chosen with the Return key, so the
        // test takes the same path as a user at the keyboard.
        if (trigger && !menu->actions().isEmpty()) {
            menu->setActiveAction(menu->actions().first());
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Closing the menu without a choice lets the test read its texts without starting an
            // undo.
            menu->close();
        }
    });
    QWidget* viewport = part<QTableView>(page, "oplog-table")->viewport();
    // The position is needed twice, in the viewport's coordinates to find the row and in global
    // ones to place the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    QCoreApplication::sendEvent(viewport, &event);
    // Waits past the 50 ms of the timer even when no menu opened. The timer writes into the local
    // list, so it has to fire before this function returns.
    QTest::qWait(100);
    return texts;
}

// The point is in the coordinates of the viewport, which is what contextMenuAt expects.
QPoint centreOfRow(OperationLogPanel& page, int row)
{
    auto* table = part<QTableView>(page, "oplog-table");
    return table->visualRect(table->model()->index(row, 3)).center();
}

// Whether text in `ink` is drawn inside `area`: glyph edges are blended with the row's ground,
// so a pixel near the colour counts.
bool holdsInk(const QImage& picture, const QRect& area, const QColor& ink)
{
    // The loops include the right and bottom edges, since QRect::right() is left + width - 1.
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            // Each channel may be off by 16: for an ink with red 220, red values from 204 to 236
            // count. All three channels have to be close in the same pixel.
            if (qAbs(pixel.red() - ink.red()) <= 16 && qAbs(pixel.green() - ink.green()) <= 16
                && qAbs(pixel.blue() - ink.blue()) <= 16)
                return true;
        }
    }
    return false;
}

} // namespace

// Qt runs the slots in the order of their declaration, and
// recordsBeforeTheFirstShowAppearThenLiveOnTop has to stay the first test, because cleanup clears
// the seeded records right after it.
class TestOperationLogPanel : public QObject {
    Q_OBJECT

private slots:
    // The log is read from its file at the service's first use, so the seed goes first.
    void initTestCase()
    {
        // The file can only be opened for writing once its folder exists.
        QVERIFY(QDir().mkpath(appDataDir()));
        QJsonArray entries;
        // Uses the record's own conversion to JSON, so the seed stays readable when the format
        // gains a field.
        for (const OperationRecord& record : seededRecords())
            entries.append(record.toJson());
        // The file object closes and writes out its data when it goes out of scope here, before
        // the first test reads the log.
        QFile file(OperationLogService::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(entries).toJson());
    }

    void recordsBeforeTheFirstShowAppearThenLiveOnTop()
    {
        OperationLogPanel page;
        // The file already holds two records, yet the page reports none: it does not load the log
        // before it is first shown.
        QCOMPARE(part<QLabel>(page, "oplog-count")->text(), QStringLiteral("尚无记录"));
        QVERIFY(!part<QPushButton>(page, "oplog-clear")->isEnabled());
        QVERIFY(!part<QPushButton>(page, "oplog-undo")->isEnabled());

        // Logged while the page has never been shown, so it must not appear in the table yet.
        log().record(undoable(QStringLiteral("startup"), QStringLiteral("hkcu:Early"), QStringLiteral("on"),
                              QStringLiteral("Early")));
        QVERIFY(targetsShown(page).isEmpty());

        page.resize(1100, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The first show brings the record logged in this run and the two from the file, newest
        // first.
        QCOMPARE(targetsShown(page), QStringList({"Early", "Spooler", "显示文件扩展名"}));
        QCOMPARE(part<QLabel>(page, "oplog-count")->text(), QStringLiteral("共 3 条操作记录 · 最新在最上"));
        QVERIFY(part<QTableView>(page, "oplog-table")->isVisible());
        QVERIFY(!part<QLabel>(page, "oplog-empty")->isVisible());

        log().record(
            undoable(QStringLiteral("env"), QStringLiteral("user:PATH"), QStringLiteral("{}"), QStringLiteral("Live")));
        // No show or reload lies between the record and this check, so the row must have arrived
        // live.
        QCOMPARE(targetsShown(page).first(), QStringLiteral("Live"));
        QCOMPARE(part<QLabel>(page, "oplog-count")->text(), QStringLiteral("共 4 条操作记录 · 最新在最上"));

        // Hidden, it keeps following the log; shown again, it reloads the log as stored.
        page.hide();
        log().record(undoable(QStringLiteral("env"), QStringLiteral("user:X"), QStringLiteral("{}"),
                              QStringLiteral("WhileHidden")));
        // Four rows were there before hiding, and the one logged while hidden makes five.
        QCOMPARE(targetsShown(page).size(), 5);
        page.show();
        // Still five: the reload replaces the rows. If it added to them, the records would appear
        // twice.
        QCOMPARE(targetsShown(page).size(), 5);
        QCOMPARE(targetsShown(page).first(), QStringLiteral("WhileHidden"));

        test::ModalDialogDriver driver;
        QList<Box> seen;
        // No box is expected here. The answer is queued only so that an unexpected question would
        // be noted and escaped, and the check on the empty list would then fail instead of the
        // test hanging.
        answerNext(driver, seen, QMessageBox::Cancel);
        part<QPushButton>(page, "oplog-clear")->click();
        // Gives a box that opens late the time to appear before the list is checked.
        QTest::qWait(100);
        QVERIFY(seen.isEmpty());
        QVERIFY(log().records().isEmpty());
        QVERIFY(targetsShown(page).isEmpty());
        QCOMPARE(part<QLabel>(page, "oplog-count")->text(), QStringLiteral("尚无记录"));
        // With an empty log the hint takes the place of the table.
        QVERIFY(!part<QTableView>(page, "oplog-table")->isVisible());
        QVERIFY(part<QLabel>(page, "oplog-empty")->isVisible());
        QCOMPARE(part<QLabel>(page, "oplog-empty")->text(),
                 QStringLiteral("暂无操作记录\n\n当你在「系统优化」等页面做出系统变更后, 会在这里留下可回看的痕迹。"));
        QVERIFY(!part<QPushButton>(page, "oplog-clear")->isEnabled());
    }

    // Runs after every test and after every row of a data-driven one, so each case starts with an
    // empty log. The expected sizes of 1 or 2 records rely on that.
    void cleanup() { log().clear(); }

    // With the Linux back-end every service refuses: each confirmed undo ends in "撤销失败",
    // and all but the tweak's leave a failed record.
    void undoOnLinuxFails_data()
    {
        QTest::addColumn<OperationRecord>("record");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("written"); // category, action, target, detail; empty: nothing written
        // The undo argument names the state to go back to, not the one that was set: "on" asks to
        // restore 启用. The empty last column means that a failed tweak leaves no entry of its own.
        QTest::newRow("tweak") << undoable("tweak", "show-file-ext", "on", "显示文件扩展名")
                               << "将把「显示文件扩展名」恢复为「启用」。"
                               << "无法撤销「显示文件扩展名」—— 目标可能已不存在, 或写入被系统拒绝。" << QStringList();
        // The question shows the scope in front of the name, so "hkcu:Foo" becomes "[用户] Foo",
        // while the new log entry carries the bare name "Foo".
        QTest::newRow("startup") << undoable("startup", "hkcu:Foo", "off") << "将把「[用户] Foo」恢复为「关闭」。"
                                 << "无法撤销「[用户] Foo」—— 当前平台不支持启动项启用/禁用"
                                 << QStringList({"启动项", "禁用", "Foo", "当前平台不支持启动项启用/禁用"});
        QTest::newRow("service") << undoable("service", "Spooler", "start", "Spooler")
                                 << "将撤销对服务「Spooler」的操作, 恢复到操作前状态。"
                                 << "无法撤销「Spooler」—— 当前平台不支持服务管理"
                                 << QStringList({"服务", "启动服务", "Spooler", "当前平台不支持服务管理"});
        // The argument is JSON inside a raw string, so its double backslash is the JSON escape for
        // one, and the old value reads C:\bin. The box and the log entry word this failure
        // differently.
        QTest::newRow("env") << undoable("env", "user:PATH", R"({"existed":true,"value":"C:\\bin"})", "[用户] PATH")
                             << "将把环境变量「[用户] PATH」恢复到操作前状态(旧值 / 删除)。"
                             << "无法撤销「[用户] PATH」—— 恢复环境变量失败。"
                             << QStringList({"环境变量", "撤销", "[用户] PATH", "恢复失败(可能权限不足或目标已变)"});
    }

    void undoOnLinuxFails()
    {
        QFETCH(OperationRecord, record);
        QFETCH(QString, question);
        QFETCH(QString, failure);
        QFETCH(QStringList, written);
        OperationLogPanel page;
        // No fake is set up here, so the request reaches the back-end of the platform itself.
        const QList<Box> seen = undoNewest(page, record, {QMessageBox::Yes, QMessageBox::Ok});

        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).title, QStringLiteral("撤销操作"));
        QCOMPARE(seen.at(0).text, question + QStringLiteral("\n撤销动作本身也会记入操作记录。\n\n确定继续吗？"));
        // With No as the default, pressing Enter by mistake changes nothing.
        QVERIFY(seen.at(0).noIsDefault);
        QCOMPARE(seen.at(1).title, QStringLiteral("撤销失败"));
        QCOMPARE(seen.at(1).text, failure);

        const QList<OperationRecord> records = log().records();
        // The undone record is always there. The undo adds a second one unless the case expects
        // nothing written.
        QCOMPARE(records.size(), written.isEmpty() ? 1 : 2);
        if (written.isEmpty())
            return;
        const OperationRecord& undo = records.last();
        QCOMPARE(QStringList({undo.category, undo.action, undo.target, undo.detail}), written);
        // A failed undo is logged as failed and carries no undo data, so the page cannot offer to
        // undo it in turn.
        QVERIFY(!undo.success);
        QVERIFY(!undo.undoable);
        QVERIFY(undo.undoKind.isEmpty() && undo.undoTargetId.isEmpty() && undo.undoArg.isEmpty());
        QCOMPARE(undo.source, QStringLiteral("GUI"));
        QVERIFY(undo.time.isValid());
        // The entry written by the undo has also reached the open page.
        QCOMPARE(targetsShown(page).size(), 2);
    }

    // With a back-end that carries every change out: what reaches it, and what the undo records.
    void undoThroughTheServices_data()
    {
        QTest::addColumn<OperationRecord>("record");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("written"); // category, action, target, detail, undoArg
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("failure");
        // The fifth text is the undo argument of the new entry, which is the opposite of the state
        // restored: switching Foo on is logged with "off", so undoing that entry switches it off
        // again.
        const QStringList onFoo{"启动项", "启用", "Foo", "撤销先前操作", "off"};
        const QStringList offFoo{"启动项", "禁用", "Foo", "撤销先前操作", "on"};
        // In the noted call the first number is 1 for the user scope and 0 for the system scope,
        // and the last is 1 for enabling. "hkcu:Foo" with "on" therefore gives
        // setStartupEnabled:1:Foo:1.
        QTest::newRow("hkcu:Foo user scope") << undoable("startup", "hkcu:Foo", "on")
                                             << QStringList({"setStartupEnabled:1:Foo:1"}) << onFoo << true << "";
        QTest::newRow("hklm:Foo system scope") << undoable("startup", "hklm:Foo", "on")
                                               << QStringList({"setStartupEnabled:0:Foo:1"}) << onFoo << true << "";
        // Only the exact lower-case "hklm" selects the system scope. Any other spelling, or no
        // scope word at all as in the next row, falls back to the user's.
        QTest::newRow("HKLM:Foo is user scope") << undoable("startup", "HKLM:Foo", "on")
                                                << QStringList({"setStartupEnabled:1:Foo:1"}) << onFoo << true << "";
        QTest::newRow("Foo without scope word")
            << undoable("startup", "Foo", "on") << QStringList({"setStartupEnabled:1:Foo:1"}) << onFoo << true << "";
        // The text is split at the first colon only: "hklm:A:B" gives the scope hklm and the name
        // "A:B".
        QTest::newRow("name keeps later colons")
            << undoable("startup", "hklm:A:B", "on") << QStringList({"setStartupEnabled:0:A:B:1"})
            << QStringList({"启动项", "启用", "A:B", "撤销先前操作", "off"}) << true << "";
        // Only the exact word "on" enables. "ON" and an empty argument both count as off, and the
        // new entry then carries "on" as its way back.
        QTest::newRow("ON disables") << undoable("startup", "hkcu:Foo", "ON")
                                     << QStringList({"setStartupEnabled:1:Foo:0"}) << offFoo << true << "";
        QTest::newRow("empty disables") << undoable("startup", "hkcu:Foo", "")
                                        << QStringList({"setStartupEnabled:1:Foo:0"}) << offFoo << true << "";
        // The shown target differs from the service name, and the new entry takes the name from
        // the undo field, which is what the back-end was given.
        QTest::newRow("service start") << undoable("service", "Spooler", "start", "打印后台处理程序")
                                       << QStringList({"startService:Spooler"})
                                       << QStringList({"服务", "启动服务", "Spooler", "撤销先前操作", ""}) << true
                                       << "";
        QTest::newRow("service stop") << undoable("service", "Spooler", "stop") << QStringList({"stopService:Spooler"})
                                      << QStringList({"服务", "停止服务", "Spooler", "撤销先前操作", ""}) << true << "";
        // The number after "type:" is handed on, so "type:4" becomes
        // setServiceStartType:Spooler:4.
        QTest::newRow("type:4 manual") << undoable("service", "Spooler", "type:4")
                                       << QStringList({"setServiceStartType:Spooler:4"})
                                       << QStringList({"服务", "设服务启动类型", "Spooler", "撤销先前操作", ""}) << true
                                       << "";
        const QString bootRefused = QStringLiteral("引导/系统驱动的启动类型不允许从此处修改");
        // Text that is no number is read as 0, a start type that is refused before the back-end is
        // reached. That is why the list of calls is empty although the failure is logged.
        QTest::newRow("type:x reads as 0") << undoable("service", "Spooler", "type:x") << QStringList()
                                           << QStringList({"服务", "设服务启动类型", "Spooler", bootRefused, ""})
                                           << false << "无法撤销「Spooler」—— " + bootRefused;
        // 99999999999 is larger than 2147483647, the greatest 32-bit int, so the conversion fails
        // and ends in the same refusal.
        QTest::newRow("type too big reads as 0") << undoable("service", "Spooler", "type:99999999999") << QStringList()
                                                 << QStringList({"服务", "设服务启动类型", "Spooler", bootRefused, ""})
                                                 << false << "无法撤销「Spooler」—— " + bootRefused;
        // The prefix is matched with its case, so "Type:4" is taken as an unknown argument and not
        // as a start type. The refusal is still logged, under the general action 撤销.
        QTest::newRow("Type:4 is no start type") << undoable("service", "Spooler", "Type:4") << QStringList()
                                                 << QStringList({"服务", "撤销", "Spooler", "未知的撤销参数", ""})
                                                 << false << "无法撤销「Spooler」—— 未知的撤销参数";
        QTest::newRow("restart is unknown") << undoable("service", "Spooler", "restart") << QStringList()
                                            << QStringList({"服务", "撤销", "Spooler", "未知的撤销参数", ""}) << false
                                            << "无法撤销「Spooler」—— 未知的撤销参数";
        // The final 0 of the write call matches "expandable":false. The broadcast has to follow
        // the write, so that it announces the new value. Undoing a variable leaves an empty undo
        // argument.
        QTest::newRow("env restores the old value")
            << undoable("env", "system:JAVA_HOME", R"({"existed":true,"value":"C:\\jdk","expandable":false})",
                        "[系统] JAVA_HOME")
            << QStringList({"writeEnvironmentVariable:system:JAVA_HOME:C:\\jdk:0", "broadcastEnvironmentChange"})
            << QStringList({"环境变量", "撤销", "[系统] JAVA_HOME", "已恢复到操作前状态", ""}) << true << "";
    }

    void undoThroughTheServices()
    {
        QFETCH(OperationRecord, record);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, written);
        QFETCH(bool, success);
        QFETCH(QString, failure);
        UndoingPage undoing;
        const QList<Box> seen = undoNewest(undoing.page, record, {QMessageBox::Yes, QMessageBox::Ok});

        // Compares the complete list in order, so an extra, missing or misplaced call fails the
        // case.
        QCOMPARE(undoing.fake.calls(), calls);
        // A successful undo shows the question and nothing more. Only a failure brings a second
        // box, and the Ok queued for it is left over otherwise.
        QCOMPARE(seen.size(), failure.isEmpty() ? 1 : 2);
        if (!failure.isEmpty()) {
            QCOMPARE(seen.at(1).title, QStringLiteral("撤销失败"));
            QCOMPARE(seen.at(1).text, failure);
        }
        QCOMPARE(log().records().size(), 2);
        const OperationRecord undo = log().records().last();
        QCOMPARE(QStringList({undo.category, undo.action, undo.target, undo.detail, undo.undoArg}), written);
        QCOMPARE(undo.success, success);
        // Only an undone startup item can be undone again, back to where it started.
        const bool again = success && record.undoKind == QLatin1String("startup");
        // A service or variable that was restored is logged without undo data, and so is a failed
        // undo.
        QCOMPARE(undo.undoable, again);
        QCOMPARE(undo.undoKind, again ? QStringLiteral("startup") : QString());
        QCOMPARE(undo.undoTargetId, again ? record.undoTargetId : QString());
        // The undone entry stays as it was.
        QVERIFY(log().records().first().undoable);
        // The newest row shows the name that was really changed, which in the service cases can
        // differ from the target of the undone record.
        QCOMPARE(targetsShown(undoing.page).first(), written.at(2));
    }

    // Entries edited by hand, or planted by another program of the user, whose `target` says
    // something other than their undo fields: the question names what the back-end then gets.
    void handEditedEntriesAskAboutWhatTheUndoChanges_data()
    {
        QTest::addColumn<OperationRecord>("record");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("logged"); // target of the undo's own entry; empty: none written
        // "existed":false means there was no such variable before, so going back deletes it
        // instead of writing an empty value.
        const QStringList deletePath{"deleteEnvironmentVariable:user:PATH", "broadcastEnvironmentChange"};
        // The entry claims TEMP, but its undo field says PATH. Question, call and log entry must
        // all name PATH, or the user would agree to something other than what happens.
        QTest::newRow("env: other variable")
            << undoable("env", "user:PATH", R"({"existed":false})", "[用户] TEMP")
            << "将把环境变量「[用户] PATH」恢复到操作前状态(旧值 / 删除)。" << deletePath << "[用户] PATH";
        // Name and target agree here and only the scope differs, so the question has to show the
        // scope for the user to notice.
        QTest::newRow("env: user entry, system variable")
            << undoable("env", "system:PATH", R"({"existed":true,"value":"C:\\x","expandable":false})", "[用户] PATH")
            << "将把环境变量「[系统] PATH」恢复到操作前状态(旧值 / 删除)。"
            << QStringList({"writeEnvironmentVariable:system:PATH:C:\\x:0", "broadcastEnvironmentChange"})
            << "[系统] PATH";
        // The scope word of variables is matched with its case as well: "System" is not "system"
        // and falls back to the user scope.
        QTest::newRow("env: scope word System is the user's")
            << undoable("env", "System:PATH", R"({"existed":false})", "[系统] PATH")
            << "将把环境变量「[用户] PATH」恢复到操作前状态(旧值 / 删除)。" << deletePath << "[用户] PATH";
        QTest::newRow("service: other service") << undoable("service", "WinDefend", "stop", "Spooler")
                                                << "将撤销对服务「WinDefend」的操作, 恢复到操作前状态。"
                                                << QStringList({"stopService:WinDefend"}) << "WinDefend";
        QTest::newRow("startup: other item")
            << undoable("startup", "hkcu:Evil", "on", "Foo") << "将把「[用户] Evil」恢复为「启用」。"
            << QStringList({"setStartupEnabled:1:Evil:1"}) << "Evil";
        // Both sides say Foo. The scope in front of the name is the only sign that the
        // machine-wide item is meant.
        QTest::newRow("startup: user entry, machine item")
            << undoable("startup", "hklm:Foo", "on", "Foo") << "将把「[系统] Foo」恢复为「启用」。"
            << QStringList({"setStartupEnabled:0:Foo:1"}) << "Foo";
        // Tweaks are switched in the registry, which the Linux build does not have.
        QTest::newRow("tweak: other tweak") << undoable("tweak", "classic-context-menu", "on", "显示文件扩展名")
                                            << "将把「恢复 Win10 经典右键菜单」恢复为「启用」。" << QStringList() << "";
    }

    void handEditedEntriesAskAboutWhatTheUndoChanges()
    {
        QFETCH(OperationRecord, record);
        QFETCH(QString, question);
        QFETCH(QStringList, calls);
        QFETCH(QString, logged);
        UndoingPage undoing;
        const QList<Box> seen = undoNewest(undoing.page, record, {QMessageBox::Yes, QMessageBox::Ok});

        // Stops the case here if no box appeared, because reading the first element of an empty
        // list would abort the whole program.
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.at(0).text, question + QStringLiteral("\n撤销动作本身也会记入操作记录。\n\n确定继续吗？"));
        QCOMPARE(undoing.fake.calls(), calls);
        const QList<OperationRecord> records = log().records();
        // Only the tweak case has an empty logged name. Its failure writes nothing, so the undone
        // record stays alone in the log.
        QCOMPARE(records.size(), logged.isEmpty() ? 1 : 2);
        if (!logged.isEmpty())
            QCOMPARE(records.last().target, logged);
        else // the failed tweak names the tweak it tried
            QCOMPARE(seen.at(1).text,
                     QStringLiteral("无法撤销「恢复 Win10 经典右键菜单」—— 目标可能已不存在, 或写入被系统拒绝。"));
    }

    // A name of any length is cut in the boxes, which would otherwise take seconds to lay out.
    void longNamesAreCutInTheBoxes()
    {
        const QString name(300000, QLatin1Char('A'));
        // The cut counts the scope as well: "[用户] " takes 5 characters and 95 letters follow,
        // which makes 100 before the ellipsis.
        const QString shown = QStringLiteral("[用户] ") + name.left(95) + QStringLiteral("…");
        OperationLogPanel page;
        // The question and the failure box are cut separately, so the undo has to run through to
        // its failure to check both.
        QList<Box> seen = undoNewest(page, undoable("env", "user:" + name, "{}", "[用户] " + name),
                                     {QMessageBox::Yes, QMessageBox::Ok});
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).text,
                 QStringLiteral("将把环境变量「%1」恢复到操作前状态(旧值 / 删除)。\n撤销动作本身也会记入操作"
                                "记录。\n\n确定继续吗？")
                     .arg(shown));
        QCOMPARE(seen.at(1).text, QStringLiteral("无法撤销「%1」—— 恢复环境变量失败。").arg(shown));
        // The undo's own entry keeps the whole name.
        QCOMPARE(log().records().last().target, "[用户] " + name);

        // Starts the second half with an empty log, so the record of unknown kind is the only one
        // in it.
        log().clear();
        seen = undoNewest(page, undoable(name, "x", "on"), {QMessageBox::Ok});
        QCOMPARE(seen.size(), 1);
        // A kind has no scope in front, so all 100 characters come from the name itself.
        QCOMPARE(seen.at(0).text, QStringLiteral("该操作类型「%1」暂不支持自动撤销。").arg(name.left(100) + "…"));
    }

    void refusedQuestionAndUnknownKindWriteNothing_data()
    {
        QTest::addColumn<OperationRecord>("record");
        QTest::addColumn<int>("answer");
        // Titles and texts alternate in one flat list, so a single comparison checks both the
        // wording and the number of boxes.
        QTest::addColumn<QStringList>("boxes"); // title, text of each box seen
        // An unknown kind is reported at once, without asking first, since there is nothing to
        // confirm.
        QTest::newRow("unknown kind") << undoable("foo", "x", "on") << int(QMessageBox::Ok)
                                      << QStringList({"暂不支持", "该操作类型「foo」暂不支持自动撤销。"});
        // "Startup" is not "startup": kinds have to match exactly, even when the other undo fields
        // would be usable.
        QTest::newRow("kinds are case-sensitive")
            << undoable("Startup", "hkcu:Foo", "on") << int(QMessageBox::Ok)
            << QStringList({"暂不支持", "该操作类型「Startup」暂不支持自动撤销。"});
        QTest::newRow("question answered No")
            << undoable("startup", "hkcu:Foo", "on") << int(QMessageBox::No)
            << QStringList(
                   {"撤销操作", "将把「[用户] Foo」恢复为「启用」。\n撤销动作本身也会记入操作记录。\n\n确定继续吗？"});
        // Cancel stands for Escape here, because answerNext rejects a box that has no such button.
        // The outcome has to be the same as for No.
        QTest::newRow("question escaped") << undoable("env", "user:A", "{}", "[用户] A") << int(QMessageBox::Cancel)
                                          << QStringList({"撤销操作",
                                                          "将把环境变量「[用户] A」恢复到操作前状态(旧值 / "
                                                          "删除)。\n撤销动作本身也会记入操作记录。\n\n确定继续吗？"});
    }

    void refusedQuestionAndUnknownKindWriteNothing()
    {
        QFETCH(OperationRecord, record);
        QFETCH(int, answer);
        QFETCH(QStringList, boxes);
        test::FakePlatform fake;
        fake.changeResult = ToolResult::success();
        OperationLogPanel page;
        // The answer travels through the data table as a plain int and is turned back into a
        // button here.
        const QList<Box> seen = undoNewest(page, record, {QMessageBox::StandardButton(answer)});

        QStringList shown;
        for (const Box& box : seen)
            shown << box.title << box.text;
        QCOMPARE(shown, boxes);
        // The fake would carry out any change, so an empty list of calls shows that nothing was
        // attempted.
        QVERIFY(fake.calls().isEmpty());
        // The one record is the entry to be undone: neither a refusal nor an unknown kind is
        // logged.
        QCOMPARE(log().records().size(), 1);
    }

    void rowsThatCannotBeUndoneOfferNothing()
    {
        test::FakePlatform fake;
        fake.changeResult = ToolResult::success();
        OperationLogPanel page;
        page.resize(1100, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        OperationRecord failed = undoable(QStringLiteral("startup"), QStringLiteral("hkcu:Bad"), QStringLiteral("on"),
                                          QStringLiteral("Bad"));
        // This record and the next each miss just one condition, here the success and below the
        // undoable flag. Their undo fields are complete, so only the flags can be the reason for
        // offering nothing.
        failed.success = false;
        OperationRecord plain = undoable(QStringLiteral("startup"), QStringLiteral("hkcu:Plain"), QStringLiteral("on"),
                                         QStringLiteral("Plain"));
        plain.undoable = false;
        log().record(undoable(QStringLiteral("startup"), QStringLiteral("hkcu:Good"), QStringLiteral("on"),
                              QStringLiteral("Good")));
        log().record(failed);
        log().record(plain);
        // Fixes the row numbers used below: 0 is Plain, 1 is Bad, and 2 is Good, the only one that
        // can be undone.
        QCOMPARE(targetsShown(page), QStringList({"Plain", "Bad", "Good"}));

        test::ModalDialogDriver driver;
        QList<Box> seen;
        // One answer waits from here on. Should any of the refused attempts below open a box, it
        // would be noted and the check for an empty list would fail.
        answerNext(driver, seen, QMessageBox::No);

        auto* table = part<QTableView>(page, "oplog-table");
        auto* undoButton = part<QPushButton>(page, "oplog-undo");
        // No current row: the button is off, and an undo of no row does nothing.
        QVERIFY(!undoButton->isEnabled());
        // With three rows, -1 and 3 are the nearest numbers outside the table on either side.
        page.undoRecord(-1);
        page.undoRecord(3);
        for (int row : {0, 1}) {
            table->setCurrentIndex(table->model()->index(row, 0));
            QVERIFY(!undoButton->isEnabled());
            // Called directly as well, so the page itself has to refuse the row. A disabled button
            // alone would not be enough.
            page.undoRecord(row);
            QVERIFY(contextMenuAt(page, centreOfRow(page, row)).isEmpty());
        }
        // Five pixels above the lower edge lies far below the three rows, so the point hits no
        // record and no menu may open.
        QVERIFY(contextMenuAt(page, QPoint(20, table->viewport()->height() - 5)).isEmpty());
        QVERIFY(seen.isEmpty());

        table->setCurrentIndex(table->model()->index(2, 0));
        QVERIFY(undoButton->isEnabled());
        // The menu is only read and closed here, so the waiting answer stays unused for the next
        // step.
        QCOMPARE(contextMenuAt(page, centreOfRow(page, 2)), QStringList({"撤销此操作"}));
        // The menu's action and the button both ask about the row they were offered for.
        QCOMPARE(contextMenuAt(page, centreOfRow(page, 2), true), QStringList({"撤销此操作"}));
        // Retries for a while, since the question may appear only after the menu has closed. It
        // uses up the answer queued at the start of the test.
        QTRY_COMPARE(seen.size(), 1);
        QVERIFY(seen.at(0).text.startsWith(QStringLiteral("将把「[用户] Good」恢复为「启用」。")));
        // The first answer is gone, so the button's question needs one of its own.
        answerNext(driver, seen, QMessageBox::No);
        undoButton->click();
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(1).text.startsWith(QStringLiteral("将把「[用户] Good」恢复为「启用」。")));
        // Both questions were answered No, so nothing was changed and the log still holds the
        // three records from above.
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(log().records().size(), 3);

        // A reload drops the current row, and the button follows.
        page.hide();
        page.show();
        // Undoing after a reload takes a new selection, so the button cannot act on a row number
        // from before it.
        QVERIFY(!undoButton->isEnabled());
    }

    // Run on Xvfb for the pictures: the page with the seeded log in both themes.
    void picturesInBothThemes()
    {
        // The seeded file was used up by the first test, so the same records are logged again
        // through the service.
        log().clear();
        for (const OperationRecord& record : seededRecords())
            log().record(record);
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            // The theme is set before the page is built, so the page starts out in the colours
            // being checked.
            test::WidgetShot::useTheme(mode);
            OperationLogPanel page;
            page.resize(1100, 720);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            auto* table = part<QTableView>(page, "oplog-table");
            // Lets pending layout and paint events run before the picture is taken.
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&page, QStringLiteral("oplog-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;

            // "失败" on the newest row and "成功" below it, each in its colour.
            const QImage picture = page.grab().toImage();
            // The failed record was logged last and is therefore row 0, with the successful tweak
            // below it in row 1.
            for (int row : {0, 1}) {
                // visualRect answers in the coordinates of the viewport while the picture covers
                // the whole page, so the cell is moved by the viewport's position in the page.
                // Without that the search would look too far up.
                const QRect cell = table->visualRect(table->model()->index(row, 4))
                                       .translated(table->viewport()->mapTo(&page, QPoint(0, 0)));
                // Asked anew in each round, because both colours depend on the theme that is set.
                const QColor wanted(QLatin1String(row == 0 ? themeColorDanger() : themeColorSuccess()));
                QVERIFY2(holdsInk(picture, cell, wanted),
                         qPrintable(QStringLiteral("row %1 has no %2 text").arg(row).arg(wanted.name())));
            }
        }
    }
};

// As the class with Q_OBJECT stands in this .cpp file, its generated moc code is included right
// after.
TAMBERLODE_GUI_TEST_MAIN(TestOperationLogPanel)
#include "tst_operationlogpanel.moc"
