#include "support/LookProbe.h"

#include "support/ImageProbe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace tamberlode::test {

namespace {

// Rounding of text advances differs by a pixel between the layout and the painter.
constexpr int kSlackPixels = 1;

QString describe(const QWidget* widget, const QString& text)
{
    QString path;
    for (const QObject* object = widget; object && object->parent(); object = object->parent()) {
        if (!object->objectName().isEmpty()) {
            path = object->objectName();
            break;
        }
    }
    return QStringLiteral("%1 \"%2\" (in %3)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text, path.isEmpty() ? QStringLiteral("?") : path);
}

// Shown, though perhaps squeezed to nothing by its layout (which is a cut text too).
bool isShownInside(const QWidget* widget, const QWidget* root)
{
    return widget->isVisible() && widget->window() == root->window();
}

// A label that cuts its own text with "…" and shows the whole of it in its tool tip.
bool elidesItself(const QLabel* label)
{
    return label->inherits("tamberlode::ElidedLabel") && label->property("elided").toBool();
}

bool isScrollViewport(const QWidget* widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// The part of the widget that its ancestors leave on screen, up to the root or to a scroll
// area's viewport (what lies beyond a viewport can be scrolled into view).
QRect clippedPart(const QWidget* widget, const QWidget* root, bool throughViewports)
{
    QRect part = widget->rect();
    QPoint offset;
    const QWidget* child = widget;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (!throughViewports && isScrollViewport(ancestor))
            break;
        offset += child->pos();
        part = part.intersected(ancestor->rect().translated(-offset));
        if (ancestor == root || ancestor->isWindow())
            break;
        child = ancestor;
    }
    return part;
}

QRect unclippedPart(const QWidget* widget, const QWidget* root)
{
    return clippedPart(widget, root, false);
}

// What of the widget is on screen now, scroll areas' viewports included.
QRect onScreenPart(const QWidget* widget, const QWidget* root)
{
    return clippedPart(widget, root, true);
}

int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

bool isRichText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QSize labelTextSize(const QLabel* label)
{
    if (isRichText(label)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(label->contentsRect().width());
        return document.size().toSize();
    }
    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
        const QRect bounds = metrics.boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20),
                                                  Qt::TextWordWrap | int(label->alignment()), label->text());
        return bounds.size();
    }
    const int lines = int(label->text().count(QLatin1Char('\n'))) + 1;
    return {widestLine(metrics, label->text()), metrics.height() * lines};
}

void probeLabel(const QLabel* label, const QWidget* root, QStringList& cut)
{
    if (label->text().isEmpty() || !isShownInside(label, root))
        return;
    if (elidesItself(label)) {
        // Cut on purpose, but it must keep the few characters it asks for at the least.
        const int shownWidth = unclippedPart(label, root).width();
        if (shownWidth + kSlackPixels < label->minimumSizeHint().width())
            cut << QStringLiteral("%1: elided into %2 px, keeps %3 px at the least")
                       .arg(describe(label, label->text()), QString::number(shownWidth),
                            QString::number(label->minimumSizeHint().width()));
        return;
    }
    const QSize text = labelTextSize(label);
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    const QRect shown = unclippedPart(label, root).intersected(room);
    const bool wide = label->wordWrap() ? false : text.width() > shown.width() + kSlackPixels;
    // A wrapped text needs its whole height; a single line needs the height of its glyphs.
    const int neededHeight = label->wordWrap() ? text.height() : label->fontMetrics().ascent();
    const bool tall = neededHeight > shown.height() + kSlackPixels;
    if (wide || tall)
        cut << QStringLiteral("%1: text %2×%3 px in %4×%5 px")
                   .arg(describe(label, label->text()), QString::number(text.width()), QString::number(text.height()),
                        QString::number(shown.width()), QString::number(shown.height()));
}

int pushButtonNeed(const QPushButton* button)
{
    int need = button->fontMetrics().horizontalAdvance(withoutMnemonic(button->text()));
    if (!button->icon().isNull())
        need += button->iconSize().width() + 4;
    if (button->menu())
        need += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    return need;
}

void probeButton(const QAbstractButton* button, const QWidget* root, QStringList& cut)
{
    if (button->text().isEmpty() || !isShownInside(button, root))
        return;
    const QRect shown = unclippedPart(button, root);
    int room = 0;
    int need = 0;
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        room = contents.width() - (push->width() - shown.width());
        need = pushButtonNeed(push);
    } else if (qobject_cast<const QToolButton*>(button)
               && static_cast<const QToolButton*>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        return;
    } else {
        room = shown.width();
        need = button->sizeHint().width();
    }
    const bool tall = button->fontMetrics().ascent() > shown.height();
    if (need > room + kSlackPixels || tall)
        cut << QStringLiteral("%1: needs %2 px, has %3 px")
                   .arg(describe(button, button->text()), QString::number(need), QString::number(room));
}

int headerSectionNeed(const QHeaderView* header, int logical, const QString& text)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = logical;
    option.text = text;
    option.orientation = header->orientation();
    option.fontMetrics = header->fontMetrics();
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

void probeHeader(const QHeaderView* header, const QWidget* root, QStringList& cut)
{
    if (header->orientation() != Qt::Horizontal || !isShownInside(header, root) || !header->model())
        return;
    const QAbstractItemModel* model = header->model();
    const int viewportWidth = header->viewport()->width();
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QString text = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const int position = header->sectionViewportPosition(logical);
        const int shown = std::min(header->sectionSize(logical), viewportWidth - position);
        if (shown <= 0)
            continue; // scrolled out of view: nothing of it is drawn
        const int need = headerSectionNeed(header, logical, text);
        const bool explained = model->headerData(logical, Qt::Horizontal, Qt::ToolTipRole).toString() == text;
        if (need > shown + kSlackPixels && !explained)
            cut << QStringLiteral("%1: header needs %2 px, has %3 px")
                       .arg(describe(header, text), QString::number(need), QString::number(shown));
    }
}

} // namespace

QStringList LookProbe::cutTexts(QWidget* root)
{
    QStringList cut;
    for (const QLabel* label : root->findChildren<QLabel*>())
        probeLabel(label, root, cut);
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        probeButton(button, root, cut);
    for (const QHeaderView* header : root->findChildren<QHeaderView*>())
        probeHeader(header, root, cut);
    return cut;
}

QStringList LookProbe::lowContrastTexts(QWidget* root, const QImage& picture, double minimum,
                                        const QList<QColor>& quietColours)
{
    QStringList low;
    const qreal ratio = picture.devicePixelRatio();
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isEnabled() || !isShownInside(label, root) || isRichText(label)
            || label->width() == 0)
            continue;
        const QRect onScreen = onScreenPart(label, root);
        if (onScreen.isEmpty())
            continue;
        const QRect area(label->mapTo(root, onScreen.topLeft()), onScreen.size());
        const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
        const QList<QColor> behind = commonestColours(picture, pixels, 1);
        if (behind.isEmpty())
            continue;
        const QColor& background = behind.first();
        const QColor text = label->palette().color(label->foregroundRole());
        if (quietColours.contains(text))
            continue;
        const double measured = contrastRatio(text, background);
        if (measured < minimum)
            low << QStringLiteral("%1: %2 on %3 is %4:1")
                       .arg(describe(label, label->text()), text.name(), background.name(),
                            QString::number(measured, 'f', 2));
    }
    return low;
}

} // namespace tamberlode::test
