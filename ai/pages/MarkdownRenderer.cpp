#include "ai/pages/MarkdownRenderer.h"

#include "app/Theme.h"

#include <QRegularExpression>
#include <QStringList>

namespace tamberlode {

namespace {

// Compiled once on first use and shared by every call.
const QRegularExpression& codeSpanPattern()
{
    static const QRegularExpression pattern(QStringLiteral("`([^`]+)`"));
    return pattern;
}

const QRegularExpression& boldPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    return pattern;
}

// The address may not hold a code-span placeholder (U+0002 … U+0003): the span's markup put
// back into an href would end the attribute at its first quote.
const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\[([^\\]]+)\\]\\((https?://[^\\s)\\x{0002}\\x{0003}]+)\\)"));
    return pattern;
}

const QRegularExpression& headingPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(#{1,6})\\s+(.*)$"));
    return pattern;
}

const QRegularExpression& bulletPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[-*+]\\s+(.*)$"));
    return pattern;
}

const QRegularExpression& numberedPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*\\d+[.)]\\s+(.*)$"));
    return pattern;
}

QString placeholder(qsizetype index)
{
    return QChar(0x0002) + QString::number(index) + QChar(0x0003);
}

enum class OpenList { None = 0, Bullet = 1, Numbered = 2 };

// The block renderer's state while it converts one message.
class BlockRenderer {
public:
    QString render(const QString& text)
    {
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : normalized.split(QLatin1Char('\n')))
            handleLine(line);
        if (m_inCode)
            closeCode();
        flushParagraph();
        closeList();
        return m_output;
    }

private:
    void handleLine(const QString& line)
    {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (m_inCode) {
                closeCode();
            } else {
                flushParagraph();
                closeList();
                m_code.clear();
                m_inCode = true;
            }
            return;
        }
        if (m_inCode) {
            if (!m_code.isEmpty())
                m_code += QLatin1Char('\n');
            m_code += line;
            return;
        }
        if (trimmed.isEmpty()) {
            flushParagraph();
            closeList();
            return;
        }
        if (const QRegularExpressionMatch heading = headingPattern().match(line); heading.hasMatch()) {
            flushParagraph();
            closeList();
            const qsizetype level = heading.capturedLength(1);
            const int size = level == 1 ? 16 : level == 2 ? 15 : 14;
            m_output +=
                QStringLiteral("<div style=\"font-size:%1px; font-weight:400; color:%2; margin:9px 0 3px 0;\">%3</div>")
                    .arg(QString::number(size), QLatin1String(themeColorText()),
                         renderMarkdownInline(heading.captured(2)));
            return;
        }
        if (const QRegularExpressionMatch item = bulletPattern().match(line); item.hasMatch()) {
            addItem(OpenList::Bullet, item.captured(1));
            return;
        }
        if (const QRegularExpressionMatch item = numberedPattern().match(line); item.hasMatch()) {
            addItem(OpenList::Numbered, item.captured(1));
            return;
        }
        m_paragraph.append(line);
    }

    void addItem(OpenList kind, const QString& text)
    {
        flushParagraph();
        if (m_list != kind) {
            closeList();
            m_output += kind == OpenList::Bullet ? QStringLiteral("<ul style=\"margin:4px 0;\">")
                                                 : QStringLiteral("<ol style=\"margin:4px 0;\">");
            m_list = kind;
        }
        m_output += QStringLiteral("<li>%1</li>").arg(renderMarkdownInline(text));
    }

    // A code line longer than the bubble wraps at its blanks instead of running past the
    // bubble's edge, where it would be cut: pre-wrap keeps every character and its order.
    void closeCode()
    {
        m_output += QStringLiteral("<pre style=\"background:%1; border:1px solid %2; border-radius:6px; "
                                   "padding:8px 10px; margin:6px 0; white-space:pre-wrap;\">%3</pre>")
                        .arg(QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorBorder()),
                             m_code.toHtmlEscaped());
        m_code.clear();
        m_inCode = false;
    }

    void flushParagraph()
    {
        if (m_paragraph.isEmpty())
            return;
        QStringList lines;
        for (const QString& line : std::as_const(m_paragraph))
            lines.append(renderMarkdownInline(line));
        m_output += QStringLiteral("<div style=\"margin:3px 0;\">%1</div>").arg(lines.join(QStringLiteral("<br>")));
        m_paragraph.clear();
    }

    void closeList()
    {
        if (m_list == OpenList::Bullet)
            m_output += QStringLiteral("</ul>");
        else if (m_list == OpenList::Numbered)
            m_output += QStringLiteral("</ol>");
        m_list = OpenList::None;
    }

    QString m_output;
    QStringList m_paragraph;
    OpenList m_list = OpenList::None;
    bool m_inCode = false;
    QString m_code;
};

} // namespace

QString renderMarkdownInline(const QString& line)
{
    // 1. Code spans leave the line first, so nothing inside them is read as markup.
    QString output;
    QStringList spans;
    qsizetype rest = 0;
    QRegularExpressionMatchIterator runs = codeSpanPattern().globalMatch(line);
    while (runs.hasNext()) {
        const QRegularExpressionMatch run = runs.next();
        output += line.mid(rest, run.capturedStart() - rest).toHtmlEscaped();
        output += placeholder(spans.size());
        spans.append(run.captured(1));
        rest = run.capturedEnd();
    }
    output += line.mid(rest).toHtmlEscaped();

    // 2. and 3. run on escaped text: an "&" in an address reaches the href as its entity and a
    // quote can never end the attribute.
    output.replace(boldPattern(), QStringLiteral("<b>\\1</b>"));
    output.replace(linkPattern(), QStringLiteral("<a href=\"\\2\">\\1</a>"));

    // 4. The span's ground is the border colour: the hover colour is too close to the bubble's
    // own ground to be seen in the light theme.
    const QString codeTemplate =
        QStringLiteral("<code style=\"background:%1; border-radius:4px; padding:0 4px;\">%2</code>");
    for (qsizetype i = 0; i < spans.size(); ++i)
        output.replace(placeholder(i),
                       codeTemplate.arg(QLatin1String(themeColorBorder()), spans.at(i).toHtmlEscaped()));
    return output;
}

QString renderMarkdown(const QString& text)
{
    return BlockRenderer().render(text);
}

} // namespace tamberlode
