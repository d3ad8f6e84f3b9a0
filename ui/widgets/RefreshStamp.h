#pragma once

#include <QLabel>
#include <QTime>

class QBoxLayout;
class QPushButton;

namespace tamberlode {

// The quiet "已刷新 HH:mm:ss" beside a page's refresh button. A list that stays empty looks the
// same before and after a click, so the time of the last refresh the person asked for is the
// only sign that it ran. Hidden until then; automatic refreshes leave it as it is.
class RefreshStamp : public QLabel {
    Q_OBJECT
public:
    // Sits right after `button` in `row`; a press of the button arms the next finish.
    RefreshStamp(QPushButton* button, QBoxLayout* row);

    // The page calls this once its listing is done, whatever started it.
    void refreshFinished();

    static QString textAt(const QTime& time);

private:
    bool m_asked = false;
};

} // namespace tamberlode
