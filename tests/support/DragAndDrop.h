#pragma once

#include <QList>
#include <QUrl>

class QWidget;

namespace tamberlode::test {

// A drag of these URLs that enters the widget's centre, moves there and, when the widget took
// the enter, is dropped; true when the widget accepted the drop.
bool dragAndDrop(QWidget& target, const QList<QUrl>& urls);

} // namespace tamberlode::test
