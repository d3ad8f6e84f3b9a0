#pragma once

#include "ai/ChatMessage.h"
#include "ai/HealthCheckCounts.h"
#include "ai/PromptRequest.h"
#include "ai/pages/ReplyFeed.h"
#include "ui/widgets/PageWidget.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace tamberlode {

// The "ai-chat" page: a conversation with the active AI profile's model, the saved sessions
// on the left and the quick diagnoses on the right. Every request goes through
// AiService::chat; at most one is in flight and at most one more waits here for it. Without a
// usable profile the page shows an empty state that leads to the AI settings.
class AiChatPanel : public PageWidget {
    Q_OBJECT

public:
    using InspectionExtras = tamberlode::HealthCheckCounts;

    // One saved conversation, the most recently created first in `m_sessions`.
    struct SessionEntry {
        int id = 0;
        QString title;
        QDateTime updatedAt;
        ChatHistory history;
        ChatHistory transcript;
    };

    explicit AiChatPanel(QWidget* parent = nullptr);

    // Sends `prompt` and shows `view` (or the prompt's first 48 characters) as the user's
    // message; while a reply is in flight, or before a usable profile exists, the pair waits
    // (a newer one replaces it) and the latter also asks for the AI settings.
    void sendPrompt(const QString& view, const QString& prompt);

    // A prompt another page's explain action built; nothing for a record that names no item.
    void explain(const std::optional<PromptRequest>& request);

    // The resource sampler's latest sample as the prompts quote it, alone or with the collector's lines.
    static QString systemSnapshotText();
    static QString inspectionSnapshotText(const InspectionExtras& extras);

signals:
    void openAiSettingsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void shown() override;
    void hidden() override;

private slots:
    void onProfileChanged();
    void onSendClicked();
    void onChatReply(QString assistantText);
    void onChatFailed(QString reason);
    void onRequestStarted();
    void onRequestFinished();
    void onCopyLastReplyClicked();
    void onCopyConversationClicked();
    void onSessionActivated(QListWidgetItem* item);
    void onSessionContextMenu(QPoint pos);
    void onInspectionCollected();

private:
    void buildUi();
    QWidget* buildEmptyPage();
    QWidget* buildChatPage();
    QWidget* buildSessionsColumn();
    QWidget* buildConversationColumn();
    QWidget* buildTopBar();
    QWidget* buildMessageArea();
    QWidget* buildInputBox();
    QWidget* buildQuickDiagnosisColumn();

    void startChat(const QString& view, const QString& prompt);
    // Sends the waiting pair, which both callers have checked is there.
    void sendPendingPair();
    void refreshProfileMenu();
    void fillInputWithPreset(const QString& prompt);
    void runInspection();

    void loadSessions();
    void commitSession();
    void saveSessions();
    int indexOfSession(int id) const;
    void rebuildSessionList();
    QWidget* newSessionRow(const SessionEntry& session) const;
    void startNewSession();
    void activateSession(int id);
    void rebuildChatArea();
    void renameSession(int id);
    void deleteSession(int id);

    void appendChatRow(QWidget* row);
    void scrollToBottom();
    void addUserBubble(const QString& text);
    void addAssistantBubble(const QString& text);
    void addFailureLine(const QString& reason);
    void addNote(const QString& text);
    void addStatusLine(const QString& text, const char* color, const char* padding);
    void showThinkingBubble();
    void onThinkingTick();
    void stopThinking();
    void showHint();
    void removeHint();
    void clearChatArea();
    void updateCopyButtons();
    QWidget* newBubbleRow(QFrame** bubble);

    QStackedWidget* m_pages = nullptr;
    int m_emptyPageIndex = -1;
    int m_chatPageIndex = -1;
    QScrollArea* m_messageArea = nullptr;
    QWidget* m_messageContainer = nullptr;
    QVBoxLayout* m_messageLayout = nullptr;
    QLabel* m_hint = nullptr;
    bool m_stickToBottom = true;
    QWidget* m_thinkingRow = nullptr;
    QLabel* m_thinkingLabel = nullptr;
    QTimer* m_thinkingTimer = nullptr;
    int m_thinkingDots = 0;
    QTextEdit* m_input = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_copyReplyButton = nullptr;
    QPushButton* m_copyConversationButton = nullptr;
    QToolButton* m_profileBadge = nullptr;
    QListWidget* m_sessionList = nullptr;
    QPushButton* m_inspectionButton = nullptr;
    bool m_inspectionRunning = false;
    QFutureWatcher<InspectionExtras> m_inspectionWatcher;
    ReplyFeed m_replyFeed;

    QList<SessionEntry> m_sessions;
    int m_currentSessionId = -1;
    int m_nextSessionId = 1;

    ChatHistory m_history;    // what is sent to the model
    ChatHistory m_transcript; // what the bubbles show
    QString m_lastReply;
    QString m_pendingView;
    QString m_pendingPrompt;
};

} // namespace tamberlode
