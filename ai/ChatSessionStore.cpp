/*
 * Reads and writes all chat sessions as one JSON file. It keeps nothing between calls: load()
 * returns the sessions with the next free id, and save() replaces the file with the list it is
 * given, so a session left out of that list is gone. A file that does not parse is moved aside
 * while loading, before a later save could overwrite it.
 */
#include "ai/ChatSessionStore.h"

#include "core/AppPaths.h"
#include "core/AtomicFileWriter.h"
#include "core/DamagedFile.h"
#include "core/JsonFields.h"
#include "platform/StoredFile.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tamberlode {

namespace {

const QString kTag = QStringLiteral("[ChatSessionStore]");

ChatSession sessionFromJson(const QJsonObject& object)
{
    ChatSession session;
    // A missing id, or one that is not a whole number, becomes 0, which never raises the largest
    // id in load().
    session.id = object.value(QStringLiteral("id")).toInt(0);
    session.title = json::string(object, QStringLiteral("title"));
    // A missing or malformed time gives an invalid QDateTime; the session is kept, and saving
    // writes the time as an empty string.
    session.updatedAt = QDateTime::fromString(json::string(object, QStringLiteral("updatedAt")), Qt::ISODate);
    for (const QJsonValue& value : json::array(object, QStringLiteral("turns"))) {
        const QJsonObject turn = value.toObject();
        session.turns.append({json::string(turn, QStringLiteral("role")), json::string(turn, QStringLiteral("content")),
                              json::string(turn, QStringLiteral("view"))});
    }
    return session;
}

QJsonObject sessionToJson(const ChatSession& session)
{
    QJsonArray turns;
    for (const ChatTurn& turn : session.turns)
        turns.append(QJsonObject{{QStringLiteral("role"), turn.role},
                                 {QStringLiteral("content"), turn.content},
                                 {QStringLiteral("view"), turn.view}});
    // Qt::ISODate stores whole seconds, so milliseconds in updatedAt are lost on a reload.
    return {{QStringLiteral("id"), session.id},
            {QStringLiteral("title"), session.title},
            {QStringLiteral("updatedAt"), session.updatedAt.toString(Qt::ISODate)},
            {QStringLiteral("turns"), turns}};
}

} // namespace

QString ChatSessionStore::filePath()
{
    // Done on every call, so load() and save() both get the folder created without a setup step.
    QDir().mkpath(appDataDir());
    return appDataDir() + QStringLiteral("/ai_sessions.json");
}

QList<ChatSession> ChatSessionStore::load(int& nextId, QString* problem)
{
    // Set before the early returns, so a missing, unreadable or damaged file starts numbering at
    // 1.
    nextId = 1;
    const auto tell = [problem](const QString& text) {
        if (problem)
            *problem = text;
    };
    // Clears the text of an earlier load, so an empty problem afterwards means there is nothing to
    // report.
    tell({});
    const QString path = filePath();
    const platform::StoredFileContent content = platform::readStoredFile(path);
    if (!content.ok) {
        // Without a file there is simply no history yet, which is not a problem to tell the user.
        if (!content.missing) {
            qWarning().noquote() << kTag << "ai_sessions.json 无法读取:" << content.error;
            tell(QStringLiteral("历史会话无法读取: %1").arg(content.error));
        }
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(content.bytes);
    // A syntax error gives a null document, so this one test covers broken JSON and a root that is
    // not an object.
    if (!document.isObject()) {
        const QString reason = QStringLiteral("ai_sessions.json 不是有效的 JSON 对象");
        const QString aside = moveDamagedFileAside(kTag, path, reason);
        // An empty path means there is no new location to name, so the reason is shown instead.
        tell(aside.isEmpty() ? QStringLiteral("历史会话无法读取: %1").arg(reason)
                             : QStringLiteral("历史会话无法读取,原文件已移至 %1").arg(QDir::toNativeSeparators(aside)));
        return {};
    }
    QList<ChatSession> sessions;
    int largestId = 0;
    for (const QJsonValue& value : json::array(document.object(), QStringLiteral("sessions"))) {
        ChatSession session = sessionFromJson(value.toObject());
        // Skipped before its id is counted, so that id can be given out again: with sessions 3 and
        // 7, where 7 has no turns, nextId becomes 4.
        if (session.turns.isEmpty())
            continue;
        largestId = std::max(largestId, session.id);
        sessions.append(session);
    }
    nextId = largestId + 1;
    return sessions;
}

void ChatSessionStore::save(const QList<ChatSession>& sessions)
{
    QJsonArray elements;
    for (const ChatSession& session : sessions)
        elements.append(sessionToJson(session));
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("sessions"), elements}};
    // The user's conversations are private: the file is for its owner's eyes only.
    AtomicFileWriter::write(filePath(), QJsonDocument(root).toJson(QJsonDocument::Indented), nullptr,
                            /*ownerOnly=*/true);
}

} // namespace tamberlode
