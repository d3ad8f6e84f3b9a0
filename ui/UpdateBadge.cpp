/*
 * Draws a small status pill and turns clicks on it into calls to the update service. Each phase
 * report is stored and passed through one refresh, which derives text, icon, animations and
 * tooltip, then asks for a new layout and a repaint. The running animations write their values
 * through the property setters, and painting reads those values along with the stored phase. A
 * click changes no state here: it calls the service, and the badge follows when the service
 * reports a new phase.
 */
#include "ui/UpdateBadge.h"

#include "gui/IconHelper.h"
#include "gui/Theme.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextDocument>

#include <cmath>
#include <numbers>

namespace tamberlode {

namespace {

// Pixels. The 14 px icon centred on x = 15 covers 8 to 22, which leaves 5 px before the label at
// 27.
constexpr int kHeight = 24;
constexpr int kIconSize = 14;
constexpr int kIconCentreX = 15;
constexpr int kLabelLeft = 27;
constexpr int kLabelRightGap = 10;

// Texts from the update server and the network (versions, notes, reasons) are shown as they
// are: tooltips and message boxes would otherwise render what looks like markup.
QString asPlainText(const QString& text)
{
    // Text that looks like markup becomes HTML with its special characters escaped, so the tags
    // show as characters; other text passes unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

UpdateService& service()
{
    return UpdateService::instance();
}

} // namespace

UpdateBadge::UpdateBadge(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kHeight);
    // With a fixed policy a layout takes sizeHint() as the exact size, so the width follows the
    // label.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont small = font();
    // Must be set on the widget, not just the painter, because sizeHint() measures the label with
    // font().
    small.setPixelSize(11);
    setFont(small);

    // The names passed to makeLoop() must match the Q_PROPERTY names, since the animations find
    // the setters through them. 360 degrees looks the same as 0, so the loop has no visible jump.
    m_spinAnimation = makeLoop("spinAngle", 1000);
    m_spinAnimation->setEndValue(360.0);
    m_bounceAnimation = makeLoop("bounce", 1000);
    m_bounceAnimation->setEndValue(1.0);
    m_glowAnimation = makeLoop("glow", 2400);
    // Rises to 1 at 1200 ms and falls back to 0 at 2400 ms, so each round joins the next. The
    // easing covers the whole round: at 600 ms the eased progress is about 0.15 and the glow about
    // 0.29.
    m_glowAnimation->setKeyValueAt(0.5, 1.0);
    m_glowAnimation->setEndValue(0.0);
    m_glowAnimation->setEasingCurve(QEasingCurve::InOutSine);

    UpdateService& updates = service();
    connect(&updates, &UpdateService::phaseChanged, this, &UpdateBadge::applyPhase);
    // A newer version is fetched without asking; the user only decides about the restart.
    connect(&updates, &UpdateService::updateAvailable, this, [] { service().downloadUpdate(); });
    // The service announces the phase first, so these replace the phase tooltip until the next phase.
    connect(&updates, &UpdateService::noUpdate, this, [this](const QString& version) {
        setToolTip(asPlainText(QStringLiteral("已是最新版本 (v%1)").arg(version)));
    });
    connect(&updates, &UpdateService::checkFailed, this,
            [this](const QString& reason) { setToolTip(asPlainText(QStringLiteral("检查更新失败: %1").arg(reason))); });
    connect(&updates, &UpdateService::downloadFailed, this, [this](const QString& reason) {
        setToolTip(asPlainText(QStringLiteral("下载失败: %1 — 点击重试").arg(reason)));
    });

    // Signals report later changes only, so the phase the service is already in has to be read
    // once here.
    m_phase = updates.phase();
    m_percent = updates.progressPercent();
    refreshState();
}

QPropertyAnimation* UpdateBadge::makeLoop(const char* property, int durationMs)
{
    // The badge is both target and parent, so the animation is deleted with it. The caller still
    // has to set the end value, and nothing moves until updateAnimations() starts it.
    auto* animation = new QPropertyAnimation(this, property, this);
    animation->setStartValue(0.0);
    animation->setDuration(durationMs);
    animation->setLoopCount(-1);
    return animation;
}

void UpdateBadge::setSpinAngle(double degrees)
{
    // Called for each animation frame; update() only schedules a repaint, so several calls before
    // the next paint are merged.
    m_spinDegrees = degrees;
    update();
}

void UpdateBadge::setGlow(double strength)
{
    m_glowStrength = strength;
    update();
}

void UpdateBadge::setBounce(double phaseOfBob)
{
    m_bouncePhase = phaseOfBob;
    update();
}

void UpdateBadge::applyPhase(UpdateService::Phase newPhase, int pct)
{
    // Both values are stored before the refresh because the label and the tooltip read them
    // together.
    m_phase = newPhase;
    m_percent = pct;
    refreshState();
}

QString UpdateBadge::phaseLabel() const
{
    switch (m_phase) {
    case UpdateService::Checking: return QStringLiteral("检查中");
    case UpdateService::Available: return QStringLiteral("有新版本");
    // The percentage may be negative, as the member's initial -1 is; that reads "0%", while 42
    // reads "42%".
    case UpdateService::Downloading: return QStringLiteral("%1%").arg(std::max(m_percent, 0));
    case UpdateService::Ready: return QStringLiteral("重启更新");
    case UpdateService::Installing: return QStringLiteral("重启中");
    default: return QStringLiteral("v") + UpdateService::currentVersion();
    }
}

QString UpdateBadge::phaseToolTip() const
{
    switch (m_phase) {
    case UpdateService::Checking: return QStringLiteral("正在检查更新…");
    case UpdateService::Available: return QStringLiteral("发现新版本 v%1").arg(service().latestVersion());
    case UpdateService::Downloading: return QStringLiteral("正在下载新版本 %1%").arg(std::max(m_percent, 0));
    case UpdateService::Ready: {
        QString tip = QStringLiteral("新版本 v%1 已就绪 — 点击重启更新").arg(service().latestVersion());
        // The notes go on a line of their own. The caller escapes the joined tip as a whole, so
        // markup in the notes makes the version line go through the same conversion.
        if (!service().notes().isEmpty())
            tip += QLatin1Char('\n') + service().notes();
        return tip;
    }
    case UpdateService::Installing: return QStringLiteral("正在重启安装…");
    default: return QStringLiteral("当前版本 v%1 — 点击检查更新").arg(UpdateService::currentVersion());
    }
}

QString UpdateBadge::phaseIconPath() const
{
    switch (m_phase) {
    case UpdateService::Available:
    case UpdateService::Downloading: return QStringLiteral("action/download.svg");
    case UpdateService::Ready: return QStringLiteral("action/check.svg");
    // Checking and Installing share this round arrow with the idle state; the spin tells them
    // apart.
    default: return QStringLiteral("action/refresh.svg");
    }
}

const char* UpdateBadge::phaseColor() const
{
    switch (m_phase) {
    case UpdateService::Available:
    case UpdateService::Downloading: return themeColorSuccess();
    case UpdateService::Ready:
    case UpdateService::Installing: return themeColorAccent();
    default: return themeColorTextSoft();
    }
}

void UpdateBadge::renderIcon()
{
    // The colour is baked into the pixmap, so it must be rendered again whenever the phase or the
    // theme changes.
    m_icon = IconHelper::pixmap(phaseIconPath(), QColor(phaseColor()), kIconSize);
}

void UpdateBadge::refreshState()
{
    // The label comes first: updateGeometry() and the slots on wantReposition lead to sizeHint(),
    // which measures m_label. Setting the tooltip here also drops an earlier failure message.
    m_label = phaseLabel();
    renderIcon();
    updateAnimations();
    setToolTip(asPlainText(phaseToolTip()));
    updateGeometry();
    emit wantReposition();
    update();
}

// A running animation is left running, so the repeated progress reports of one download
// do not reset the bob.
void UpdateBadge::updateAnimations()
{
    const auto run = [](QPropertyAnimation* animation) {
        if (animation->state() != QAbstractAnimation::Running)
            animation->start();
    };
    // Painting uses these two flags to decide whether the angle and the bob apply. The glow needs
    // none, as its strength alone decides.
    m_spinning = m_phase == UpdateService::Checking || m_phase == UpdateService::Installing;
    m_bouncing = m_phase == UpdateService::Downloading;
    const bool glowing = m_phase == UpdateService::Ready;

    if (m_spinning) {
        run(m_spinAnimation);
    } else {
        m_spinAnimation->stop();
        setSpinAngle(0);
    }
    if (m_bouncing) {
        run(m_bounceAnimation);
    } else {
        m_bounceAnimation->stop();
        setBounce(0);
    }
    if (glowing) {
        run(m_glowAnimation);
    } else {
        m_glowAnimation->stop();
        // stop() leaves the last value in place, and paintEvent() draws the ring from the strength
        // whatever the phase, so without this reset a ring would stay after Ready.
        setGlow(0);
    }
}

void UpdateBadge::refreshTheme()
{
    // The text colours are looked up at each paint, so only the cached icon needs rendering; label
    // and size do not depend on the theme.
    renderIcon();
    update();
}

QSize UpdateBadge::sizeHint() const
{
    // A label 40 px wide gives 40 + 27 + 10 = 77 by 24.
    return {QFontMetrics(font()).horizontalAdvance(m_label) + kLabelLeft + kLabelRightGap, kHeight};
}

QSize UpdateBadge::minimumSizeHint() const
{
    return sizeHint();
}

void UpdateBadge::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    QPainterPath pill;
    // The half-pixel inset puts a 1 px outline on whole pixels inside the widget; a radius of half
    // the height makes the ends semicircles.
    pill.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0, h / 2.0);
    // Ready keeps its fill under the pointer: the glow is what calls for the click.
    if (m_phase == UpdateService::Ready)
        painter.fillPath(pill, QColor(themeColorAccentSubtle()));
    else if (m_hovered)
        painter.fillPath(pill, QColor(themeColorHover()));

    if (m_glowStrength > 0.001) {
        QColor ring(themeColorAccent());
        // Opacity and width grow together: strength 0.5 gives alpha 0.225 and a 2 px pen, full
        // strength 0.45 and 3 px.
        ring.setAlphaF(float(0.45 * m_glowStrength));
        painter.setPen(QPen(ring, 2 * m_glowStrength + 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pill);
    }

    if (!m_icon.isNull()) {
        // One sine period per round: phase 0.25 moves the icon 2 px down, 0.75 moves it 2 px up.
        const double bob = m_bouncing ? 2 * std::sin(2 * std::numbers::pi * m_bouncePhase) : 0.0;
        painter.save();
        // The origin moves to the icon's centre before the rotation, so the icon turns about its
        // own middle. restore() then keeps the label from moving with it.
        painter.translate(kIconCentreX, h / 2.0 + bob);
        if (m_spinning)
            painter.rotate(m_spinDegrees);
        painter.drawPixmap(QPointF(-kIconSize / 2.0, -kIconSize / 2.0), m_icon);
        painter.restore();
    }

    painter.setPen(QColor(phaseColor()));
    painter.drawText(QRectF(kLabelLeft, 0, w - kLabelLeft - kLabelRightGap, h), Qt::AlignLeft | Qt::AlignVCenter,
                     m_label);
}

void UpdateBadge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepted in every phase, so a press on a busy badge does not reach the window behind.
    event->accept();
    // Checking, Downloading and Installing fall to the default, so a click cannot start a second
    // run of work in progress.
    switch (m_phase) {
    case UpdateService::Idle: service().checkNow(); break;
    case UpdateService::Available: service().downloadUpdate(); break;
    case UpdateService::Ready: confirmInstall(); break;
    default: break;
    }
}

void UpdateBadge::confirmInstall()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("更新就绪"));
    box.setText(
        asPlainText(QStringLiteral("新版本 v%1 已下载完成, 是否立即重启并安装?").arg(service().latestVersion())));
    if (!service().notes().isEmpty())
        box.setInformativeText(asPlainText(service().notes()));
    QPushButton* restart = box.addButton(QStringLiteral("立即重启"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("稍后"), QMessageBox::RejectRole);
    // Blocks in a nested event loop, so the badge keeps animating and receiving service signals
    // while the question is open.
    box.exec();
    // Compares the button itself, so closing the box with Escape counts as not now.
    if (box.clickedButton() == restart)
        service().installAndRestart();
}

void UpdateBadge::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void UpdateBadge::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace tamberlode
