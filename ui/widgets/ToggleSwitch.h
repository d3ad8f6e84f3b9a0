#pragma once

#include <QAbstractButton>

namespace tamberlode {

// A painted on/off switch; its state is the button's checked state, changes arrive through
// the inherited toggled(bool). The colours are looked up at each paint, so it follows a theme
// change without being rebuilt.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tamberlode
