/*
 * Shows a modal message box that copes with being destroyed while it waits, and returns the chosen
 * button, or nothing when the box or its parent went away. confirm is a Yes/No question on top of
 * exec.
 */
#include "ui/GuardedMessageBox.h"

#include <QPointer>

namespace tamberlode {

std::optional<QMessageBox::StandardButton> GuardedMessageBox::exec(QWidget* parent, QMessageBox::Icon icon,
                                                                   const QString& title, const QString& text,
                                                                   QMessageBox::StandardButtons buttons,
                                                                   QMessageBox::StandardButton defaultButton)
{
    // exec runs a nested event loop in which the parent can be deleted, taking its child box
    // along; the guarded pointers turn null then, so neither is touched afterwards.
    const QPointer<QWidget> owner(parent);
    const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int answer = box->exec();
    if (!box || (parent && !owner))
        return std::nullopt;
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

bool GuardedMessageBox::confirm(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // An empty result is not equal to Yes, so a vanished box counts as a refusal.
    return exec(parent, icon, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace tamberlode
