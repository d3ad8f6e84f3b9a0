/*
 * Keeps the profile list in one JSON file by reading, changing and writing it back: a mutator
 * loads the whole store, edits its own copy and hands it to saveAll(), which emits
 * profileChanged() after a successful write. Loading tries the shared folder before the older one,
 * and in each the list file before the single-profile file. Importing a share text ends in
 * saveActiveProfile(), so it passes the same checks as any other save.
 */
#include "ai/AiProfileService.h"

#include "core/AppPaths.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFile.h"
#include "core/JsonFields.h"
#include "platform/Dpapi.h"
#include "platform/StoredFile.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

#include <algorithm>

namespace tamberlode {

// A profile as the file holds it. keptKeyEnc is the stored key text of a profile whose key
// could not be unprotected: it is written back unchanged, so that a key this run cannot read
// (a lost or refused key file) survives every change to the other profiles.
struct AiProfileService::StoredProfile {
    AiProfile profile;
    QString keptKeyEnc;
};

// The whole file in memory. activeId is taken from the file unchecked and may name no profile; the
// readers then turn to the first one.
struct AiProfileService::Store {
    QList<StoredProfile> profiles;
    QString activeId;

    // The result points into the profiles list, so it holds only while that list is unchanged;
    // null when no profile has the id.
    const StoredProfile* find(const QString& id) const
    {
        for (const StoredProfile& stored : profiles) {
            if (stored.profile.id == id)
                return &stored;
        }
        return nullptr;
    }
};

namespace {

// Written by exportEnvelope() and required exactly by importFromEnvelope(), so a changed word
// would make share texts already handed out unimportable.
const QString kEnvelopeKind = QStringLiteral("ai.profile");

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Where versions before the shared folder kept their files: "TamberLode" beside the
// application-data folder, which with the program's identity is that folder itself.
QString olderDir()
{
    QDir dir(appDataDir());
    // Without an existing parent the application-data folder itself stands in, so loadAll() still
    // has a path to try.
    if (!dir.cdUp())
        return appDataDir();
    return dir.path() + QStringLiteral("/TamberLode");
}

void warn(const QString& text)
{
    // noquote() keeps the backslashes of native paths from being doubled in the log.
    qWarning().noquote() << QStringLiteral("[AiProfileService]") << text;
}

// Nothing when the file is missing or cannot be read (that said in a warning); otherwise the
// parse, its error in `error`.
std::optional<QJsonDocument> readDocument(const QString& path, QJsonParseError* error)
{
    const platform::StoredFileContent content = platform::readStoredFile(path);
    if (!content.ok) {
        // loadAll() probes up to four paths, so a missing file is an ordinary outcome and stays
        // silent.
        if (!content.missing)
            warn(QStringLiteral("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), content.error));
        // The error is left untouched here, so a caller has to test the optional before it looks
        // at the error.
        return std::nullopt;
    }
    return QJsonDocument::fromJson(content.bytes, error);
}

} // namespace

QString AiProfileService::sharedDir()
{
    return sharedDataDir();
}

QString AiProfileService::storePath()
{
    return sharedDir() + QStringLiteral("/ai-profiles.json");
}

// Both readers below fill the store only after their checks, so one that returns false leaves
// nothing behind for the next. Profiles found in an older place are not copied over by loading;
// the next saveAll() writes them to storePath(), which is then found first.
AiProfileService::Store AiProfileService::loadAll()
{
    Store store;
    auto storeElement = [](const QJsonValue& value) {
        const QJsonObject object = value.toObject();
        StoredProfile stored{AiProfile::fromJson(object), {}};
        const QString apiKeyEnc = json::string(object, QStringLiteral("apiKeyEnc"));
        // fromJson() does not report a failed unprotect; stored text together with an empty key is
        // the sign of it.
        if (!apiKeyEnc.isEmpty() && stored.profile.apiKey.isEmpty())
            stored.keptKeyEnc = apiKeyEnc;
        return stored;
    };
    // The store of this version is moved aside when it is damaged, so that the next save cannot
    // overwrite the profiles (and their keys) it may still hold; the older folder's copy is
    // never written, so it stays where it is.
    auto readStore = [&](const QString& path, bool ownStore) {
        QJsonParseError error;
        const std::optional<QJsonDocument> document = readDocument(path, &error);
        if (!document)
            return false;
        if (error.error != QJsonParseError::NoError || !document->isObject()) {
            const QString damage =
                QStringLiteral("ai-profiles.json 损坏: %1 %2").arg(QDir::toNativeSeparators(path), error.errorString());
            if (ownStore)
                moveDamagedFileAside(QStringLiteral("[AiProfileService]"), path, damage);
            else
                warn(damage);
            return false;
        }
        const QJsonObject root = document->object();
        store.activeId = json::string(root, QStringLiteral("activeId"));
        const QJsonArray elements = json::array(root, QStringLiteral("profiles"));
        for (const QJsonValue& element : elements) {
            StoredProfile stored = storeElement(element);
            if (stored.profile.id.isEmpty())
                stored.profile.id = freshId(); // reaches the file at the next Save
            // Duplicate ids are kept as they stand: find() and addOrReplace() act on the first
            // match, removeProfile() on all of them.
            store.profiles.append(stored);
        }
        return true;
    };
    // A single-profile file never gets written back, so its profile is new at every load.
    auto readSingle = [&](const QString& path) {
        QJsonParseError error;
        const std::optional<QJsonDocument> document = readDocument(path, &error);
        if (!document || error.error != QJsonParseError::NoError || !document->isObject())
            return false;
        StoredProfile stored = storeElement(document->object());
        // Set after the element is read, so an id in the file is overridden; the same id goes into
        // activeId below, which makes the only profile the active one.
        stored.profile.id = freshId();
        store.profiles = {stored};
        store.activeId = stored.profile.id;
        return true;
    };
    const QString older = olderDir();
    // The chain stops at the first file accepted. A valid store with an empty profile list is
    // accepted too, so removing the last profile does not bring back those of an older file.
    if (readStore(storePath(), true) || readSingle(sharedDir() + QStringLiteral("/ai-profile.json"))
        || readStore(older + QStringLiteral("/ai-profiles.json"), false)
        || readSingle(older + QStringLiteral("/ai-profile.json")))
        return store;
    return {};
}

// Every key is protected before the store file is touched, so a failure there leaves the previous
// file in place. The list is written whole: a profile missing from the store is gone from the
// file.
bool AiProfileService::saveAll(const Store& store)
{
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(sharedDir())) {
        warn(QStringLiteral("无法创建目录: %1").arg(QDir::toNativeSeparators(sharedDir())));
        return false;
    }
    QJsonArray elements;
    for (const StoredProfile& stored : store.profiles) {
        // At most one of keptKeyEnc and apiKey is set. Kept text goes back as it was, a readable
        // key is protected afresh, and a profile with neither is written with an empty apiKeyEnc.
        QString apiKeyEnc = stored.keptKeyEnc;
        if (apiKeyEnc.isEmpty() && !stored.profile.apiKey.isEmpty()) {
            // The conversions mirror fromJson(), which goes through Latin-1 to unprotect and reads
            // the result as UTF-8; change both sides together.
            apiKeyEnc = QString::fromLatin1(platform::Dpapi::protect(stored.profile.apiKey.toUtf8()));
            // Leaving the profile out would still report success and lose it for good; with
            // protection down that would be every profile, so nothing is written at all.
            if (apiKeyEnc.isEmpty()) {
                warn(QStringLiteral("DPAPI 加密失败, 跳过 profile: %1").arg(stored.profile.name));
                return false;
            }
        }
        elements.append(stored.profile.toJson(apiKeyEnc));
    }
    // loadAll() does not look at the version, so raising it alone changes nothing in how the file
    // is read.
    const QJsonObject root{
        {QStringLiteral("version"), 2},
        {QStringLiteral("activeId"), store.activeId},
        {QStringLiteral("profiles"), elements},
    };
    QString error;
    if (!AtomicFileWriter::write(storePath(), QJsonDocument(root).toJson(QJsonDocument::Indented), &error)) {
        warn(QStringLiteral("commit 失败: %1").arg(error));
        return false;
    }
    // Directly connected listeners run before the mutator returns, and as nothing is cached they
    // already read the new file.
    emit profileChanged();
    return true;
}

QList<AiProfile> AiProfileService::profiles() const
{
    QList<AiProfile> list;
    // The loop binds to a member of the returned Store, which keeps the whole temporary alive
    // until the loop ends. Profiles with an unreadable key are listed too, with an empty apiKey.
    for (const StoredProfile& stored : loadAll().profiles)
        list.append(stored.profile);
    return list;
}

QString AiProfileService::activeProfileId() const
{
    const Store store = loadAll();
    if (store.profiles.isEmpty())
        return {};
    // Usability plays no part here, so this id can belong to a profile that activeProfile()
    // refuses.
    return store.find(store.activeId) ? store.activeId : store.profiles.first().profile.id;
}

std::optional<AiProfile> AiProfileService::activeProfile() const
{
    const Store store = loadAll();
    if (store.profiles.isEmpty())
        return std::nullopt;
    const StoredProfile* active = store.find(store.activeId);
    // The reference points into the local store; the return below copies the profile out before
    // the store goes away.
    const AiProfile& profile = active ? active->profile : store.profiles.first().profile;
    if (!profile.isUsable()) {
        warn(QStringLiteral("active profile 无效 (model/apiKey 空或解密失败)"));
        return std::nullopt;
    }
    return profile;
}

// Costs a full read of the store with its keys unprotected, and logs the same warning as
// activeProfile() when the active profile is unusable.
bool AiProfileService::hasActiveProfile() const
{
    return activeProfile().has_value();
}

std::optional<QString> AiProfileService::addOrReplace(const AiProfile& profile, bool makeActive, const char* operation)
{
    // A listed profile whose key could not be read has an empty apiKey, so handing it back without
    // a new key is refused here and its stored key text stays in the file.
    if (!profile.isUsable()) {
        warn(QStringLiteral("%1: profile 无效, 拒绝写入").arg(QLatin1String(operation)));
        return std::nullopt;
    }
    Store store = loadAll();
    AiProfile copy = profile;
    if (copy.id.isEmpty())
        copy.id = freshId();
    auto same = std::find_if(store.profiles.begin(), store.profiles.end(),
                             [&](const StoredProfile& stored) { return stored.profile.id == copy.id; });
    // The empty second member clears keptKeyEnc; otherwise saveAll() would write the old key text
    // in place of the new key.
    if (same != store.profiles.end())
        *same = {copy, {}};
    else
        store.profiles.append({copy, {}});
    // Tested after the insertion, so replacing the active profile keeps it active, while an
    // activeId that names no profile moves to this one. The first profile added to an empty store
    // thus becomes active even through upsertProfile().
    if (makeActive || !store.find(store.activeId))
        store.activeId = copy.id;
    if (!saveAll(store))
        return std::nullopt;
    return copy.id;
}

QString AiProfileService::upsertProfile(const AiProfile& profile)
{
    // An empty string is unambiguous as failure, because addOrReplace() gives a profile without an
    // id a fresh one before storing it.
    return addOrReplace(profile, false, "upsertProfile").value_or(QString());
}

bool AiProfileService::saveActiveProfile(const AiProfile& profile)
{
    return addOrReplace(profile, true, "saveActiveProfile").has_value();
}

bool AiProfileService::removeProfile(const QString& id)
{
    if (id.isEmpty())
        return false;
    Store store = loadAll();
    const qsizetype removed =
        store.profiles.removeIf([&](const StoredProfile& stored) { return stored.profile.id == id; });
    // Nothing matched, so the file is not rewritten and no profileChanged() goes out.
    if (removed == 0)
        return false;
    // Removing B from A, B, C while B is active makes A active; removing C leaves B active.
    if (store.activeId == id)
        store.activeId = store.profiles.isEmpty() ? QString() : store.profiles.first().profile.id;
    return saveAll(store);
}

// Only the id has to exist. A profile without a readable key can be made active, and
// activeProfile() then returns nothing.
bool AiProfileService::setActiveProfile(const QString& id)
{
    Store store = loadAll();
    if (!store.find(id))
        return false;
    store.activeId = id;
    return saveAll(store);
}

QByteArray AiProfileService::exportEnvelope(const AiProfile& profile)
{
    // The id is left out, as it only has meaning in this store. The spellings differ from the
    // store file: "baseURL" for "baseUrl", and "openai" for "openai_compatible".
    const QJsonObject data{
        {QStringLiteral("name"), profile.name},
        {QStringLiteral("provider"),
         profile.provider == AiProvider::OpenAiCompatible ? QStringLiteral("openai") : QStringLiteral("anthropic")},
        {QStringLiteral("baseURL"), profile.baseUrl},
        {QStringLiteral("apiKey"), profile.apiKey},
        {QStringLiteral("model"), profile.model},
    };
    const QJsonObject envelope{
        {QStringLiteral("kind"), kEnvelopeKind},
        {QStringLiteral("v"), 1},
        {QStringLiteral("data"), data},
    };
    return QJsonDocument(envelope).toJson(QJsonDocument::Indented);
}

namespace {

// The provider a share text means: a hint naming the tool decides, else the provider word or
// the model naming Anthropic or Claude.
AiProvider importedProvider(const QString& toolHint, const QString& word, const QString& model)
{
    const bool claudeTool = toolHint == QLatin1String("claude-code") || toolHint == QLatin1String("claude_code");
    const bool openAiTool = toolHint == QLatin1String("codex") || toolHint == QLatin1String("opencode");
    const bool wordNamesAnthropic = word.contains(QLatin1String("anthropic")) || word.contains(QLatin1String("claude"));
    // The hint and the word arrive already lowered; the model keeps its case for the request and
    // is lowered for this test only.
    const bool modelNamesClaude = model.toLower().startsWith(QLatin1String("claude-"));
    // Without a hint, the word "openai" and the model "claude-x" give Anthropic, since the model
    // alone is enough; the hint "codex" with the same values gives OpenAiCompatible.
    if (claudeTool || (!openAiTool && (wordNamesAnthropic || modelNamesClaude)))
        return AiProvider::Anthropic;
    return AiProvider::OpenAiCompatible;
}

} // namespace

bool AiProfileService::importFromEnvelope(const QByteArray& text, QString* message)
{
    // Lets each check below log its reason, pass it to the caller and return false in one
    // statement. Nothing is saved until all of them have passed.
    auto fail = [message](const QString& reason) {
        warn(QStringLiteral("importFromEnvelope: %1").arg(reason));
        if (message)
            *message = reason;
        return false;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("不是有效的 JSON: %1").arg(error.errorString()));
    const QJsonObject envelope = document.object();
    const QString kind = json::string(envelope, QStringLiteral("kind"));
    if (kind != kEnvelopeKind)
        return fail(QStringLiteral("不是 ai.profile 协议 (kind=%1)").arg(kind));
    // A missing v, or one that is not a whole number, such as the string "1", becomes 0 and is
    // refused.
    const int version = envelope.value(QStringLiteral("v")).toInt(0);
    if (version != 1)
        return fail(QStringLiteral("不支持的协议版本 v=%1 (当前仅支持 v1)").arg(version));
    const QJsonObject data = json::object(envelope, QStringLiteral("data"));
    if (data.isEmpty())
        return fail(QStringLiteral("data 字段缺失或非对象"));

    // The id stays empty, so addOrReplace() makes a new one: importing the same text twice gives
    // two profiles.
    AiProfile profile;
    // The first spelling with a non-empty value wins. When none has one the base URL stays blank,
    // and AiProtocol::build() uses the provider's default origin.
    for (const char* key : {"baseURL", "baseUrl", "base_url"}) {
        profile.baseUrl = json::string(data, QLatin1String(key));
        if (!profile.baseUrl.isEmpty())
            break;
    }
    profile.name = json::string(data, QStringLiteral("name")).trimmed();
    profile.apiKey = json::string(data, QStringLiteral("apiKey")).trimmed();
    profile.model = json::string(data, QStringLiteral("model")).trimmed();
    const QString toolHint =
        json::string(json::object(data, QStringLiteral("hints")), QStringLiteral("toolId")).trimmed().toLower();
    // The key is the one field that cannot be filled in; name and model get defaults below and the
    // provider is derived.
    if (profile.apiKey.isEmpty())
        return fail(QStringLiteral("缺少 apiKey — 无法导入"));
    const QString word = json::string(data, QStringLiteral("provider")).trimmed().toLower();
    // Decided from the model as it was shared, before a default replaces a blank one, because that
    // default depends on the provider.
    profile.provider = importedProvider(toolHint, word, profile.model);
    const bool anthropic = profile.provider == AiProvider::Anthropic;
    if (profile.name.isEmpty())
        profile.name = anthropic ? QStringLiteral("anthropic") : QStringLiteral("openai_compatible");
    // addOrReplace() refuses a blank model, so a text without one could not be saved otherwise.
    if (profile.model.isEmpty())
        profile.model = anthropic ? QStringLiteral("claude-sonnet-4-5") : QStringLiteral("gpt-4o");
    if (!saveActiveProfile(profile))
        return fail(QStringLiteral("保存失败 (DPAPI 加密或 JSON 落盘出错)"));
    if (message)
        *message = QStringLiteral("已导入并设为活动 profile");
    return true;
}

} // namespace tamberlode
