#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tamberlode {

struct BadgeColors {
    QColor background;
    QColor foreground;
};

// The colours of a sidebar badge role in the current theme: "badge-count", "badge-ai" and
// "badge-mcp" by exact name; every other role, "badge" among them, warns.
BadgeColors badgeColorsForRole(const QString& role);

// The pill at the right end of a sidebar row: a short text (a count, or "AI") on a filled
// capsule. Clicks pass through it to the row beneath.
class BadgeLabel : public QWidget {
    Q_OBJECT
public:
    BadgeLabel(const QString& text, const QColor& background, const QColor& foreground, QWidget* parent = nullptr);

    // Both do nothing for the values already shown, so repeated updates cost no relayout.
    void setText(const QString& newText);
    void setColors(const QColor& newBackground, const QColor& newForeground);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont badgeFont() const;

    QString m_text;
    QColor m_background;
    QColor m_foreground;
};

} // namespace tamberlode
