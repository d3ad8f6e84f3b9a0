/*
 * Works out which configuration files the sidecar's entry can go into and how that entry names and
 * starts the sidecar. The build kind, taken from the environment or the executable's path, decides
 * the entry name and the Claude Code path. supportedClients gathers the fixed client records, and
 * clientInstances expands one of them into concrete files, scanning the home folder for Claude
 * Code and Codex. The overloads without an executable path pass in this program's own.
 */
#include "mcp/clients/ClientTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace tamberlode::mcpsetup {

namespace {

// How one client with numbered instance folders names its files and folders.
struct InstanceNaming {
    QLatin1String productionDefault; // below the home folder
    QLatin1String developmentDefault;
    // Only a coarse filter for the directory listing: ".claude-*" also lets ".claude-dev" through,
    // and the folder patterns below make the real choice.
    QLatin1String folderWildcard;
    QLatin1String productionFolder; // whole folder name, the digits captured
    QLatin1String developmentFolder;
    QLatin1String fileInFolder;
};

constexpr InstanceNaming claudeNaming{
    QLatin1String("/.claude.json"),
    QLatin1String("/.claude-dev/.claude.json"),
    QLatin1String(".claude-*"),
    QLatin1String(R"(^\.claude-instance-(\d+)$)"),
    QLatin1String(R"(^\.claude-dev-instance-(\d+)$)"),
    QLatin1String("/.claude.json"),
};

constexpr InstanceNaming codexNaming{
    QLatin1String("/.codex/config.toml"),
    QLatin1String("/.codex-dev/config.toml"),
    QLatin1String(".codex-*"),
    QLatin1String(R"(^\.codex-instance-(\d+)$)"),
    QLatin1String(R"(^\.codex-dev-instance-(\d+)$)"),
    QLatin1String("/config.toml"),
};

QString inHome(QLatin1String suffix)
{
    // The suffix has to begin with '/', as nothing is put between it and the home folder.
    return QDir::toNativeSeparators(QDir::homePath() + suffix);
}

// Keeps the parsed number beside the target, so that sorting need not read it back from the label.
struct NumberedInstance {
    int number = 0;
    AiClientInstance target;
};

QList<AiClientInstance> numberedInstances(const QString& home, const InstanceNaming& naming, bool devBuild)
{
    QList<AiClientInstance> targets;
    // The default target is added without looking at the disk, so the list has at least this entry
    // even when no client has been installed.
    if (devBuild)
        targets.append(
            {QStringLiteral("开发环境(默认)"), QDir::toNativeSeparators(home + naming.developmentDefault), true});
    else
        targets.append(
            {QStringLiteral("本地生产环境(全局)"), QDir::toNativeSeparators(home + naming.productionDefault), true});

    // The patterns are anchored at both ends, so a development build does not pick up production
    // folders or the other way round: ".claude-dev-instance-2" fails the production pattern.
    const QRegularExpression folderName(devBuild ? naming.developmentFolder : naming.productionFolder);
    const QString labelPattern = devBuild ? QStringLiteral("开发实例 %1") : QStringLiteral("实例 %1");
    // Names that start with a dot count as hidden on Unix; without QDir::Hidden the listing would
    // leave these folders out.
    const QStringList folders = QDir(home).entryList({QString(naming.folderWildcard)},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QList<NumberedInstance> instances;
    for (const QString& folder : folders) {
        const QRegularExpressionMatch match = folderName.match(folder);
        if (!match.hasMatch())
            continue;
        const int number = match.captured(1).toInt(); // digits beyond an int read as 0
        // The label shows the number while the path keeps the folder's real name:
        // ".codex-instance-007" is labelled with 7 but still opened as 007.
        instances.append({number,
                          {labelPattern.arg(number),
                           QDir::toNativeSeparators(home + QLatin1Char('/') + folder + naming.fileInFolder), false}});
    }
    // The listing is in name order, which puts instance-10 before instance-2; this sorts by value.
    // Being stable, it leaves folders with equal numbers, such as 01 and 1, in name order.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const NumberedInstance& a, const NumberedInstance& b) { return a.number < b.number; });
    for (const NumberedInstance& instance : std::as_const(instances))
        targets.append(instance.target);
    return targets;
}

} // namespace

bool isDevBuild()
{
    return isDevBuild(QCoreApplication::applicationFilePath());
}

bool isDevBuild(const QString& executablePath)
{
    // The variable is tested first, so it also overrides an executable path handed in by the
    // caller.
    if (!qEnvironmentVariableIsEmpty("TAMBERLODE_DEV"))
        return true;
    // The slashes make a marker match whole folder names, so "/rebuild/" does not count.
    // "/cmake-build-" is left open at the end to take in names such as cmake-build-debug.
    static constexpr QLatin1String markers[] = {QLatin1String("/build/"), QLatin1String("/build-release/"),
                                                QLatin1String("/cmake-build-"), QLatin1String("/out/")};
    // The markers are written with '/', so a Windows path has to be converted before the search.
    const QString path = QDir::fromNativeSeparators(executablePath);
    return std::any_of(std::begin(markers), std::end(markers),
                       [&path](QLatin1String marker) { return path.contains(marker, Qt::CaseInsensitive); });
}

QString entryName()
{
    return isDevBuild() ? QStringLiteral("tamberlode-dev") : QStringLiteral("tamberlode");
}

QString sidecarPath()
{
#ifdef Q_OS_WIN
    constexpr QLatin1String program("/tamberlode-mcp.exe");
#else
    constexpr QLatin1String program("/tamberlode-mcp");
#endif
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + program);
}

QString sidecarCommand()
{
    // In JSON and TOML basic strings a backslash starts an escape; with '/' the path can be
    // written as it is.
    return sidecarPath().replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString claudeCodeConfigPath()
{
    // Follows the same build choice as the first target of claudeInstances for the user's home.
    return inHome(isDevBuild() ? claudeNaming.developmentDefault : claudeNaming.productionDefault);
}

QString claudeDesktopConfigPath()
{
    // Used as joined: unlike the other paths it is not converted to native separators.
    return QDir::homePath() + QLatin1String("/.config/Claude/claude_desktop_config.json");
}

QString codexConfigPath()
{
    // The same file in both build kinds; the development default for Codex comes in through
    // numberedInstances.
    return inHome(codexNaming.productionDefault);
}

QString cursorConfigPath()
{
    return inHome(QLatin1String("/.cursor/mcp.json"));
}

QString clineConfigPath()
{
    return inHome(QLatin1String("/.cline/mcp.json"));
}

QString zedConfigPath()
{
    return inHome(QLatin1String("/.config/zed/settings.json"));
}

QString openCodeConfigPath()
{
    return inHome(QLatin1String("/.config/opencode/opencode.json"));
}

QString claudeCliCommand()
{
    QString program = sidecarCommand();
    // Without the quotes a shell would split a path such as "C:/Program Files/..." at the space
    // and pass the sidecar as two arguments.
    if (program.contains(QLatin1Char(' ')))
        program = QStringLiteral("\"%1\"").arg(program);
    return QStringLiteral("claude mcp add %1 -- %2").arg(entryName(), program);
}

QList<AiClient> supportedClients()
{
    // clientInstances compares against the ids "claude-code" and "codex", so renaming either here
    // alone would drop that client's instance folders.
    return {
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code"), claudeCodeConfigPath(),
         ConfigFormat::JsonMcpServers, claudeCliCommand()},
        {QStringLiteral("claude-desktop"),
         QStringLiteral("Claude Desktop"),
         claudeDesktopConfigPath(),
         ConfigFormat::JsonMcpServers,
         {}},
        {QStringLiteral("codex"), QStringLiteral("Codex"), codexConfigPath(), ConfigFormat::TomlCodex, {}},
        {QStringLiteral("cursor"), QStringLiteral("Cursor"), cursorConfigPath(), ConfigFormat::JsonMcpServers, {}},
        {QStringLiteral("cline"), QStringLiteral("Cline"), clineConfigPath(), ConfigFormat::JsonMcpServers, {}},
        {QStringLiteral("zed"), QStringLiteral("Zed Editor"), zedConfigPath(), ConfigFormat::JsonZed, {}},
        {QStringLiteral("opencode"), QStringLiteral("OpenCode"), openCodeConfigPath(), ConfigFormat::JsonOpenCode, {}},
    };
}

QList<AiClientInstance> clientInstances(const AiClient& client, const QString& home)
{
    return clientInstances(client, home, QCoreApplication::applicationFilePath());
}

QList<AiClientInstance> clientInstances(const AiClient& client, const QString& home, const QString& executablePath)
{
    const QString folder = home.isEmpty() ? QDir::homePath() : home;
    if (client.id == QLatin1String("claude-code"))
        return claudeInstances(folder, executablePath);
    if (client.id == QLatin1String("codex"))
        return numberedInstances(folder, codexNaming, isDevBuild(executablePath));
    // The remaining clients have a single target, the path their record carries; neither the home
    // folder nor the executable path affects it.
    return {{QStringLiteral("默认（本地全局）"), client.configPath, true}};
}

QList<AiClientInstance> claudeInstances(const QString& home)
{
    return claudeInstances(home, QCoreApplication::applicationFilePath());
}

QList<AiClientInstance> claudeInstances(const QString& home, const QString& executablePath)
{
    return numberedInstances(home, claudeNaming, isDevBuild(executablePath));
}

} // namespace tamberlode::mcpsetup
