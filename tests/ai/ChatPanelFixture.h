#pragma once

#include "ProfileStoreFixture.h"
#include "ai/AiProfileService.h"
#include "ai/pages/AiChatPanel.h"
#include "support/LoopbackHttpServer.h"

#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

// The chat page as tests drive it: its parts found by their texts and names, a provider
// stand-in and what reached it.
namespace tamberlode::test {

inline const QByteArray kMessagesPath = "/v1/messages";
inline const int kEmptyPage = 0;
inline const int kChatPage = 1;

inline QByteArray anthropicReply(const QString& text)
{
    return QJsonDocument(QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}})
        .toJson(QJsonDocument::Compact);
}

// The chat page's parts, found the way a person finds them: by their texts and names.
struct Page {
    explicit Page(AiChatPanel& panel)
        : panel(panel)
        , input(panel.findChild<QTextEdit*>())
        , send(button(QStringLiteral("发送")))
        , copyReply(button(QStringLiteral("复制回复")))
        , copyConversation(button(QStringLiteral("复制对话")))
        , badge(panel.findChild<QToolButton*>())
        , stack(panel.findChild<QStackedWidget*>())
        , area(panel.findChild<QScrollArea*>(QStringLiteral("ai-message-area")))
    {
    }

    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : panel.findChildren<QPushButton*>())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    // The rows of the conversation, in order, as the layout holds them.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> result;
        QLayout* layout = area->widget()->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget())
                result.append(widget);
        return result;
    }

    // Labels shown in the conversation: user bubbles, replies (rich text), status lines, the hint.
    QList<QLabel*> labels() const
    {
        QList<QLabel*> result;
        for (QWidget* row : rows()) {
            if (auto* label = qobject_cast<QLabel*>(row))
                result.append(label);
            for (QLabel* label : row->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    result.append(label);
        }
        return result;
    }

    QLabel* label(const QString& text) const
    {
        for (QLabel* candidate : labels())
            if (candidate->text() == text)
                return candidate;
        return nullptr;
    }

    // The rendered replies, each the rich text in an assistant bubble.
    QList<QTextBrowser*> replies() const
    {
        QList<QTextBrowser*> result;
        for (QWidget* row : rows())
            if (auto* bubble = row->findChild<QFrame*>(QStringLiteral("asst-bubble")))
                if (auto* reply = bubble->findChild<QTextBrowser*>())
                    result.append(reply);
        return result;
    }

    QLabel* thinkingLabel() const
    {
        for (QWidget* row : rows())
            if (auto* bubble = row->findChild<QFrame*>(QStringLiteral("asst-bubble")))
                if (auto* label = bubble->findChild<QLabel*>();
                    label && label->text().startsWith(QStringLiteral("正在思考")))
                    return label;
        return nullptr;
    }

    QListWidget* sessions() const { return panel.findChild<QListWidget*>(QStringLiteral("ai-session-list")); }

    AiChatPanel& panel;
    QTextEdit* input;
    QPushButton* send;
    QPushButton* copyReply;
    QPushButton* copyConversation;
    QToolButton* badge;
    QStackedWidget* stack;
    QScrollArea* area;
};

inline void useProfile(const QString& baseUrl, const QString& name = QStringLiteral("test"),
                       const QString& model = QStringLiteral("model-1"))
{
    AiProfile profile;
    profile.name = name;
    profile.provider = AiProvider::Anthropic;
    profile.baseUrl = baseUrl;
    profile.apiKey = QStringLiteral("sk-test");
    profile.model = model;
    QVERIFY(AiProfileService::instance().saveActiveProfile(profile));
}

// A fresh profile store whose one profile sends to a new provider stand-in, which answers
// every chat with `reply`.
inline std::unique_ptr<LoopbackHttpServer> startStandIn(const QString& reply)
{
    removeStoreFiles();
    auto standIn = std::make_unique<LoopbackHttpServer>();
    standIn->setJson(kMessagesPath, anthropicReply(reply));
    useProfile(standIn->url().toString());
    return standIn;
}

// The chat messages of every request the stand-in received, as "role:content".
inline QList<QStringList> sentMessages(const LoopbackHttpServer& server)
{
    QList<QStringList> result;
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        QStringList messages;
        for (const QJsonValue& message : QJsonDocument::fromJson(request.body).object()["messages"].toArray())
            messages << message["role"].toString() + ":" + message["content"].toString();
        result.append(messages);
    }
    return result;
}

// The newest user turn that reached the stand-in.
inline QString lastPrompt(const LoopbackHttpServer& server)
{
    const QList<QStringList> sent = sentMessages(server);
    return sent.isEmpty() ? QString() : sent.last().last().mid(QStringLiteral("user:").size());
}

inline void type(Page& page, const QString& text)
{
    page.input->setPlainText(text);
    QTest::keyClick(page.input, Qt::Key_Return);
}

} // namespace tamberlode::test
