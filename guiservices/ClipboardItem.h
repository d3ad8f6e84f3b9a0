#pragma once

#include <QDateTime>
#include <QString>

namespace tamberlode {

// One captured clipboard text.
struct ClipboardItem {
    QDateTime time; // local time of the capture
    QString text;   // exactly as copied, not trimmed
};

} // namespace tamberlode
