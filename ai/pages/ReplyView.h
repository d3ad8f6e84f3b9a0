#pragma once

#include "ai/pages/MarkdownRenderer.h"

#include <QList>
#include <QTextBrowser>

namespace tamberlode {

// The rendered markdown of one assistant reply, selectable with the mouse, its links opened by
// the desktop. Unlike a rich-text label it paints only what is in view and lays the text out
// once per width, and it breaks a run without blanks (a URL, a hash, a path) at the edge. A
// long reply goes in a piece at a time (appendPiece, driven by ReplyFeed), so that no single
// step holds the window up; the view grows to its text's height as the pieces arrive.
class ReplyView : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int kLinesPerPiece = 60;

    explicit ReplyView(const QString& markdown, QWidget* parent = nullptr, int linesPerPiece = kLinesPerPiece);

    // The text wraps at `width` pixels, the view's fixed width.
    void setContentWidth(int width);
    bool hasPendingPieces() const { return m_next < m_pieces.size(); }
    void appendPiece();

protected:
    // The message area scrolls; a reply neither scrolls nor zooms on its own.
    void wheelEvent(QWheelEvent* event) override;

private:
    void openLink(const QUrl& url);
    void followTextHeight();

    QList<MarkdownPiece> m_pieces;
    qsizetype m_next = 0;
};

} // namespace tamberlode
