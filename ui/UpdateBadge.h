#pragma once

#include "guiservices/UpdateService.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace tamberlode {

// The pill at the left end of the title controls that mirrors the update service: the
// version when idle, a spinning, bobbing or glowing icon while it works, and a click that
// checks, downloads or confirms the restart, depending on the phase. A newer version found
// is downloaded at once.
class UpdateBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double spinAngle READ spinAngle WRITE setSpinAngle)
    Q_PROPERTY(double glow READ glow WRITE setGlow)
    Q_PROPERTY(double bounce READ bounce WRITE setBounce)
public:
    explicit UpdateBadge(QWidget* parent = nullptr);

    double spinAngle() const { return m_spinDegrees; }
    double glow() const { return m_glowStrength; }
    double bounce() const { return m_bouncePhase; }
    void setSpinAngle(double degrees);
    void setGlow(double strength);
    void setBounce(double phaseOfBob);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void refreshTheme();

signals:
    // Text or size may have changed: the owner lays its controls out again.
    void wantReposition();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyPhase(UpdateService::Phase newPhase, int pct);
    void refreshState();
    void updateAnimations();
    void renderIcon();
    void confirmInstall();
    QString phaseLabel() const;
    QString phaseToolTip() const;
    QString phaseIconPath() const;
    const char* phaseColor() const;
    QPropertyAnimation* makeLoop(const char* property, int durationMs);

    int m_phase = UpdateService::Idle;
    int m_percent = -1;
    QString m_label;
    QPixmap m_icon;
    bool m_hovered = false;
    bool m_spinning = false;
    bool m_bouncing = false;
    double m_spinDegrees = 0;
    double m_glowStrength = 0;
    double m_bouncePhase = 0;
    QPropertyAnimation* m_spinAnimation = nullptr;
    QPropertyAnimation* m_bounceAnimation = nullptr;
    QPropertyAnimation* m_glowAnimation = nullptr;
};

} // namespace tamberlode
