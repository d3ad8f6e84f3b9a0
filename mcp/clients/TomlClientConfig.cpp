/*
 * Checks, installs and removes the sidecar's table in a TOML configuration by editing lines, with
 * a parser deciding whether the edit may stand. Each operation follows the same path: reject text
 * with a syntax error, split it with parseToml, take the entry's tables out, and refuse the file
 * if the remaining text still defines the entry. Installing then appends a fresh table, removing
 * keeps the rest, and both pass the old and the new text to tomlEditError before writing.
 * Installing makes its backup first, removing only once the edit has been accepted.
 */
#include "mcp/clients/TomlClientConfig.h"

#include "mcp/clients/ClientTable.h"
#include "mcp/clients/ConfigFileSupport.h"
#include "mcp/clients/TomlLineModel.h"
#include "mcp/clients/TomlReferee.h"

namespace tamberlode::mcpsetup {

namespace {

// The entry can also be written as an inline table, with dotted keys or as an array table; the
// line model does not edit those, and appending a second definition would break the file.
QString otherFormError(const QString& name)
{
    return QStringLiteral("原文件以其他写法定义了 mcp_servers.%1(内联表、点号键或数组表),未修改原文件").arg(name);
}

QString rejectedEditError(const QString& reason)
{
    return QStringLiteral("生成的 TOML 未通过校验:%1,未修改原文件").arg(reason);
}

void dropTrailingBlankLines(QStringList& lines)
{
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
}

QByteArray joined(const QStringList& lines, const QString& newline)
{
    // With the line break that parseToml split at, lines that were not touched come out as they
    // went in.
    return lines.join(newline).toUtf8();
}

// The value of a `command = …` line as the status reads it: a basic string with its escapes
// resolved, a literal string as written, anything else as no path.
QString commandValue(const QString& value)
{
    // A literal string has no escapes, so the next single quote ends it; without one there is no
    // path.
    if (value.startsWith(QLatin1Char('\''))) {
        const qsizetype close = value.indexOf(QLatin1Char('\''), 1);
        return close < 0 ? QString() : value.mid(1, close - 1);
    }
    if (!value.startsWith(QLatin1Char('"')))
        return {};
    QString path;
    // Stops at the first unescaped quote, which leaves out a comment after the value: "C:\\a" # x
    // gives C:\a.
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            path += c;
            continue;
        }
        const QChar escaped = value[++i];
        if (escaped == QLatin1Char('n'))
            path += QLatin1Char('\n');
        else if (escaped == QLatin1Char('t'))
            path += QLatin1Char('\t');
        else
            path += escaped; // a second backslash, a quote or any other character stands for itself
    }
    return path;
}

QString commandPathOf(const TomlSection& section)
{
    for (qsizetype i = 1; i < section.lines.size(); ++i) {
        const QString line = section.lines[i].trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        QString key = line.left(equals).trimmed();
        if (key.size() >= 2
            && ((key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
                || (key.startsWith(QLatin1Char('\'')) && key.endsWith(QLatin1Char('\'')))))
            key = key.mid(1, key.size() - 2);
        if (key == QLatin1String("command"))
            return commandValue(line.mid(equals + 1).trimmed());
    }
    return {};
}

} // namespace

EntryCheck checkTomlEntry(const QString& path)
{
    if (!hasContent(path))
        return {};
    QByteArray original;
    QString error;
    if (!readConfig(path, &original, &error) || !tomlSyntaxError(original).isEmpty())
        return {EntryStatus::ConfigError, {}};
    const QString name = entryName();
    const TomlDocument document = parseToml(QString::fromUtf8(original));
    // With the tables the line model can edit taken out, a definition that is still found must
    // have another form. Without this test such an entry would be reported as NotInstalled.
    if (tomlDefinesEntry(joined(withoutEntrySections(document, name).lines, document.newline), name))
        return {EntryStatus::ConfigError, {}};
    for (const TomlSection& section : document.sections) {
        // isEntrySection also accepts subtables such as [mcp_servers.x.env]; the command belongs
        // to the table whose key has exactly two parts.
        if (!section.isArrayTable && section.keyParts.size() == 2 && isEntrySection(section, name))
            return commandCheck(commandPathOf(section));
    }
    return {};
}

InstallResult installTomlEntry(const QString& path)
{
    InstallResult result;
    QByteArray original;
    if (!prepareInstall(path, &result, &original))
        return result;
    if (const QString syntax = tomlSyntaxError(original); !syntax.isEmpty()) {
        result.error =
            QStringLiteral("原文件 TOML 解析失败:%1(已备份到 %2,未修改原文件)").arg(syntax, result.backupPath);
        return result;
    }

    const QString name = entryName();
    const TomlDocument document = parseToml(QString::fromUtf8(original));
    // Replacing means taking out and appending: the old table goes together with its subtables,
    // and the new one lands at the end of the file wherever the old one stood.
    const TomlWithoutEntry kept = withoutEntrySections(document, name);
    if (tomlDefinesEntry(joined(kept.lines, document.newline), name)) {
        result.error = otherFormError(name);
        return result;
    }
    result.replaced = kept.dropped;
    QStringList lines = kept.lines;
    // Leaves exactly one blank line before the new table, or none when nothing else remains. The
    // line a = 1 followed by two blank lines becomes a = 1, one blank line, the three lines of the
    // table and the final line break.
    dropTrailingBlankLines(lines);
    if (!lines.isEmpty())
        lines << QString();
    lines << renderTomlSection() << QString(); // the empty last line gives the final line break
    const QByteArray text = joined(lines, document.newline);
    // Has to come before writeConfig: a complaint about the new text ends the install while the
    // file still holds its old content.
    if (const QString rejected = tomlEditError(original, text, name, sidecarCommand()); !rejected.isEmpty()) {
        result.error = rejectedEditError(rejected);
        return result;
    }
    if (!writeConfig(path, text, &result.error))
        return result;
    result.ok = true;
    qInfo().noquote() << QStringLiteral("[mcpsetup] install OK (toml) · entry=%1 · path=%2 · replaced=%3 · backup=%4")
                             .arg(name, path, yesNo(result.replaced), backupForLog(result.backupPath));
    return result;
}

RemoveResult removeTomlEntry(const QString& path)
{
    RemoveResult result;
    result.configPath = path;
    if (!hasContent(path)) {
        result.ok = true;
        return result;
    }
    QByteArray original;
    if (!readConfig(path, &original, &result.error))
        return result;
    if (!tomlSyntaxError(original).isEmpty()) {
        result.error = QStringLiteral("原文件 TOML 解析失败,未改动");
        return result;
    }

    const QString name = entryName();
    const TomlDocument document = parseToml(QString::fromUtf8(original));
    TomlWithoutEntry kept = withoutEntrySections(document, name);
    if (tomlDefinesEntry(joined(kept.lines, document.newline), name)) {
        result.error = otherFormError(name);
        return result;
    }
    // Tested after the check for other forms, because an entry in such a form also leaves dropped
    // false and the removal would report success with the entry still there.
    if (!kept.dropped) {
        result.ok = true; // nothing to remove: neither backed up nor written
        return result;
    }
    dropTrailingBlankLines(kept.lines);
    // The empty last line gives the final line break. When no line is left the text stays empty,
    // which hasContent later takes for an empty configuration.
    if (!kept.lines.isEmpty())
        kept.lines << QString();
    const QByteArray text = joined(kept.lines, document.newline);
    // std::nullopt stands where installing passes the command, since no entry is to remain.
    if (const QString rejected = tomlEditError(original, text, name, std::nullopt); !rejected.isEmpty()) {
        result.error = rejectedEditError(rejected);
        return result;
    }
    // The || stops before the write when the backup fails.
    if (!backUpConfig(path, &result.backupPath, &result.error) || !writeConfig(path, text, &result.error))
        return result;
    result.ok = true;
    result.removed = true;
    qInfo().noquote() << QStringLiteral("[mcpsetup] remove OK (toml) · entry=%1 · path=%2 · backup=%3")
                             .arg(name, path, result.backupPath);
    return result;
}

// Uses plain \n, as there is no file whose line breaks could be followed.
QString tomlConfigSnippet()
{
    return renderTomlSection().join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace tamberlode::mcpsetup
