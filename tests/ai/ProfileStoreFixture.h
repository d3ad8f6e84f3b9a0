#pragma once

#include "ai/AiProfileService.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Store files as tests write them beside the service, and ways to read back what it wrote.
namespace tamberlode::test {

// A key text in the protected form that no key of this machine opens (sealed elsewhere, or
// with a key file this run refuses).
inline QString sealedElsewhere()
{
    return QString::fromLatin1(QByteArray("TLK\x00\x01", 5).append(40, 'q').toBase64());
}

inline QString legacyPlainKey(const QByteArray& key)
{
    return QString::fromLatin1(key.toBase64());
}

inline QJsonObject profileJson(const QString& id, const QString& name, const QString& apiKeyEnc,
                               const QString& model = QStringLiteral("claude-sonnet-4-5"),
                               const QString& provider = QStringLiteral("anthropic"))
{
    return {{"id", id},      {"name", name},           {"provider", provider},
            {"baseUrl", ""}, {"apiKeyEnc", apiKeyEnc}, {"model", model}};
}

inline QByteArray storeJson(const QString& activeId, const QList<QJsonObject>& profiles)
{
    QJsonArray elements;
    for (const QJsonObject& profile : profiles)
        elements.append(profile);
    return QJsonDocument(QJsonObject{{"version", 2}, {"activeId", activeId}, {"profiles", elements}})
        .toJson(QJsonDocument::Indented);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject storeRoot()
{
    return QJsonDocument::fromJson(fileBytes(AiProfileService::storePath())).object();
}

// The stored "apiKeyEnc" of each profile, by id.
inline QMap<QString, QString> storedKeys()
{
    QMap<QString, QString> keys;
    for (const QJsonValue& element : storeRoot().value("profiles").toArray())
        keys.insert(element["id"].toString(), element["apiKeyEnc"].toString());
    return keys;
}

// Where earlier versions kept their files: with the program's identity, the data folder itself.
inline QString olderDir()
{
    return appDataDir();
}

inline void removeStoreFiles()
{
    for (const QString& dir : {AiProfileService::sharedDir(), olderDir()}) {
        for (const QString& name :
             QDir(dir).entryList({"ai-profile.json", "ai-profiles.json*"}, QDir::System | QDir::Files))
            QFile::remove(dir + '/' + name);
    }
}

} // namespace tamberlode::test
