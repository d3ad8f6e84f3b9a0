/*
 * Drives the startup page as a user would and checks what it shows, logs and asks of the platform.
 * A typical test fills a fake platform, builds the page, waits for the listing the page starts by
 * itself, clicks buttons found by their texts, then reads labels, cards, dialogs, the clipboard,
 * the operation log and the fake's recorded calls. The fake therefore has to exist and hold its
 * items before the page is built, and answers to modal dialogs have to be queued before the click
 * that opens them. The log is cleared before each run, while remembered signature verdicts carry
 * over from test to test.
 */
#include "core/OperationLogService.h"
#include "gui/Theme.h"
#include "services/SignatureService.h"
#include "support/FakePlatform.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"
#include "ui/panels/startup/StartupModel.h"
#include "ui/panels/startup/StartupPanel.h"
#include "ui/widgets/ToggleSwitch.h"

#include <QAtomicInt>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Holds every listing until the test lets it through, and counts the listings per source.
class GatedPlatform : public test::FakePlatform {
public:
    // Starts without permits, so a Run key or shell listing stops at acquire() until the test
    // releases one. Each such listing uses up one permit for good, so the test has to release as
    // many as it expects listings.
    QSemaphore gate;
    // The counters are atomic because a held listing waits on another thread while the test thread
    // goes on clicking and reading them.
    QAtomicInt runKeyListings;
    QAtomicInt shellListings;
    QAtomicInt otherListings;

    QList<StartupItem> listRunKeyItems(QString* error) override
    {
        // Counted before the wait: a test can then see that a listing has begun and is being held,
        // which a count taken after acquire() would hide.
        runKeyListings.fetchAndAddOrdered(1);
        gate.acquire();
        return FakePlatform::listRunKeyItems(error);
    }
    QList<StartupItem> listShellExtensions(QString* error) override
    {
        shellListings.fetchAndAddOrdered(1);
        gate.acquire();
        return FakePlatform::listShellExtensions(error);
    }
    QList<StartupItem> listScheduledTasks(QString* error) override
    {
        // Services and tasks are counted but not held. A listing of them that should not have
        // started shows up as a count above 0 instead of as a test that hangs.
        otherListings.fetchAndAddOrdered(1);
        return FakePlatform::listScheduledTasks(error);
    }
    QList<ServiceItem> listServices(QString* error) override
    {
        otherListings.fetchAndAddOrdered(1);
        return FakePlatform::listServices(error);
    }
};

OperationLogService& log()
{
    return OperationLogService::instance();
}

// Verdicts go into the signature service's memory through the fake, as a verification run
// would put them; the memory outlives each test, so every test names its own paths.
void seedSignature(test::FakePlatform& fake, const QString& path, int status)
{
    // The status has to be in the fake before verify() asks for it, and the fake has to be in
    // place already, since verify() gets only the path and finds the platform itself.
    fake.signatureStatuses.insert(path, status);
    SignatureService::instance().verify(path);
}

StartupItem runItem(const QString& name, const QString& exePath = {}, int scope = StartupScopeUser, bool enabled = true)
{
    StartupItem item;
    // Only the fields the tests compare are filled in. The source keeps StartupItem's own default,
    // so a test for another category sets it on the returned item.
    item.scope = scope;
    item.name = name;
    item.exePath = exePath;
    // With the path /opt/report/sync.exe the command becomes "/opt/report/sync.exe" /autostart,
    // quotes included. Without a path it stays empty, which the reports and the details dialog
    // print as (未提供).
    item.command = exePath.isEmpty() ? QString() : QStringLiteral("\"%1\" /autostart").arg(exePath);
    item.enabled = enabled;
    return item;
}

QLabel* labelNamed(StartupPanel& page, const char* name)
{
    // Gives null when the page has no such label. The failure test uses that to check for the
    // empty-state label, whereas summaryOf() and statusOf() rely on theirs being there.
    return page.findChild<QLabel*>(QLatin1String(name));
}
QString summaryOf(StartupPanel& page)
{
    return labelNamed(page, "startup-summary")->text();
}
QString statusOf(StartupPanel& page)
{
    return labelNamed(page, "startup-status")->text();
}

QPushButton* buttonOf(QWidget& parent, const QString& text)
{
    const QList<QPushButton*> buttons = parent.findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The whole text has to match, so 详情 does not find 复制启动项详情. The search goes through all
        // descendants and stops at the first hit, so a button that each card has is looked up in
        // its card and not in the page.
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// No listing runs and the first one has ended.
bool isFinished(StartupPanel& page)
{
    // While a listing runs the button reads 扫描中… and the lookup gives null, so a missing button
    // counts as not finished. The summary test after it covers a new page, which still shows its
    // opening text before any listing has ended.
    QPushButton* refresh = buttonOf(page, QStringLiteral("刷新"));
    return refresh && refresh->isEnabled()
        && summaryOf(page) != QStringLiteral("启动项扫描准备就绪 · 完成后生成 AI 建议摘要");
}

// The cards on show now, in layout order (old ones are only deleted later).
QList<QFrame*> cardsOf(StartupPanel& page)
{
    QList<QFrame*> cards;
    // Walks the layout instead of calling findChildren(), because replaced cards stay children
    // until they are deleted and would be counted along with the new ones.
    QLayout* layout = page.findChild<QWidget*>(QStringLiteral("startup-cards"))->layout();
    for (int index = 0; index < layout->count(); ++index) {
        auto* card = qobject_cast<QFrame*>(layout->itemAt(index)->widget());
        // The layout may hold other things than cards. Stretch items have no widget, so the cast
        // gives null, and other frames fail the name check.
        if (card && card->objectName() == QLatin1String("startupCard"))
            cards.append(card);
    }
    return cards;
}

QStringList labelsOf(QWidget* card)
{
    // The callers only ask whether a text is contained, so nothing depends on the order in which
    // the labels are found.
    QStringList texts;
    const QList<QLabel*> labels = card->findChildren<QLabel*>();
    for (QLabel* label : labels)
        texts.append(label->text());
    return texts;
}

struct Box {
    QString title;
    QString text;
    // Has a meaning only for a box with a No button. Without one, button(No) is null and would
    // equal a default button that was not set, so the tests read this only for the yes or no
    // questions.
    bool noIsDefault = false;
};

void answerBox(test::ModalDialogDriver& driver, QList<Box>& seen, QMessageBox::StandardButton button)
{
    // Only queues the step; it runs once a dialog is open, after this function has returned. The
    // list is captured by reference and so has to live in the test, while the button is copied
    // because the parameter is gone by then.
    driver.then([&seen, button](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box);
        // Read before the click, because the click closes the box.
        seen.append({box->windowTitle(), box->text(), box->defaultButton() == box->button(QMessageBox::No)});
        box->button(button)->click();
    });
}

// Four Run items: a signed system one with a signer, the unsigned user item at model row 1, a
// disabled one without command or path, and a not yet verified one named like markup.
void holdReportItems(test::FakePlatform& fake)
{
    fake.signers.insert(QStringLiteral("/opt/report/tray.exe"), QStringLiteral("Contoso Ltd"));
    // The reports and each row of the details test use these same paths with the same verdicts, so
    // it does not matter which of them runs first. Giving one of the paths another verdict
    // elsewhere would break them.
    seedSignature(fake, QStringLiteral("/opt/report/tray.exe"), 1);
    // Asking once puts the signer into the service's memory, so this item shows Contoso Ltd.
    // Nobody asks for the signer of the others, and they show (未缓存).
    SignatureService::instance().signer(QStringLiteral("/opt/report/tray.exe"));
    seedSignature(fake, QStringLiteral("/opt/report/sync.exe"), 3);
    // The order matters: an unsigned enabled item shows its model row plus 2 as its impact in
    // seconds, so Sync at row 1 gives 3s. The path of the last item must not be verified by any
    // test, since it stands for a verdict that is not there.
    fake.runKeyItems = QList<StartupItem>{
        runItem(QStringLiteral("Contoso Tray"), QStringLiteral("/opt/report/tray.exe"), StartupScopeSystem),
        runItem(QStringLiteral("Sync"), QStringLiteral("/opt/report/sync.exe")),
        runItem(QStringLiteral("Old Tool"), {}, StartupScopeUser, false),
        runItem(QStringLiteral("<b>x</b>"), QStringLiteral("/opt/report/never.exe")),
    };
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

QString maskedTime(QString report)
{
    // Multiline mode lets ^ and $ match at the ends of the time line inside the report. A time in
    // any other form is left as it is, so the comparison with the masked text also checks the
    // format.
    static const QRegularExpression time(QStringLiteral("^生成时间: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"),
                                         QRegularExpression::MultilineOption);
    return report.replace(time, QStringLiteral("生成时间: <time>"));
}

QString detailsOfSync()
{
    // The prefix AI 建议: appears twice in one line on purpose: the first is the report's own label,
    // the second begins the advice text. The advice for a disabled item has no such prefix, so its
    // report shows it once.
    return QStringLiteral("TamberLode 启动项详情\n"
                          "名称: Sync\n"
                          "来源: 用户\n"
                          "注册表路径: HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\n"
                          "状态: 启用\n"
                          "签名状态: 未签名\n"
                          "签名者: (未缓存)\n"
                          "启动影响: 高影响 · 3s\n"
                          "AI 建议: AI 建议: 启动影响偏高且签名不可信, 建议确认来源后禁用。\n"
                          "启动命令: \"/opt/report/sync.exe\" /autostart\n"
                          "可执行路径: /opt/report/sync.exe");
}

// What one details dialog showed, read as a user reads it.
struct DetailDialog {
    QString title;
    int minimumWidth = 0;
    // The plain text labels outside the grid, in the order they are found: the initial, the name,
    // then scope and state.
    QStringList header;
    QStringList labels;
    QStringList values;
    // The values and their sheets and colours are filled in step, one entry per grid row, so index
    // 1 is the signature status in each of these lists.
    QStringList valueSheets;
    QStringList valueColours;
    // Starts true and turns false for good at the first value that could be read as rich text. An
    // item named <b>x</b> has to appear with its tags.
    bool plainValues = true;
    bool openAfterCopy = false;
    bool closeIsDefault = false;
    QString clipboardAfterCopy;
    QString pageSummaryAfterCopy;
};

void readDetailDialog(test::ModalDialogDriver& driver, DetailDialog& seen, StartupPanel& page)
{
    // Everything is copied out while the dialog is open, because it no longer exists when the
    // click that opened it returns. Both captured objects belong to the test and outlive the step.
    driver.then([&seen, &page](QDialog* dialog) {
        seen.title = dialog->windowTitle();
        seen.minimumWidth = dialog->minimumWidth();
        auto* grid = dialog->findChild<QGridLayout*>();
        for (int row = 0; row < grid->rowCount(); ++row) {
            // Each grid row has to hold a label in column 0 and its value in column 1. An empty
            // cell would make itemAtPosition() return null and crash the test here.
            auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
            auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
            seen.labels.append(label->text());
            seen.values.append(value->text());
            seen.valueSheets.append(value->styleSheet());
            seen.valueColours.append(test::WidgetShot::textColorOf(value));
            seen.plainValues = seen.plainValues && value->textFormat() == Qt::PlainText;
        }
        const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            // indexOf() is -1 for a widget outside the grid, which leaves the header. A header
            // label that is not plain text is left out, so the comparison of the header fails if
            // the name could be rendered as markup.
            if (grid->indexOf(label) < 0 && label->textFormat() == Qt::PlainText)
                seen.header.append(label->text());
        }
        // The copy comes first and the close last: visibility, clipboard and page summary have to
        // be read in between to show that copying leaves the dialog open and already updates the
        // page behind it.
        test::ModalDialogDriver::clickButton(dialog, QStringLiteral("复制详情"));
        seen.openAfterCopy = dialog->isVisible();
        seen.clipboardAfterCopy = clipboardText();
        seen.pageSummaryAfterCopy = summaryOf(page);
        QPushButton* close = buttonOf(*dialog, QStringLiteral("关闭"));
        seen.closeIsDefault = close->isDefault();
        close->click();
    });
}

// A page whose first listing has ended.
void waitForListing(StartupPanel& page)
{
    // QTRY_VERIFY runs the event loop while it polls, which lets the result of the listing reach
    // the page. Called right after a click it works only because the click has already renamed the
    // refresh button, or the old finished state would pass.
    QTRY_VERIFY(isFinished(page));
}

} // namespace

class TestStartupPanel : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each data row as well, so tests can count the records and take the
    // first one as their own.
    void init() { log().clear(); }

    void linuxListingFailsPerCategory_data()
    {
        // The row names are the texts of the category buttons, and the test clicks the button
        // named by its row.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("注册表 Run") << 0 << "当前平台不支持启动项管理";
        QTest::newRow("服务") << 1 << "当前平台不支持服务管理";
        QTest::newRow("计划任务") << 2 << "当前平台不支持计划任务枚举";
        QTest::newRow("Shell 扩展") << 3 << "当前平台不支持 Shell 扩展枚举";
    }

    void linuxListingFailsPerCategory()
    {
        QFETCH(int, source);
        QFETCH(QString, message);
        // No fake here: the page asks the real platform, whose Linux answers are the messages in
        // the table.
        StartupPanel page;
        QCOMPARE(summaryOf(page), QStringLiteral("启动项扫描准备就绪 · 完成后生成 AI 建议摘要"));
        waitForListing(page);
        // The page opens on the Run keys, so row 0 has been listed already and needs no click.
        if (source != 0) {
            buttonOf(page, QString::fromUtf8(QTest::currentDataTag()))->click();
            waitForListing(page);
        }
        QCOMPARE(summaryOf(page), QStringLiteral("枚举失败: %1").arg(message));
        QCOMPARE(test::WidgetShot::textColorOf(labelNamed(page, "startup-summary")), QLatin1String(themeColorDanger()));
        // A failed listing shows the empty state and no cards, and the actions that need an item
        // or a visible list are off.
        QVERIFY(labelNamed(page, "startup-empty"));
        QVERIFY(cardsOf(page).isEmpty());
        for (const char* text : {"AI 解释启动项", "打开启动项位置", "复制启动命令", "复制启动项详情", "复制启动快照"})
            QVERIFY2(!buttonOf(page, QString::fromUtf8(text))->isEnabled(), text);
        // Only Run keys can be changed from the page.
        QCOMPARE(buttonOf(page, QStringLiteral("应用 AI 建议"))->isEnabled(), source == 0);
        // Both batch buttons follow the category and not the number of cards: the failed Run
        // listing leaves no card, yet they stay enabled there.
        QCOMPARE(buttonOf(page, QStringLiteral("还原默认"))->isEnabled(), source == 0);
    }

    // Requests during a listing fold into one more listing, for the category shown when it ends.
    void categoryClicksDuringOneListingStartOneMore()
    {
        GatedPlatform fake;
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("RunItem"))};
        fake.shellExtensions = QList<StartupItem>{runItem(QStringLiteral("ShellItem"))};
        StartupPanel page;
        // Waits until the first listing is held at the gate. Without this the clicks could come
        // before it has begun and would not test requests made during a listing.
        QTRY_COMPARE(fake.runKeyListings.loadAcquire(), 1);
        QCOMPARE(buttonOf(page, QStringLiteral("扫描中…"))->isEnabled(), false);
        for (const char* category : {"服务", "计划任务", "Shell 扩展"})
            buttonOf(page, QString::fromUtf8(category))->click();
        // One permit for the Run listing being held and one for the shell listing that follows. A
        // third gated listing would get none and the wait below would time out.
        fake.gate.release(2);
        waitForListing(page);
        QCOMPARE(fake.runKeyListings.loadAcquire(), 1);
        QCOMPARE(fake.shellListings.loadAcquire(), 1);
        // Three clicks, but only the last category is listed: services and tasks were passed over
        // while the first listing was still held.
        QCOMPARE(fake.otherListings.loadAcquire(), 0);
        QCOMPARE(cardsOf(page).size(), 1);
        QVERIFY(labelsOf(cardsOf(page).first()).contains(QStringLiteral("ShellItem")));
        // The shown category is the light one; the Run key batch actions are off.
        const auto weightOf = [&page](const QString& category) {
            QPushButton* button = buttonOf(page, category);
            // The page is never shown in this test, so the style sheet may not have reached the
            // button yet. Without polishing, font() could still give the unstyled weight.
            button->ensurePolished();
            return button->font().weight();
        };
        QCOMPARE(weightOf(QStringLiteral("Shell 扩展")), QFont::Normal);
        QCOMPARE(weightOf(QStringLiteral("注册表 Run")), QFont::Medium);
        QVERIFY(!buttonOf(page, QStringLiteral("应用 AI 建议"))->isEnabled());
    }

    void switchingRecordsWhatUndoNeeds_data()
    {
        // The undo argument names the state before the switch: an enabled item is logged as 禁用 and
        // undone with on. The target joins the hive to the name, so scope 1 gives hkcu:Tray Helper
        // and scope 0 gives hklm:Tray Helper.
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("targetId");
        QTest::addColumn<QString>("undoArg");
        QTest::newRow("user item off") << 1 << true << "禁用"
                                       << "hkcu:Tray Helper"
                                       << "on";
        QTest::newRow("system item on") << 0 << false << "启用"
                                        << "hklm:Tray Helper"
                                        << "off";
    }

    // A switch acts at once, fires once and is logged undoable; rebuilding cards fires nothing.
    void switchingRecordsWhatUndoNeeds()
    {
        QFETCH(int, scope);
        QFETCH(bool, enabledBefore);
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("Tray Helper"), {}, scope, enabledBefore)};
        fake.changeResult = ToolResult::success(QStringLiteral("已更新启动项"));
        StartupPanel page;
        waitForListing(page);
        // Belongs to the cards of this listing. The click below reloads the page, so the pointer
        // must not be used after that.
        auto* toggle = cardsOf(page).first()->findChild<ToggleSwitch*>();
        QCOMPARE(toggle->isChecked(), enabledBefore);
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->toolTip(),
                 enabledBefore ? QStringLiteral("已启用, 点击禁用") : QStringLiteral("已禁用, 点击启用"));
        toggle->click();
        waitForListing(page);
        // One more listing builds new cards with their switches set from the items. If setting
        // them counted as a user's click, there would be a second call and a second record below.
        buttonOf(page, QStringLiteral("刷新"))->click();
        waitForListing(page);

        // The call is logged as scope, name and new state, so the user item switched off reads
        // setStartupEnabled:1:Tray Helper:0.
        QCOMPARE(fake.calls().filter(QStringLiteral("setStartupEnabled")),
                 QStringList{QStringLiteral("setStartupEnabled:%1:Tray Helper:%2").arg(scope).arg(!enabledBefore)});
        QCOMPARE(log().records().size(), 1);
        const OperationRecord record = log().records().first();
        QCOMPARE(record.category, QStringLiteral("启动项"));
        QFETCH(QString, action);
        QCOMPARE(record.action, action);
        QCOMPARE(record.target, QStringLiteral("Tray Helper"));
        QVERIFY(record.success);
        QCOMPARE(record.detail, QStringLiteral("已更新启动项"));
        QCOMPARE(record.source, QStringLiteral("GUI"));
        QVERIFY(record.undoable);
        QCOMPARE(record.undoKind, QStringLiteral("startup"));
        QFETCH(QString, targetId);
        QFETCH(QString, undoArg);
        QCOMPARE(record.undoTargetId, targetId);
        QCOMPARE(record.undoArg, undoArg);
    }

    void failedSwitchIsRecordedAndShown()
    {
        test::FakePlatform fake; // no change result: the Linux answer
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("Tray"))};
        StartupPanel page;
        waitForListing(page);
        test::ModalDialogDriver driver;
        QList<Box> boxes;
        // Queued first, because the click below does not return until the error box has been
        // closed.
        answerBox(driver, boxes, QMessageBox::Ok);
        cardsOf(page).first()->findChild<ToggleSwitch*>()->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("禁用启动项失败"));
        QCOMPARE(boxes.first().text, QStringLiteral("当前平台不支持启动项启用/禁用"));
        waitForListing(page);
        // The reloaded card shows the real state again.
        QVERIFY(cardsOf(page).first()->findChild<ToggleSwitch*>()->isChecked());

        const OperationRecord record = log().records().first();
        QCOMPARE(record.action, QStringLiteral("禁用"));
        QVERIFY(!record.success);
        QCOMPARE(record.detail, QStringLiteral("当前平台不支持启动项启用/禁用"));
        QVERIFY(!record.undoable);
        // A change that did not happen leaves nothing to undo, so all three undo fields stay
        // empty.
        QVERIFY(record.undoKind.isEmpty() && record.undoTargetId.isEmpty() && record.undoArg.isEmpty());
    }

    // Three enabled unsigned items at rows 0 to 2: chips, counts, then the batch with one refusal.
    void applyAdviceGoesOnAfterAFailure()
    {
        GatedPlatform fake;
        // More permits than the test needs: nothing is to be held here, the gated fake serves only
        // for its count of listings.
        fake.gate.release(100);
        const QStringList paths{"/opt/batch/a.exe", "/opt/batch/b.exe", "/opt/batch/c.exe"};
        for (const QString& path : paths)
            seedSignature(fake, path, 3);
        fake.runKeyItems =
            QList<StartupItem>{runItem(QStringLiteral("Alpha"), paths.at(0)), runItem(QString(), paths.at(1)),
                               runItem(QStringLiteral("Gamma"), paths.at(2), StartupScopeSystem)};
        // The platform would accept every change, so the one refusal below comes from the missing
        // name of the second item.
        fake.changeResult = ToolResult::success(QStringLiteral("已禁用"));
        StartupPanel page;
        waitForListing(page);

        const QList<QFrame*> cards = cardsOf(page);
        QCOMPARE(cards.size(), 3);
        for (int row = 0; row < 3; ++row) {
            // The impact grows with the row: 2s, 3s and 4s for rows 0, 1 and 2.
            QVERIFY(labelsOf(cards.at(row)).contains(QStringLiteral("高影响 · %1s").arg(row + 2)));
            QVERIFY(labelsOf(cards.at(row)).contains(QStringLiteral("未签名")));
            QVERIFY(
                cards.at(row)->styleSheet().contains(QStringLiteral("border-left: 4px solid %1; border-radius: 8px;")
                                                         .arg(QLatin1String(themeColorDanger()))));
        }
        QVERIFY(labelsOf(cards.at(1)).contains(QStringLiteral("未命名启动项")));
        // The saving is a flat 2 seconds for each item the advice would disable, 3 × 2 = 6, and
        // not the sum of the impacts shown on the cards.
        QCOMPARE(summaryOf(page), QStringLiteral("共 3 个启动项 · AI 建议禁用 3 项 · 可节省 ≈ 6s"));
        QCOMPARE(statusOf(page), QStringLiteral("启用 3 · 禁用 0 · 建议禁用 3 · 预计节省 ≈ 6s"));

        const int listingsBefore = fake.runKeyListings.loadAcquire();
        test::ModalDialogDriver driver;
        QList<Box> boxes;
        // The steps are used in the order they are queued: Yes for the question, then Ok for the
        // report of the failure.
        answerBox(driver, boxes, QMessageBox::Yes);
        answerBox(driver, boxes, QMessageBox::Ok);
        buttonOf(page, QStringLiteral("应用 AI 建议"))->click();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0).title, QStringLiteral("应用 AI 建议"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("将禁用当前可见列表中的 3 个可疑启动项。是否继续？"));
        QVERIFY(boxes.at(0).noIsDefault);
        QCOMPARE(boxes.at(1).title, QStringLiteral("部分启动项禁用失败"));
        // Each failure is listed as name, colon and reason. The refused item has no name, so its
        // line begins with the colon.
        QCOMPARE(boxes.at(1).text, QStringLiteral("已禁用 2 项，失败 1 项。\n\n: 启动项名称不能为空"));
        waitForListing(page);
        // The batch reloads once at its end and not after each item.
        QCOMPARE(fake.runKeyListings.loadAcquire(), listingsBefore + 1);

        const QList<OperationRecord> records = log().records();
        QCOMPARE(records.size(), 3);
        int undoable = 0;
        for (const OperationRecord& record : records) {
            QCOMPARE(record.action, QStringLiteral("禁用"));
            undoable += record.undoable ? 1 : 0;
        }
        // The refused item is logged too but cannot be undone, which gives 3 records and 2
        // undoable ones.
        QCOMPARE(undoable, 2);
        // The nameless item never reached the platform, and Gamma after it was still switched off.
        QCOMPARE(fake.calls().filter(QStringLiteral("setStartupEnabled")),
                 (QStringList{"setStartupEnabled:1:Alpha:0", "setStartupEnabled:0:Gamma:0"}));
    }

    void batchesAskAndNoChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::newRow("restore") << "还原默认"
                                 << "将重新启用当前可见列表中的 1 个已禁用启动项。是否继续？";
        QTest::newRow("apply advice") << "应用 AI 建议"
                                      << "将禁用当前可见列表中的 1 个可疑启动项。是否继续？";
    }

    void batchesAskAndNoChangesNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, question);
        test::FakePlatform fake;
        // Each data row gets its own path, such as /opt/no/restore.exe, because the verdict stays
        // in memory for the next row.
        const QString path = QStringLiteral("/opt/no/%1.exe").arg(QTest::currentDataTag());
        seedSignature(fake, path, 2);
        // One item for each batch: the disabled one counts for restoring and the enabled one with
        // the bad verdict for the advice, so both questions name 1 item.
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("Off"), {}, StartupScopeUser, false),
                                              runItem(QStringLiteral("Bad"), path)};
        fake.changeResult = ToolResult::success();
        StartupPanel page;
        waitForListing(page);
        test::ModalDialogDriver driver;
        QList<Box> boxes;
        answerBox(driver, boxes, QMessageBox::No);
        buttonOf(page, button)->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, question);
        QVERIFY(boxes.first().noIsDefault);
        QVERIFY(log().records().isEmpty());
        QVERIFY(fake.calls().filter(QStringLiteral("setStartupEnabled")).isEmpty());

        // With nothing of its kind visible the batch asks nothing.
        page.findChild<QLineEdit*>()->setText(QStringLiteral("no such item"));
        buttonOf(page, button)->click();
        // Still the one dialog from the first click: the second click opened none and only changed
        // the summary.
        QCOMPARE(driver.dialogsSeen(), 1);
        QVERIFY(summaryOf(page).startsWith(button == QStringLiteral("还原默认")
                                               ? QStringLiteral("没有需要还原的启动项")
                                               : QStringLiteral("没有可应用的 AI 建议")));
    }

    // Only Run keys get a live switch; the others say where they are managed.
    void readOnlyCategoriesHaveDisabledSwitches()
    {
        test::FakePlatform fake;
        StartupItem task = runItem(QStringLiteral("Nightly"));
        task.source = StartupSourceScheduledTask;
        task.enabled = false;
        fake.scheduledTasks = QList<StartupItem>{task};
        StartupPanel page;
        waitForListing(page);
        // The page lists its opening category first, so the wait above lets that end before the
        // switch to the tasks, and the wait below is for the second listing.
        page.setCategory(StartupSourceScheduledTask);
        waitForListing(page);
        auto* toggle = cardsOf(page).first()->findChild<ToggleSwitch*>();
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggle->toolTip(), QStringLiteral("当前状态: 已禁用 · 本页只读展示"));
        QVERIFY(labelsOf(cardsOf(page).first())
                    .contains(QStringLiteral("当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。")));
        // The card carries the first letter of the item's name.
        QVERIFY(labelsOf(cardsOf(page).first()).contains(QStringLiteral("N")));
    }

    // The run fills the cache, repaints column 4 and redraws the cards; it reports nothing.
    void verificationRepaintsFromTheCache()
    {
        test::FakePlatform fake;
        const QString path = QStringLiteral("/opt/verify/tool.exe");
        // Put into the fake only and not verified, so the page starts without a verdict and the
        // card shows a dash until the button is used.
        fake.signatureStatuses.insert(path, 3);
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("Tool"), path),
                                              runItem(QStringLiteral("Twin"), path), runItem(QStringLiteral("NoPath"))};
        StartupPanel page;
        waitForListing(page);
        auto* model = page.findChild<StartupModel*>();
        // Attached after the first listing, so that only the signals of the verification run are
        // counted.
        QSignalSpy repainted(model, &StartupModel::dataChanged);
        QVERIFY(labelsOf(cardsOf(page).first()).contains(QStringLiteral("—")));

        buttonOf(page, QStringLiteral("验证可见行签名"))->click();
        // The button is looked up by its usual text, so this waits until the page shows that text
        // again after the run.
        QTRY_VERIFY(buttonOf(page, QStringLiteral("验证可见行签名")));
        QTRY_COMPARE(repainted.count(), 1);
        // One signal covers column 4 from the first to the last row, not one signal for each
        // verified item.
        QCOMPARE(repainted.first().at(0).toModelIndex(), model->index(0, 4));
        QCOMPARE(repainted.first().at(1).toModelIndex(), model->index(2, 4));
        QCOMPARE(repainted.first().at(2).value<QList<int>>(),
                 (QList<int>{Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole}));
        // Tool and Twin share one path, and it is verified once.
        QCOMPARE(fake.calls().filter(QStringLiteral("verifySignature")), QStringList{"verifySignature:" + path});
        QVERIFY(labelsOf(cardsOf(page).first()).contains(QStringLiteral("未签名")));
        // Both items with the unsigned path now count, 2 × 2 = 4 seconds. The one without a path
        // has no verdict and is not advised against.
        QCOMPARE(summaryOf(page), QStringLiteral("共 3 个启动项 · AI 建议禁用 2 项 · 可节省 ≈ 4s"));

        // Nothing visible with a path: nothing to start.
        page.findChild<QLineEdit*>()->setText(QStringLiteral("NoPath"));
        buttonOf(page, QStringLiteral("验证可见行签名"))->click();
        QCOMPARE(summaryOf(page), QStringLiteral("当前可见行无需验签"));
    }

    void explainHandsOverTheSelectedItem()
    {
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("First")), runItem(QStringLiteral("Second"))};
        StartupPanel page;
        waitForListing(page);
        QSignalSpy explained(&page, &StartupPanel::explainStartupRequested);
        QVERIFY(!buttonOf(page, QStringLiteral("AI 解释启动项"))->isEnabled());
        // Before this nothing is selected and the button is off. Row 1 is the second item, so
        // handing over the first one by mistake would fail below.
        page.selectRow(1);
        QVERIFY(buttonOf(page, QStringLiteral("AI 解释启动项"))->isEnabled());
        QVERIFY(summaryOf(page).startsWith(QStringLiteral("共 2 个启动项 · 已选 Second (用户) · ")));
        QVERIFY(cardsOf(page).at(1)->styleSheet().contains(QLatin1String(themeColorAccent())));
        buttonOf(page, QStringLiteral("AI 解释启动项"))->click();
        QCOMPARE(explained.count(), 1);
        QCOMPARE(explained.first().first().value<StartupItem>().name, QStringLiteral("Second"));
    }

    // The whole reports, with the unsigned user item at model row 1 as the example.
    void reportsAreCopiedWhole()
    {
        test::FakePlatform fake;
        holdReportItems(fake);
        StartupPanel page;
        waitForListing(page);
        // Only Sync counts: the tray is signed, Old Tool is disabled already and the last item has
        // no verdict yet.
        QCOMPARE(summaryOf(page), QStringLiteral("共 4 个启动项 · AI 建议禁用 1 项 · 可节省 ≈ 2s"));

        page.selectRow(1);
        buttonOf(page, QStringLiteral("复制启动项详情"))->click();
        QCOMPARE(clipboardText(), detailsOfSync());
        QCOMPARE(summaryOf(page), QStringLiteral("已复制启动项详情: Sync"));

        page.selectRow(2);
        buttonOf(page, QStringLiteral("复制启动项详情"))->click();
        QCOMPARE(clipboardText(),
                 QStringLiteral("TamberLode 启动项详情\n名称: Old Tool\n来源: 用户\n"
                                "注册表路径: HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\n"
                                "状态: 禁用\n签名状态: 未知\n签名者: (未缓存)\n启动影响: 低影响 · <1s\n"
                                "AI 建议: 当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。\n"
                                "启动命令: (未提供)\n可执行路径: (未解析)"));

        // A search of one blank keeps every item (each has a blank somewhere) and reads as none.
        page.findChild<QLineEdit*>()->setText(QStringLiteral(" "));
        buttonOf(page, QStringLiteral("复制启动快照"))->click();
        // The four items split into 1 signed, 1 unsigned and 2 without a verdict: Old Tool, which
        // has no path and reads 未知, and the never verified one, which reads as a dash. The
        // disabled item is listed as well, as the snapshot covers all that is visible.
        QCOMPARE(
            maskedTime(clipboardText()),
            QStringLiteral(
                "TamberLode 启动项管理快照\n生成时间: <time>\n搜索条件: (无)\n可疑筛选: 全部\n"
                "可见/总数: 4 / 4\n状态统计: 启用 3 · 禁用 1\n"
                "签名统计: 可信 1 · 不可信 0 · 未签名 1 · 未验证 2\n"
                "AI 建议: 建议禁用 1 项 · 预计节省 ≈ 2s\n可见启动项:\n"
                "- [启用] Contoso Tray | 系统 | 已签名 ✓ | 系统核心 | AI 建议: 来源相对可信, 可按使用频率决定是否保留。\n"
                "  签名者: Contoso Ltd\n  命令: \"/opt/report/tray.exe\" /autostart\n"
                "- [启用] Sync | 用户 | 未签名 | 高影响 · 3s | AI 建议: 启动影响偏高且签名不可信, 建议确认来源后禁用。\n"
                "  签名者: (未缓存)\n  命令: \"/opt/report/sync.exe\" /autostart\n"
                "- [禁用] Old Tool | 用户 | 未知 | 低影响 · <1s | 当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。\n"
                "  签名者: (未缓存)\n  命令: (未提供)\n"
                "- [启用] <b>x</b> | 用户 | — | 低影响 · <1s | AI 建议: 先验证数字签名, 再判断是否需要保留开机自启。\n"
                "  签名者: (未缓存)\n  命令: \"/opt/report/never.exe\" /autostart"));
        QCOMPARE(summaryOf(page), QStringLiteral("已复制启动项快照: 4 个可见启动项"));
        QCOMPARE(test::WidgetShot::textColorOf(labelNamed(page, "startup-summary")),
                 QLatin1String(themeColorSuccess()));

        // Alone in the view the item keeps its model row's impact.
        page.findChild<QLineEdit*>()->setText(QStringLiteral("sync"));
        page.findChild<QCheckBox*>()->setChecked(true);
        buttonOf(page, QStringLiteral("复制启动快照"))->click();
        const QStringList lines = clipboardText().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(2), QStringLiteral("搜索条件: sync"));
        QCOMPARE(lines.at(3), QStringLiteral("可疑筛选: 仅看可疑"));
        QCOMPARE(lines.at(4), QStringLiteral("可见/总数: 1 / 4"));
        QVERIFY(lines.at(9).contains(QStringLiteral(" | 高影响 · 3s | ")));
        QCOMPARE(lines.size(), 12);

        // Nothing visible: the snapshot leaves the clipboard alone.
        page.findChild<QLineEdit*>()->setText(QStringLiteral("no such item"));
        QVERIFY(!buttonOf(page, QStringLiteral("复制启动快照"))->isEnabled());
    }

    void detailDialog_data()
    {
        // The row is both the place in holdReportItems() and the place of the card. The values
        // follow the order of the grid labels checked in the test, from the registry path to the
        // advice.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("statusColour");
        const QString userRun = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
        // The dialog adds a hint on how to get the signer, where the copied report says only
        // (未缓存).
        const QString notCached = QStringLiteral("(未缓存, 可点『验证可见行签名』)");
        QTest::newRow("signed system item") << 0 << QStringList{"C", "Contoso Tray", "系统 · 已启用"}
                                            << QStringList{"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                                           "已签名 ✓",
                                                           "Contoso Ltd",
                                                           "系统核心",
                                                           "\"/opt/report/tray.exe\" /autostart",
                                                           "/opt/report/tray.exe",
                                                           "AI 建议: 来源相对可信, 可按使用频率决定是否保留。"}
                                            << QString::fromLatin1(themeColorSuccess());
        QTest::newRow("unsigned user item") << 1 << QStringList{"S", "Sync", "用户 · 已启用"}
                                            << QStringList{userRun,
                                                           "未签名",
                                                           notCached,
                                                           "高影响 · 3s",
                                                           "\"/opt/report/sync.exe\" /autostart",
                                                           "/opt/report/sync.exe",
                                                           "AI 建议: 启动影响偏高且签名不可信, 建议确认来源后禁用。"}
                                            << QString::fromLatin1(themeColorDanger());
        // Only the unsigned verdict is shown in the danger colour. An item that is disabled or has
        // no verdict gets the same colour as a signed one, so its text has to tell them apart.
        QTest::newRow("no command, no path")
            << 2 << QStringList{"O", "Old Tool", "用户 · 已禁用"}
            << QStringList{userRun,
                           "未知",
                           notCached,
                           "低影响 · <1s",
                           "(未提供)",
                           "(未解析)",
                           "当前已禁用。需要时可重新启用, AI 不会把它计入开机优化建议。"}
            << QString::fromLatin1(themeColorSuccess());
        // The initial is the character < itself, taken from the raw name and not from the text
        // inside the tags.
        QTest::newRow("markup name, not verified")
            << 3 << QStringList{"<", "<b>x</b>", "用户 · 已启用"}
            << QStringList{userRun,
                           "—",
                           notCached,
                           "低影响 · <1s",
                           "\"/opt/report/never.exe\" /autostart",
                           "/opt/report/never.exe",
                           "AI 建议: 先验证数字签名, 再判断是否需要保留开机自启。"}
            << QString::fromLatin1(themeColorSuccess());
    }

    // "详情" selects the card and opens the dialog; "复制详情" copies and keeps it open.
    void detailDialog()
    {
        QFETCH(int, row);
        QFETCH(QStringList, header);
        QFETCH(QStringList, values);
        QFETCH(QString, statusColour);
        test::FakePlatform fake;
        holdReportItems(fake);
        StartupPanel page;
        waitForListing(page);
        test::ModalDialogDriver driver;
        DetailDialog seen;
        // Has to be queued before the click, which blocks until the step has closed the dialog.
        readDetailDialog(driver, seen, page);
        // Searched in the card, because each card has its own 详情 button.
        buttonOf(*cardsOf(page).at(row), QStringLiteral("详情"))->click();
        QCOMPARE(driver.dialogsSeen(), 1);
        QVERIFY(!driver.dialog(0)); // destroyed on return

        QCOMPARE(seen.title, QStringLiteral("启动项详情"));
        QCOMPARE(seen.minimumWidth, 560);
        QCOMPARE(seen.header, header);
        QCOMPARE(seen.labels,
                 (QStringList{"注册表路径", "签名状态", "签名者", "启动影响", "启动命令", "可执行路径", "AI 建议"}));
        QCOMPARE(seen.values, values);
        QVERIFY(seen.plainValues);
        QCOMPARE(seen.valueColours.at(1), statusColour.toUpper());
        // The registry path is set in a fixed-width font, the signer is not.
        QVERIFY(seen.valueSheets.at(0).contains(QLatin1String("monospace")));
        QVERIFY(!seen.valueSheets.at(2).contains(QLatin1String("monospace")));
        QVERIFY(seen.openAfterCopy);
        QVERIFY(seen.closeIsDefault);
        QVERIFY(
            seen.clipboardAfterCopy.startsWith(QStringLiteral("TamberLode 启动项详情\n名称: %1\n").arg(header.at(1))));
        // Taken while the dialog was still open, so the page reports the copy at once and not only
        // after closing.
        QCOMPARE(seen.pageSummaryAfterCopy, QStringLiteral("已复制启动项详情: %1").arg(header.at(1)));
        if (row == 1)
            QCOMPARE(seen.clipboardAfterCopy, detailsOfSync());
        // The selection stays.
        QVERIFY(cardsOf(page).at(row)->styleSheet().contains(
            QStringLiteral("border: 1px solid %1;").arg(QLatin1String(themeColorAccent()))));
        QVERIFY(buttonOf(page, QStringLiteral("复制启动项详情"))->isEnabled());
    }

    void detailsOfANamelessItemOnlySelect()
    {
        test::FakePlatform fake;
        fake.runKeyItems = QList<StartupItem>{runItem(QStringLiteral("Named")), runItem(QString())};
        StartupPanel page;
        waitForListing(page);
        test::ModalDialogDriver driver;
        buttonOf(*cardsOf(page).at(1), QStringLiteral("详情"))->click();
        // Gives a dialog that opens late the time to appear, so that the count of 0 means none
        // came.
        QTest::qWait(100);
        QCOMPARE(driver.dialogsSeen(), 0);
        QVERIFY(cardsOf(page).at(1)->styleSheet().contains(
            QStringLiteral("border: 1px solid %1;").arg(QLatin1String(themeColorAccent()))));
        // The card is marked as selected, but the summary names no selected item and the copy
        // button stays off, as there is no name to show.
        QCOMPARE(summaryOf(page), QStringLiteral("共 2 个启动项 · AI 建议禁用 0 项 · 可节省 ≈ 0s"));
        QVERIFY(!buttonOf(page, QStringLiteral("复制启动项详情"))->isEnabled());
    }

    void picturesInBothThemes()
    {
        // QtTest runs the slots in the order they are declared, so the theme switches of this last
        // one come after the slots that compare theme colours.
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            for (bool withItems : {false, true}) {
                // Creating a fake is enough to put it in place, as the page is never handed one.
                // It is therefore created only for the pictures with items; without it the listing
                // fails and gives the failure picture. Declared before the page, it is destroyed
                // after it.
                std::optional<test::FakePlatform> fake;
                if (withItems) {
                    test::FakePlatform& platform = fake.emplace();
                    seedSignature(platform, QStringLiteral("C:/Tools/updater.exe"), 3);
                    seedSignature(platform, QStringLiteral("C:/Program Files/Contoso/tray.exe"), 1);
                    StartupItem off = runItem(QStringLiteral("OneDrive 同步"), QStringLiteral("C:/Users/me/od.exe"),
                                              StartupScopeUser, false);
                    platform.runKeyItems = QList<StartupItem>{
                        runItem(QStringLiteral("Contoso 托盘"), QStringLiteral("C:/Program Files/Contoso/tray.exe"),
                                StartupScopeSystem),
                        runItem(QStringLiteral("更新助手"), QStringLiteral("C:/Tools/updater.exe")), off,
                        runItem(QStringLiteral("<b>raw</b>"))};
                }
                StartupPanel page;
                page.resize(1100, 720);
                page.show();
                // The page has to be on the screen and laid out at its fixed size before it is
                // drawn into a picture.
                QVERIFY(QTest::qWaitForWindowExposed(&page));
                waitForListing(page);
                if (withItems)
                    page.selectRow(0);
                // Lets pending layout and paint events run, so that the picture shows the cards
                // and the selection just made.
                QCoreApplication::processEvents();
                // Gives names such as startup-cards-light and startup-failed-dark, so the pictures
                // of the four rounds do not overwrite each other.
                const QString name = QStringLiteral("startup-%1-%2").arg(withItems ? "cards" : "failed", mode);
                const QString path = test::WidgetShot::save(&page, name);
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
                if (!withItems)
                    continue;
                test::ModalDialogDriver driver;
                // Stays empty unless the step below runs and saves its picture, so the check after
                // the click also proves that the dialog opened.
                QString dialogPath;
                driver.then([&dialogPath, mode](QDialog* dialog) {
                    QCoreApplication::processEvents();
                    dialogPath = test::WidgetShot::save(dialog, QStringLiteral("startup-details-%1").arg(mode));
                    // Without this click the dialog would stay open and the click on 详情 would not
                    // return.
                    test::ModalDialogDriver::clickButton(dialog, QStringLiteral("关闭"));
                });
                buttonOf(*cardsOf(page).at(1), QStringLiteral("详情"))->click();
                QVERIFY(!dialogPath.isEmpty());
                qInfo().noquote() << "picture:" << dialogPath;
            }
        }
    }
};

// The test class is declared in a .cpp with Q_OBJECT, so the moc output has to be included after
// the class. Without it the meta-object that QtTest uses to find the slots is not defined.
TAMBERLODE_GUI_TEST_MAIN(TestStartupPanel)
#include "tst_startuppanel.moc"
