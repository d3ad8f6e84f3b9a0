#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace tamberlode {

// A titled card ("settings-card") of the settings page and its about section, appended to
// `target`; returns the card's own layout, below the title, for the caller's content.
QVBoxLayout* makeCard(QWidget* parent, QVBoxLayout* target, const QString& title);

} // namespace tamberlode
