/*
 * Runs the unlocker page: it takes target paths, asks the manager which processes hold them, shows
 * the rows and starts the actions on them. Paths from the drop zone and from the broker meet in
 * startQuery, and the manager answers through signals that end in onProcessesUpdated or
 * onQueryFailed. m_targetPaths is the shared state behind the chips, the copy actions and the
 * delayed delete, while the check marks in the model decide what a force kill acts on. Several
 * handlers write the same title and status line, so the last writer wins and the order of calls
 * matters.
 */
#include "ui/panels/unlocker/UnlockerPanel.h"

#include "gui/ButtonSheets.h"
#include "gui/ClipboardReport.h"
#include "gui/IconHelper.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "services/UnlockerManager.h"
#include "ui/panels/unlocker/DropBrokerService.h"
#include "ui/panels/unlocker/DropZone.h"
#include "ui/panels/unlocker/ProcessTableModel.h"
#include "ui/panels/unlocker/ProcessTableView.h"
#include "ui/panels/unlocker/UnlockerReports.h"
#include "ui/widgets/PanelHeader.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The page's status line: 12 px, led by a dot.
constexpr stylesheet::StatusLook kStatusLook{12, true};

constexpr int kIconSize = 14;
constexpr int kChipIconSize = 12;
// Used for the first display and again when the last target is removed.
const QString kIdleTitle = QStringLiteral("占用进程 · 选择目标即可查询");
const QString kSessionOpen = QStringLiteral("Restart Manager 会话已开启");

QLatin1String color(const char* token)
{
    return QLatin1String(token);
}

QString outlineButtonSheet()
{
    return stylesheet::borderedButton(themeColorBorderStrong(), themeColorText(),
                                      QStringLiteral("border-color: %1; color: %1;").arg(color(themeColorAccent())));
}

// The button has no parent yet; the layout it is added to gives it one. It starts disabled and is
// enabled once there is something for it to act on.
QPushButton* makeButton(const QString& text, const QString& toolTip, const QString& styleSheet)
{
    auto* button = new QPushButton(text);
    button->setToolTip(toolTip);
    button->setStyleSheet(styleSheet);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(false);
    return button;
}

QPushButton* makeIconButton(const QString& text, const QString& toolTip, const QString& styleSheet, const QString& icon,
                            const char* iconColor)
{
    QPushButton* button = makeButton(text, toolTip, styleSheet);
    button->setIcon(IconHelper::icon(icon, QColor(color(iconColor)), kIconSize));
    button->setIconSize(QSize(kIconSize, kIconSize));
    return button;
}

QLabel* makeHeaderTitle(const QString& text)
{
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("table-header-title"));
    return title;
}

// A bordered box whose header bar holds the title, a stretch and one button, above `body`.
QWidget* makeTableBox(QWidget* parent, QLabel* title, QWidget* headerButton, QWidget* body, int bodyStretch)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("table-wrap"));
    box->setAttribute(Qt::WA_StyledBackground);
    setToolTipStyledSheet(box,
                          QStringLiteral("QWidget#table-wrap { background: palette(base); border: 1px solid %1; "
                                         "border-radius: 8px; }")
                              .arg(color(themeColorBorder())));
    // The children are opaque and square: without the inset they would paint over the box's
    // border, at the bottom over its rounded corners too.
    box->setContentsMargins(1, 1, 1, 3);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);

    auto* bar = new QWidget(box);
    // This name and those of the title and the toggle button are matched by the sheet set in
    // UnlockerPanel::applyStyle; renaming one here loses its look.
    bar->setObjectName(QStringLiteral("table-header"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    barLayout->addWidget(title);
    barLayout->addStretch(1);
    barLayout->addWidget(headerButton);
    boxLayout->addWidget(bar);
    // The stretch decides who gets spare height: the process table passes 1 and grows, the log
    // passes 0.
    boxLayout->addWidget(body, bodyStretch);
    return box;
}

// The folder that "open location" shows: a folder itself, else the folder holding the path.
QString locationOf(const QString& path)
{
    // A path that does not exist is no folder, so it gives its parent: for D:/data/a.txt the
    // result is D:/data whether or not the file is still there. The result itself may be missing
    // too, which onOpenLocation checks.
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

UnlockerPanel::UnlockerPanel(UnlockerManager* manager, QWidget* parent)
    : PageWidget(parent)
    , m_manager(manager)
{
    // The model comes first because buildTable attaches it to the view, and connectSignals comes
    // last because it needs the widgets of all the build steps. The build calls also fix the order
    // of the sections from top to bottom.
    m_model = new ProcessTableModel(this);
    applyStyle();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    buildHeader(layout);
    m_dropZone = new DropZone(this);
    m_dropZone->setMinimumHeight(110);
    m_dropZone->setMaximumHeight(140);
    layout->addWidget(m_dropZone);
    buildChipRow(layout);
    buildTable(layout);
    buildActions(layout);
    buildLog(layout);
    connectSignals();
}

void UnlockerPanel::firstShown()
{
    // Each call would create another broker, so this has to run once per panel.
    startBroker();
}

// The drop host needs the zone's place on screen, which exists only once the page is shown.
void UnlockerPanel::startBroker()
{
    m_broker = new DropBrokerService(this);
    // Zone and signal connection are in place before start(), so the broker knows its zone, and
    // its first paths have a receiver.
    m_broker->setDropZone(m_dropZone);
    // The relayed paths are not cut to the zone's limit: the broker's line limit bounds them.
    connect(m_broker, &DropBrokerService::pathsReceived, this, &UnlockerPanel::startQuery);
    // If the broker cannot listen, no host is launched; the page still works through the zone's
    // own drops and dialogs.
    if (m_broker->start())
        m_broker->ensureHostRunning();
}

void UnlockerPanel::applyStyle()
{
    setToolTipStyledSheet(
        this,
        QStringLiteral("QWidget#chip { background: %1; border-radius: 8px; }\n"
                       "QLabel#chip-text { color: %2; font-size: 12px; background: transparent; padding: 0 4px; }\n"
                       "QToolButton#chip-close { color: %3; background: transparent; border: none; font-size: 12px; "
                       "padding: 0 4px; }\n"
                       "QToolButton#chip-close:hover { color: %4; }\n"
                       "QWidget#table-header { background: %5; border: none; border-bottom: 1px solid %6; "
                       "border-top-left-radius: 8px; border-top-right-radius: 8px; }\n"
                       "QWidget#table-header QLabel { background: transparent; }\n"
                       "QLabel#table-header-title { color: %3; font-size: 13px; background: transparent; }\n"
                       "QToolButton#toggle-all { color: %7; background: transparent; border: none; font-size: 12px; "
                       "padding: 2px 6px; }\n"
                       "QToolButton#toggle-all:hover { text-decoration: underline; }\n"
                       "QToolButton#toggle-all:disabled { color: %8; }\n")
            .arg(color(themeColorAccentSoft()), color(themeColorTextEmphasis()), color(themeColorTextSecondary()),
                 color(themeColorDanger()), color(themeColorBackgroundAlt()), color(themeColorBorder()),
                 color(themeColorAccent()), color(themeColorTextSecondary())));
}

void UnlockerPanel::buildHeader(QVBoxLayout* layout)
{
    auto* header =
        new PanelHeader(QStringLiteral("文件解锁"), QStringLiteral("解锁被进程占用的文件 / 文件夹  ·  全局热键"), this);
    header->addChip(QStringLiteral("Ctrl+Alt+U"));
    layout->addWidget(header);
}

void UnlockerPanel::buildChipRow(QVBoxLayout* layout)
{
    // The chips stand in one row however many targets there are. The row lies in a clip of the
    // page's width: a row wider than the page is cut at the right edge instead of widening the
    // page, and the window with it, to the row's width.
    m_chipClip = new QWidget(this);
    m_chipClip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The clip has no layout, so nothing resizes this row by itself: rebuildChips sizes it and
    // then copies its height to the clip.
    m_chipRow = new QWidget(m_chipClip);
    m_chipLayout = new QHBoxLayout(m_chipRow);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(6);
    // This stretch stays the last item for good. It pushes the chips to the left, and rebuildChips
    // counts on it when it empties the row down to one item.
    m_chipLayout->addStretch(1);
    m_chipClip->hide();
    layout->addWidget(m_chipClip);
}

void UnlockerPanel::buildTable(QVBoxLayout* layout)
{
    m_tableTitle = makeHeaderTitle(kIdleTitle);
    m_toggleAll = new QToolButton;
    m_toggleAll->setObjectName(QStringLiteral("toggle-all"));
    m_toggleAll->setText(QStringLiteral("全选 / 取消"));
    m_toggleAll->setCursor(Qt::PointingHandCursor);
    m_toggleAll->setEnabled(false);
    m_table = new ProcessTableView;
    // The view configures its columns inside setModel, so the model must already report its five
    // columns here.
    m_table->setModel(m_model);
    m_table->setMinimumHeight(150);
    layout->addWidget(makeTableBox(this, m_tableTitle, m_toggleAll, m_table, 1), 1);
}

void UnlockerPanel::buildActions(QVBoxLayout* layout)
{
    // The status stands above the buttons, which leave it no room beside them.
    m_status = stylesheet::statusLine(QString(), QString(), this);
    stylesheet::showStatus(m_status, kSessionOpen, themeColorSuccess(), kStatusLook);
    layout->addWidget(m_status);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);

    const QString outline = outlineButtonSheet();
    m_openLocation = makeButton(QStringLiteral("打开目标位置"), QStringLiteral("打开首个已选目标所在目录"), outline);
    m_copyPaths =
        makeButton(QStringLiteral("复制目标路径"), QStringLiteral("复制当前拖入的文件 / 文件夹完整路径"), outline);
    m_copyReport =
        makeButton(QStringLiteral("复制解锁报告"), QStringLiteral("复制当前路径、占用进程和勾选状态报告"), outline);
    m_closeHandles = makeIconButton(
        QStringLiteral("  关闭句柄(友好)"),
        QStringLiteral("请求被占用进程保存并退出 (Restart Manager)\n推荐首选,适合编辑器/IDE等支持优雅退出的程序"),
        outline, QStringLiteral("action/close-handle.svg"), themeColorTextSoft());
    m_forceKill = makeIconButton(
        QStringLiteral("  结束进程(强制)"),
        QStringLiteral("立即终止勾选进程 (TerminateProcess)\n进程未保存的数据会丢失,需要二次确认"),
        // The warning colour is too light for text on the light base: the border and the
        // icon carry it, the text stays the page's own.
        stylesheet::borderedButton(themeColorWarningBorder(), themeColorText(),
                                   stylesheet::tintedHover(themeColorWarningSoft(), themeColorWarning())),
        QStringLiteral("action/kill.svg"), themeColorWarning());
    m_deleteOnReboot = makeIconButton(
        QStringLiteral("  重启后删除"),
        QStringLiteral("标记文件在系统下次重启时删除 (MoveFileEx)\n需要管理员权限,需要二次确认"),
        stylesheet::dangerOutlineButton(), QStringLiteral("action/delay-delete.svg"), themeColorDanger());
    // The order of this list is the order of the buttons from left to right.
    for (QPushButton* button :
         {m_openLocation, m_copyPaths, m_copyReport, m_closeHandles, m_forceKill, m_deleteOnReboot})
        row->addWidget(button);
    layout->addLayout(row);
}

void UnlockerPanel::buildLog(QVBoxLayout* layout)
{
    // Made before the box because it goes into the box's header bar. It stays disabled until the
    // first log entry.
    m_clearLog = makeButton(QStringLiteral("清空日志"), QStringLiteral("清空当前页操作日志,不会删除磁盘中的操作记录"),
                            stylesheet::textButton());
    m_log = new QTextEdit;
    m_log->setReadOnly(true);
    m_log->setMinimumHeight(80);
    m_log->setMaximumHeight(120);
    m_log->setPlaceholderText(QStringLiteral("拖入文件、查询占用或执行解锁后会在此追加操作日志。"));
    m_log->setStyleSheet(QStringLiteral("QTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                                        "font-family: 'Consolas','Cascadia Code','Courier New',monospace; "
                                        "font-size: 11px; padding: 8px; }")
                             .arg(color(themeColorBackgroundAlt()), color(themeColorBorder())));
    layout->addWidget(makeTableBox(this, makeHeaderTitle(QStringLiteral("操作日志")), m_clearLog, m_log, 0));
}

void UnlockerPanel::connectSignals()
{
    connect(m_dropZone, &DropZone::filesDropped, this, &UnlockerPanel::startQuery);
    // The zone emits this just before the shortened list, so the warning is logged before the
    // query for that list starts.
    connect(m_dropZone, &DropZone::tooManyFiles, this, [this](int requested, int maxAllowed) {
        appendLog(QStringLiteral("文件过多: 请求 %1 / 允许 %2,已截断")
                      .arg(QString::number(requested), QString::number(maxAllowed)),
                  FileUnlockService::Warning);
    });
    connect(m_manager, &UnlockerManager::processesUpdated, this, &UnlockerPanel::onProcessesUpdated);
    connect(m_manager, &UnlockerManager::queryFailed, this, &UnlockerPanel::onQueryFailed);
    connect(m_manager, &UnlockerManager::logEmitted, this,
            [this](const QString& message, FileUnlockService::OpLevel level) { appendLog(message, level); });
    // Every change of the check marks comes through this one connection, be it a single click, the
    // toggle button or a new result.
    connect(m_model, &ProcessTableModel::checkedCountChanged, this, &UnlockerPanel::onCheckedCountChanged);
    connect(m_toggleAll, &QToolButton::clicked, this, &UnlockerPanel::onToggleAll);
    // The friendly close goes straight to the manager without confirm(), unlike the force kill and
    // the delayed delete.
    connect(m_closeHandles, &QPushButton::clicked, m_manager, &UnlockerManager::closeHandles);
    connect(m_forceKill, &QPushButton::clicked, this, &UnlockerPanel::onForceKill);
    connect(m_deleteOnReboot, &QPushButton::clicked, this, &UnlockerPanel::onDeleteOnReboot);
    connect(m_openLocation, &QPushButton::clicked, this, &UnlockerPanel::onOpenLocation);
    connect(m_copyPaths, &QPushButton::clicked, this, &UnlockerPanel::onCopyPaths);
    connect(m_copyReport, &QPushButton::clicked, this, &UnlockerPanel::onCopyReport);
    connect(m_clearLog, &QPushButton::clicked, this, &UnlockerPanel::onClearLog);
}

void UnlockerPanel::startQuery(const QStringList& paths)
{
    // An empty list changes nothing: the present targets, rows and texts stay.
    if (paths.isEmpty())
        return;
    // A new set replaces the old one instead of adding to it, and the list of removed paths starts
    // over with it, so a report covers one set of targets.
    m_targetPaths = paths;
    m_removedPaths.clear();
    rebuildChips();
    setTableTitle(QStringLiteral("占用进程 · 查询中"));
    stylesheet::showStatus(m_status, QStringLiteral("查询中 · %1 个路径").arg(m_targetPaths.size()), themeColorAccent(),
                           kStatusLook);
    // The outcome arrives through processesUpdated or queryFailed, so the querying texts are
    // written before the call; written after it, they could cover an answer that came at once.
    m_manager->query(m_targetPaths);
}

void UnlockerPanel::onProcessesUpdated(const QList<ProcessInfo>& procs)
{
    // A count announced by the model makes onCheckedCountChanged write its own title and status.
    // The query's texts are therefore set afterwards: with 3 rows the title ends as 3 processes
    // found, not as 3 selected.
    m_model->setRecords(procs);
    setTableTitle(QStringLiteral("占用进程 · %1 个").arg(m_model->rowCount()));
    stylesheet::showStatus(m_status, QStringLiteral("查询完成 · 发现 %1 个占用进程").arg(m_model->rowCount()),
                           themeColorSuccess(), kStatusLook);
    // The user may have removed the last target while the query ran; the button then stays
    // disabled although a result came in.
    m_deleteOnReboot->setEnabled(!m_targetPaths.isEmpty());
}

// Rows of an earlier query do not belong to the targets that failed: they go, so that the
// force kill cannot reach processes of a target set the user has replaced.
void UnlockerPanel::onQueryFailed(const QString& reason)
{
    // Clearing goes first because the count it announces rewrites title and status, which would
    // otherwise hide the failure. The same announcement, with 0 rows, disables the toggle, close
    // and kill buttons.
    m_model->clear();
    setTableTitle(QStringLiteral("占用进程 · 查询失败"));
    stylesheet::showStatus(m_status, QStringLiteral("查询失败 · %1").arg(reason), themeColorDanger(), kStatusLook);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("查询失败"),
                    QStringLiteral("无法查询占用进程:\n\n%1").arg(reason), QMessageBox::Ok, this);
    // The reason is shown literally, so characters in it that look like markup are not
    // interpreted.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void UnlockerPanel::onCheckedCountChanged(int count)
{
    const int rows = m_model->rowCount();
    // The toggle depends on the rows, the two process actions on the checked ones: with 5 rows and
    // none checked, the user can still check all but cannot close or kill anything.
    m_toggleAll->setEnabled(rows > 0);
    m_closeHandles->setEnabled(count > 0);
    m_forceKill->setEnabled(count > 0);
    setTableTitle(QStringLiteral("占用进程 · %1 个 · 已选 %2 个").arg(QString::number(rows), QString::number(count)));
    stylesheet::showStatus(m_status, QStringLiteral("已选 %1 个进程").arg(count),
                           count > 0 ? themeColorAccent() : themeColorTextSecondary(), kStatusLook);
}

void UnlockerPanel::onToggleAll()
{
    // A partial selection is completed first: 3 of 5 checked gives 3 < 5 and checks all, while 5
    // of 5 gives false and unchecks all.
    m_model->setAllChecked(m_model->checkedCount() < m_model->rowCount());
}

void UnlockerPanel::onForceKill()
{
    // The list is taken before the dialog opens. The number the user confirms is thus the number
    // passed on, even if the table changes while the dialog is open.
    const QList<quint32> pids = m_model->checkedPids();
    if (pids.isEmpty())
        return;
    const QString text = QStringLiteral("将立即终止 %1 个进程,**未保存的数据将丢失**。\n\n"
                                        "请仅在确认这些进程不重要时执行。\n\n是否继续?")
                             .arg(pids.size());
    if (confirm(QStringLiteral("强制结束进程"), text))
        m_manager->killProcesses(pids);
    else
        appendLog(QStringLiteral("用户取消结束进程"), FileUnlockService::Info);
}

void UnlockerPanel::onDeleteOnReboot()
{
    if (m_targetPaths.isEmpty())
        return;
    const QString text = QStringLiteral("将在系统**下次重启时**删除 %1 个文件,操作**不可撤销**。\n\n"
                                        "需要管理员权限,如失败请右键以管理员身份重启 TamberLode。\n\n是否继续?")
                             .arg(m_targetPaths.size());
    if (confirm(QStringLiteral("重启后删除文件"), text))
        m_manager->deleteOnReboot(m_targetPaths);
    else
        appendLog(QStringLiteral("用户取消重启后删除"), FileUnlockService::Info);
}

void UnlockerPanel::onOpenLocation()
{
    if (m_targetPaths.isEmpty())
        return;
    // Only the first target is opened, however many there are.
    const QString first = m_targetPaths.first();
    const QString folder = locationOf(first);
    // The folder is tested before it is opened because locationOf also answers for missing paths:
    // if E:/gone does not exist, E:/gone/a.txt still yields E:/gone, and the user gets a warning.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        stylesheet::showStatus(m_status, QStringLiteral("路径不可访问 · %1").arg(first), themeColorWarning(),
                               kStatusLook);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        stylesheet::showStatus(m_status, QStringLiteral("已打开目标位置 · %1").arg(folder), themeColorSuccess(),
                               kStatusLook);
    else
        stylesheet::showStatus(m_status, QStringLiteral("打开目标位置失败 · %1").arg(folder), themeColorDanger(),
                               kStatusLook);
}

void UnlockerPanel::onCopyPaths()
{
    if (m_targetPaths.isEmpty())
        return;
    // One path per line, with no line break after the last.
    clipboardreport::copy(m_status, m_targetPaths.join(QLatin1Char('\n')),
                          QStringLiteral("已复制 %1 个目标路径").arg(m_targetPaths.size()), themeColorSuccess(),
                          kStatusLook);
}

void UnlockerPanel::onCopyReport()
{
    // Any one of the three is enough for a report. After the last target is removed, the removed
    // paths and the log can still be copied.
    if (m_targetPaths.isEmpty() && m_removedPaths.isEmpty() && pageLogText().isEmpty())
        return;
    clipboardreport::copy(
        m_status,
        unlockerreports::report({m_targetPaths, m_removedPaths, m_model->records(), m_model->checkedPids(),
                                 pageLogText(), QDateTime::currentDateTime()}),
        QStringLiteral("已复制文件解锁报告 · %1 个路径 / %2 个进程")
            .arg(QString::number(m_targetPaths.size()), QString::number(m_model->rowCount())),
        themeColorSuccess(), kStatusLook);
}

void UnlockerPanel::onClearLog()
{
    // Only the text on this page goes. The button's state is not tied to the text, so it has to be
    // refreshed by hand after each change.
    m_log->clear();
    updateClearLogEnabled();
    stylesheet::showStatus(m_status, QStringLiteral("已清空当前页操作日志"), themeColorTextSecondary(), kStatusLook);
}

// Adds one line with time, level and message as HTML. The message is escaped first, so a path
// containing a<b is shown as written. A level other than Warning or Error is shown as INFO.
void UnlockerPanel::appendLog(const QString& message, int level)
{
    const char* levelColor = themeColorInfo();
    QString word = QStringLiteral("INFO");
    if (level == FileUnlockService::Warning) {
        levelColor = themeColorWarning();
        word = QStringLiteral("WARN");
    } else if (level == FileUnlockService::Error) {
        levelColor = themeColorDanger();
        word = QStringLiteral("ERROR");
    }
    // One arg() call fills all places at once, so a "%1" inside the message stays as it is.
    m_log->append(QStringLiteral("<div><span style='color:%5'>[%1]</span> <span style='color:%2;font-weight:400'>%3"
                                 "</span> <span style='color:%6'>%4</span></div>")
                      .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), color(levelColor), word,
                           message.toHtmlEscaped(), color(themeColorTextTertiary()), color(themeColorText())));
    updateClearLogEnabled();
}

void UnlockerPanel::updateClearLogEnabled()
{
    // The test is on trimmed text, so a log holding nothing but blanks counts as empty.
    m_clearLog->setEnabled(!pageLogText().isEmpty());
}

void UnlockerPanel::rebuildChips()
{
    // The chip whose close button is being handled is still on the stack: delete it later.
    while (m_chipLayout->count() > 1) {
        // takeAt hands over the layout item but not the widget in it, so both must be disposed of:
        // the item at once, the chip through deleteLater. Hiding the chip keeps it from being seen
        // until then.
        QLayoutItem* item = m_chipLayout->takeAt(0);
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    const bool hasTargets = !m_targetPaths.isEmpty();
    m_chipClip->setVisible(hasTargets);
    m_openLocation->setEnabled(hasTargets);
    m_copyPaths->setEnabled(hasTargets);
    m_copyReport->setEnabled(hasTargets);
    // With no targets the status falls back to the idle text; removePath writes its own message
    // over it afterwards.
    if (!hasTargets) {
        stylesheet::showStatus(m_status, kSessionOpen, themeColorSuccess(), kStatusLook);
        return;
    }
    // Inserting at i keeps the chips in target order and ahead of the stretch: three targets take
    // places 0, 1 and 2, and the stretch moves to 3.
    for (int i = 0; i < m_targetPaths.size(); ++i)
        m_chipLayout->insertWidget(i, makeChip(m_targetPaths.at(i)));
    // The row must take its new size before its height is read for the clip, or the clip would
    // keep the height of the previous chips.
    m_chipRow->adjustSize();
    m_chipClip->setFixedHeight(m_chipRow->height());
}

QWidget* UnlockerPanel::makeChip(const QString& path)
{
    auto* chip = new QWidget(m_chipRow);
    chip->setObjectName(QStringLiteral("chip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The label shows just the last part of the path, so the tooltip is where two files of the
    // same name can be told apart.
    chip->setToolTip(path);
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(4);

    // The type is looked up on disk when the chip is built; a path that does not exist is no
    // folder and gets the file icon.
    const QFileInfo info(path);
    auto* icon = new QLabel(chip);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    icon->setPixmap(
        IconHelper::pixmap(info.isDir() ? QStringLiteral("misc/folder.svg") : QStringLiteral("type/file-text.svg"),
                           QColor(color(themeColorTextEmphasis())), kChipIconSize));
    layout->addWidget(icon);

    // A drive root such as C:/ or a path ending in a slash has no file name, and the full path is
    // shown instead of an empty chip.
    const QString name = info.fileName();
    auto* text = new QLabel(name.isEmpty() ? path : name, chip);
    text->setObjectName(QStringLiteral("chip-text"));
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);

    auto* close = new QToolButton(chip);
    close->setObjectName(QStringLiteral("chip-close"));
    close->setText(QStringLiteral("×"));
    close->setCursor(Qt::PointingHandCursor);
    // The handler keeps its own copy of the path, not a position in the list, because positions
    // shift as soon as another chip is removed.
    connect(close, &QToolButton::clicked, this, [this, path] { removePath(path); });
    layout->addWidget(close);
    return chip;
}

void UnlockerPanel::removePath(const QString& path)
{
    // All equal entries go at once, so a target listed twice loses both chips with one click. The
    // argument is the click handler's copy and not an element of this list, so it stays valid
    // after the removal.
    m_targetPaths.removeAll(path);
    // The latest removal stands first, and a path appears once however often it was removed.
    if (!m_removedPaths.contains(path))
        m_removedPaths.prepend(path);
    appendLog(QStringLiteral("用户移除路径: %1").arg(path), FileUnlockService::Info);
    rebuildChips();
    // Rows do not tell which target they belong to, so the remaining paths are queried anew
    // instead of filtering the table.
    if (!m_targetPaths.isEmpty()) {
        stylesheet::showStatus(m_status,
                               QStringLiteral("已移除 1 个路径 · 重新查询剩余 %1 个路径").arg(m_targetPaths.size()),
                               themeColorAccent(), kStatusLook);
        m_deleteOnReboot->setEnabled(true);
        m_manager->query(m_targetPaths);
        return;
    }
    // As in onQueryFailed, the clearing comes before the title and status below, since the
    // announced count writes both.
    m_model->clear();
    m_openLocation->setEnabled(false);
    m_copyPaths->setEnabled(false);
    // rebuildChips has just disabled this button for want of targets; it comes back because the
    // log, which now records the removal, can still go into a report.
    m_copyReport->setEnabled(!pageLogText().isEmpty());
    m_deleteOnReboot->setEnabled(false);
    setTableTitle(kIdleTitle);
    stylesheet::showStatus(m_status, QStringLiteral("已移除最后一个路径 · 查询结果已清空"), themeColorTextSecondary(),
                           kStatusLook);
}

void UnlockerPanel::setTableTitle(const QString& text)
{
    m_tableTitle->setText(text);
}

bool UnlockerPanel::confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::Cancel, this);
    // Enter picks Cancel, and so does Escape or closing the box, so going ahead takes a deliberate
    // choice of Yes.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

QString UnlockerPanel::pageLogText() const
{
    // Gives the visible text without the HTML of appendLog, for the report as well as for the
    // tests on an empty log.
    return m_log->toPlainText().trimmed();
}

} // namespace tamberlode
