/*
 * Routes each operation on a configuration entry to its TOML or JSON implementation. TomlCodex
 * alone selects TOML; any other value goes to the JSON functions together with the format, so a
 * further non-JSON format needs its own branch in all four functions.
 */
#include "mcp/clients/ClientConfig.h"

#include "mcp/clients/JsonClientConfig.h"
#include "mcp/clients/TomlClientConfig.h"

namespace tamberlode::mcpsetup {

EntryCheck checkEntry(const QString& path, ConfigFormat format)
{
    return format == ConfigFormat::TomlCodex ? checkTomlEntry(path) : checkJsonEntry(path, format);
}

InstallResult installEntry(const QString& path, ConfigFormat format)
{
    return format == ConfigFormat::TomlCodex ? installTomlEntry(path) : installJsonEntry(path, format);
}

RemoveResult removeEntry(const QString& path, ConfigFormat format)
{
    return format == ConfigFormat::TomlCodex ? removeTomlEntry(path) : removeJsonEntry(path, format);
}

QString configSnippet(ConfigFormat format)
{
    return format == ConfigFormat::TomlCodex ? tomlConfigSnippet() : jsonConfigSnippet(format);
}

} // namespace tamberlode::mcpsetup
