#pragma once

#include "ai/AiProfile.h"
#include "support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextDocument>

// What the profile editor's and the profile cards' connection tests meet: a stand-in provider
// on 127.0.0.1 and the result line as the user reads it.
namespace tamberlode::test {

inline const QByteArray kMessagesPath = "/v1/messages";

inline QByteArray anthropicReply(const QString& text)
{
    return QJsonDocument(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}})
        .toJson(QJsonDocument::Compact);
}

inline AiProfile standInProfile(const LoopbackHttpServer& server, const QString& name = QStringLiteral("stand-in"))
{
    AiProfile profile;
    profile.name = name;
    profile.provider = AiProvider::Anthropic;
    profile.baseUrl = server.url().toString();
    profile.apiKey = QStringLiteral("sk-test");
    profile.model = QStringLiteral("claude-sonnet-4-6");
    return profile;
}

// The text a rich-text label shows, markup rendered.
inline QString shownText(const QLabel* label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

} // namespace tamberlode::test
