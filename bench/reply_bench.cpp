// The chat page with a long reply: the longest stall of the event loop while a 5,000-line
// reply arrives and is laid out, while the message area scrolls over it (each step painted at
// once), while a later short reply arrives below it, and while the saved session is opened
// again in a new page. The target is no stall over 100 ms. Lower is better.
//
// Run it offscreen or on an X display of its own:
//   QT_QPA_PLATFORM=offscreen build/bench/reply_bench [--lines N] [--rounds N]
//
// It runs in a sandbox home (test mode of the standard paths) with one profile whose provider
// is never asked: the replies go to the page through the chat client's own signal.

#include "ai/AiProfileService.h"
#include "ai/AiService.h"
#include "ai/ChatSessionStore.h"
#include "ai/pages/AiChatPanel.h"
#include "core/AppIdentity.h"
#include "core/ServiceLifetime.h"
#include "core/SettingsService.h"
#include "gui/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace tamberlode;

namespace {

constexpr int kSettleMs = 1500; // the loop runs this long after the last event of a step

// A reply of `lines` lines in the shapes models write: headings, paragraphs with bold and code,
// lists, code blocks and long runs without blanks.
QString longReply(int lines)
{
    QStringList out;
    for (int i = 0; out.size() < lines; ++i) {
        out << QStringLiteral("## 第 %1 部分: 内存与进程").arg(i)
            << QStringLiteral(
                   "进程 **chrome.exe** 占用 `1.2 GB` 内存, 建议检查扩展和标签页数量, 并观察提交内存的变化。")
            << QStringLiteral(
                   "路径 C:\\Users\\someone\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Extensions\\"
                   "abcdefghijklmnopabcdefghijklmnop\\1.0.0_0\\background.js")
            << QString() << QStringLiteral("- 关闭不用的标签页") << QStringLiteral("- 禁用不需要的扩展")
            << QStringLiteral("1. 打开任务管理器")
            << QStringLiteral("2. 查看 [说明](https://example.com/docs?a=%1&b=2)").arg(i) << QString()
            << QStringLiteral("```powershell")
            << QStringLiteral("Get-Process | Sort-Object WS -Descending | Select-Object -First 20 Name, Id, WS")
            << QStringLiteral("Get-FileHash C:\\Windows\\System32\\drivers\\etc\\hosts -Algorithm SHA256")
            << QStringLiteral("# e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855e3b0c44298fc1c149a")
            << QStringLiteral("```") << QString();
    }
    out = out.mid(0, lines);
    return out.join(QLatin1Char('\n'));
}

// The gaps between passes of the event loop, measured by a timer that fires on every pass.
class StallMeter {
public:
    StallMeter()
    {
        m_beat.setInterval(0);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { beat(); });
    }

    // Runs `step` from within the loop and lets the loop run on for kSettleMs; the longest gap.
    double measure(const std::function<void()>& step)
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_beat.start();
        QTimer::singleShot(1, step);
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < kSettleMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_beat.stop();
        return m_longest;
    }

private:
    void beat()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_beat;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

QScrollBar* messageBar(AiChatPanel& panel)
{
    return panel.findChild<QScrollArea*>(QStringLiteral("ai-message-area"))->verticalScrollBar();
}

// Each of `steps` scroll steps to a random place, painted at once; the slowest step.
double slowestScrollStep(AiChatPanel& panel, int steps)
{
    QScrollBar* bar = messageBar(panel);
    QWidget* viewport = panel.findChild<QScrollArea*>(QStringLiteral("ai-message-area"))->viewport();
    double slowest = 0;
    for (int i = 0; i < steps; ++i) {
        const int target = i % 2 ? bar->value() - bar->singleStep() * 3
                                 : QRandomGenerator::global()->bounded(std::max(bar->maximum(), 1));
        QElapsedTimer step;
        step.start();
        bar->setValue(target);
        viewport->repaint();
        QCoreApplication::processEvents();
        slowest = std::max(slowest, double(step.nsecsElapsed()) / 1e6);
    }
    return slowest;
}

void showPanel(AiChatPanel& panel)
{
    panel.resize(1320, 800);
    panel.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const ServiceLifetime::Scope services;
    applyApplicationIdentity();
    QStandardPaths::setTestModeEnabled(true);
    int lines = 5000;
    int rounds = 3;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--lines"))
            lines = arguments.at(i + 1).toInt();
        else if (arguments.at(i) == QLatin1String("--rounds"))
            rounds = arguments.at(i + 1).toInt();
    }
    SettingsService::instance().setThemeMode(QStringLiteral("light"));
    applyTheme();
    // Never asked: the port is the discard service's, and nothing sends there.
    const AiProfile profile{.id = {},
                            .name = QStringLiteral("bench"),
                            .baseUrl = QStringLiteral("http://127.0.0.1:9"),
                            .apiKey = QStringLiteral("sk-bench"),
                            .model = QStringLiteral("model-1")};
    if (!AiProfileService::instance().saveActiveProfile(profile)) {
        std::fprintf(stderr, "no profile\n");
        return 1;
    }
    const QString reply = longReply(lines);
    std::printf("reply: %d lines, %lld characters; stall = longest gap between event-loop passes\n", lines,
                static_cast<long long>(reply.size()));
    std::printf("%-7s %12s %14s %14s %12s\n", "round", "arrives ms", "scroll step ms", "later reply ms", "reopen ms");
    AiService& ai = AiService::instance();
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(ChatSessionStore::filePath());
        StallMeter meter;
        double arrives = 0, scroll = 0, later = 0, reopen = 0;
        {
            AiChatPanel panel;
            showPanel(panel);
            arrives = meter.measure([&] { emit ai.chatReply(reply); });
            scroll = slowestScrollStep(panel, 40);
            later = meter.measure([&] { emit ai.chatReply(QStringLiteral("好的, 还有别的问题吗?")); });
        }
        AiChatPanel reopened;
        showPanel(reopened);
        auto* sessions = reopened.findChild<QListWidget*>(QStringLiteral("ai-session-list"));
        reopen = meter.measure([&] { emit sessions->itemClicked(sessions->item(0)); });
        std::printf("%-7d %12.1f %14.1f %14.1f %12.1f\n", round + 1, arrives, scroll, later, reopen);
    }
    return 0;
}
