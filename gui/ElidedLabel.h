#pragma once

#include <QLabel>

namespace tamberlode {

// A one-line plain-text label that gives way to its neighbours: when its text is wider than the
// room the layout leaves it, it draws the text cut with "…" at the end and shows the whole text
// in its tool tip. text() stays the whole text, so callers set and read it as on any label. It
// asks for its whole width but can shrink to its first characters, so buttons beside it keep
// theirs at a small window size.
class ElidedLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool elided READ isElided)

public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
    void updateToolTip();

    // The tool tip a caller set; the whole text takes its place only while the text is cut.
    QString m_ownToolTip;
    bool m_settingToolTip = false;
};

} // namespace tamberlode
