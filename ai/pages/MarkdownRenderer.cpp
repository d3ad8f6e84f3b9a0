#include "ai/pages/MarkdownRenderer.h"

#include "gui/Theme.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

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

// A block's vertical margin: as the template writes it for a whole block, or top and bottom apart
// for a block that a cut between two pieces splits.
QString blockMargin(const char* margin, bool continued, bool continues)
{
    if (!continued && !continues)
        return QStringLiteral("margin:%1 0;").arg(QLatin1String(margin));
    return QStringLiteral("margin:%1 0 %2 0;")
        .arg(continued ? QStringLiteral("0") : QLatin1String(margin),
             continues ? QStringLiteral("0") : QLatin1String(margin));
}

// The block renderer's state while it converts one message, and the pieces it has cut.
class BlockRenderer {
public:
    // 0 lines per piece: the whole message is one piece.
    explicit BlockRenderer(int linesPerPiece)
        : m_linesPerPiece(linesPerPiece)
    {
    }

    QList<MarkdownPiece> render(const QString& text)
    {
        QString normalized = text;
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : normalized.split(QLatin1Char('\n'))) {
            if (m_linesPerPiece > 0 && m_linesInPiece >= m_linesPerPiece && canCutBefore(line))
                cutPiece();
            handleLine(line);
            ++m_linesInPiece;
        }
        if (m_inCode)
            closeCode(false);
        flushParagraph(false);
        closeList();
        if (!m_piece.html.isEmpty())
            m_pieces.append(m_piece);
        return m_pieces;
    }

private:
    void handleLine(const QString& line)
    {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("```"))) {
            if (m_inCode) {
                closeCode(false);
            } else {
                flushParagraph(false);
                closeList();
                m_code.clear();
                m_inCode = true;
            }
            return;
        }
        if (m_inCode) {
            // The first line of a code block that goes on from the piece before starts a block of its own.
            if (!m_code.isEmpty() || (m_codeContinued && m_codeHasLine))
                m_code += QLatin1Char('\n');
            m_code += line;
            m_codeHasLine = true;
            m_codeEndsEmpty = line.isEmpty();
            return;
        }
        if (trimmed.isEmpty()) {
            flushParagraph(false);
            closeList();
            return;
        }
        if (const QRegularExpressionMatch heading = headingPattern().match(line); heading.hasMatch()) {
            flushParagraph(false);
            closeList();
            const qsizetype level = heading.capturedLength(1);
            const int size = level == 1 ? 16 : level == 2 ? 15 : 14;
            m_piece.html +=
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

    // A piece ends before `line` when nothing is open, or when `line` surely goes on with the
    // open block; otherwise the cut waits a line, so that a block cut there always goes on.
    bool canCutBefore(const QString& line) const
    {
        const bool fence = line.trimmed().startsWith(QStringLiteral("```"));
        // Rich text drops an empty line at either end of a code block: a cut stays off them.
        if (m_inCode)
            return !fence && !line.isEmpty() && !m_codeEndsEmpty;
        const bool blank = line.trimmed().isEmpty();
        const bool heading = headingPattern().match(line).hasMatch();
        const bool bullet = !heading && bulletPattern().match(line).hasMatch();
        const bool numbered = !heading && !bullet && numberedPattern().match(line).hasMatch();
        if (!m_paragraph.isEmpty())
            return !m_listTagOpen && !fence && !blank && !heading && !bullet && !numbered;
        if (m_listTagOpen)
            return m_list == OpenList::Bullet ? bullet : numbered;
        return true;
    }

    // Ends the piece between two lines: the blocks still open are closed in it and go on in
    // the next one.
    void cutPiece()
    {
        m_linesInPiece = 0;
        if (m_inCode && m_codeHasLine) {
            closeCode(true);
            m_inCode = true;
        }
        flushParagraph(true);
        if (m_list != OpenList::None && m_listTagOpen) {
            m_piece.html.replace(m_listTagAt, m_listTag.size(), listTag(m_list, true));
            m_piece.html += m_list == OpenList::Bullet ? QStringLiteral("</ul>") : QStringLiteral("</ol>");
            m_listTagOpen = false;
            m_listContinued = true;
        }
        if (!m_piece.html.isEmpty()) {
            m_pieces.append(m_piece);
            m_piece = {};
        }
    }

    QString listTag(OpenList kind, bool continues) const
    {
        return QStringLiteral("<%1 style=\"%2\">")
            .arg(kind == OpenList::Bullet ? QStringLiteral("ul") : QStringLiteral("ol"),
                 blockMargin("4px", m_listContinued, continues));
    }

    void addItem(OpenList kind, const QString& text)
    {
        flushParagraph(false);
        if (m_list != kind) {
            closeList();
            m_list = kind;
        }
        if (!m_listTagOpen) {
            if (m_listContinued && m_piece.html.isEmpty())
                m_piece.continuesList = true;
            m_listTag = listTag(kind, false);
            m_listTagAt = m_piece.html.size();
            m_piece.html += m_listTag;
            m_listTagOpen = true;
        }
        m_piece.html += QStringLiteral("<li>%1</li>").arg(renderMarkdownInline(text));
    }

    // A code line longer than the bubble wraps inside it instead of running past the bubble's
    // edge, where it would be cut: pre-wrap keeps every character and its order.
    void closeCode(bool continues)
    {
        m_piece.html += QStringLiteral("<pre style=\"background:%1; border:1px solid %2; border-radius:6px; "
                                       "padding:8px 10px; %3 white-space:pre-wrap;\">%4</pre>")
                            .arg(QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorBorder()),
                                 blockMargin("6px", m_codeContinued, continues), m_code.toHtmlEscaped());
        m_code.clear();
        m_inCode = false;
        m_codeHasLine = false;
        m_codeContinued = continues;
    }

    void flushParagraph(bool continues)
    {
        if (m_paragraph.isEmpty())
            return;
        QStringList lines;
        for (const QString& line : std::as_const(m_paragraph))
            lines.append(renderMarkdownInline(line));
        m_piece.html +=
            QStringLiteral("<div style=\"%1\">%2</div>")
                .arg(blockMargin("3px", m_paragraphContinued, continues), lines.join(QStringLiteral("<br>")));
        m_paragraph.clear();
        m_paragraphContinued = continues;
    }

    void closeList()
    {
        if (m_listTagOpen)
            m_piece.html += m_list == OpenList::Bullet ? QStringLiteral("</ul>") : QStringLiteral("</ol>");
        m_list = OpenList::None;
        m_listTagOpen = false;
        m_listContinued = false;
    }

    const int m_linesPerPiece;
    int m_linesInPiece = 0;
    QList<MarkdownPiece> m_pieces;
    MarkdownPiece m_piece; // the piece being written
    QStringList m_paragraph;
    bool m_paragraphContinued = false; // began in an earlier piece
    OpenList m_list = OpenList::None;
    bool m_listTagOpen = false;
    bool m_listContinued = false;
    QString m_listTag;
    qsizetype m_listTagAt = 0;
    bool m_inCode = false;
    bool m_codeHasLine = false; // a line since the fence or the last cut
    bool m_codeEndsEmpty = false;
    bool m_codeContinued = false;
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
    const QList<MarkdownPiece> pieces = BlockRenderer(0).render(text);
    return pieces.isEmpty() ? QString() : pieces.first().html;
}

QList<MarkdownPiece> renderMarkdownPieces(const QString& text, int linesPerPiece)
{
    return BlockRenderer(std::max(linesPerPiece, 1)).render(text);
}

} // namespace tamberlode
