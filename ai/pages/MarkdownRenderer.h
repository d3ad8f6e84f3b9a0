#pragma once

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

} // namespace tamberlode
