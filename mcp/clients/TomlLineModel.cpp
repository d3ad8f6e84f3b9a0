/*
 * Splits TOML text into a prelude and sections of raw lines, so that one entry's tables can be cut
 * out while the other lines keep their wording and order. LineScanner finds the headers by
 * tracking strings and brackets across lines, headerSection takes the key out of each header, and
 * isEntrySection compares that key with the entry's name. withoutEntrySections builds the
 * remaining lines, and renderTomlSection supplies the new table's lines. Values are not
 * interpreted or validated here.
 */
#include "mcp/clients/TomlLineModel.h"

#include "mcp/clients/ClientTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace tamberlode::mcpsetup {

namespace {

// Trivia is a blank or comment line outside a value; within an open string or bracket such a line
// counts as Value.
enum class LineKind { Header, Value, Trivia };

// Enough of TOML's lexical rules to know, line by line, whether a line begins inside a multi-line
// string or inside the brackets of a value that spans lines.
class LineScanner {
public:
    // Lines must come in file order, as each call starts from the state the last one left. After
    // args = [ the depth is 1, so a next line ["a"], is a Value and not a Header; the closing ]
    // brings the depth back to 0.
    LineKind scan(const QString& line)
    {
        if (!inside()) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1Char('[')))
                return LineKind::Header;
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                return LineKind::Trivia;
        }
        walk(line);
        return LineKind::Value;
    }

private:
    enum class Open { Nothing, MultiLineBasic, MultiLineLiteral };

    bool inside() const { return m_open != Open::Nothing || m_depth > 0; }

    static bool tripleAt(const QString& line, qsizetype i, QChar quote)
    {
        return i + 2 < line.size() && line[i] == quote && line[i + 1] == quote && line[i + 2] == quote;
    }

    // Index of the last character of a closing triple quote at i; up to two more quotes belong to
    // the string's content.
    static qsizetype tripleEnd(const QString& line, qsizetype i, QChar quote)
    {
        // In """a""""" the string ends at the fifth quote after the a. Stopping at the third could
        // leave a quote that seems to open a new string and hides the brackets behind it.
        qsizetype end = i + 2;
        for (int extra = 0; extra < 2 && end + 1 < line.size() && line[end + 1] == quote; ++extra)
            ++end;
        return end;
    }

    // Carries m_open and m_depth over to the next line. Strings on a single line are skipped
    // whole, so that a bracket or # inside them has no effect.
    void walk(const QString& line)
    {
        const QChar basic = QLatin1Char('"');
        const QChar literal = QLatin1Char('\'');
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (m_open == Open::MultiLineBasic) {
                // Skips the escaped character, so that an escaped quote is not taken for the start
                // of the closing mark.
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (tripleAt(line, i, basic)) {
                    i = tripleEnd(line, i, basic);
                    m_open = Open::Nothing;
                }
            } else if (m_open == Open::MultiLineLiteral) {
                if (tripleAt(line, i, literal)) {
                    i = tripleEnd(line, i, literal);
                    m_open = Open::Nothing;
                }
            } else if (c == QLatin1Char('#')) {
                return; // the rest is a comment
            } else if (tripleAt(line, i, basic)) {
                m_open = Open::MultiLineBasic;
                i += 2;
            } else if (tripleAt(line, i, literal)) {
                m_open = Open::MultiLineLiteral;
                i += 2;
            } else if (c == basic) {
                for (++i; i < line.size() && line[i] != basic; ++i) {
                    if (line[i] == QLatin1Char('\\'))
                        ++i;
                }
            } else if (c == literal) {
                const qsizetype close = line.indexOf(literal, i + 1);
                i = close < 0 ? line.size() : close;
            } else if (c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++m_depth;
            } else if ((c == QLatin1Char(']') || c == QLatin1Char('}')) && m_depth > 0) {
                --m_depth;
            }
        }
    }

    Open m_open = Open::Nothing;
    int m_depth = 0;
};

// A dot separates parts only outside quotes: mcp_servers."a.b" gives mcp_servers and a.b. There is
// at least one part, empty for an empty key.
QStringList splitKey(const QString& key)
{
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : key) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('.')) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current.trimmed();
    return parts;
}

TomlSection headerSection(const QString& line)
{
    TomlSection section;
    const QString header = line.trimmed();
    section.isArrayTable = header.startsWith(QLatin1String("[["));
    const qsizetype open = section.isArrayTable ? 2 : 1;
    // The last closing mark ends the key, so a comment after the header reads fine.
    const qsizetype close = header.lastIndexOf(section.isArrayTable ? QLatin1String("]]") : QLatin1String("]"));
    // A header without its closing mark gets no key parts, so isEntrySection cannot match it and
    // its lines are kept.
    if (close >= open)
        section.keyParts = splitKey(header.mid(open, close - open));
    section.lines << line;
    return section;
}

// The lines of a dropped section that stay: the comments after its last value, which introduce
// what follows, with the blank lines around them. Blank lines alone go with the section.
QStringList closingTrivia(const TomlSection& section)
{
    // A header is recognised only outside strings and brackets, so a fresh scanner starts in the
    // right state here. For a header, a command, a blank line and a comment, lastValue is 1 and
    // the last two lines are kept; without the comment the blank line goes too.
    LineScanner scanner;
    qsizetype lastValue = 0; // the header
    for (qsizetype i = 1; i < section.lines.size(); ++i) {
        if (scanner.scan(section.lines[i]) != LineKind::Trivia)
            lastValue = i;
    }
    const QStringList trivia = section.lines.mid(lastValue + 1);
    const bool holdsComment = std::any_of(
        trivia.begin(), trivia.end(), [](const QString& line) { return line.trimmed().startsWith(QLatin1Char('#')); });
    return holdsComment ? trivia : QStringList();
}

QString escapedTomlText(QString text)
{
    // Backslashes must be doubled first. In the other order x"y would become x\\"y, where the
    // quote ends the string, instead of x\"y.
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
}

} // namespace

TomlDocument parseToml(const QString& text)
{
    TomlDocument document;
    document.newline = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    LineScanner scanner;
    // The prelude and the sections' lines, put together in order, are the lines of the text again;
    // each section starts with its raw header line.
    for (const QString& line : text.split(document.newline)) {
        if (scanner.scan(line) == LineKind::Header)
            document.sections.append(headerSection(line));
        else if (document.sections.isEmpty())
            document.prelude << line;
        else
            document.sections.last().lines << line;
    }
    return document;
}

QStringList renderTomlSection()
{
    static const QRegularExpression bareKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString name = entryName();
    // A name with a dot, for instance, must be quoted, as a bare one would be read as two key
    // parts.
    const QString key = bareKey.match(name).hasMatch() ? name : QStringLiteral("\"%1\"").arg(escapedTomlText(name));
    return {QStringLiteral("[mcp_servers.%1]").arg(key),
            QStringLiteral("command = \"%1\"").arg(escapedTomlText(sidecarCommand())), QStringLiteral("args = []")};
}

bool isEntrySection(const TomlSection& section, const QString& name)
{
    // Longer keys match as well, so the entry's subtables go with it; a caller that wants only the
    // main table must also test for two parts.
    return section.keyParts.size() >= 2 && section.keyParts[0] == QLatin1String("mcp_servers")
        && section.keyParts[1] == name;
}

TomlWithoutEntry withoutEntrySections(const TomlDocument& document, const QString& name)
{
    TomlWithoutEntry result;
    result.lines = document.prelude;
    for (const TomlSection& section : document.sections) {
        // Array tables stay in the result even under the entry's name, so the callers' check with
        // tomlDefinesEntry can still find them and refuse the file.
        if (!section.isArrayTable && isEntrySection(section, name)) {
            result.dropped = true;
            result.lines << closingTrivia(section);
        } else {
            result.lines << section.lines;
        }
    }
    return result;
}

} // namespace tamberlode::mcpsetup
