/*
 * Builds a framed card with a text column on the left and hands back its row layout, so that the
 * caller can append a control at the right. The row is installed on the card itself, so the caller
 * gets the card from the row's parentWidget() and can use it as the control's parent.
 */
#include "ui/panels/tools/ToolCard.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tamberlode {

QHBoxLayout* makeToolCard(QWidget* parent, QVBoxLayout* target, const QString& title, const QString& description)
{
    const QString name = QStringLiteral("tool-card");
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(stylesheet::card(name, 8));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(2);
    text->addWidget(stylesheet::plainLabel(title, stylesheet::label(themeColorText(), 13, 400), card));
    QLabel* descriptionLabel =
        stylesheet::plainLabel(description, stylesheet::label(themeColorTextSecondary(), 12), card);
    descriptionLabel->setWordWrap(true);
    text->addWidget(descriptionLabel);
    // Stretch 1 gives the text all spare width, which keeps a control added later with stretch 0
    // at the right edge.
    row->addLayout(text, 1);

    target->addWidget(card);
    return row;
}

} // namespace tamberlode
