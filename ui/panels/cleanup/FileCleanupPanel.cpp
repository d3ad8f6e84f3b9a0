/*
 * Puts the large-file page and the duplicate-file page into one stack below a shared header and
 * switches between them. Both buttons and the constructor go through setMode(), which changes the
 * buttons, the visible page and the subtitle together.
 */
#include "ui/panels/cleanup/FileCleanupPanel.h"

#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "ui/panels/cleanup/DuplicateFilePanel.h"
#include "ui/panels/cleanup/LargeFilePanel.h"
#include "ui/widgets/PanelHeader.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The embedded page's own header would repeat this page's.
void hideOwnHeader(QWidget* page)
{
    // findChild() searches nested children too and returns null when there is none, so a page
    // without a header is left as it is.
    if (auto* header = page->findChild<PanelHeader*>())
        header->hide();
}

} // namespace

FileCleanupPanel::FileCleanupPanel(QWidget* parent)
    : PageWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(24, 0, 24, 0);
    topLayout->setSpacing(0);
    m_header = new PanelHeader(QStringLiteral("文件查找"), LargeFilePanel::subtitle(), top);
    topLayout->addWidget(m_header, 1);
    // The same 40 px top margin as the header's own layout, so the buttons line up with its title.
    auto* modes = new QWidget(top);
    auto* modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(0, 40, 0, 0);
    modesLayout->setSpacing(8);
    m_largeFilesButton = stylesheet::segmentButton(QStringLiteral("大文件查找"), this);
    m_duplicatesButton = stylesheet::segmentButton(QStringLiteral("重复文件查找"), this);
    modesLayout->addWidget(m_largeFilesButton);
    modesLayout->addWidget(m_duplicatesButton);
    topLayout->addWidget(modes, 0, Qt::AlignTop);
    layout->addWidget(top);

    m_stack = new QStackedWidget(this);
    m_largeFiles = new LargeFilePanel(m_stack);
    m_duplicates = new DuplicateFilePanel(m_stack);
    // The order of insertion sets the stack indexes that setMode() uses: 0 for large files, 1 for
    // duplicates.
    m_stack->addWidget(m_largeFiles);
    m_stack->addWidget(m_duplicates);
    hideOwnHeader(m_largeFiles);
    hideOwnHeader(m_duplicates);
    layout->addWidget(m_stack, 1);

    connect(m_largeFiles, &LargeFilePanel::explainFileRequested, this, &FileCleanupPanel::explainFileRequested);
    connect(m_largeFilesButton, &QToolButton::clicked, this, [this] { setMode(0); });
    connect(m_duplicatesButton, &QToolButton::clicked, this, [this] { setMode(1); });
    // Needs the header, the buttons and the filled stack, so it stands at the end.
    setMode(0);
}

// Expects 0 or 1. With 2, both buttons would be unchecked and the stack would keep its page, yet
// the subtitle would be the duplicate page's.
void FileCleanupPanel::setMode(int mode)
{
    // Both buttons are set on every call, so clicking the one already active leaves it checked.
    m_largeFilesButton->setChecked(mode == 0);
    m_duplicatesButton->setChecked(mode == 1);
    m_stack->setCurrentIndex(mode);
    m_header->setSubtitle(mode != 0 ? DuplicateFilePanel::subtitle() : LargeFilePanel::subtitle());
}

} // namespace tamberlode
