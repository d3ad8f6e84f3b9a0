#pragma once

#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace tamberlode {

// The card of one switch or one action on the tweaks and toolbox pages ("tool-card"): the title
// over its word-wrapped description, appended to `target`. Returns the card's row, to which the
// caller adds its control at the right.
QHBoxLayout* makeToolCard(QWidget* parent, QVBoxLayout* target, const QString& title, const QString& description);

} // namespace tamberlode
