/*
 * Walks the children of a shown widget tree and describes, one line each, the texts that do not
 * fit and the texts or marks that do not stand out. The check for cut texts works from geometry:
 * the room left after clipping by the ancestors against the size that font metrics or the style
 * ask for. The contrast checks read grabbed pixels and take the commonest colour of an area as its
 * background. Those for buttons, indicators and focus change the live widgets for a grab and put
 * the changed state back afterwards, so the order of change, grab and restoring matters.
 */
#include "support/LookProbe.h"

#include "support/ImageProbe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace tamberlode::test {

namespace {

// Rounding of text advances differs by a pixel between the layout and the painter.
constexpr int kSlackPixels = 1;

// The thin strokes of 12 px glyphs never cover a whole pixel: the strongest pixel of a text
// measures up to some 7 % less contrast than the colour it is drawn in.
constexpr double kGlyphCoverage = 0.92;

// Names the place by the nearest object name, starting at the widget itself. The climb stops at an
// object without a parent, so a top-level window's own name is not used and "?" stands in.
QString describe(const QWidget* widget, const QString& text)
{
    QString path;
    for (const QObject* object = widget; object && object->parent(); object = object->parent()) {
        if (!object->objectName().isEmpty()) {
            path = object->objectName();
            break;
        }
    }
    // All three values go into one arg() call, so a "%1" inside the widget's text is not taken for
    // a placeholder.
    return QStringLiteral("%1 \"%2\" (in %3)")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text, path.isEmpty() ? QStringLiteral("?") : path);
}

// Shown, though perhaps squeezed to nothing by its layout (which is a cut text too).
bool isShownInside(const QWidget* widget, const QWidget* root)
{
    // The window comparison leaves out children that live in a dialog or popup of their own, which
    // findChildren() also returns.
    return widget->isVisible() && widget->window() == root->window();
}

// A label that cuts its own text with "…" where its row is too narrow.
bool elidesItself(const QLabel* label)
{
    // A label without this dynamic property yields an invalid variant, which reads as false.
    return label->property("elided").toBool();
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
    // Kept in the widget's own coordinates throughout: each ancestor's rectangle is moved back by
    // the offset summed so far. A label 50 px wide at x = 80 in a parent 100 px wide meets the
    // range -80 to 19, so 20 px remain.
    QRect part = widget->rect();
    QPoint offset;
    const QWidget* child = widget;
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        // Leaves before the viewport cuts anything, so neither it nor what lies around the scroll
        // area narrows the part.
        if (!throughViewports && isScrollViewport(ancestor))
            break;
        offset += child->pos();
        part = part.intersected(ancestor->rect().translated(-offset));
        // Checked after the intersection, so the root's or window's own edge still clips.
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

// Measures line by line, because horizontalAdvance() takes its text as a single line.
int widestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Parks each "&&" as a control character while the single mnemonic marks go: "Save && &Quit"
// becomes "Save & Quit". Removing the marks first would lose the literal ampersand as well.
QString withoutMnemonic(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

// Under AutoText the label decides by its content, so the same Qt heuristic is asked here.
bool isRichText(const QLabel* label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Measures the text independently of the space the label has, except that a wrapped text is laid
// out at the label's present width and so grows in height only.
QSize labelTextSize(const QLabel* label)
{
    if (isRichText(label)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // The document's default margin would otherwise be counted as part of the text.
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        // Without a text width the document keeps its natural width, which is what an unwrapped
        // label needs.
        if (label->wordWrap())
            document.setTextWidth(label->contentsRect().width());
        return document.size().toSize();
    }
    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
        // The rectangle is over a million pixels high, so the height does not limit the wrapped
        // text.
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
    // A label that has shortened its text would pass the size check, since the shortened text
    // fits; the property is therefore reported by itself.
    if (elidesItself(label)) {
        cut << QStringLiteral("%1: elided into %2 px")
                   .arg(describe(label, label->text()), QString::number(unclippedPart(label, root).width()));
        return;
    }
    const QSize text = labelTextSize(label);
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Both rectangles are in the label's coordinates: what the ancestors leave visible, less the
    // label's frame and margin.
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

// Width of the icon and text as one block, with 4 px between them: a 60 px text beside a 16 px
// icon needs 80 px. pushButtonTextArea() uses the same sum to find where the text starts, so the
// two must stay in step.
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
    // For a push button the style tells how much width is left inside its frame and padding, and
    // the text is compared with that alone.
    if (const auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The contents are those of the whole button, so the width hidden by ancestors comes off:
        // a 100 px button with 84 px contents, of which 70 px show, has 54 px of room.
        room = contents.width() - (push->width() - shown.width());
        need = pushButtonNeed(push);
    } else if (qobject_cast<const QToolButton*>(button)
               && static_cast<const QToolButton*>(button)->toolButtonStyle() == Qt::ToolButtonIconOnly) {
        // The text of such a button is not drawn, so it cannot be cut.
        return;
    } else {
        // For other buttons the size hint covers indicator, icon and frame too, so it is compared
        // with the whole visible width.
        room = shown.width();
        need = button->sizeHint().width();
    }
    // The message names widths only; a reported button whose need is within its room is too low,
    // not too narrow.
    const bool tall = button->fontMetrics().ascent() > shown.height();
    if (need > room + kSlackPixels || tall)
        cut << QStringLiteral("%1: needs %2 px, has %3 px")
                   .arg(describe(button, button->text()), QString::number(need), QString::number(room));
}

// Lets the style work out the width from the text and its own margins, so the result follows the
// style in use.
int headerSectionNeed(const QHeaderView* header, int logical, const QString& text)
{
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = logical;
    option.text = text;
    option.orientation = header->orientation();
    option.fontMetrics = header->fontMetrics();
    // The section sorted by must hold the arrow beside its text.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
        option.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

void probeHeader(const QHeaderView* header, const QWidget* root, QStringList& cut)
{
    // Vertical headers are not judged, and without a model there are no texts to ask for.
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
        // A section reaching over the right edge counts with its visible rest: at 250 with 100 px
        // in a 300 px viewport it has 50 px. One scrolled partly off the left edge keeps its full
        // size, as its position is negative.
        const int shown = std::min(header->sectionSize(logical), viewportWidth - position);
        if (shown <= 0)
            continue; // scrolled out of view: nothing of it is drawn
        const int need = headerSectionNeed(header, logical, text);
        // A cut header is excused when its tooltip repeats exactly the same text, since it can
        // then still be read whole.
        const bool explained = model->headerData(logical, Qt::Horizontal, Qt::ToolTipRole).toString() == text;
        if (need > shown + kSlackPixels && !explained)
            cut << QStringLiteral("%1: header needs %2 px, has %3 px")
                       .arg(describe(header, text), QString::number(need), QString::number(shown));
    }
}

// Where a push button draws its text: its contents, without the icon that stands before it.
QRect pushButtonTextArea(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull()) {
        // Icon and text are taken as one centred block. With contents 100 px wide from 0 the
        // centre is 49; a need of 80 puts the block at 9, and after a 16 px icon and the gap the
        // text starts at 29.
        const int blockLeft = contents.center().x() - pushButtonNeed(button) / 2;
        // The maximum keeps the area inside the contents when the block is wider than they are.
        contents.setLeft(std::max(contents.left(), blockLeft + button->iconSize().width() + 4));
    }
    return contents;
}

// Other buttons lose a fixed border of 4 px at the sides and 3 px above and below, so that a frame
// line there is not measured as if it were text.
QRect buttonTextArea(const QAbstractButton* button)
{
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return pushButtonTextArea(push);
    return button->rect().adjusted(4, 3, -4, -3);
}

// Decides which buttons lowContrastButtons() judges. Check boxes and radio buttons are left out
// here; faintIndicators() looks at their indicators instead.
bool hasJudgedText(const QAbstractButton* button, const QWidget* root)
{
    if (button->text().isEmpty() || !isShownInside(button, root) || button->width() == 0)
        return false;
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
        return false;
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return !tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
}

// Widget geometry is in logical pixels while a grab has device pixels: at a ratio of 1.5 the point
// (10, 20) of the root lies at (15, 30) in the picture.
QRect inPicture(const QWidget* widget, const QRect& area, const QWidget* root, qreal ratio)
{
    const QRect mapped(widget->mapTo(root, area.topLeft()), area.size());
    return {mapped.topLeft() * ratio, mapped.size() * ratio};
}

// The colour that covers most of the area, and the contrast of the pixel that stands out most
// from it: a text's glyphs on its background.
std::pair<QColor, double> strongestInk(const QImage& picture, const QRect& area)
{
    // Relies on the background covering more pixels than any single colour of the glyphs, so the
    // area must be kept close around the text.
    const QList<QColor> behind = commonestColours(picture, area, 1);
    // An area outside the picture gives contrast 0, below that of equal colours, so the caller
    // reports it instead of passing it.
    if (behind.isEmpty())
        return {QColor(), 0.0};
    double strongest = 1.0;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), behind.first()));
    }
    return {behind.first(), strongest};
}

// The looks a button is drawn in. Rest means that grabInState() changes nothing, not that it moves
// the pointer away.
enum class ButtonState { Rest, Hover, Pressed };

// The part of `root` under the button, drawn with the button in the state: under the real
// pointer (a style sheet's hover rules ask the pointer, not the widget's attribute), and held
// down for the pressed state.
QImage grabInState(QWidget* root, QAbstractButton* button, const QRect& area, ButtonState state)
{
    if (state != ButtonState::Rest)
        QTest::mouseMove(button, button->rect().center());
    // setDown() gives the pressed look without emitting pressed() or released(), so nothing is
    // triggered.
    if (state == ButtonState::Pressed)
        button->setDown(true);
    // Grabs from the root, not the button, so that what shows through a transparent button is in
    // the picture.
    const QImage picture = root->grab(QRect(button->mapTo(root, area.topLeft()), area.size())).toImage();
    if (state == ButtonState::Pressed)
        button->setDown(false);
    return picture;
}

const char* stateName(ButtonState state, bool enabled)
{
    // Comes first because a disabled button is judged in one look only, whatever state was passed.
    if (!enabled)
        return "disabled";
    switch (state) {
    case ButtonState::Rest: return "at rest";
    case ButtonState::Hover: return "hovered";
    case ButtonState::Pressed: return "pressed";
    }
    return "";
}

// Checks or unchecks every button for one grab, exclusive groups included, without a signal.
QImage grabToggled(QWidget* root, const QList<QAbstractButton*>& buttons)
{
    // Exclusive groups are loosened first: in one, the checked button cannot be unchecked
    // directly, and checking another would uncheck it, so neither the toggled picture nor the way
    // back would be reliable.
    QList<QButtonGroup*> groups;
    for (QAbstractButton* button : buttons) {
        if (button->group() && button->group()->exclusive() && !groups.contains(button->group())) {
            groups << button->group();
            button->group()->setExclusive(false);
        }
    }
    QList<bool> autoExclusive;
    // Runs twice over the same list: the first pass records each autoExclusive flag by index and
    // flips the buttons, the second flips them back and reads the flags by the same index.
    const auto toggleAll = [&](bool restoring) {
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            QAbstractButton* button = buttons.at(i);
            if (!restoring) {
                autoExclusive << button->autoExclusive();
                button->setAutoExclusive(false);
            }
            const QSignalBlocker blocker(button);
            button->setChecked(!button->isChecked());
            // Set only after the check state is back, or siblings sharing the parent could be
            // unchecked by it.
            if (restoring)
                button->setAutoExclusive(autoExclusive.at(i));
        }
    };
    toggleAll(false);
    const QImage picture = root->grab().toImage();
    toggleAll(true);
    // Exclusivity returns last, once the buttons have their old check states.
    for (QButtonGroup* group : groups)
        group->setExclusive(true);
    return picture;
}

// Scrolls every scroll area around the widget so that it shows, and back once done.
class ScrolledIntoView {
public:
    explicit ScrolledIntoView(QWidget* widget)
    {
        for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
                // The position is stored before ensureWidgetVisible() changes it. Nested areas are
                // handled from the innermost outwards.
                m_saved.append({area, area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()});
                area->ensureWidgetVisible(widget);
            }
        }
    }
    ~ScrolledIntoView()
    {
        // The areas are held as plain pointers, so they must outlive this object.
        for (const Saved& saved : std::as_const(m_saved)) {
            saved.area->horizontalScrollBar()->setValue(saved.horizontal);
            saved.area->verticalScrollBar()->setValue(saved.vertical);
        }
    }
    ScrolledIntoView(const ScrolledIntoView&) = delete;
    ScrolledIntoView& operator=(const ScrolledIntoView&) = delete;

private:
    struct Saved {
        QScrollArea* area;
        int horizontal;
        int vertical;
    };
    QList<Saved> m_saved;
};

// The result is in the button's own coordinates; inPicture() carries it over to the grab.
QRect indicatorArea(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    return button->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                           &option, button);
}

} // namespace

// findChildren() also returns hidden widgets and those of other windows; each probe sorts them out
// itself. The lines come grouped: labels, then buttons, then headers.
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

// Needs a picture of the whole root, grabbed while the layout was as it is now, because label
// positions are read live and looked up in it.
QStringList LookProbe::lowContrastTexts(QWidget* root, const QImage& picture, double minimum,
                                        const QList<QColor>& quietColours)
{
    QStringList low;
    const qreal ratio = picture.devicePixelRatio();
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Disabled labels are skipped, and so is rich text, whose markup can set colours that the
        // palette does not tell.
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
        // The text colour comes from the palette, not from pixels, so softened glyph edges play no
        // part and no allowance for them is made below.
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

QStringList LookProbe::lowContrastButtons(QWidget* root, double minimum, double disabledMinimum)
{
    QStringList low;
    const auto judge = [&](QAbstractButton* button, const QRect& area, ButtonState state) {
        const QImage picture = grabInState(root, button, area, state);
        const auto [background, measured] = strongestInk(picture, picture.rect());
        // Read at the time of the call, so the same button is held to the other limit once it has
        // been enabled below.
        const double needed = button->isEnabled() ? minimum : disabledMinimum;
        // A minimum of 4.5 is lowered to 4.14 for the thin strokes. The reported figure is scaled
        // back up, so a measured 4.0 reads as 4.35, an estimate for the colour the text is drawn
        // in.
        if (measured < needed * kGlyphCoverage)
            low << QStringLiteral("%1 %2: text on %3 is %4:1")
                       .arg(describe(button, button->text()), QLatin1String(stateName(state, button->isEnabled())),
                            background.name(), QString::number(measured / kGlyphCoverage, 'f', 2));
    };
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!hasJudgedText(button, root))
            continue;
        // Only what is on screen now: a button scrolled out of view is judged where it shows.
        const QRect area = buttonTextArea(button) & onScreenPart(button, root);
        if (area.isEmpty())
            continue;
        // A button disabled now is judged so, and then as it looks once it is enabled.
        const bool disabled = !button->isEnabled();
        if (disabled) {
            judge(button, area, ButtonState::Rest);
            button->setEnabled(true);
        }
        // Rest has to come first: it leaves the pointer where it was, and after Hover the pointer
        // would stand on this very button.
        for (const ButtonState state : {ButtonState::Rest, ButtonState::Hover, ButtonState::Pressed})
            judge(button, area, state);
        if (disabled)
            button->setEnabled(false);
    }
    // The pointer rests where no button reacts to it.
    QTest::mouseMove(root, QPoint(root->width() - 2, root->height() - 2));
    return low;
}

QStringList LookProbe::faintIndicators(QWidget* root, double minimum)
{
    QStringList faint;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const bool choice = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
        if (!choice || !isShownInside(button, root) || button->width() == 0)
            continue;
        // Must come before the areas are worked out, since scrolling moves the button within the
        // root. It scrolls back at the end of each round.
        const ScrolledIntoView shown(button);
        const qreal ratio = root->devicePixelRatioF();
        const QRect indicator = inPicture(button, indicatorArea(button), root, ratio);
        // What lies around the button: its whole area, where the text takes few pixels.
        const QRect whole = inPicture(button, button->rect(), root, ratio);
        const QImage asShown = root->grab().toImage();
        const QImage toggled = grabToggled(root, {button});
        for (const QImage* picture : {&asShown, &toggled}) {
            // The first picture has the button's present state, the second the opposite: for a
            // checked button the comparisons give true, then false.
            const bool checked = (picture == &asShown) == button->isChecked();
            const QColor around = commonestColours(*picture, whole, 1).value(0);
            double strongest = 1.0;
            // An indicator outside the picture leaves the contrast at 1, so it is reported for a
            // minimum above 1.
            const QRect inside = indicator & picture->rect();
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x)
                    strongest = std::max(strongest, contrastRatio(picture->pixelColor(x, y), around));
            }
            if (strongest < minimum)
                faint << QStringLiteral("%1 %2: indicator on %3 is %4:1")
                             .arg(describe(button, button->text()),
                                  checked ? QStringLiteral("checked") : QStringLiteral("unchecked"), around.name(),
                                  QString::number(strongest, 'f', 2));
        }
    }
    return faint;
}

double LookProbe::focusMarkContrast(QWidget* widget)
{
    QWidget* before = QApplication::focusWidget();
    // The reason is that of the Tab key, as a widget or style may draw its focus mark for keyboard
    // focus only.
    widget->setFocus(Qt::TabFocusReason);
    // Returns 0, which no pair of pictures gives, so a widget that did not take the focus differs
    // from one without a mark.
    if (!widget->hasFocus())
        return 0.0;
    const QImage focused = widget->grab().toImage();
    widget->clearFocus();
    const QImage plain = widget->grab().toImage();
    // If nothing had the focus before, nothing has it afterwards.
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    double strongest = 1.0;
    // Compares pixels at the same place, so a mark counts wherever it appears in the widget, and
    // one strongly changed pixel is enough.
    const QRect common = focused.rect() & plain.rect();
    for (int y = common.top(); y <= common.bottom(); ++y) {
        for (int x = common.left(); x <= common.right(); ++x)
            strongest = std::max(strongest, contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)));
    }
    return strongest;
}

} // namespace tamberlode::test
