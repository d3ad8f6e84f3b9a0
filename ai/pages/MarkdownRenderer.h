#pragma once

#include <QList>
#include <QString>

// The small markdown subset of assistant replies, turned into Qt rich text with inline styles in
// the current theme's colours. The text is HTML-escaped before any markup is added, so whatever a
// reply holds (tags, entities, quotes) is shown as typed and can never add markup of its own.
namespace tamberlode {

// A whole message: fenced code, headings 1 to 6, bullet and numbered lists, paragraphs.
// Empty when the message holds no block (blank lines only).
QString renderMarkdown(const QString& text);

// One line: code spans, bold and http(s) links.
QString renderMarkdownInline(const QString& line);

// A part of a long message's HTML, whole blocks only: a paragraph, code block or list that goes
// on in the next part is closed with no margin below, and opened there with no margin above.
struct MarkdownPiece {
    QString html;
    bool continuesList = false; // its first list goes on with the list that ended the part before
};

// The message in parts of at most `linesPerPiece` lines of the text each, so that a long reply
// can be laid out a part at a time; the parts, one after another, look as renderMarkdown's HTML.
QList<MarkdownPiece> renderMarkdownPieces(const QString& text, int linesPerPiece);

} // namespace tamberlode
