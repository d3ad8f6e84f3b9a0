#pragma once

#include "gui/StyleSheets.h"

#include <QString>

class QLabel;

// What a page's copy buttons share: the text goes to the clipboard and the page's status line
// confirms it.
namespace tamberlode::clipboardreport {

// Puts `report` on the clipboard and shows `confirmation` ("已复制…") in the status line.
void copy(QLabel* status, const QString& report, const QString& confirmation, const char* color = themeColorSuccess(),
          stylesheet::StatusLook look = {});

} // namespace tamberlode::clipboardreport
