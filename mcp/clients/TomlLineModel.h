#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Codex's config.toml as lines cut into a prelude and sections at the table headers. Whole
// sections are dropped or appended; every other line is written back as it was, so the user's
// comments, layout and other servers survive the edit.
namespace tamberlode::mcpsetup {

struct TomlSection {
    QStringList keyParts; // the header's dotted key, quotes removed; empty when it cannot be read
    bool isArrayTable = false;
    QStringList lines; // the header line and the lines up to the next header, unchanged
};

struct TomlDocument {
    QString newline; // "\r\n" when the text holds it anywhere, else "\n"
    QStringList prelude;
    QList<TomlSection> sections;
};

// Never fails. Joining the prelude and every section's lines with the newline gives the text back.
// A line inside a multi-line string or array is never a header, whatever it begins with.
TomlDocument parseToml(const QString& text);

// [mcp_servers.<entry>], command = "<sidecar>", args = [].
QStringList renderTomlSection();

// The first key part is "mcp_servers" and the second the name; callers look at the array flag and
// the number of parts themselves.
bool isEntrySection(const TomlSection& section, const QString& name);

// The document without the entry's sections (its sub-tables included; array tables stay). Comments
// that close a dropped section introduce what follows it, so they stay.
struct TomlWithoutEntry {
    QStringList lines;
    bool dropped = false;
};
TomlWithoutEntry withoutEntrySections(const TomlDocument& document, const QString& name);

} // namespace tamberlode::mcpsetup
