#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "support/FifoWatchdog.h"
#include "support/FileTree.h"
#include "support/MessageRecorder.h"
#include "support/TestMain.h"

#include <QDir>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace tamberlode;
using namespace tamberlode::test;

Q_DECLARE_METATYPE(tamberlode::AiProvider)

class TestAiProfileService : public QObject {
    Q_OBJECT

private:
    static AiProfile usable(const QString& name, const QString& key = QStringLiteral("sk-test-key"))
    {
        AiProfile profile;
        profile.name = name;
        profile.apiKey = key;
        profile.model = QStringLiteral("claude-sonnet-4-5");
        return profile;
    }

    static QStringList names(const QList<AiProfile>& profiles)
    {
        QStringList list;
        for (const AiProfile& profile : profiles)
            list << profile.name;
        return list;
    }

    static bool isFreshId(const QString& id)
    {
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        return uuid.match(id).hasMatch();
    }

    void writeStore(const QString& activeId, const QList<QJsonObject>& profiles)
    {
        m_files.file(AiProfileService::storePath(), storeJson(activeId, profiles));
    }

    FileTree m_files;

private slots:
    void init() { removeStoreFiles(); }

    void emptyWithoutAnyFile()
    {
        AiProfileService service;
        MessageRecorder recorder;
        QVERIFY(service.profiles().isEmpty());
        QCOMPARE(service.activeProfileId(), QString());
        QVERIFY(!service.activeProfile());
        QVERIFY(!service.removeProfile(QStringLiteral("x")));
        QVERIFY(!service.setActiveProfile(QStringLiteral("x")));
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService]"), 0);
        QVERIFY(!QFile::exists(AiProfileService::storePath()));
    }

    void savedStoreIsIndentedVersionTwoWithProtectedKeys()
    {
        AiProfileService service;
        QSignalSpy changed(&service, &AiProfileService::profileChanged);
        AiProfile profile = usable(QStringLiteral(" 工作 "), QStringLiteral("sk-ant-VERY-SECRET-0042"));
        profile.provider = AiProvider::OpenAiCompatible;
        profile.baseUrl = QStringLiteral(" https://llm.example/ ");
        profile.model = QStringLiteral(" gpt-4o ");
        const QString id = service.upsertProfile(profile);
        QVERIFY2(isFreshId(id), qPrintable(id));
        QCOMPARE(changed.count(), 1);

        const QByteArray content = fileBytes(AiProfileService::storePath());
        QVERIFY(!content.contains("sk-ant-VERY-SECRET-0042"));
        QVERIFY(!content.contains(QByteArray("sk-ant-VERY-SECRET-0042").toBase64()));
        QVERIFY(content.contains("\n    \"activeId\": \""));
        const QJsonObject root = storeRoot();
        QCOMPARE(root.keys(), QStringList({"activeId", "profiles", "version"}));
        QCOMPARE(root.value("version").toInt(), 2);
        QCOMPARE(root.value("activeId").toString(), id);
        const QJsonObject stored = root.value("profiles").toArray().first().toObject();
        QCOMPARE(stored.keys(), QStringList({"apiKeyEnc", "baseUrl", "id", "model", "name", "provider"}));
        QCOMPARE(stored.value("provider").toString(), QStringLiteral("openai_compatible"));
        QCOMPARE(stored.value("baseUrl").toString(), profile.baseUrl); // nothing trimmed on store
        QCOMPARE(stored.value("name").toString(), profile.name);

        const std::optional<AiProfile> active = service.activeProfile();
        QVERIFY(active);
        QCOMPARE(active->apiKey, profile.apiKey);
        QCOMPARE(active->model, profile.model);
        QCOMPARE(active->provider, AiProvider::OpenAiCompatible);
    }

    void loadTriesFourPlacesInOrder_data()
    {
        QTest::addColumn<QStringList>("present"); // which files exist; "damaged store" is a torn store file
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("warnings");
        const QStringList all{"store", "shared single", "older store", "older single"};
        QTest::newRow("all four") << all << "store" << 0;
        QTest::newRow("no store") << all.mid(1) << "shared single" << 0;
        QTest::newRow("older folder only") << all.mid(2) << "older store" << 0;
        QTest::newRow("older single only") << all.mid(3) << "older single" << 0;
        QTest::newRow("damaged store falls through")
            << QStringList({"damaged store", "older store"}) << "older store" << 1;
        QTest::newRow("damaged store alone") << QStringList({"damaged store"}) << QString() << 1;
    }

    void loadTriesFourPlacesInOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QFETCH(int, warnings);
        const QString key = legacyPlainKey("sk-legacy");
        const QHash<QString, QString> paths{
            {"store", AiProfileService::storePath()},
            {"damaged store", AiProfileService::storePath()},
            {"shared single", AiProfileService::sharedDir() + "/ai-profile.json"},
            {"older store", olderDir() + "/ai-profiles.json"},
            {"older single", olderDir() + "/ai-profile.json"},
        };
        for (const QString& place : present) {
            const QJsonObject profile = profileJson("id-" + place, place, key);
            QByteArray content = place.endsWith("single") ? QJsonDocument(profile).toJson() : storeJson("", {profile});
            if (place == "damaged store")
                content.chop(content.size() / 2);
            m_files.file(paths.value(place), content);
        }
        QMap<QString, QByteArray> before;
        for (const QString& path : paths)
            before.insert(path, fileBytes(path));

        AiProfileService service;
        MessageRecorder recorder;
        const QList<AiProfile> profiles = service.profiles();
        QCOMPARE(names(profiles), expected.isEmpty() ? QStringList() : QStringList({expected}));
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] ai-profiles.json 损坏:"), warnings);
        if (!expected.isEmpty()) {
            QCOMPARE(profiles.first().apiKey, QStringLiteral("sk-legacy"));
            const QString activeId = service.activeProfileId();
            QVERIFY(expected.endsWith("single") ? isFreshId(activeId) : activeId == "id-" + expected);
        }
        for (const QString& path : paths) {
            // A damaged store is moved aside whole (the next save would overwrite it); reading
            // writes nothing else.
            if (present.contains("damaged store") && path == AiProfileService::storePath()) {
                QCOMPARE(fileBytes(path + ".bad"), before.value(path));
                QVERIFY(!QFile::exists(path));
            } else {
                QCOMPARE(fileBytes(path), before.value(path));
            }
        }
    }

    // A store that does not parse would be overwritten by the next save, with every profile and
    // key in it: it is moved aside first, with a warning that names the copy, and a second
    // damaged store does not replace the first one kept.
    void damagedStoreIsKeptAsideBeforeTheNextSave()
    {
        const QString path = AiProfileService::storePath();
        const QByteArray damaged = storeJson("a", {profileJson("a", "kept", sealedElsewhere())}).left(60);
        m_files.file(path, damaged);
        AiProfileService service;
        MessageRecorder recorder;
        QVERIFY(!service.upsertProfile(usable("new")).isEmpty());
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] ai-profiles.json 损坏:"), 1);
        QCOMPARE(recorder.count(QtWarningMsg, "原文件已移至 " + QDir::toNativeSeparators(path) + ".bad"), 1);
        QCOMPARE(fileBytes(path + ".bad"), damaged);
        QCOMPARE(names(service.profiles()), QStringList({"new"}));

        m_files.file(path, damaged);
        QVERIFY(service.profiles().isEmpty());
        QCOMPARE(fileBytes(path + ".bad.2"), damaged);
        QCOMPARE(fileBytes(path + ".bad"), damaged);
    }

    // Opening a FIFO in the store's place for reading would block every caller (the chat page at
    // the program's start) until some writer came; it is refused, and the next save replaces it.
    void fifoInPlaceOfTheStoreIsRefused()
    {
        const QString path = m_files.fifo(AiProfileService::storePath());
        const FifoWatchdog watchdog({path});
        AiProfileService service;
        MessageRecorder recorder;
        QVERIFY(service.profiles().isEmpty());
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] 无法读取 " + path + ": 不是普通文件"), 1);
        QVERIFY(!service.upsertProfile(usable("new")).isEmpty());
        QVERIFY2(!watchdog.fired(), "reading the store waited for a writer");
        QCOMPARE(names(service.profiles()), QStringList({"new"}));
    }

    void singleProfileFileGetsAFreshIdAtEveryLoad()
    {
        m_files.file(AiProfileService::sharedDir() + "/ai-profile.json",
                     QJsonDocument(profileJson("kept-id", "legacy", legacyPlainKey("sk-legacy"))).toJson());
        AiProfileService service;
        const QString first = service.profiles().first().id;
        const QString second = service.activeProfileId();
        QVERIFY(isFreshId(first));
        QVERIFY(isFreshId(second));
        QVERIFY(first != second);
        QVERIFY(!service.setActiveProfile(first));
        QVERIFY(!service.removeProfile(first));
        QVERIFY(!QFile::exists(AiProfileService::storePath()));

        AiProfile edited = service.activeProfile().value();
        edited.name = QStringLiteral("edited");
        QVERIFY(service.saveActiveProfile(edited));
        QCOMPARE(names(service.profiles()), QStringList({"legacy", "edited"}));
        QCOMPARE(service.profiles().first().id, service.profiles().first().id); // fixed from now on
        QCOMPARE(service.activeProfileId(), edited.id);
    }

    void providerWordIsTrimmedAndLowerCased_data()
    {
        QTest::addColumn<QJsonValue>("word");
        QTest::addColumn<AiProvider>("provider");
        QTest::newRow("exact") << QJsonValue("openai_compatible") << AiProvider::OpenAiCompatible;
        QTest::newRow("case and spaces") << QJsonValue("  OpenAI_Compatible ") << AiProvider::OpenAiCompatible;
        QTest::newRow("share-text word") << QJsonValue("openai") << AiProvider::Anthropic;
        QTest::newRow("other word") << QJsonValue("foo") << AiProvider::Anthropic;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << AiProvider::Anthropic;
    }

    void providerWordIsTrimmedAndLowerCased()
    {
        QFETCH(QJsonValue, word);
        QFETCH(AiProvider, provider);
        QJsonObject profile = profileJson("a", "a", legacyPlainKey("k"));
        if (word.isUndefined())
            profile.remove("provider");
        else
            profile.insert("provider", word);
        writeStore("a", {profile});
        QCOMPARE(AiProfileService().profiles().first().provider, provider);
    }

    void danglingActiveIdMeansTheFirstProfile()
    {
        const QString key = legacyPlainKey("k");
        writeStore("gone", {profileJson("a", "A", key), profileJson("b", "B", key)});
        AiProfileService service;
        QCOMPARE(service.activeProfileId(), QStringLiteral("a"));
        QCOMPARE(service.activeProfile()->id, QStringLiteral("a"));
        QVERIFY(service.removeProfile("b"));
        QCOMPARE(storeRoot().value("activeId").toString(), QStringLiteral("gone")); // kept as it was
        const QString added = service.upsertProfile(usable("C"));
        QCOMPARE(storeRoot().value("activeId").toString(), added);
    }

    void unusableActiveProfileGivesNothing_data()
    {
        QTest::addColumn<QJsonObject>("active");
        QTest::newRow("blank model") << profileJson("a", "A", legacyPlainKey("k"), "  ");
        QTest::newRow("blank key") << profileJson("a", "A", legacyPlainKey("   "));
        QTest::newRow("no key") << profileJson("a", "A", "");
        QTest::newRow("key that cannot be unprotected") << profileJson("a", "A", sealedElsewhere());
    }

    void unusableActiveProfileGivesNothing()
    {
        QFETCH(QJsonObject, active);
        writeStore("a", {active, profileJson("b", "B", legacyPlainKey("k"))});
        AiProfileService service;
        MessageRecorder recorder;
        QVERIFY(!service.activeProfile()); // no falling back to B
        QVERIFY(!service.hasActiveProfile());
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] active profile 无效 (model/apiKey 空或解密失败)"), 2);
        QCOMPARE(names(service.profiles()), QStringList({"A", "B"}));
        QCOMPARE(service.activeProfileId(), QStringLiteral("a"));
    }

    void upsertReplacesInPlaceAndAppendsNew()
    {
        AiProfileService service;
        const QString a = service.upsertProfile(usable("A"));
        const QString b = service.upsertProfile(usable("B"));
        AiProfile replaced = usable("A2", QStringLiteral("sk-new"));
        replaced.id = a;
        QCOMPARE(service.upsertProfile(replaced), a);
        QCOMPARE(names(service.profiles()), QStringList({"A2", "B"}));
        QCOMPARE(service.profiles().first().apiKey, QStringLiteral("sk-new"));
        QCOMPARE(service.activeProfileId(), a); // upsert keeps the active profile
        AiProfile given = usable("D");
        given.id = QStringLiteral("my-own-id");
        QVERIFY(service.saveActiveProfile(given));
        QCOMPARE(service.activeProfileId(), QStringLiteral("my-own-id"));
        QVERIFY(service.setActiveProfile(b));
        QCOMPARE(service.activeProfileId(), b);
    }

    void unusableProfilesAreNotStored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::newRow("spaces as key") << "   "
                                       << "gpt-4o";
        QTest::newRow("spaces as model") << "sk-x"
                                         << " \t ";
    }

    void unusableProfilesAreNotStored()
    {
        QFETCH(QString, key);
        QFETCH(QString, model);
        AiProfileService service;
        service.upsertProfile(usable("kept"));
        const QByteArray before = fileBytes(AiProfileService::storePath());
        AiProfile profile = usable("rejected", key);
        profile.model = model;
        MessageRecorder recorder;
        QSignalSpy changed(&service, &AiProfileService::profileChanged);
        QCOMPARE(service.upsertProfile(profile), QString());
        QVERIFY(!service.saveActiveProfile(profile));
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] upsertProfile: profile 无效, 拒绝写入"), 1);
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] saveActiveProfile: profile 无效, 拒绝写入"), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(fileBytes(AiProfileService::storePath()), before);
    }

    void removingMovesTheActiveProfile()
    {
        AiProfileService service;
        const QString a = service.upsertProfile(usable("A"));
        const QString b = service.upsertProfile(usable("B"));
        QVERIFY(service.setActiveProfile(b));
        QVERIFY(!service.removeProfile(QString()));
        QVERIFY(!service.removeProfile(QStringLiteral("unknown")));
        QVERIFY(service.removeProfile(b));
        QCOMPARE(service.activeProfileId(), a);
        QVERIFY(service.removeProfile(a));
        QVERIFY(service.profiles().isEmpty());
        QVERIFY(QFile::exists(AiProfileService::storePath()));
        QCOMPARE(storeRoot().value("activeId").toString(), QString());
        QCOMPARE(storeRoot().value("profiles").toArray().size(), 0);
    }

    void setActiveRewritesEvenWhenAlreadyActive()
    {
        AiProfileService service;
        const QString a = service.upsertProfile(usable("A"));
        QSignalSpy changed(&service, &AiProfileService::profileChanged);
        QVERIFY(service.setActiveProfile(a));
        QCOMPARE(changed.count(), 1);
    }

    // A key this run cannot read stays stored as it is until its own profile is replaced.
    void keyThatCannotBeUnprotectedSurvivesOtherChanges()
    {
        writeStore("b", {profileJson("a", "A", sealedElsewhere()), profileJson("b", "B", legacyPlainKey("k"))});
        AiProfileService service;
        QVERIFY(service.setActiveProfile("a"));
        QCOMPARE(storedKeys().value("a"), sealedElsewhere());
        const QString c = service.upsertProfile(usable("C"));
        QCOMPARE(storedKeys().value("a"), sealedElsewhere());
        QVERIFY(service.removeProfile(c));
        QCOMPARE(storedKeys().value("a"), sealedElsewhere());
        QVERIFY(storedKeys().value("b") != legacyPlainKey("k")); // readable keys are protected anew

        AiProfile renewed = usable("A", QStringLiteral("sk-renewed"));
        renewed.id = QStringLiteral("a");
        QCOMPARE(service.upsertProfile(renewed), QStringLiteral("a"));
        QCOMPARE(service.activeProfile()->apiKey, QStringLiteral("sk-renewed"));
    }

    void exportWritesTheShareText()
    {
        AiProfile profile = usable("家里", QStringLiteral("sk-clear"));
        profile.id = QStringLiteral("never-shared");
        profile.provider = AiProvider::OpenAiCompatible;
        profile.baseUrl = QStringLiteral("https://llm.example");
        const QByteArray text = AiProfileService::exportEnvelope(profile);
        QVERIFY(!text.contains("never-shared"));
        QVERIFY(text.contains("\n    \"data\": {\n        \"apiKey\": \"sk-clear\""));
        const QJsonObject envelope = QJsonDocument::fromJson(text).object();
        QCOMPARE(envelope.value("kind").toString(), QStringLiteral("ai.profile"));
        QCOMPARE(envelope.value("v").toInt(), 1);
        QCOMPARE(envelope.value("data").toObject().keys(),
                 QStringList({"apiKey", "baseURL", "model", "name", "provider"}));
        QCOMPARE(envelope.value("data")["provider"].toString(), QStringLiteral("openai"));
    }

    void exportThenImportGivesNewActiveProfiles_data()
    {
        QTest::addColumn<AiProvider>("provider");
        QTest::newRow("anthropic") << AiProvider::Anthropic;
        QTest::newRow("openai-compatible") << AiProvider::OpenAiCompatible;
    }

    void exportThenImportGivesNewActiveProfiles()
    {
        QFETCH(AiProvider, provider);
        AiProfile profile = usable("共享", QStringLiteral("sk-shared"));
        profile.id = QStringLiteral("source-id");
        profile.provider = provider;
        profile.baseUrl = QStringLiteral("https://llm.example/base");
        profile.model = QStringLiteral("model-x");
        const QByteArray text = AiProfileService::exportEnvelope(profile);
        AiProfileService service;
        QString message;
        QVERIFY(service.importFromEnvelope(text, &message));
        QCOMPARE(message, QStringLiteral("已导入并设为活动 profile"));
        QVERIFY(service.importFromEnvelope(text, nullptr));
        const QList<AiProfile> profiles = service.profiles();
        QCOMPARE(profiles.size(), 2);
        QVERIFY(profiles[0].id != profiles[1].id);
        const AiProfile active = service.activeProfile().value();
        QCOMPARE(active.id, profiles[1].id);
        QVERIFY(isFreshId(active.id));
        QCOMPARE(active.name, profile.name);
        QCOMPARE(active.provider, profile.provider);
        QCOMPARE(active.baseUrl, profile.baseUrl);
        QCOMPARE(active.apiKey, profile.apiKey);
        QCOMPARE(active.model, profile.model);
    }

    void importReadsOtherToolsTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message"); // empty: imported
        QTest::addColumn<AiProvider>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("baseUrl");
        auto envelope = [](const QJsonObject& data, const QJsonValue& version = 1) {
            return QJsonDocument(QJsonObject{{"kind", "ai.profile"}, {"v", version}, {"data", data}}).toJson();
        };
        auto parseError = [](const QByteArray& text) {
            QJsonParseError error;
            QJsonDocument::fromJson(text, &error);
            return QStringLiteral("不是有效的 JSON: %1").arg(error.errorString());
        };
        const auto anthropic = AiProvider::Anthropic;
        const auto openAi = AiProvider::OpenAiCompatible;
        const QJsonObject key{{"apiKey", "sk-k"}};

        QTest::newRow("torn JSON") << QByteArray("{\"kind\":") << parseError("{\"kind\":") << openAi << ""
                                   << ""
                                   << "";
        QTest::newRow("array") << QByteArray("[1]") << parseError("[1]") << openAi << ""
                               << ""
                               << "";
        QTest::newRow("other kind") << QByteArray(R"({"kind":"ai.preset","v":1,"data":{"apiKey":"k"}})")
                                    << "不是 ai.profile 协议 (kind=ai.preset)" << openAi << ""
                                    << ""
                                    << "";
        QTest::newRow("kind not a string")
            << QByteArray(R"({"kind":1,"v":1,"data":{"apiKey":"k"}})") << "不是 ai.profile 协议 (kind=)" << openAi << ""
            << ""
            << "";
        QTest::newRow("v as a string") << envelope(key, "1") << "不支持的协议版本 v=0 (当前仅支持 v1)" << openAi << ""
                                       << ""
                                       << "";
        QTest::newRow("v 2") << envelope(key, 2) << "不支持的协议版本 v=2 (当前仅支持 v1)" << openAi << ""
                             << ""
                             << "";
        QTest::newRow("v 1.0") << QByteArray(R"({"kind":"ai.profile","v":1.0,"data":{"apiKey":"sk-k"}})") << ""
                               << openAi << "openai_compatible"
                               << "gpt-4o"
                               << "";
        QTest::newRow("empty data") << envelope({}) << "data 字段缺失或非对象" << openAi << ""
                                    << ""
                                    << "";
        QTest::newRow("data not an object") << QByteArray(R"({"kind":"ai.profile","v":1,"data":[{"apiKey":"k"}]})")
                                            << "data 字段缺失或非对象" << openAi << ""
                                            << ""
                                            << "";
        QTest::newRow("blank key") << envelope({{"apiKey", "   "}, {"model", "m"}}) << "缺少 apiKey — 无法导入"
                                   << openAi << ""
                                   << ""
                                   << "";
        QTest::newRow("only a key") << envelope(key) << "" << openAi << "openai_compatible"
                                    << "gpt-4o"
                                    << "";
        QTest::newRow("codex hint beats the word")
            << envelope({{"apiKey", "sk-k"}, {"provider", "anthropic"}, {"hints", QJsonObject{{"toolId", "  Codex "}}}})
            << "" << openAi << "openai_compatible"
            << "gpt-4o"
            << "";
        QTest::newRow("claude_code hint beats the word")
            << envelope({{"apiKey", "sk-k"}, {"provider", "openai"}, {"hints", QJsonObject{{"toolId", "claude_code"}}}})
            << "" << anthropic << "anthropic"
            << "claude-sonnet-4-5"
            << "";
        QTest::newRow("claude model without hint")
            << envelope({{"apiKey", "sk-k"}, {"provider", "openai"}, {"model", " Claude-opus-4 "}}) << "" << anthropic
            << "anthropic"
            << "Claude-opus-4"
            << "";
        QTest::newRow("word naming claude")
            << envelope({{"apiKey", "sk-k"}, {"provider", " My-Claude-Proxy "}}) << "" << anthropic << "anthropic"
            << "claude-sonnet-4-5"
            << "";
        QTest::newRow("fields trimmed, base URL not")
            << envelope({{"apiKey", " sk-k "}, {"name", "  名字 "}, {"model", " m "}, {"baseURL", " https://a/ "}})
            << "" << openAi << "名字"
            << "m"
            << " https://a/ ";
        QTest::newRow("baseUrl when baseURL is empty")
            << envelope({{"apiKey", "sk-k"}, {"baseURL", ""}, {"baseUrl", "https://b"}, {"base_url", "https://c"}})
            << "" << openAi << "openai_compatible"
            << "gpt-4o"
            << "https://b";
        QTest::newRow("base_url last") << envelope({{"apiKey", "sk-k"}, {"baseUrl", ""}, {"base_url", "https://c"}})
                                       << "" << openAi << "openai_compatible"
                                       << "gpt-4o"
                                       << "https://c";
    }

    void importReadsOtherToolsTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QFETCH(AiProvider, provider);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, baseUrl);
        AiProfileService service;
        MessageRecorder recorder;
        QString got = QStringLiteral("untouched");
        const bool imported = service.importFromEnvelope(text, &got);
        if (!message.isEmpty()) {
            QVERIFY(!imported);
            QCOMPARE(got, message);
            QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService] importFromEnvelope: " + message), 1);
            QVERIFY(!QFile::exists(AiProfileService::storePath()));
            return;
        }
        QVERIFY(imported);
        QCOMPARE(recorder.count(QtWarningMsg, "[AiProfileService]"), 0);
        const AiProfile active = service.activeProfile().value();
        QCOMPARE(active.provider, provider);
        QCOMPARE(active.name, name);
        QCOMPARE(active.model, model);
        QCOMPARE(active.baseUrl, baseUrl);
        QCOMPARE(active.apiKey, QStringLiteral("sk-k"));
    }
};

TAMBERLODE_TEST_MAIN(TestAiProfileService)
#include "tst_aiprofileservice.moc"
