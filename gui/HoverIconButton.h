#pragma once

#include <QIcon>
#include <QPushButton>

namespace tamberlode {

// A push button whose icon changes while the pointer is over it: the pages' "explain with
// AI" buttons turn their icon white when the button fills with the accent colour on hover.
class HoverIconButton : public QPushButton {
    Q_OBJECT

public:
    explicit HoverIconButton(QWidget* parent = nullptr);

    void setIcons(const QIcon& normal, const QIcon& hover);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QIcon m_normalIcon;
    QIcon m_hoverIcon;
};

} // namespace tamberlode
