/*
 * Builds a framed card with a heading on top and hands back the frame's inner layout, so the
 * caller adds rows without ever holding the frame.
 */
#include "ui/SettingsCard.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tamberlode {

QVBoxLayout* makeCard(QWidget* parent, QVBoxLayout* target, const QString& title)
{
    const QString name = QStringLiteral("settings-card");
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    setToolTipStyledSheet(card, stylesheet::card(name));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, card);
    heading->setStyleSheet(stylesheet::label(themeColorText(), 13, 400));
    layout->addWidget(heading);
    // Stretch 0 leaves spare height to the stretch item that SettingsPanel puts after its last
    // card.
    target->addWidget(card, 0);
    return layout;
}

} // namespace tamberlode
