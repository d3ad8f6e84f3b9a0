#pragma once

#include <QFrame>

namespace tamberlode {

// A frame that reports a left click on itself: a left release inside it, wherever the press was
// aimed, since its labels let mouse events through to it.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace tamberlode
