/*
 * Maps an item's source, scope and executable path to fixed texts, and answers signature questions
 * from the values SignatureService holds in its cache. The suspicion test and the disabling advice
 * both build on that cached status, so their answers for the same item can change after a
 * verification.
 */
#include "ui/panels/startup/StartupItemTexts.h"

#include "core/records/SignatureStatus.h"
#include "services/SignatureService.h"

namespace tamberlode::startuptexts {

namespace {

bool isSystemScope(const StartupItem& item)
{
    return item.scope == StartupScopeSystem;
}

} // namespace

QString sourceLabel(const StartupItem& item)
{
    switch (item.source) {
    // The scope changes the label only for Run keys; the other sources read the same in either
    // scope.
    case StartupSourceRunKey: return isSystemScope(item) ? QStringLiteral("系统") : QStringLiteral("用户");
    case StartupSourceAutoService: return QStringLiteral("服务");
    case StartupSourceScheduledTask: return QStringLiteral("计划任务");
    case StartupSourceShellExtension: return QStringLiteral("Shell 扩展");
    default: return {};
    }
}

QString sourceLocation(const StartupItem& item)
{
    switch (item.source) {
    case StartupSourceRunKey:
        return isSystemScope(item) ? QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run")
                                   : QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    case StartupSourceAutoService: return QStringLiteral("Windows 服务 (自动启动)");
    case StartupSourceScheduledTask: return QStringLiteral("任务计划程序 (登录/开机触发)");
    case StartupSourceShellExtension: return QStringLiteral("Shell 扩展 (已批准)");
    default: return {};
    }
}

QString scopeSentence(const StartupItem& item)
{
    return isSystemScope(item) ? QStringLiteral("系统级: 对所有用户生效,修改前建议确认软件来源。")
                               : QStringLiteral("用户级: 只影响当前用户,通常比系统级风险更低。");
}

QString signatureText(int status)
{
    // The shared label says "—" for every value it does not know; here only "not queried" does.
    if (status < SignatureStatus::NotQueried || status > SignatureStatus::Unknown)
        return {};
    return signatureStatusLabel(status);
}

QString commandText(const StartupItem& item)
{
    // The cards and the copied command use this fallback, while the model's command column shows
    // the bare command, even when it is empty.
    return item.command.isEmpty() ? item.exePath : item.command;
}

int cachedStatus(const StartupItem& item)
{
    return SignatureService::instance().cachedStatus(item.exePath);
}

QString cachedSigner(const StartupItem& item)
{
    return SignatureService::instance().cachedSigner(item.exePath);
}

bool isSuspicious(const StartupItem& item)
{
    return isSuspiciousSignature(cachedStatus(item));
}

bool isSuggestedForDisabling(const StartupItem& item)
{
    // A disabled item drops out here whatever its signature, so the batch that disables items
    // skips it.
    return item.enabled && isSuspicious(item);
}

QString avatarLetter(const StartupItem& item)
{
    const QString name = item.name.trimmed();
    // Trimming first makes "  foo" give "F" and a name of blanks give "?".
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

} // namespace tamberlode::startuptexts
