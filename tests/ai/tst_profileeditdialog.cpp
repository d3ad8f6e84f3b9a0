/*
 * Drives the profile editing dialog through its child widgets and checks three outcomes: what the
 * form shows, what reaches the profile store, and what a local HTTP server receives. Tests build a
 * dialog, wrap it in a Form, then type, choose and click; results are read from the widgets or
 * from AiProfileService::instance(). That store and AiService are shared by the whole process, so
 * init() runs before each test and data row, and the profile counts below rely on it. Within a
 * test a preset is chosen before the fields are filled, because choosing one overwrites base URL
 * and model.
 */
#include "ConnectionTestFixture.h"
#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "ai/AiProtocol.h"
#include "ai/AiService.h"
#include "ai/pages/ProfileEditDialog.h"
#include "support/GuiTestMain.h"
#include "support/ModalDialogDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>

using namespace tamberlode;
using namespace tamberlode::test;

// Lets AiProvider be a column type in the data tables. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(tamberlode::AiProvider)

namespace {

// The dialog's fields as a user reaches them.
struct Form {
    // findChild gives null when no child has the requested type and object name, so these strings
    // must match the names the dialog sets on its widgets.
    explicit Form(ProfileEditDialog& dialog)
        : provider(dialog.findChild<QComboBox*>("providerCombo"))
        , name(dialog.findChild<QLineEdit*>("nameEdit"))
        , baseUrl(dialog.findChild<QLineEdit*>("baseUrlEdit"))
        , key(dialog.findChild<QLineEdit*>("keyEdit"))
        , keyToggle(dialog.findChild<QPushButton*>("keyToggleButton"))
        , model(dialog.findChild<QComboBox*>("modelCombo"))
        , test(dialog.findChild<QPushButton*>("testButton"))
        , result(dialog.findChild<QLabel*>("resultLabel"))
    {
        // Save is looked up by its caption instead of an object name; without a button of exactly
        // this text, save stays null.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("保存"))
                save = button;
        }
    }

    // findText gives -1 for an unknown label, which would clear the selection, so labels must be
    // spelled exactly as in the combo. Choosing the row that is already current emits no change
    // signal.
    void choose(const QString& label) { provider->setCurrentIndex(provider->findText(label)); }

    // Lists the drop-down entries only. Text typed into the editable combo is not among them,
    // which is why tests check currentText() separately.
    QStringList models() const
    {
        QStringList ids;
        for (int i = 0; i < model->count(); ++i)
            ids << model->itemText(i);
        return ids;
    }

    QComboBox* provider;
    QLineEdit* name;
    QLineEdit* baseUrl;
    QLineEdit* key;
    QPushButton* keyToggle;
    QComboBox* model;
    QPushButton* test;
    QLabel* result;
    QPushButton* save = nullptr;
};

// Clicks Save and answers the box it may raise; the box's text, empty when none came.
QString saveAnsweringBox(Form& form)
{
    // The answer is set up before the click: a box run with exec() keeps click() from returning
    // until something closes it.
    ModalDialogDriver driver;
    QString text;
    driver.then([&text](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // A dialog of another kind gets a text of its own, so a caller that expects an empty
        // string or a certain message fails instead of passing by accident.
        text = box ? box->text() : QStringLiteral("(not a message box)");
        dialog->accept();
    });
    form.save->click();
    return text;
}

} // namespace

class TestProfileEditDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row does
    // not see the profiles an earlier one stored.
    void init() { removeStoreFiles(); }

    void newDialogStartsOnTheFirstPreset()
    {
        // An empty id opens the dialog for a new profile; the editing test passes the id of a
        // stored one.
        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("新建 AI 配置"));
        QCOMPARE(form.provider->count(), 8);
        // The item data is the preset's row number, which the editing test compares as well.
        QCOMPARE(form.provider->currentData().toInt(), 0);
        // Children of a dialog that is not on screen are never visible, so isVisible() could not
        // tell the rows apart. isHidden() reports whether the field itself was hidden.
        QVERIFY(form.baseUrl->isHidden());
        QCOMPARE(form.models(),
                 QStringList({"claude-opus-4-8", "claude-opus-4-7", "claude-sonnet-4-6", "claude-sonnet-4-5",
                              "claude-haiku-4-5"}));
        QCOMPARE(form.model->currentText(), QStringLiteral("claude-opus-4-8"));
        // focusWidget() names the child that would take the focus, and works without the window
        // being active.
        QCOMPARE(dialog.focusWidget(), form.name);

        // Choosing a preset replaces what was typed.
        form.model->setEditText(QStringLiteral("typed-model"));
        form.choose(QStringLiteral("DeepSeek (OpenAI 兼容)"));
        QVERIFY(!form.baseUrl->isHidden());
        QCOMPARE(form.baseUrl->text(), QStringLiteral("https://api.deepseek.com"));
        QCOMPARE(form.models(), QStringList({"deepseek-chat", "deepseek-reasoner"}));
        QCOMPARE(form.model->currentText(), QStringLiteral("deepseek-chat"));

        // Going back to the Anthropic row empties the field as well as hiding it, so a typed
        // address does not stay behind where the user cannot see it.
        form.baseUrl->setText(QStringLiteral("https://typed.example"));
        form.choose(QStringLiteral("Anthropic 官方"));
        QVERIFY(form.baseUrl->isHidden());
        QCOMPARE(form.baseUrl->text(), QString());
        QCOMPARE(form.model->currentText(), QStringLiteral("claude-opus-4-8"));

        // The custom row offers no models and must also clear the current text, or the model of
        // the row before would remain in the field.
        form.choose(QStringLiteral("其它 OpenAI 兼容 (自定义 Base URL)"));
        QCOMPARE(form.models(), QStringList());
        QCOMPARE(form.model->currentText(), QString());
    }

    // Editing maps the stored protocol and base URL back to a row, without the row's own
    // defaults replacing what was stored.
    void editingShowsTheStoredProfileUnderItsRow_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("model");
        // Expected preset row: 0 is Anthropic with its hidden base URL, 1 the other Anthropic row,
        // 2 to 6 the named OpenAI-compatible providers, 7 the custom one.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("models");
        const auto anthropic = AiProvider::Anthropic;
        const auto openAi = AiProvider::OpenAiCompatible;
        const QStringList openAiModels{"gpt-4o", "gpt-4o-mini", "gpt-4.1"};
        // An exact match of the base URL finds row 6. The stored model is the second of the list
        // and must stay selected instead of falling back to the first, gpt-4o.
        QTest::newRow("openai preset unchanged") << openAi << "https://api.openai.com"
                                                 << "gpt-4o-mini" << 6 << openAiModels;
        // One trailing slash is enough to miss the preset. Row 7 has no models of its own, so the
        // list holds just the stored one.
        QTest::newRow("openai preset with slash") << openAi << "https://api.openai.com/"
                                                  << "gpt-4o" << 7 << QStringList{"gpt-4o"};
        QTest::newRow("openai preset with path") << openAi << "https://api.openai.com/v2"
                                                 << "gpt-4o" << 7 << QStringList{"gpt-4o"};
        QTest::newRow("preset in other case")
            << openAi << "HTTPS://API.Groq.com/OpenAI"
            << "llama-3.1-8b-instant" << 3
            << QStringList{"llama-3.3-70b-versatile", "llama-3.1-8b-instant", "openai/gpt-oss-120b"};
        QTest::newRow("edited deepseek base") << openAi << "https://api.deepseek.com/beta"
                                              << "deepseek-chat" << 7 << QStringList{"deepseek-chat"};
        // A blank base is not mapped to the OpenAI row, although that row's address is the default
        // for this protocol; it stays blank under the custom row.
        QTest::newRow("openai-compatible blank base") << openAi << ""
                                                      << "local-model" << 7 << QStringList{"local-model"};
        // For the Anthropic protocol the base only decides between two rows: blank gives row 0,
        // anything else row 1.
        QTest::newRow("anthropic blank base") << anthropic << ""
                                              << "claude-haiku-4-5" << 0
                                              << QStringList{"claude-opus-4-8", "claude-opus-4-7", "claude-sonnet-4-6",
                                                             "claude-sonnet-4-5", "claude-haiku-4-5"};
        // The model claude-x is not among the row's four, so it is added at the end as a fifth
        // entry. A stored model the row already lists, as in the case above, is not added twice.
        QTest::newRow("anthropic any base")
            << anthropic << "https://relay.example"
            << "claude-x" << 1
            << QStringList{"claude-opus-4-8", "claude-sonnet-4-6", "claude-sonnet-4-5", "claude-haiku-4-5", "claude-x"};
    }

    void editingShowsTheStoredProfileUnderItsRow()
    {
        QFETCH(AiProvider, provider);
        QFETCH(QString, baseUrl);
        QFETCH(QString, model);
        QFETCH(int, row);
        QFETCH(QStringList, models);
        AiProfile profile;
        profile.name = QStringLiteral("stored");
        profile.provider = provider;
        profile.baseUrl = baseUrl;
        profile.apiKey = QStringLiteral("sk-stored");
        profile.model = model;
        const QString id = AiProfileService::instance().upsertProfile(profile);
        // An empty id would open the dialog for a new profile, and the checks below would then
        // test the wrong mode.
        QVERIFY(!id.isEmpty());

        ProfileEditDialog dialog(id, nullptr);
        Form form(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("编辑 AI 配置"));
        QCOMPARE(form.provider->currentData().toInt(), row);
        // Row 0 is the only one that hides the field.
        QCOMPARE(form.baseUrl->isHidden(), row == 0);
        // Compared with the stored string as it is: a trailing slash or unusual case must survive
        // the mapping to a row.
        QCOMPARE(form.baseUrl->text(), baseUrl);
        QCOMPARE(form.name->text(), QStringLiteral("stored"));
        QCOMPARE(form.key->text(), QStringLiteral("sk-stored"));
        QCOMPARE(form.key->echoMode(), QLineEdit::Password);
        QCOMPARE(form.models(), models);
        QCOMPARE(form.model->currentText(), model);
    }

    void saveStoresTheTrimmedFields_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedBase");
        // A name of spaces counts as blank and is replaced by a name for the protocol, not for the
        // preset: both Anthropic rows below expect "anthropic".
        QTest::newRow("anthropic, blank name") << "Anthropic 官方"
                                               << "" << AiProvider::Anthropic << "anthropic"
                                               << "";
        // The two leading spaces and the trailing one must be gone from the stored address.
        QTest::newRow("custom, blank name")
            << "其它 OpenAI 兼容 (自定义 Base URL)"
            << "  http://127.0.0.1:8000 " << AiProvider::OpenAiCompatible << "openai_compatible"
            << "http://127.0.0.1:8000";
        // This row shows the base URL field, yet leaving it blank is accepted and stored as blank.
        QTest::newRow("claude code, blank base") << "Claude Code 客户端 (自定义 /v1/messages)"
                                                 << "" << AiProvider::Anthropic << "anthropic"
                                                 << "";
    }

    void saveStoresTheTrimmedFields()
    {
        QFETCH(QString, preset);
        QFETCH(QString, baseUrl);
        QFETCH(AiProvider, provider);
        QFETCH(QString, storedName);
        QFETCH(QString, storedBase);
        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        // Must come before the setText calls, since choosing a preset replaces the base URL and
        // the model.
        form.choose(preset);
        form.name->setText(QStringLiteral("   "));
        form.baseUrl->setText(baseUrl);
        form.key->setText(QStringLiteral("  sk-typed \t"));
        form.model->setEditText(QStringLiteral(" model-typed-by-hand "));
        // An empty text means that no box came up, so the save was accepted without a complaint.
        QCOMPARE(saveAnsweringBox(form), QString());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const QList<AiProfile> stored = AiProfileService::instance().profiles();
        QCOMPARE(stored.size(), 1);
        // The id the dialog reports has to be that of the stored entry, so that a caller can find
        // the profile again.
        QCOMPARE(dialog.savedProfileId(), stored.first().id);
        QCOMPARE(stored.first().provider, provider);
        QCOMPARE(stored.first().name, storedName);
        QCOMPARE(stored.first().baseUrl, storedBase);
        QCOMPARE(stored.first().apiKey, QStringLiteral("sk-typed"));
        QCOMPARE(stored.first().model, QStringLiteral("model-typed-by-hand"));
    }

    void saveRefusesAMissingKeyOrModel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::newRow("blank key") << ""
                                   << "claude-opus-4-8";
        // Three spaces are as good as no key: the check works on the trimmed text.
        QTest::newRow("key of spaces") << "   "
                                       << "claude-opus-4-8";
        QTest::newRow("model of spaces") << "sk-1"
                                         << "  ";
    }

    void saveRefusesAMissingKeyOrModel()
    {
        QFETCH(QString, key);
        QFETCH(QString, model);
        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        // A new dialog already has a model from its first preset, so key and model are both set
        // here to leave just one of them missing.
        form.key->setText(key);
        form.model->setEditText(model);
        QCOMPARE(saveAnsweringBox(form), QStringLiteral("API Key 和 Model 是必填字段。"));
        QCOMPARE(dialog.result(), 0); // still open
        // A refused save leaves the input as typed, spaces included, for the user to correct.
        QCOMPARE(form.key->text(), key);
        QVERIFY(AiProfileService::instance().profiles().isEmpty());

        // The test button refuses the same input, but in the result label instead of a box. It
        // also must store nothing, although a test with complete fields does store the profile.
        form.test->click();
        QCOMPARE(shownText(form.result), QStringLiteral("API Key 和 Model 不能为空"));
        QVERIFY(AiProfileService::instance().profiles().isEmpty());
    }

    void keyToggleShowsAndHidesTheKey()
    {
        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        // The caption names what the next click will do: "显示" (show) while the key is masked, "隐藏"
        // (hide) while it is readable.
        QCOMPARE(form.keyToggle->text(), QStringLiteral("显示"));
        form.keyToggle->click();
        QCOMPARE(form.key->echoMode(), QLineEdit::Normal);
        QCOMPARE(form.keyToggle->text(), QStringLiteral("隐藏"));
        form.keyToggle->click();
        QCOMPARE(form.key->echoMode(), QLineEdit::Password);
        QCOMPARE(form.keyToggle->text(), QStringLiteral("显示"));
    }

    // The test stores the entered profile as the active one and reports the provider's answer.
    void testReportsTheProvidersAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // 26 times three characters plus two makes 80. The cut at 50 keeps 16 whole repeats, 48
        // characters, and the first two of the next.
        const QString eighty = QString(QStringLiteral("听到了")).repeated(26) + QStringLiteral("好的");
        QTest::newRow("reply cut at 50") << 200 << anthropicReply(eighty) << "✓ 连通成功: " + eighty.left(50);
        // The tags and the ampersand have to appear as literal text, not be taken as formatting.
        QTest::newRow("reply with markup") << 200 << anthropicReply("<b>hi</b> & bye") << "✓ 连通成功: <b>hi</b> & bye";
        const QByteArray denied = R"({"error":{"type":"authentication_error","message":"invalid x-api-key <key>"}})";
        // The expected text is built with the same AiProtocol function, so this row checks the
        // prefix and that the text arrives whole, not its wording.
        QTest::newRow("401") << 401 << denied << "✗ 失败: " + AiProtocol::httpErrorText(401, QString::fromUtf8(denied));
    }

    void testReportsTheProvidersAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        // Declared before the dialog and so destroyed after it: the server is there for as long as
        // the dialog may use it.
        LoopbackHttpServer server;
        server.setJson(kMessagesPath, body, status);
        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        // This row uses the Anthropic protocol and shows the base URL field, so the request can be
        // pointed at the local server. The model comes with the preset.
        form.choose(QStringLiteral("Claude Code 客户端 (自定义 /v1/messages)"));
        form.baseUrl->setText(server.url().toString());
        form.key->setText(QStringLiteral("sk-test"));

        form.test->click();
        // Read straight after the click, before the event loop has run again, so the answer cannot
        // have replaced the progress text yet.
        QCOMPARE(shownText(form.result), QStringLiteral("正在调用 %1 …").arg(server.url().toString()));
        QVERIFY(!form.test->isEnabled());
        // The button being enabled again marks the end of the test; waiting for it runs the event
        // loop that delivers the answer.
        QTRY_VERIFY(form.test->isEnabled());
        QCOMPARE(shownText(form.result), shown);
        QCOMPARE(form.key->echoMode(), QLineEdit::Password);

        const QList<LoopbackHttpServer::Request> requests = server.requests();
        // Exactly one request, for the 401 row too: a refusal is not tried again.
        QCOMPARE(requests.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(requests.first().body).object();
        QCOMPARE(sent["messages"].toArray().first()["content"].toString(),
                 QStringLiteral("回一句话证明你在听 (中文不超过 20 字)"));
        // Stored and active whatever the answer.
        AiProfileService& store = AiProfileService::instance();
        QCOMPARE(store.profiles().size(), 1);
        QCOMPARE(store.activeProfile()->baseUrl, server.url().toString());
    }

    void aTestedProfileIsUpdatedBySaveAndKeptByCancel_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }

    void aTestedProfileIsUpdatedBySaveAndKeptByCancel()
    {
        QFETCH(bool, save);
        LoopbackHttpServer server;
        server.setJson(kMessagesPath, anthropicReply("ok"));
        AiProfileService& store = AiProfileService::instance();
        // With another profile already stored, the counts and the active id show whether the
        // dialog touched its own entry or a different one.
        QVERIFY(!store.upsertProfile(standInProfile(server, QStringLiteral("other"))).isEmpty());

        ProfileEditDialog dialog(QString(), nullptr);
        Form form(dialog);
        form.choose(QStringLiteral("Claude Code 客户端 (自定义 /v1/messages)"));
        form.baseUrl->setText(server.url().toString());
        form.key->setText(QStringLiteral("sk-test"));
        form.name->setText(QStringLiteral("before"));
        form.test->click();
        QTRY_VERIFY(form.test->isEnabled());
        // Testing stores the profile and makes it active, so its id can be read here before the
        // dialog is saved or cancelled.
        const QString testedId = store.activeProfileId();

        // Renamed after the test: the stored name later tells whether this last edit was written.
        form.name->setText(QStringLiteral("after"));
        if (save) {
            QCOMPARE(saveAnsweringBox(form), QString());
            // Save must update the entry that the test created. A second entry would bring a new
            // id and raise the count below from two to three.
            QCOMPARE(dialog.savedProfileId(), testedId);
        } else {
            // Cancel drops the later edit but does not take back what the test stored, so the name
            // stays "before" and the profile stays active.
            dialog.reject();
        }
        const QList<AiProfile> stored = store.profiles();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(store.activeProfileId(), testedId);
        QCOMPARE(store.activeProfile()->name, save ? QStringLiteral("after") : QStringLiteral("before"));
    }

    void closingWhileTestingCancelsTheRequest()
    {
        QTcpServer silent; // takes the request and never answers
        // No port is given, so the system picks a free one, which serverPort() reports for the URL
        // below.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // On the heap, so that the test can destroy it while the request is still under way.
        auto* dialog = new ProfileEditDialog(QString(), nullptr);
        Form form(*dialog);
        form.choose(QStringLiteral("Claude Code 客户端 (自定义 /v1/messages)"));
        form.baseUrl->setText(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        form.key->setText(QStringLiteral("sk-test"));
        form.test->click();
        QVERIFY(AiService::instance().isBusy());
        delete dialog;
        // AiService lives on after the dialog, so destroying the dialog has to end the request. No
        // event loop runs between the two lines: the service must be free at once, not some time
        // later.
        QVERIFY(!AiService::instance().isBusy());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestProfileEditDialog)
#include "tst_profileeditdialog.moc"
