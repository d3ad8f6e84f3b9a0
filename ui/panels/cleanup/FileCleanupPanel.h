#pragma once

#include "scanners/LargeFileItem.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace tamberlode {

class DuplicateFilePanel;
class LargeFilePanel;
class PanelHeader;

// The file finder: one header and two mode buttons over the large-file page (mode 0) and
// the duplicate-file page (mode 1). Both pages live as long as this one, so a scan in one
// goes on while the other is shown.
class FileCleanupPanel : public PageWidget {
    Q_OBJECT

public:
    explicit FileCleanupPanel(QWidget* parent = nullptr);

    void setMode(int mode);

signals:
    // The large-file page's request to explain a file, passed on unchanged.
    void explainFileRequested(LargeFileItem item);

private:
    PanelHeader* m_header = nullptr;
    QToolButton* m_largeFilesButton = nullptr;
    QToolButton* m_duplicatesButton = nullptr;
    QStackedWidget* m_stack = nullptr;
    LargeFilePanel* m_largeFiles = nullptr;
    DuplicateFilePanel* m_duplicates = nullptr;
};

} // namespace tamberlode
