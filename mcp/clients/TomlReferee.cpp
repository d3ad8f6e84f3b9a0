/*
 * Checks an edit to a TOML text by parsing it and comparing the resulting tables, so comments and
 * layout play no part in the verdict. Texts are parsed afresh at each call and nothing is kept
 * between calls. The edit check goes in a fixed order: both texts must parse, the entry must have
 * the expected form, and only then are the two tables compared with the entry erased from each.
 */
#include "mcp/clients/TomlReferee.h"

// Header-only and without exceptions: errors come back as values, and nothing of the library
// is linked into a program that does not parse TOML.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <string_view>

namespace tamberlode::mcpsetup {

namespace {

// The view borrows the bytes without copying, so the array must outlive the parse.
std::string_view viewOf(const QByteArray& text)
{
    return {text.constData(), size_t(text.size())};
}

QString describe(const toml::parse_error& error)
{
    const std::string_view description = error.description();
    return QStringLiteral("%1(第 %2 行第 %3 列)")
        .arg(QString::fromUtf8(description.data(), qsizetype(description.size())),
             QString::number(error.source().begin.line), QString::number(error.source().begin.column));
}

// The document with mcp_servers.<name> taken out, and mcp_servers too when nothing else is left in it.
toml::table withoutEntry(toml::table document, const std::string& name)
{
    if (toml::table* servers = document["mcp_servers"].as_table()) {
        servers->erase(name);
        // Adding the first server creates mcp_servers itself; if it stayed behind empty on one
        // side, the comparison would report a difference.
        if (servers->empty())
            document.erase("mcp_servers");
    }
    return document;
}

bool isSidecarTable(const toml::table* entry, const QString& command)
{
    // With both keys checked below, a size of two rules out additional ones such as env.
    if (!entry || entry->size() != 2)
        return false;
    const toml::array* args = (*entry)["args"].as_array();
    const std::optional<std::string_view> written = (*entry)["command"].value<std::string_view>();
    return args && args->empty() && written && *written == command.toStdString();
}

} // namespace

QString tomlSyntaxError(const QByteArray& text)
{
    const toml::parse_result result = toml::parse(viewOf(text));
    return result ? QString() : describe(result.error());
}

bool tomlDefinesEntry(const QByteArray& text, const QString& name)
{
    toml::parse_result result = toml::parse(viewOf(text));
    return result && bool(result.table()["mcp_servers"][name.toStdString()]);
}

QString tomlEditError(const QByteArray& original, const QByteArray& edited, const QString& name,
                      const std::optional<QString>& command)
{
    toml::parse_result before = toml::parse(viewOf(original));
    if (!before)
        return describe(before.error());
    toml::parse_result after = toml::parse(viewOf(edited));
    if (!after)
        return describe(after.error());

    const std::string key = name.toStdString();
    const toml::node_view<toml::node> entry = after.table()["mcp_servers"][key];
    if (command && !isSidecarTable(entry.as_table(), *command))
        return QStringLiteral("mcp_servers.%1 不是预期的 command 与 args").arg(name);
    if (!command && entry)
        return QStringLiteral("仍含有 mcp_servers.%1").arg(name);
    // The tables can be moved from here because entry, which points into after, is not read again.
    if (withoutEntry(std::move(before.table()), key) != withoutEntry(std::move(after.table()), key))
        return QStringLiteral("其余内容与原文件不一致");
    return {};
}

} // namespace tamberlode::mcpsetup
