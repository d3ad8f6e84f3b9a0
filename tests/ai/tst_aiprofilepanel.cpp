/*
 * Drives the profile page through its cards and checks the page, the profile store and the
 * clipboard after each action. A test writes a store file, builds an AiProfilePanel, finds a
 * card's button by its text and clicks it. Dialogs block inside that click, so their answers are
 * queued on a ModalDialogDriver beforehand. Cards are replaced when the page refreshes, so a test
 * fetches them again after a change, or compares the old and new pointers to learn whether a
 * refresh took place.
 */
#include "ConnectionTestFixture.h"
#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/pages/AiProfilePanel.h"
#include "ai/pages/ProfileEditDialog.h"
#include "gui/Theme.h"
#include "platform/Dpapi.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"
#include "support/WidgetShot.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QTcpServer>
#include <QVBoxLayout>

using namespace tamberlode;
using namespace tamberlode::test;

namespace {

// Protects the key with this run's own key, so the service can read the profile back in full and
// use, share or test it.
QString sealed(const QString& key)
{
    return QString::fromLatin1(platform::Dpapi::protect(key.toUtf8()));
}

void writeStore(const QString& activeId, const QList<QJsonObject>& profiles)
{
    // QSaveFile does not create directories, so the folder must exist before open().
    QDir().mkpath(AiProfileService::sharedDir());
    QSaveFile file(AiProfileService::storePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(storeJson(activeId, profiles));
    // The store file appears under its real name only at commit(); returning before that leaves no
    // partial file behind.
    QVERIFY(file.commit());
}

QJsonObject storedProfile(const QString& id, const QString& name, const QString& model, const QString& provider,
                          const QString& baseUrl = {})
{
    // The key is derived from the id, so profile "a" gets "sk-a" and no two profiles of a test
    // share a key.
    QJsonObject profile = profileJson(id, name, sealed(QStringLiteral("sk-") + id), model, provider);
    profile["baseUrl"] = baseUrl;
    return profile;
}

// The cards as the page shows them, once the replaced ones are gone.
QList<QFrame*> cardsOf(AiProfilePanel& page)
{
    // Replaced cards waiting for deleteLater() are still children of the page and would be found
    // too. Running the deferred deletes first removes them, which also means that card pointers
    // from before a refresh must not be used after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return page.findChildren<QFrame*>(QStringLiteral("profile-card"));
}

QPushButton* buttonOf(QWidget* card, const QString& text)
{
    // The text must match exactly. A null result is also an answer, for example that the active
    // card has no button to activate it.
    for (QPushButton* button : card->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QStringList labelTexts(QWidget* card)
{
    QStringList texts;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        // The result label is left out because its text depends on tests run from the card;
        // resultOf() reads it instead. Empty labels are dropped so that the lists hold just what
        // can be read.
        if (!label->text().isEmpty() && label->objectName() != QLatin1String("resultLabel"))
            texts << label->text();
    }
    return texts;
}

QLabel* resultOf(QWidget* card)
{
    return card->findChild<QLabel*>(QStringLiteral("resultLabel"));
}

// Answers the next message box with `button` and keeps what it said.
struct BoxAnswer {
    explicit BoxAnswer(ModalDialogDriver& driver, QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        // The step keeps a pointer to this object, so a BoxAnswer must live until its box has been
        // answered. Several of them on one driver are used in the order they were made.
        driver.then([this, button](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            if (!box) {
                text = QStringLiteral("(not a message box)");
                // Closes an unexpected dialog instead of leaving the test stuck in it; the marker
                // text then makes the comparison of the message fail.
                dialog->reject();
                return;
            }
            // Everything is copied before the click, since the box may be gone once it has been
            // answered.
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            icon = box->icon();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(button)->click();
        });
    }

    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

} // namespace

class TestAiProfilePanel : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        removeStoreFiles();
        // The clipboard belongs to the whole application, so text copied by one test would be seen
        // by the next.
        QGuiApplication::clipboard()->clear();
    }

    void withoutProfilesOnlyTheEmptyStateShows()
    {
        AiProfilePanel page;
        QVERIFY(cardsOf(page).isEmpty());
        auto* empty = page.findChild<QLabel*>(QStringLiteral("emptyState"));
        QVERIFY(empty);
        QVERIFY(empty->text().startsWith(QStringLiteral("还没有配置。点右上角「＋ 新建配置」")));
    }

    void cardsShowEachStoredProfile()
    {
        // The active id names no profile: the first card counts as active.
        writeStore(QStringLiteral("gone"),
                   {storedProfile("a", "", "claude-sonnet-4-6", "anthropic"),
                    storedProfile("b", "  <b>Kimi</b> ", "", "openai_compatible", " https://api.moonshot.cn "),
                    storedProfile("c", "", "glm-4.6", "openai_compatible", "   ")});
        AiProfilePanel page;
        const QList<QFrame*> cards = cardsOf(page);
        QCOMPARE(cards.size(), 3);
        QCOMPARE(labelTexts(cards[0]), QStringList({"anthropic", "Anthropic", "☆ 使用中", "model: claude-sonnet-4-6"}));
        QCOMPARE(labelTexts(cards[1]),
                 QStringList({"<b>Kimi</b>", "OpenAI 兼容", "model: (未设)  ·  base: https://api.moonshot.cn"}));
        QCOMPARE(labelTexts(cards[2]), QStringList({"openai_compatible", "OpenAI 兼容", "model: glm-4.6"}));
        // The name contains markup and may come from someone else's share text, so it must be
        // shown letter by letter.
        QCOMPARE(cards[1]->findChild<QLabel*>(QStringLiteral("profileName"))->textFormat(), Qt::PlainText);
        QCOMPARE(cards[1]->findChild<QLabel*>(QStringLiteral("profileInfo"))->textFormat(), Qt::PlainText);
        QVERIFY(!buttonOf(cards[0], QStringLiteral("激活")));
        for (QFrame* card : {cards[1], cards[2]}) {
            for (const char* text : {"激活", "测试", "分享", "编辑", "删除"})
                QVERIFY2(buttonOf(card, QString::fromUtf8(text)), text);
        }
        // The result line takes no part in the card until a test has been started from it.
        QVERIFY(resultOf(cards[0])->isHidden());
    }

    // Nothing caps a name: a very long one is cut in its card (whole in the tool tip) and leaves
    // the page as wide as ever; a direction override shows as a mark instead of turning the
    // rest of the name round.
    void longAndReorderingNamesStayReadable()
    {
        const QString longName = QString(10000, QLatin1Char('W'));
        writeStore("a",
                   {storedProfile("a", longName, "m", "anthropic"),
                    storedProfile("b", QStringLiteral("invoice\u202Egpj.exe"), "m", "anthropic")});
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* page = new AiProfilePanel(&window);
        layout->addWidget(page);
        window.resize(1120, 760);
        // Widths and the cut of the name depend on a real layout, so the window must be shown
        // before they are checked.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A label that asked for room for all 10000 letters would raise the page's minimum width
        // and push the window past its 1120 pixels.
        QVERIFY2(page->minimumSizeHint().width() < 1120, qPrintable(QString::number(page->minimumSizeHint().width())));
        QCOMPARE(window.width(), 1120);
        const QList<QFrame*> cards = cardsOf(*page);
        auto* longLabel = cards[0]->findChild<QLabel*>(QStringLiteral("profileName"));
        // text() still returns the whole name although less of it is drawn; the "elided" property
        // tells that it was cut.
        QCOMPARE(longLabel->text(), longName);
        QVERIFY(longLabel->property("elided").toBool());
        QCOMPARE(longLabel->toolTip(), longName);
        QVERIFY(longLabel->geometry().right() < cards[0]->width());
        // The last button must stay inside the card as well, or a long name would put the actions
        // out of reach.
        QVERIFY(buttonOf(cards[0], QStringLiteral("删除"))->geometry().right() < cards[0]->width());
        auto* markedLabel = cards[1]->findChild<QLabel*>(QStringLiteral("profileName"));
        QCOMPARE(markedLabel->text(), QStringLiteral("invoice<U+202E>gpj.exe"));
    }

    void activateMovesTheMark()
    {
        writeStore("a", {storedProfile("a", "A", "m", "anthropic"), storedProfile("b", "B", "m", "anthropic")});
        AiProfilePanel page;
        buttonOf(cardsOf(page)[1], QStringLiteral("激活"))->click();
        QCOMPARE(AiProfileService::instance().activeProfileId(), QStringLiteral("b"));
        // The cards are fetched anew, because activating a profile refreshes the page and replaces
        // the ones used for the click.
        const QList<QFrame*> cards = cardsOf(page);
        QVERIFY(!labelTexts(cards[0]).contains(QStringLiteral("☆ 使用中")));
        QVERIFY(labelTexts(cards[1]).contains(QStringLiteral("☆ 使用中")));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << QMessageBox::Yes << QStringList{"a"};
        QTest::newRow("no") << QMessageBox::No << QStringList{"a", "b"};
    }

    void deleteAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, left);
        writeStore("a", {storedProfile("a", "A", "m", "anthropic"), storedProfile("b", "B", "m", "anthropic")});
        AiProfilePanel page;
        ModalDialogDriver driver;
        BoxAnswer box(driver, answer);
        // The question box runs inside click(), so the answer queued above is given before this
        // line returns and the results can be checked at once.
        buttonOf(cardsOf(page)[1], QStringLiteral("删除"))->click();
        QCOMPARE(box.title, QStringLiteral("删除配置"));
        QCOMPARE(box.text, QStringLiteral("确定删除这个 AI 配置吗?此操作不可撤销。"));
        // With No as the default, pressing Enter without reading does not delete the profile.
        QCOMPARE(box.defaultButton, QMessageBox::No);
        QStringList ids;
        for (const AiProfile& profile : AiProfileService::instance().profiles())
            ids << profile.id;
        QCOMPARE(ids, left);
        // The page must agree with the store: one card is left after yes, and both remain after
        // no.
        QCOMPARE(cardsOf(page).size(), left.size());
    }

    void pasteImportReadsTheClipboard_data()
    {
        AiProfile shared;
        shared.name = QStringLiteral("共享的");
        shared.provider = AiProvider::OpenAiCompatible;
        shared.baseUrl = QStringLiteral("https://api.deepseek.com");
        shared.apiKey = QStringLiteral("sk-shared");
        shared.model = QStringLiteral("deepseek-chat");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cards");
        // The store starts with one profile, so a successful import gives 2 cards and the rows
        // that fail give 1.
        QTest::newRow("share text") << QString::fromUtf8(AiProfileService::exportEnvelope(shared))
                                    << QMessageBox::Information << "已导入并设为使用中, 可在卡片上核对后再测试连通。"
                                    << 2;
        // A clipboard with nothing but blanks counts as empty and gets a hint, not an error.
        QTest::newRow("blanks") << " \n\t \n"
                                << QMessageBox::Information << "剪贴板为空, 请先复制 ai.profile 分享文本。" << 1;
        QTest::newRow("other text") << R"({"kind":"other"})" << QMessageBox::Warning
                                    << "导入失败: 不是 ai.profile 协议 (kind=other)" << 1;
        // The error quotes the pasted kind: shown as typed, neither a picture nor bold wording.
        QTest::newRow("markup in the kind")
            << R"({"kind":"<img src='file:///tmp/x.png'><b>已导入</b>"})" << QMessageBox::Warning
            << "导入失败: 不是 ai.profile 协议 (kind=<img src='file:///tmp/x.png'><b>已导入</b>)" << 1;
    }

    void pasteImportReadsTheClipboard()
    {
        QFETCH(QString, clipboard);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, message);
        QFETCH(int, cards);
        writeStore("a", {storedProfile("a", "A", "m", "anthropic")});
        AiProfilePanel page;
        QGuiApplication::clipboard()->setText(clipboard);
        ModalDialogDriver driver;
        BoxAnswer box(driver);
        QPushButton* paste = nullptr;
        for (QPushButton* button : page.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("粘贴导入"))
                paste = button;
        }
        paste->click();
        QCOMPARE(box.title, QStringLiteral("粘贴导入"));
        QCOMPARE(box.text, message);
        // The message can quote pasted text, so plain text is required in every case, not just for
        // the row with markup.
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.icon, icon);
        const QList<QFrame*> shown = cardsOf(page);
        QCOMPARE(shown.size(), cards);
        if (cards == 2) {
            // The import is added behind the stored profile, so it is the second card, and the
            // mark has moved to it.
            QCOMPARE(labelTexts(shown[1]).first(), QStringLiteral("共享的"));
            QVERIFY(labelTexts(shown[1]).contains(QStringLiteral("☆ 使用中")));
        }
    }

    void shareCopiesOnlyAfterTheWarning_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("yes") << QMessageBox::Yes;
    }

    void shareCopiesOnlyAfterTheWarning()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        writeStore("a", {storedProfile("a", "A", "claude-sonnet-4-6", "anthropic")});
        const AiProfile profile = AiProfileService::instance().profiles().first();
        AiProfilePanel page;
        // A known text shows later whether the clipboard was left alone.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        ModalDialogDriver driver;
        BoxAnswer warning(driver, answer);
        // Used only when the warning is answered with yes. After no, this step stays queued and
        // the driver has seen a single dialog.
        BoxAnswer done(driver);
        buttonOf(cardsOf(page)[0], QStringLiteral("分享"))->click();
        QCOMPARE(warning.title, QStringLiteral("分享配置"));
        QCOMPARE(warning.icon, QMessageBox::Warning);
        QCOMPARE(warning.defaultButton, QMessageBox::No);
        QVERIFY(warning.text.contains(QStringLiteral("<b>明文 API Key</b>")));
        // Rich text is wanted here, unlike in the import messages, so that the mention of the
        // plain API key stands out in bold.
        QCOMPARE(warning.format, Qt::RichText);

        const QMimeData* content = QGuiApplication::clipboard()->mimeData();
        if (answer == QMessageBox::No) {
            QCOMPARE(driver.dialogsSeen(), 1);
            QCOMPARE(content->text(), QStringLiteral("before"));
            return;
        }
        QCOMPARE(done.text, QStringLiteral("ai.profile 分享文本已复制到剪贴板。"));
        QCOMPARE(content->text(), QString::fromUtf8(AiProfileService::exportEnvelope(profile)));
        // These two formats ask clipboard managers, on Windows and on KDE, not to keep the
        // content, because it holds the key in plain text.
        QVERIFY(content->hasFormat(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing")));
        QCOMPARE(content->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    }

    void anIncompleteProfileIsNeitherSharedNorTested()
    {
        // A model made of blanks counts as missing. The key of this profile is present, so the
        // model alone makes it incomplete.
        writeStore("a", {storedProfile("a", "A", "  ", "anthropic"), storedProfile("b", "B", "m", "anthropic")});
        const QByteArray before = fileBytes(AiProfileService::storePath());
        AiProfilePanel page;
        QFrame* card = cardsOf(page)[0];
        ModalDialogDriver driver;
        BoxAnswer box(driver);
        buttonOf(card, QStringLiteral("分享"))->click();
        QCOMPARE(box.text, QStringLiteral("该配置不完整 (缺 Model 或 API Key), 无法分享。"));

        buttonOf(card, QStringLiteral("测试"))->click();
        // Sharing reports the problem in a box, while testing reports it in the card. No second
        // answer is queued, as no dialog is expected here.
        QVERIFY(!resultOf(card)->isHidden());
        QCOMPARE(shownText(resultOf(card)), QStringLiteral("配置不完整 (缺 API Key 或 Model)"));
        QVERIFY(!AiService::instance().isBusy());
        // Testing a complete profile makes it the active one; a refused test must not write to the
        // store at all.
        QCOMPARE(fileBytes(AiProfileService::storePath()), before);
    }

    // A successful card test makes its profile active; the badge follows at the refresh 1.5 s later.
    void aSuccessfulCardTestMovesTheMarkLater()
    {
        LoopbackHttpServer server;
        server.setJson(kMessagesPath, anthropicReply("<i>我在听</i>"));
        AiProfileService& store = AiProfileService::instance();
        // The first profile is active and the second is merely stored, so testing the second has a
        // mark to move.
        QVERIFY(store.saveActiveProfile(standInProfile(server, QStringLiteral("first"))));
        QVERIFY(!store.upsertProfile(standInProfile(server, QStringLiteral("second"))).isEmpty());
        AiProfilePanel page;
        QList<QFrame*> cards = cardsOf(page);
        QPushButton* test = buttonOf(cards[1], QStringLiteral("测试"));
        test->click();
        // The text is in place as soon as click() returns, before any reply can have been handled.
        QCOMPARE(shownText(resultOf(cards[1])), QStringLiteral("正在调用 %1 …").arg(server.url().toString()));
        QVERIFY(!test->isEnabled());
        buttonOf(cards[0], QStringLiteral("测试"))->click(); // one card test at a time
        QTRY_COMPARE(shownText(resultOf(cards[1])), QStringLiteral("✓ 连通成功: <i>我在听</i>"));
        // The click on the first card while the second was being tested sent no request of its
        // own.
        QCOMPARE(server.requests().size(), 1);
        // The store already has the new active profile, although the page still shows the old
        // mark.
        QCOMPARE(store.profiles().at(1).id, store.activeProfileId());
        // Not yet rebuilt: the old cards, the old mark, the button still off.
        QCOMPARE(cardsOf(page), cards);
        QVERIFY(labelTexts(cards[0]).contains(QStringLiteral("☆ 使用中")));
        QVERIFY(!test->isEnabled());

        // The refresh comes after 1.5 s, so 3 s leaves room for a slow machine. New card pointers
        // are the sign that it happened.
        QTRY_VERIFY_WITH_TIMEOUT(cardsOf(page) != cards, 3000);
        cards = cardsOf(page);
        QVERIFY(!labelTexts(cards[0]).contains(QStringLiteral("☆ 使用中")));
        QVERIFY(labelTexts(cards[1]).contains(QStringLiteral("☆ 使用中")));
        QVERIFY(buttonOf(cards[1], QStringLiteral("测试"))->isEnabled());
    }

    void aFailedCardTestLeavesItsReason()
    {
        LoopbackHttpServer server;
        server.setJson(kMessagesPath, R"({"error":{"message":"bad <key>"}})", 401);
        writeStore("a", {storedProfile("a", "A", "m", "anthropic")});
        AiProfileService& store = AiProfileService::instance();
        // Adding a profile does not activate it, so profile a is still the active one when the
        // test starts.
        QVERIFY(!store.upsertProfile(standInProfile(server)).isEmpty());
        AiProfilePanel page;
        QList<QFrame*> cards = cardsOf(page);
        QPushButton* test = buttonOf(cards[1], QStringLiteral("测试"));
        test->click();
        QTRY_VERIFY(test->isEnabled());
        QVERIFY(shownText(resultOf(cards[1])).startsWith(QStringLiteral("✗ 失败: ")));
        // The server's message reaches the card with its angle brackets intact, not swallowed as
        // markup.
        QVERIFY(shownText(resultOf(cards[1])).contains(QStringLiteral("bad <key>")));
        // The tested profile has become active even though its call failed.
        QCOMPARE(store.activeProfileId(), store.profiles().at(1).id);
        // Longer than the 1.5 s after which a success would refresh. A refresh would replace the
        // card and wipe the reason from it.
        QTest::qWait(1700); // no refresh follows a failure
        QCOMPARE(cardsOf(page), cards);
    }

    // A test started within 1.5 s of a success keeps its card through the first test's refresh.
    void aLaterTestIsNotDisturbedByTheDelayedRefresh()
    {
        LoopbackHttpServer server;
        server.setJson(kMessagesPath, anthropicReply("ok"));
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        AiProfile waiting = standInProfile(server, QStringLiteral("waiting"));
        // The connection is accepted by the system but nobody answers, so this second test keeps
        // running until it is cancelled.
        waiting.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
        AiProfileService& store = AiProfileService::instance();
        QVERIFY(store.saveActiveProfile(standInProfile(server, QStringLiteral("answers"))));
        QVERIFY(!store.upsertProfile(waiting).isEmpty());
        // Made with new because the test deletes the page itself while a request is still open.
        auto* page = new AiProfilePanel;
        const QList<QFrame*> cards = cardsOf(*page);
        QPushButton* first = buttonOf(cards[0], QStringLiteral("测试"));
        first->click();
        QTRY_VERIFY(shownText(resultOf(cards[0])).startsWith(QStringLiteral("✓ 连通成功")));
        buttonOf(cards[1], QStringLiteral("测试"))->click();
        QVERIFY(AiService::instance().isBusy());
        // Waits past the moment, 1.5 s after the first success, at which the refresh would come.
        QTest::qWait(1800);
        // Equal pointers mean that the running test still has its card, and with it the label its
        // result will go to.
        QCOMPARE(cardsOf(*page), cards);
        QVERIFY(shownText(resultOf(cards[1])).startsWith(QStringLiteral("正在调用")));

        delete page; // the waiting request goes with the page
        QVERIFY(!AiService::instance().isBusy());
    }

    // A theme change rebuilds the settings page, also while a box or the editor of this page
    // waits; nothing of the page may be touched afterwards.
    void thePageMayGoWhileItsDialogsWait_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("delete question") << "删除";
        QTest::newRow("share warning") << "分享";
        QTest::newRow("editor") << "编辑";
    }

    void thePageMayGoWhileItsDialogsWait()
    {
        QFETCH(QString, button);
        writeStore("a", {storedProfile("a", "A", "m", "anthropic")});
        const QByteArray before = fileBytes(AiProfileService::storePath());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // QPointer turns null when the page is destroyed, which is how the test learns that the
        // deletion really took place.
        QPointer<AiProfilePanel> page = new AiProfilePanel;
        ModalDialogDriver driver;
        // Runs inside the dialog's event loop, so the page goes while its own click handler is
        // still waiting. The code after the dialog then has to notice this before it uses the page
        // again.
        driver.then([&page](QDialog*) { delete page.data(); });
        buttonOf(cardsOf(*page)[0], button)->click();
        QVERIFY(!page);
        QCOMPARE(driver.dialogsSeen(), 1);
        // With the page gone, the pending action must be dropped as well: no profile deleted or
        // changed, and no key copied.
        QCOMPARE(fileBytes(AiProfileService::storePath()), before);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // Run under Xvfb: the page with three cards and the editor, light and dark, for a person to look at.
    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        writeStore("b",
                   {storedProfile("a", "Claude 主力", "claude-opus-4-8", "anthropic"),
                    storedProfile("b", "DeepSeek", "deepseek-chat", "openai_compatible", "https://api.deepseek.com"),
                    storedProfile("c", "", "", "openai_compatible")});
        for (const char* mode : {"light", "dark"}) {
            // The theme comes first in each round, because the window's style sheet reads the
            // background colour while it is being built.
            WidgetShot::useTheme(mode);
            QWidget window;
            window.setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(themeColorBackground())));
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(24, 24, 24, 24);
            auto* page = new AiProfilePanel(&window);
            layout->addWidget(page);
            layout->addStretch();
            window.resize(1100, 720);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The third profile has no model, so its test fails without any network and the
            // picture includes a card with a result.
            QFrame* failing = cardsOf(*page)[2];
            buttonOf(failing, QStringLiteral("测试"))->click();
            QTRY_VERIFY(buttonOf(failing, QStringLiteral("测试"))->isEnabled());
            const QString path = WidgetShot::save(&window, QStringLiteral("ai-profiles-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;

            ProfileEditDialog dialog(QStringLiteral("b"), &window);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Testing with an empty key field lets the picture show the editor after a test that
            // had no key typed in.
            dialog.findChild<QLineEdit*>(QStringLiteral("keyEdit"))->clear();
            dialog.findChild<QPushButton*>(QStringLiteral("testButton"))->click();
            const QString dialogPath = WidgetShot::save(&dialog, QStringLiteral("profile-editor-%1").arg(mode));
            QVERIFY(!dialogPath.isEmpty());
            qInfo().noquote() << "picture:" << dialogPath;
        }
        // The theme is set for the whole program, so the light one is put back for whatever runs
        // next.
        WidgetShot::useTheme("light");
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the code that moc generates for it has
// to be included below, after the definition.
TAMBERLODE_GUI_TEST_MAIN(TestAiProfilePanel)
#include "tst_aiprofilepanel.moc"
