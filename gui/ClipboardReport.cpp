/*
 * Replaces the clipboard's text with the report, then passes the label, confirmation, colour and
 * look on to showStatus().
 */
#include "gui/ClipboardReport.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tamberlode::clipboardreport {

void copy(QLabel* status, const QString& report, const QString& confirmation, const char* color,
          stylesheet::StatusLook look)
{
    QGuiApplication::clipboard()->setText(report);
    stylesheet::showStatus(status, confirmation, color, look);
}

} // namespace tamberlode::clipboardreport
