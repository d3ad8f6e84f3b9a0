#pragma once

#include <QWidget>

class QLabel;

namespace tamberlode {

// The header band at the top of every page: title, one-line subtitle and optional chips.
// The main window is frameless, so the header is also its grip: press and drag moves the
// window, a double click maximises or restores it. Containers find it by type.
class PanelHeader : public QWidget {
    Q_OBJECT

public:
    PanelHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setSubtitle(const QString& text);
    // After the subtitle and the chips added before, ahead of the trailing stretch.
    void addChip(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_row = nullptr;
};

} // namespace tamberlode
