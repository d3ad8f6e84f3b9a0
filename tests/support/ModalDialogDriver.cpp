/*
 * Polls every 20 ms for an active modal dialog and hands each new one to the oldest queued step. A
 * dialog that shows while no step is queued is not marked as seen, so a step added later still
 * gets it.
 */
#include "support/ModalDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace tamberlode::test {

ModalDialogDriver::ModalDialogDriver()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalDialogDriver::poll);
    m_timer.start();
}

void ModalDialogDriver::then(Step step)
{
    m_steps.append(std::move(step));
}

void ModalDialogDriver::poll()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || m_seen.contains(dialog) || m_steps.isEmpty())
        return;
    // Noted before the step, which may delete the dialog. The QPointer then turns null but still
    // counts in dialogsSeen.
    m_seen.append(dialog);
    const Step step = m_steps.takeFirst();
    step(dialog);
}

void ModalDialogDriver::clickButton(QDialog* dialog, const QString& text)
{
    const auto buttons = dialog->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        // The whole text must match, mnemonic included: "OK" does not find "&OK".
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    qWarning() << "ModalDialogDriver: no button" << text;
}

// Sent where the user's key would go: the focused child, which passes what it does not
// handle on to the dialog.
void ModalDialogDriver::pressKey(QDialog* dialog, Qt::Key key)
{
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, key);
}

} // namespace tamberlode::test
