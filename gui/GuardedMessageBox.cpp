/*
 * Runs a modal box from the heap and watches both box and parent through QPointers, which turn
 * null once the object is destroyed, so the code after exec's event loop can tell what is left,
 * and confirm folds Yes, No and a vanished parent into one bool.
 */
#include "gui/GuardedMessageBox.h"

#include <QPointer>

namespace tamberlode {

std::optional<QMessageBox::StandardButton> GuardedMessageBox::exec(QWidget* parent, QMessageBox::Icon icon,
                                                                   const QString& title, const QString& text,
                                                                   QMessageBox::StandardButtons buttons,
                                                                   QMessageBox::StandardButton defaultButton,
                                                                   Qt::TextFormat format)
{
    const QPointer<QWidget> owner(parent);
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(format);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int answer = box->exec();
    // A null parent leaves owner null from the start, so owner counts only when a parent was
    // given; otherwise a box without one would never yield an answer.
    if (!box || (parent && !owner))
        return std::nullopt;
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

bool GuardedMessageBox::confirm(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                Qt::TextFormat format)
{
    return exec(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, format)
        == QMessageBox::Yes;
}

} // namespace tamberlode
