#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A full TOML parser as referee over the line edits of Codex's file: it never writes, it only
// says whether a text is TOML that Codex can load and whether an edit changed nothing but the
// sidecar's table.
namespace tamberlode::mcpsetup {

// The parser's complaint about the UTF-8 text, empty when it is valid TOML.
QString tomlSyntaxError(const QByteArray& text);

// The text parses and defines mcp_servers.<name>, in whatever form.
bool tomlDefinesEntry(const QByteArray& text, const QString& name);

// Empty when `edited` parses, holds mcp_servers.<name> as exactly {command = <command>, args = []}
// (without a command: does not hold it at all), and equals `original` once that table is taken
// out of both (with an mcp_servers table that this leaves empty); else the reason.
QString tomlEditError(const QByteArray& original, const QByteArray& edited, const QString& name,
                      const std::optional<QString>& command);

} // namespace tamberlode::mcpsetup
