/*
 * Adds, checks and removes the sidecar's entry in a client's JSON configuration, and renders it as
 * a stand-alone snippet. ConfigFormat decides two things, the key of the server map and the shape
 * of the entry; the rest is one common course: load the root object, change one member of the map,
 * put the map back into the root and write the text. Checking and removing load through
 * readJsonConfig, while installing parses the bytes that prepareInstall handed over along with the
 * backup. No state is kept between calls.
 */
#include "mcp/clients/JsonClientConfig.h"

#include "mcp/clients/ClientTable.h"
#include "mcp/clients/ConfigFileSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tamberlode::mcpsetup {

namespace {

QByteArray documentText(const QJsonObject& root)
{
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The counterpart of buildEntry: whatever shape that writes for a format has to be read back here.
// A value of another type converts to an empty string, which commandCheck reports as Stale.
QString commandPathOf(const QJsonObject& entry, ConfigFormat format)
{
    const QJsonValue command = entry.value(QStringLiteral("command"));
    switch (format) {
    case ConfigFormat::JsonZed: return command.toObject().value(QStringLiteral("path")).toString();
    case ConfigFormat::JsonOpenCode: return command.toArray().at(0).toString(); // an empty array reads as an empty path
    default: return command.toString();
    }
}

// A server map that is there but not an object holds the user's data in a shape we do not know;
// replacing it would lose that data, so such a file is left alone.
bool serverMapIsForeign(const QJsonObject& root, const QString& key)
{
    // A null under the key counts as foreign too; a missing key does not, since the map can then
    // be made afresh.
    return root.contains(key) && !root.value(key).isObject();
}

} // namespace

QString serverMapKey(ConfigFormat format)
{
    switch (format) {
    case ConfigFormat::JsonZed: return QStringLiteral("context_servers");
    case ConfigFormat::JsonOpenCode: return QStringLiteral("mcp");
    default: return QStringLiteral("mcpServers");
    }
}

QJsonObject buildStdioEntry()
{
    return {{QStringLiteral("command"), sidecarCommand()}, {QStringLiteral("args"), QJsonArray()}};
}

QJsonObject buildEntry(ConfigFormat format)
{
    switch (format) {
    case ConfigFormat::JsonZed:
        return {{QStringLiteral("command"),
                 QJsonObject{{QStringLiteral("path"), sidecarCommand()}, {QStringLiteral("args"), QJsonArray()}}}};
    case ConfigFormat::JsonOpenCode:
        return {{QStringLiteral("type"), QStringLiteral("local")},
                {QStringLiteral("command"), QJsonArray{sidecarCommand()}},
                {QStringLiteral("enabled"), true}};
    default: return buildStdioEntry();
    }
}

JsonConfigRead readJsonConfig(const QString& path)
{
    JsonConfigRead read;
    if (!hasContent(path)) {
        read.parsed = true;
        read.isObject = true;
        return read;
    }
    read.exists = true;
    QByteArray content;
    QString unreadable;
    // Here and after a parse error the result has exists true and parsed false, so callers treat
    // an unreadable file and invalid JSON alike.
    if (!readConfig(path, &content, &unreadable))
        return read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return read;
    read.parsed = true;
    read.isObject = document.isObject();
    // For a top-level array object() gives an empty object, so root can be read without testing
    // isObject first.
    read.root = document.object();
    return read;
}

EntryCheck checkJsonEntry(const QString& path, ConfigFormat format)
{
    const JsonConfigRead read = readJsonConfig(path);
    if (!read.exists)
        return {};
    const QString key = serverMapKey(format);
    // The shape is tested before the lookup: toObject() would turn a foreign map into an empty
    // one, and the entry would read as NotInstalled instead of ConfigError.
    if (!read.parsed || !read.isObject || serverMapIsForeign(read.root, key))
        return {EntryStatus::ConfigError, {}};
    const QJsonObject servers = read.root.value(key).toObject();
    const QString name = entryName();
    if (!servers.contains(name))
        return {};
    return commandCheck(commandPathOf(servers.value(name).toObject(), format));
}

InstallResult installJsonEntry(const QString& path, ConfigFormat format)
{
    InstallResult result;
    QByteArray original;
    if (!prepareInstall(path, &result, &original))
        return result;

    const QString key = serverMapKey(format);
    QJsonObject root;
    // Zero bytes are not valid JSON, so an empty configuration skips the parser and starts from an
    // empty root.
    if (!original.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(original, &error);
        if (error.error != QJsonParseError::NoError) {
            result.error = QStringLiteral("原文件 JSON 解析失败:%1(已备份到 %2,未修改原文件)")
                               .arg(error.errorString(), result.backupPath);
            return result;
        }
        if (!document.isObject()) {
            result.error = QStringLiteral("原文件 JSON 顶层不是对象(已备份到 %1,未修改原文件)").arg(result.backupPath);
            return result;
        }
        root = document.object();
        if (serverMapIsForeign(root, key)) {
            result.error =
                QStringLiteral("原文件中 %1 不是 JSON 对象(已备份到 %2,未修改原文件)").arg(key, result.backupPath);
            return result;
        }
    }

    const QString name = entryName();
    // A missing key gives an empty map. The map is a copy, so it has to be inserted into the root
    // again after the change; replaced must be read before the insert, which overwrites an entry
    // of the same name.
    QJsonObject servers = root.value(key).toObject();
    result.replaced = servers.contains(name);
    servers.insert(name, buildEntry(format));
    root.insert(key, servers);
    if (!writeConfig(path, documentText(root), &result.error))
        return result;
    result.ok = true;
    qInfo().noquote() << QStringLiteral("[mcpsetup] install OK · key=%1 · entry=%2 · path=%3 · replaced=%4 · backup=%5")
                             .arg(key, name, path, yesNo(result.replaced), backupForLog(result.backupPath));
    return result;
}

RemoveResult removeJsonEntry(const QString& path, ConfigFormat format)
{
    RemoveResult result;
    result.configPath = path;
    const JsonConfigRead read = readJsonConfig(path);
    if (!read.exists) {
        result.ok = true;
        return result;
    }
    if (!read.parsed) {
        result.error = QStringLiteral("原文件 JSON 解析失败,未改动");
        return result;
    }
    const QString key = serverMapKey(format);
    const QString name = entryName();
    // A top-level array or a server map of another type gives an empty object here, so such a file
    // counts as having nothing to remove and stays as it is.
    QJsonObject servers = read.root.value(key).toObject();
    if (!servers.contains(name)) {
        result.ok = true; // nothing to remove: neither backed up nor written
        return result;
    }
    // A failed backup ends the removal before the write, so the file is not changed without a copy
    // of it.
    if (!backUpConfig(path, &result.backupPath, &result.error))
        return result;
    servers.remove(name);
    QJsonObject root = read.root;
    // The map stays in the root as an empty object when the last entry has gone.
    root.insert(key, servers);
    if (!writeConfig(path, documentText(root), &result.error))
        return result;
    result.ok = true;
    result.removed = true;
    qInfo().noquote() << QStringLiteral("[mcpsetup] remove OK · key=%1 · entry=%2 · path=%3 · backup=%4")
                             .arg(key, name, path, result.backupPath);
    return result;
}

// Uses the same builders as an install, so the snippet equals the text installJsonEntry writes for
// an empty configuration.
QString jsonConfigSnippet(ConfigFormat format)
{
    const QJsonObject servers{{entryName(), buildEntry(format)}};
    return QString::fromUtf8(documentText(QJsonObject{{serverMapKey(format), servers}}));
}

} // namespace tamberlode::mcpsetup
