/*
 * Checks the environment variable page from its buttons and dialogs down to the platform calls and
 * the operation log. Most tests set up a fake platform with known variables, show the page, queue
 * answers for the coming dialogs and then click. They then compare the recorded platform calls,
 * the log records, the table and the status text. The fake has to exist before the page is shown,
 * because the first show loads the list, and the answers must be queued before the click, because
 * the dialogs are modal. The log is shared by all tests and emptied before each one.
 */
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "services/EnvironmentService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/EnvironmentEditorPanel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

using namespace tamberlode;

namespace {

// Two folders joined by a semicolon, which the tooltip test expects on two lines. The same text
// serves as the old value in log details and undo data.
const QString kPathValue = QStringLiteral("C:\\Windows;C:\\Tools");

OperationLogService& log()
{
    return OperationLogService::instance();
}

// The last member of each variable tells whether its value is expandable. The order matters,
// because the table is expected to list the variables as they stand here. No write result is set,
// so tests that save or delete set `changeResult` themselves.
void holdVariables(test::FakePlatform& fake)
{
    fake.environmentVariables[EnvScope::User] = {
        {QStringLiteral("Path"), kPathValue, false},
        {QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-old"), false},
        {QStringLiteral("TEMP"), QStringLiteral("%USERPROFILE%\\AppData\\Local\\Temp"), true},
    };
    fake.environmentVariables[EnvScope::System] = {
        {QStringLiteral("ComSpec"), QStringLiteral("%SystemRoot%\\system32\\cmd.exe"), true},
        {QStringLiteral("NUMBER_OF_PROCESSORS"), QStringLiteral("8"), false},
    };
}

QTableWidget* tableOf(EnvironmentEditorPanel& page)
{
    return page.findChild<QTableWidget*>(QStringLiteral("env-table"));
}

QString statusOf(EnvironmentEditorPanel& page)
{
    return page.findChild<QLabel*>(QStringLiteral("env-status"))->text();
}

// The status label's colour, as drawn.
QString statusColourOf(EnvironmentEditorPanel& page)
{
    auto* status = page.findChild<QLabel*>(QStringLiteral("env-status"));
    // A style sheet colour reaches the palette only once the widget is polished, which may not
    // have happened yet when the label is first asked.
    status->ensurePolished();
    return status->palette().color(QPalette::WindowText).name().toUpper();
}

// Searches the children at every depth for one of type T with exactly this text, and gives the
// first or null. The type matters too: it keeps a label or tool button from being taken for a push
// button with the same caption.
template <typename T>
T* withText(QWidget& parent, const QString& text)
{
    const QList<T*> all = parent.findChildren<T*>();
    for (T* widget : all) {
        if (widget->text() == text)
            return widget;
    }
    return nullptr;
}

QStringList namesShown(EnvironmentEditorPanel& page)
{
    QStringList names;
    QTableWidget* table = tableOf(page);
    for (int row = 0; row < table->rowCount(); ++row)
        names.append(table->item(row, 0)->text());
    return names;
}

void selectRow(EnvironmentEditorPanel& page, const QString& name)
{
    QTableWidget* table = tableOf(page);
    // An unknown name gives index -1, which leaves the table without a current cell instead of
    // failing here. The test then fails later, for instance on a disabled button.
    table->setCurrentCell(int(namesShown(page).indexOf(name)), 0);
}

// What the variable dialog showed, and the answer the test gave it.
struct VariableDialog {
    QString title;
    QString name;
    bool nameReadOnly = false;
    QString value;
    bool expandable = false;
};

// Fills the next variable dialog with `name`, `value` and the box, then presses OK (or Cancel
// when `accept` is false). A null `name` leaves the field as it is.
void answerVariableDialog(test::ModalDialogDriver& driver, VariableDialog& seen, const QString& name,
                          const QString& value, bool expandable, bool accept = true)
{
    // The handler runs after this function has returned, so the answer is captured by value.
    // `seen` is captured by reference and must live until the dialog is closed.
    driver.then([&seen, name, value, expandable, accept](QDialog* dialog) {
        auto* nameEdit = dialog->findChild<QLineEdit*>();
        auto* valueEdit = dialog->findChild<QPlainTextEdit*>();
        auto* expandBox = dialog->findChild<QCheckBox*>();
        seen = {dialog->windowTitle(), nameEdit->text(), nameEdit->isReadOnly(), valueEdit->toPlainText(),
                expandBox->isChecked()};
        QVERIFY(withText<QLabel>(*dialog, QStringLiteral("变量名")));
        QVERIFY(withText<QLabel>(*dialog, QStringLiteral("值 (PATH 等多值以分号 ; 分隔)")));
        QCOMPARE(expandBox->text(), QStringLiteral("值含 %变量% 需要展开 (REG_EXPAND_SZ)"));
        // Null and empty differ here: QString() keeps the name the dialog came with, while a
        // string of blanks is typed in. Edits pass null because the field is read-only for them.
        if (!name.isNull())
            nameEdit->setText(name);
        valueEdit->setPlainText(value);
        expandBox->setChecked(expandable);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
}

// The title, text and default button of a message box as it appeared.
struct Box {
    QString title;
    QString text;
    bool cancelIsDefault = false;
};

// Queues one answer for one message box. The boxes are appended to `seen`, so its size also tells
// how many came up.
void answerBox(test::ModalDialogDriver& driver, QList<Box>& seen, QMessageBox::StandardButton button)
{
    driver.then([&seen, button](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        // Read before the answer is given, since clicking closes the box. A default of Cancel
        // means that pressing Enter by reflex changes nothing.
        seen.append({box->windowTitle(), box->text(), box->defaultButton() == box->button(QMessageBox::Cancel)});
        if (button == QMessageBox::Escape)
            test::ModalDialogDriver::pressKey(dialog, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
}

// The calls the fake received, in order, without the broadcasts that tell other programs about a
// change. An empty result therefore means that nothing was written or deleted.
QStringList writesOf(const test::FakePlatform& fake)
{
    QStringList writes = fake.calls();
    writes.removeAll(QStringLiteral("broadcastEnvironmentChange"));
    return writes;
}

} // namespace

class TestEnvironmentEditorPanel : public QObject {
    Q_OBJECT

private slots:
    // Log records would otherwise carry over, and the checks for exactly one record or none would
    // depend on the order of the tests.
    void init() { log().clear(); }

    void firstShowListsTheUserScopeAndTheButtonsReload()
    {
        test::FakePlatform fake;
        holdVariables(fake);
        EnvironmentEditorPanel page;
        QVERIFY(withText<QLabel>(page, QStringLiteral("查看和编辑用户 / 系统环境变量  ·  改动即刻生效于新启动的进程")));
        QCOMPARE(statusOf(page), QStringLiteral("● 就绪"));
        // The page reads nothing until it is shown, although the fake already holds variables.
        QCOMPARE(tableOf(page)->rowCount(), 0);
        auto* edit = withText<QPushButton>(page, QStringLiteral("编辑"));
        auto* remove = withText<QPushButton>(page, QStringLiteral("删除"));
        QVERIFY(!edit->isEnabled() && !remove->isEnabled());

        page.show();
        // The names come in the order of the store and are not sorted.
        QCOMPARE(namesShown(page), QStringList({"Path", "OPENAI_API_KEY", "TEMP"}));
        QCOMPARE(statusOf(page), QStringLiteral("● 用户变量 · 共 3 个变量"));
        QCOMPARE(statusColourOf(page), QString::fromLatin1(themeColorTextSecondary()).toUpper());
        QTableWidget* table = tableOf(page);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("变量名"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("值"));
        QCOMPARE(table->item(0, 1)->text(), kPathValue);
        // Each semicolon becomes a line break, so a long path list can be read in the tooltip. An
        // expandable variable has its hint on the name cell instead, and a plain one has none
        // there.
        QCOMPARE(table->item(0, 1)->toolTip(), QStringLiteral("C:\\Windows\nC:\\Tools"));
        QVERIFY(table->item(0, 0)->toolTip().isEmpty());
        QCOMPARE(table->item(2, 0)->toolTip(), QStringLiteral("REG_EXPAND_SZ (含 %变量% 会被展开)"));

        selectRow(page, QStringLiteral("TEMP"));
        QVERIFY(edit->isEnabled() && remove->isEnabled());

        // A show with rows keeps them; the buttons reload on demand.
        fake.environmentVariables[EnvScope::User].removeLast();
        page.hide();
        page.show();
        QCOMPARE(namesShown(page).size(), 3);
        auto* userButton = withText<QToolButton>(page, QStringLiteral("用户变量"));
        auto* systemButton = withText<QToolButton>(page, QStringLiteral("系统变量"));
        QVERIFY(userButton->isChecked() && !systemButton->isChecked());
        systemButton->click();
        QCOMPARE(namesShown(page), QStringList({"ComSpec", "NUMBER_OF_PROCESSORS"}));
        QCOMPARE(statusOf(page), QStringLiteral("● 系统变量 · 共 2 个变量"));
        QVERIFY(!userButton->isChecked() && systemButton->isChecked());
        // Changing the scope replaces the rows, so the earlier selection of TEMP no longer counts.
        QVERIFY(!edit->isEnabled());

        fake.environmentVariables[EnvScope::System].removeLast();
        // A click on the button that is already checked must not uncheck it, yet it has to reload:
        // the rows go from 2 to 1.
        systemButton->click();
        QVERIFY(systemButton->isChecked());
        QCOMPARE(namesShown(page), QStringList({"ComSpec"}));
        userButton->click();
        // This reload finally shows that TEMP is gone from the user scope.
        QCOMPARE(namesShown(page), QStringList({"Path", "OPENAI_API_KEY"}));
        QVERIFY(writesOf(fake).isEmpty());
    }

    void doubleClickOpensTheEditDialogWithTheNameReadOnly()
    {
        test::FakePlatform fake;
        holdVariables(fake);
        EnvironmentEditorPanel page;
        page.resize(1100, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        test::ModalDialogDriver driver;
        VariableDialog seen;
        // Types a new value and then cancels, so the checks for no write and no record prove that
        // the typed text is dropped.
        answerVariableDialog(driver, seen, QString(), QStringLiteral("changed"), false, false);
        QTableWidget* table = tableOf(page);
        // Row 2 is TEMP, the one user variable that is expandable, so the ticked box shows that
        // the flag reaches the dialog.
        const QPoint cell = table->visualItemRect(table->item(2, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);

        QCOMPARE(driver.dialogsSeen(), 1);
        QCOMPARE(seen.title, QStringLiteral("编辑环境变量"));
        QCOMPARE(seen.name, QStringLiteral("TEMP"));
        QVERIFY(seen.nameReadOnly);
        QCOMPARE(seen.value, QStringLiteral("%USERPROFILE%\\AppData\\Local\\Temp"));
        QVERIFY(seen.expandable);
        // Cancelled: nothing written, nothing logged.
        QVERIFY(writesOf(fake).isEmpty());
        QVERIFY(log().records().isEmpty());
    }

    // With a store that takes every write: what reaches it and what the log holds afterwards.
    void savesReachTheStoreAndTheLog_data()
    {
        QTest::addColumn<bool>("edit");         // through the edit button on the row `name`, else an add
        QTest::addColumn<QString>("name");      // as typed (add) or the row to edit
        QTest::addColumn<QString>("value");     // as typed
        QTest::addColumn<bool>("expandable");   // the box as left
        QTest::addColumn<QString>("write");     // what the back-end was asked
        QTest::addColumn<QStringList>("entry"); // action, target, detail, undoTargetId, undoArg
        // Names are compared without regard to case, so adding "path" changes the existing "Path"
        // and is logged as a change with its old value. The spelling as typed is what gets
        // written.
        QTest::newRow("path over Path is a change")
            << false << "path"
            << "C:\\New" << false << "writeEnvironmentVariable:user:path:C:\\New:0"
            << QStringList({"修改", "[用户] path", "旧值: " + kPathValue + " → 新值: C:\\New", "user:path",
                            R"({"existed":true,"expandable":false,"value":"C:\\Windows;C:\\Tools"})"});
        // The box is left unticked, yet the write ends in 1: a %NAME% reference in the value is
        // enough to make it expandable.
        QTest::newRow("a %NAME% value is expandable")
            << false << "JAVA_BIN"
            << "%JAVA_HOME%\\bin" << false << "writeEnvironmentVariable:user:JAVA_BIN:%JAVA_HOME%\\bin:1"
            << QStringList(
                   {"新增", "[用户] JAVA_BIN", "新值: %JAVA_HOME%\\bin", "user:JAVA_BIN", R"({"existed":false})"});
        // Here the ticked box alone gives the 1, as the value has no percent sign. The name is
        // trimmed to "EDITOR", while "  vim  " keeps its blanks because they may belong to the
        // value.
        QTest::newRow("blanks around the name go, around the value stay")
            << false << "  EDITOR \t"
            << "  vim  " << true << "writeEnvironmentVariable:user:EDITOR:  vim  :1"
            << QStringList({"新增", "[用户] EDITOR", "新值:   vim  ", "user:EDITOR", R"({"existed":false})"});
        // The detail is text for people to read, so both values are hidden there. The undo data
        // keeps the real old value, since without it the change could not be taken back.
        QTest::newRow("a key's values stay out of the detail")
            << false << "OPENAI_API_KEY"
            << "sk-new" << false << "writeEnvironmentVariable:user:OPENAI_API_KEY:sk-new:0"
            << QStringList({"修改", "[用户] OPENAI_API_KEY", "旧值: (已隐藏) → 新值: (已隐藏)", "user:OPENAI_API_KEY",
                            R"({"existed":true,"expandable":false,"value":"sk-old"})"});
        QTest::newRow("a new token, any case")
            << false << "github_Token"
            << "ghp_x" << false << "writeEnvironmentVariable:user:github_Token:ghp_x:0"
            << QStringList(
                   {"新增", "[用户] github_Token", "新值: (已隐藏)", "user:github_Token", R"({"existed":false})"});
        // The name is not typed but comes from the selected row, and the old value is logged with
        // its %USERPROFILE% unexpanded.
        QTest::newRow("edit keeps the listed name")
            << true << "TEMP"
            << "D:\\Temp" << true << "writeEnvironmentVariable:user:TEMP:D:\\Temp:1"
            << QStringList({"修改", "[用户] TEMP", "旧值: %USERPROFILE%\\AppData\\Local\\Temp → 新值: D:\\Temp",
                            "user:TEMP",
                            R"({"existed":true,"expandable":true,"value":"%USERPROFILE%\\AppData\\Local\\Temp"})"});
    }

    void savesReachTheStoreAndTheLog()
    {
        QFETCH(bool, edit);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, expandable);
        QFETCH(QString, write);
        QFETCH(QStringList, entry);
        test::FakePlatform fake;
        holdVariables(fake);
        // Makes the fake accept writes, so the save takes the path of success and its record can
        // be undone.
        fake.changeResult = ToolResult::success();
        EnvironmentEditorPanel page;
        page.show();

        test::ModalDialogDriver driver;
        VariableDialog seen;
        if (edit) {
            selectRow(page, name);
            answerVariableDialog(driver, seen, QString(), value, expandable);
            // The click returns only after the dialog has been answered and the save is finished,
            // so the results can be checked right away.
            withText<QPushButton>(page, QStringLiteral("编辑"))->click();
        } else {
            answerVariableDialog(driver, seen, name, value, expandable);
            withText<QPushButton>(page, QStringLiteral("新增"))->click();
            QCOMPARE(seen.title, QStringLiteral("新增环境变量"));
            // An add has to start from a blank dialog, even though the table has rows.
            QVERIFY(seen.name.isEmpty() && seen.value.isEmpty() && !seen.expandable && !seen.nameReadOnly);
        }

        QCOMPARE(writesOf(fake), QStringList({write}));
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        QCOMPARE(QStringList({record.action, record.target, record.detail, record.undoTargetId, record.undoArg}),
                 entry);
        QCOMPARE(record.category, QStringLiteral("环境变量"));
        QCOMPARE(record.source, QStringLiteral("GUI"));
        QVERIFY(record.success && record.undoable);
        QCOMPARE(record.undoKind, QStringLiteral("env"));
        // Field 2 of the write, counted from 0, is the name:
        // "writeEnvironmentVariable:user:path:C:\\New:0" gives "path". The colon of a drive letter
        // comes later and does no harm.
        const QString savedName = write.section(QLatin1Char(':'), 2, 2);
        QCOMPARE(statusOf(page), QStringLiteral("● 已保存 %1").arg(savedName));
        QCOMPARE(statusColourOf(page), QString::fromLatin1(themeColorTextSecondary()).toUpper());
        // Reloaded: the selection and with it edit and delete are gone.
        QVERIFY(!withText<QPushButton>(page, QStringLiteral("编辑"))->isEnabled());

        // The log's undo fields are all the store needs to put the old state back.
        QVERIFY(EnvironmentService::instance().restore(record.undoTargetId, record.undoArg));
        const QStringList writes = writesOf(fake);
        // The fake records writes without applying them, so its variables still show the state
        // before the save. Typed "path" finds "Path" and expects the old value to be written back
        // under the typed name, while JAVA_BIN is not found and expects a delete.
        const auto previous = EnvironmentService::find(fake.environmentVariables.value(EnvScope::User), savedName);
        // The flag is a bool and is formatted as 1 or 0, the same form the recorded calls use.
        const QString undo = previous ? QStringLiteral("writeEnvironmentVariable:user:%1:%2:%3")
                                            .arg(savedName, previous->value)
                                            .arg(previous->expandable)
                                      : QStringLiteral("deleteEnvironmentVariable:user:") + savedName;
        QCOMPARE(writes.last(), undo);
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancelled") << int(QMessageBox::Cancel);
        QTest::newRow("escaped") << int(QMessageBox::Escape);
        QTest::newRow("confirmed") << int(QMessageBox::Yes);
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        test::FakePlatform fake;
        holdVariables(fake);
        // Set for the refusals as well, so that a delete slipping through would be accepted and
        // show up in the writes.
        fake.changeResult = ToolResult::success();
        EnvironmentEditorPanel page;
        page.show();
        selectRow(page, QStringLiteral("Path"));

        test::ModalDialogDriver driver;
        QList<Box> seen;
        answerBox(driver, seen, QMessageBox::StandardButton(answer));
        withText<QPushButton>(page, QStringLiteral("删除"))->click();

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).title, QStringLiteral("删除环境变量"));
        // The question names the scope and the variable, so the user can tell a user variable from
        // a system one of the same name. The asterisks are expected as they stand, since the box
        // does not render markup.
        QCOMPARE(seen.at(0).text,
                 QStringLiteral("确定删除用户变量 **Path**?\n\n该操作已登记, 可在「操作记录」里撤销。"));
        QVERIFY(seen.at(0).cancelIsDefault);
        if (answer != QMessageBox::Yes) {
            QVERIFY(writesOf(fake).isEmpty());
            QVERIFY(log().records().isEmpty());
            // After a refusal nothing was written or logged, so there is no record for the checks
            // below.
            return;
        }
        QCOMPARE(writesOf(fake), QStringList({"deleteEnvironmentVariable:user:Path"}));
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        QCOMPARE(record.action, QStringLiteral("删除"));
        QCOMPARE(record.target, QStringLiteral("[用户] Path"));
        QCOMPARE(record.detail, QStringLiteral("已删除 Path"));
        QCOMPARE(record.undoKind, QStringLiteral("env"));
        QCOMPARE(record.undoTargetId, QStringLiteral("user:Path"));
        // The state saved before the delete, which an undo needs to create the variable again. The
        // backslashes are doubled by JSON, not by C++, as this is a raw string.
        QCOMPARE(record.undoArg,
                 QStringLiteral(R"({"existed":true,"expandable":false,"value":"C:\\Windows;C:\\Tools"})"));
        QCOMPARE(statusOf(page), QStringLiteral("● 已删除 Path"));
        QVERIFY(!withText<QPushButton>(page, QStringLiteral("删除"))->isEnabled());
    }

    void aBlankNameAbandonsTheAdd()
    {
        test::FakePlatform fake;
        // The fake would accept a write, so the empty list of writes below shows that the page
        // itself stopped the add.
        fake.changeResult = ToolResult::success();
        EnvironmentEditorPanel page;
        page.show();

        test::ModalDialogDriver driver;
        VariableDialog seen;
        QList<Box> boxes;
        // Three blanks are trimmed to an empty name. The two answers are used in the order they
        // are queued: first the variable dialog, then the message box that rejects the name.
        answerVariableDialog(driver, seen, QStringLiteral("   "), QStringLiteral("value"), false);
        answerBox(driver, boxes, QMessageBox::Ok);
        withText<QPushButton>(page, QStringLiteral("新增"))->click();

        QCOMPARE(driver.dialogsSeen(), 2);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QStringLiteral("新增环境变量"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("变量名不能为空"));
        QVERIFY(writesOf(fake).isEmpty());
        QVERIFY(log().records().isEmpty());
    }

    // A name that looks like markup is shown as typed in the question.
    void theQuestionShowsNamesAsPlainText()
    {
        test::FakePlatform fake;
        // The variable is in the system scope alone, so the page has to be switched there before
        // the row can be selected.
        fake.environmentVariables[EnvScope::System] = {{QStringLiteral("<b>X</b>"), QStringLiteral("1"), false}};
        EnvironmentEditorPanel page;
        page.show();
        withText<QToolButton>(page, QStringLiteral("系统变量"))->click();
        selectRow(page, QStringLiteral("<b>X</b>"));

        test::ModalDialogDriver driver;
        // Starts at a value other than the expected one, so the check fails if the handler never
        // runs. With AutoText, Qt could take the name for rich text and show a bold X without its
        // tags.
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        driver.then([&format, &text](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            format = box->textFormat();
            text = box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        withText<QPushButton>(page, QStringLiteral("删除"))->click();
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(text.startsWith(QStringLiteral("确定删除系统变量 **<b>X</b>**?")));
    }

    void onLinuxNothingIsListedAndAddsFail()
    {
        // No fake is made here, so the page works with the platform the test really runs on.
        EnvironmentEditorPanel page;
        page.show();
        QCOMPARE(tableOf(page)->rowCount(), 0);
        QCOMPARE(statusOf(page), QStringLiteral("● 用户变量 · 共 0 个变量"));

        test::ModalDialogDriver driver;
        VariableDialog seen;
        answerVariableDialog(driver, seen, QStringLiteral("FOO"), QStringLiteral("bar"), false);
        withText<QPushButton>(page, QStringLiteral("新增"))->click();

        QCOMPARE(statusOf(page), QStringLiteral("● 当前平台不支持写入环境变量"));
        QCOMPARE(statusColourOf(page), QString::fromLatin1(themeColorDanger()).toUpper());
        // A failed write is logged too, so the log also tells what was tried.
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        QCOMPARE(record.action, QStringLiteral("新增"));
        QCOMPARE(record.target, QStringLiteral("[用户] FOO"));
        QCOMPARE(record.detail, QStringLiteral("新值: bar"));
        QVERIFY(!record.success);
        QVERIFY(!record.undoable);
        // Nothing was changed, so the record carries no undo data that could be applied by
        // mistake.
        QVERIFY(record.undoKind.isEmpty() && record.undoTargetId.isEmpty() && record.undoArg.isEmpty());
        QVERIFY(!withText<QPushButton>(page, QStringLiteral("编辑"))->isEnabled());
    }

    // Run on Xvfb for the pictures: the page as Linux shows it, and with variables, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            for (bool withVariables : {false, true}) {
                // Filled only in the second round, so the first one shows the page on the real
                // platform. It is declared before the page and therefore outlives it.
                std::optional<test::FakePlatform> fake;
                if (withVariables)
                    holdVariables(fake.emplace());
                EnvironmentEditorPanel page;
                page.resize(1100, 720);
                page.show();
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                if (withVariables)
                    selectRow(page, QStringLiteral("OPENAI_API_KEY"));
                QCoreApplication::processEvents();
                // Theme and content are both part of the name, as in "env-editor-rows-dark", so
                // the four pictures do not overwrite one another.
                const QString name = QStringLiteral("env-editor-%1-%2").arg(withVariables ? "rows" : "empty", mode);
                const QString path = test::WidgetShot::save(&page, name);
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;

                // The table's header stays inside its rounded frame.
                const QImage picture = page.grab().toImage();
                const auto* table = page.findChild<QTableWidget*>(QStringLiteral("env-table"));
                const QRect frame(table->mapTo(&page, QPoint()), table->size());
                // These points lie within the table's rectangle but outside its rounded outline.
                // Any other colour there means that the header spills over the frame.
                for (const QPoint corner : test::outsideRoundedCorners(frame))
                    QCOMPARE(test::WidgetShot::colorAt(picture, corner), QString::fromLatin1(themeColorBackground()));
            }
        }
    }
};

// The included moc file must follow the class, because Q_OBJECT is used in this source file and
// not in a header.
TAMBERLODE_GUI_TEST_MAIN(TestEnvironmentEditorPanel)
#include "tst_environmenteditorpanel.moc"
