/*
 * Runs one chat request as a connection check and words each stage of it as a coloured HTML line
 * for a label. A caller shows callingLine, or failureLine when the test cannot start, and then
 * calls send, which listens for AiService's two outcomes before it issues the prompt. The handlers
 * look only at the text they receive, so the first outcome of either kind settles the test.
 */
#include "ai/pages/ProfileConnectionTest.h"

#include "ai/AiService.h"
#include "gui/Theme.h"

#include <memory>

namespace tamberlode {

namespace {

constexpr int kShownReplyChars = 50;

// `html` goes in as markup, so callers escape it first.
QString plainLine(const char* color, const QString& html)
{
    return QStringLiteral("<span style='color:%1'>%2</span>").arg(QLatin1String(color), html);
}

QString labelledLine(const char* color, const QString& label, const QString& text)
{
    return QStringLiteral("<span style='color:%1; font-weight:500;'>%2</span> %3")
        .arg(QLatin1String(color), label, text.toHtmlEscaped());
}

} // namespace

QString ProfileConnectionTest::callingLine(const AiProfile& profile)
{
    // A base URL of spaces alone counts as empty, and the line then names the provider's default
    // endpoint.
    const QString base = profile.baseUrl.trimmed();
    const QString endpoint = base.isEmpty() ? defaultBaseUrl(profile.provider) : base;
    return plainLine(themeColorTextSecondary(), QStringLiteral("正在调用 %1 …").arg(endpoint.toHtmlEscaped()));
}

QString ProfileConnectionTest::failureLine(const QString& text)
{
    return plainLine(themeColorDanger(), text.toHtmlEscaped());
}

void ProfileConnectionTest::send(QObject* context, Outcome outcome)
{
    AiService& service = AiService::instance();
    // Both handlers wait for the next outcome; the one that fires drops the other, so a later
    // outcome of someone else's request never reaches this test.
    struct Pair {
        QMetaObject::Connection reply;
        QMetaObject::Connection failure;
    };
    // Shared because the reply handler is built before the failure connection exists: each handler
    // reads the other's handle when it fires.
    const auto pair = std::make_shared<Pair>();
    pair->reply = QObject::connect(
        &service, &AiService::chatReply, context,
        [pair, outcome](const QString& text) {
            QObject::disconnect(pair->failure);
            // The reply is cut before labelledLine escapes it, so the cut cannot split an HTML
            // entity.
            outcome(true,
                    labelledLine(themeColorSuccess(), QStringLiteral("✓ 连通成功:"), text.left(kShownReplyChars)));
        },
        Qt::SingleShotConnection);
    pair->failure = QObject::connect(
        &service, &AiService::chatFailed, context,
        [pair, outcome](const QString& reason) {
            QObject::disconnect(pair->reply);
            outcome(false, labelledLine(themeColorDanger(), QStringLiteral("✗ 失败:"), reason));
        },
        Qt::SingleShotConnection);
    service.chat(QStringLiteral("回一句话证明你在听 (中文不超过 20 字)"), {}, {});
}

} // namespace tamberlode
