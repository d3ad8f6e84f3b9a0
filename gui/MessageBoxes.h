#pragma once

#include <QMessageBox>

namespace tamberlode {
struct ConsentRequest;
} // namespace tamberlode

// The pages' modal boxes. Their texts carry names and values from outside (variable names,
// service names, log entries), so they are always shown as plain text: a name that looks like
// markup is shown as typed, never rendered.
namespace tamberlode::messagebox {

// Runs the box on `parent` and returns the button that closed it (the escape button when the
// user pressed Escape or closed the window).
QMessageBox::StandardButton exec(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The warning box "结束进程失败" of a kill the system refused, with the message of the refusal
// and, where that message says the process could not be opened, the administrator hint.
void showKillFailure(QWidget* parent, const QString& message);

// Asks for consent before a page changes the machine: the consent dialog, without a parent
// since it stays above every window itself, and whether the user pressed "允许".
bool askConsent(const ConsentRequest& request);

} // namespace tamberlode::messagebox
