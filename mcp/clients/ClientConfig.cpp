#include "mcp/clients/ClientConfig.h"

#include "mcp/clients/JsonClientConfig.h"

namespace tamberlode::mcpsetup {

// Codex's TOML file is not written yet: it is reported as unreadable and never touched.

EntryCheck checkEntry(const QString& path, ConfigFormat format)
{
    if (format == ConfigFormat::TomlCodex)
        return {EntryStatus::ConfigError, {}};
    return checkJsonEntry(path, format);
}

InstallResult installEntry(const QString& path, ConfigFormat format)
{
    if (format == ConfigFormat::TomlCodex)
        return {false, path, {}, false, {}};
    return installJsonEntry(path, format);
}

RemoveResult removeEntry(const QString& path, ConfigFormat format)
{
    if (format == ConfigFormat::TomlCodex)
        return {false, path, {}, false, {}};
    return removeJsonEntry(path, format);
}

QString configSnippet(ConfigFormat format)
{
    if (format == ConfigFormat::TomlCodex)
        return {};
    return jsonConfigSnippet(format);
}

} // namespace tamberlode::mcpsetup
