#include "ai/pages/ReplyView.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QWheelEvent>

#include <cmath>

namespace tamberlode {

ReplyView::ReplyView(const QString& markdown, QWidget* parent, int linesPerPiece)
    : QTextBrowser(parent)
    , m_pieces(renderMarkdownPieces(markdown, linesPerPiece))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setOpenLinks(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this, &ReplyView::openLink);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ReplyView::followTextHeight);
    if (m_pieces.isEmpty())
        setHtml(markdown.toHtmlEscaped()); // blank lines only: shown as they are
}

void ReplyView::setContentWidth(int width)
{
    setFixedWidth(width);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(width);
    followTextHeight();
}

void ReplyView::appendPiece()
{
    if (!hasPendingPieces())
        return;
    const MarkdownPiece& piece = m_pieces.at(m_next++);
    if (m_next == 1) {
        setHtml(piece.html);
        return;
    }
    // A fragment's first block merges into the block the cursor is in and takes that block's
    // format: an empty first block of its own keeps the piece's own blocks as they are.
    QTextDocument part;
    part.setHtml(piece.html);
    QTextCursor(&part).insertBlock();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    QTextList* list = end.block().textList();
    const int firstBlock = end.blockNumber() + 1;
    end.insertFragment(QTextDocumentFragment(&part));
    if (!piece.continuesList || !list)
        return;
    // The piece's first list goes on from the piece before: its items join that list and its numbering.
    QTextBlock block = document()->findBlockByNumber(firstBlock);
    QTextList* continued = block.textList();
    for (; block.isValid() && continued && block.textList() == continued; block = block.next())
        list->add(block);
}

void ReplyView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void ReplyView::openLink(const QUrl& url)
{
    // Only the web addresses that the markdown turns into links.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void ReplyView::followTextHeight()
{
    setFixedHeight(int(std::ceil(document()->documentLayout()->documentSize().height())));
}

} // namespace tamberlode
