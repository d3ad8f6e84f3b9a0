#include "ui/panels/tools/OperationLogPanel.h"

#include "core/DisplayFormatters.h"
#include "core/OperationLogService.h"
#include "gui/ButtonSheets.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "services/EnvironmentService.h"
#include "services/ServiceManagerService.h"
#include "services/StartupService.h"
#include "services/WinTweakService.h"
#include "ui/panels/tools/OperationLogModel.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

const QString kUndoDetail = QStringLiteral("撤销先前操作");
const QString kTypePrefix = QStringLiteral("type:");
// A name in a box is cut to this many characters: an entry written by hand may hold any
// amount of text, and a box laid out around hundreds of thousands of them takes seconds.
// A hundred letters without a break still fit the width of the box.
constexpr qsizetype kShownNameChars = 100;

bool canUndo(const OperationRecord& record)
{
    return record.undoable && record.success;
}

bool isUndoKind(const QString& kind)
{
    return kind == QLatin1String("tweak") || kind == QLatin1String("startup") || kind == QLatin1String("service")
        || kind == QLatin1String("env");
}

// An undo argument means "switch on" only when it is exactly "on"; "ON", "off" or nothing switch off.
bool meansOn(const QString& undoArg)
{
    return undoArg == QLatin1String("on");
}

struct StartupTarget {
    int scope = StartupScopeUser;
    QString name;
};

// "hklm:Name" is a machine-wide item; any other scope word, or none, the user's. Without a
// ':' the whole id is the name.
StartupTarget readStartupTarget(const QString& id)
{
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    const QString scopeWord = colon < 0 ? id : id.left(colon);
    return {scopeWord == QLatin1String("hklm") ? StartupScopeSystem : StartupScopeUser,
            colon < 0 ? id : id.mid(colon + 1)};
}

// What the undo of `record` changes, read from its undo fields just as the undo reads them.
// The record's `target` is only what its writer showed, and nothing ties it to those fields:
// the question, the failure box and the undo's own entry name this instead, so an entry
// edited by hand cannot ask about one thing and change another.
QString undoSubject(const OperationRecord& record)
{
    const QString& id = record.undoTargetId;
    if (record.undoKind == QLatin1String("tweak")) {
        const std::optional<TweakDef> tweak = WinTweakService::instance().findTweak(id);
        return tweak ? tweak->name : id;
    }
    if (record.undoKind == QLatin1String("startup")) {
        const StartupTarget item = readStartupTarget(id);
        return formatScopeTag(item.scope == StartupScopeSystem) + item.name;
    }
    if (record.undoKind == QLatin1String("env")) {
        const auto variable = EnvironmentService::readUndoTargetId(id);
        return variable ? formatScopeTag(variable->scope == EnvScope::System) + variable->name : id;
    }
    return id; // a service, by the name the service manager is given
}

QString shownName(const QString& text)
{
    if (text.size() <= kShownNameChars)
        return text;
    const qsizetype cut = text.at(kShownNameChars - 1).isHighSurrogate() ? kShownNameChars - 1 : kShownNameChars;
    return text.left(cut) + QStringLiteral("…");
}

// What the question tells the user the undo will do, for one of the kinds this page undoes.
QString undoDescription(const OperationRecord& record, const QString& subject)
{
    const QString name = shownName(subject);
    if (record.undoKind == QLatin1String("service"))
        return QStringLiteral("将撤销对服务「%1」的操作, 恢复到操作前状态。").arg(name);
    if (record.undoKind == QLatin1String("env"))
        return QStringLiteral("将把环境变量「%1」恢复到操作前状态(旧值 / 删除)。").arg(name);
    return QStringLiteral("将把「%1」恢复为「%2」。")
        .arg(name, meansOn(record.undoArg) ? QStringLiteral("启用") : QStringLiteral("关闭"));
}

// The bar's buttons are a size larger than the shared outline buttons.
const QString kBarButtonShape = stylesheet::buttonShapeRule("padding: 5px 14px; font-size: 13px;");

QString undoButtonSheet()
{
    return stylesheet::accentOutlineButton() + kBarButtonShape;
}

} // namespace

OperationLogPanel::OperationLogPanel(QWidget* parent)
    : PageWidget(parent)
{
    setupUi();
}

void OperationLogPanel::setupUi()
{
    m_model = new OperationLogModel(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(
        QStringLiteral("操作记录"),
        QStringLiteral("TamberLode 对系统所做的每次变更都会留痕于此 · 最多保留 1000 条 · 仅本地存储、不上传"), this));
    layout->addWidget(buildBar());

    buildTable();
    layout->addWidget(m_table, 1);

    m_emptyLabel = new QLabel(
        QStringLiteral("暂无操作记录\n\n当你在「系统优化」等页面做出系统变更后, 会在这里留下可回看的痕迹。"), this);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setStyleSheet(stylesheet::label(themeColorTextTertiary(), 13) + QStringLiteral(" padding: 20px;"));
    m_emptyLabel->setObjectName(QStringLiteral("oplog-empty"));
    layout->addWidget(m_emptyLabel, 1);

    connect(m_undoButton, &QPushButton::clicked, this, [this] {
        const QModelIndex current = m_table->currentIndex();
        undoRecord(current.isValid() ? current.row() : -1);
    });
    connect(m_clearButton, &QPushButton::clicked, this, [] { OperationLogService::instance().clear(); });
    connect(m_table, &QTableView::customContextMenuRequested, this, &OperationLogPanel::onContextMenuRequested);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &OperationLogPanel::updateUndoButton);
    updateSummary();
}

QWidget* OperationLogPanel::buildBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_countLabel = new QLabel(bar);
    m_countLabel->setObjectName(QStringLiteral("oplog-count"));
    m_countLabel->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    layout->addWidget(m_countLabel, 1);

    m_undoButton = stylesheet::button(QStringLiteral("撤销选中操作"), undoButtonSheet(), bar);
    m_undoButton->setObjectName(QStringLiteral("oplog-undo"));
    m_undoButton->setEnabled(false);
    layout->addWidget(m_undoButton);

    m_clearButton =
        stylesheet::button(QStringLiteral("清空记录"), stylesheet::dangerOutlineButton() + kBarButtonShape, bar);
    m_clearButton->setObjectName(QStringLiteral("oplog-clear"));
    layout->addWidget(m_clearButton);
    return bar;
}

void OperationLogPanel::buildTable()
{
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("oplog-table"));
    m_table->setModel(m_model);
    tablestyle::setUpListTable(m_table);
    m_table->setWordWrap(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_table->horizontalHeader();
    for (int column : {0, 1, 2, 4})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    tablestyle::applyTableStyle(m_table);
}

void OperationLogPanel::shown()
{
    m_model->setLog(OperationLogService::instance().records());
    followLogService();
    updateSummary();
}

// Once connected the page keeps following the log while hidden, so it is current when shown again.
void OperationLogPanel::followLogService()
{
    if (m_followingLog)
        return;
    OperationLogService& log = OperationLogService::instance();
    connect(&log, &OperationLogService::recorded, this, [this](const OperationRecord& record) {
        m_model->prepend(record);
        updateSummary();
    });
    connect(&log, &OperationLogService::cleared, this, [this] {
        m_model->clear();
        updateSummary();
    });
    m_followingLog = true;
}

void OperationLogPanel::updateSummary()
{
    const int count = m_model->rowCount();
    m_table->setVisible(count > 0);
    m_emptyLabel->setVisible(count == 0);
    m_clearButton->setEnabled(count > 0);
    m_countLabel->setText(count < 1 ? QStringLiteral("尚无记录")
                                    : QStringLiteral("共 %1 条操作记录 · 最新在最上").arg(count));
    // A reload or a clear drops the current row without telling the selection's listeners.
    updateUndoButton();
}

void OperationLogPanel::updateUndoButton()
{
    const QModelIndex current = m_table->currentIndex();
    m_undoButton->setEnabled(current.isValid() && current.row() < m_model->rowCount()
                             && canUndo(m_model->rowAt(current.row())));
}

void OperationLogPanel::onContextMenuRequested(const QPoint& position)
{
    const QModelIndex index = m_table->indexAt(position);
    if (!index.isValid() || !canUndo(m_model->rowAt(index.row())))
        return;
    const int row = index.row();
    QMenu menu(this);
    QAction* undo = menu.addAction(QStringLiteral("撤销此操作"));
    if (menu.exec(m_table->viewport()->mapToGlobal(position)) == undo)
        undoRecord(row);
}

void OperationLogPanel::undoRecord(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const OperationRecord record = m_model->rowAt(row);
    if (!canUndo(record))
        return;

    if (!isUndoKind(record.undoKind)) {
        messagebox::exec(this, QMessageBox::Information, QStringLiteral("暂不支持"),
                         QStringLiteral("该操作类型「%1」暂不支持自动撤销。").arg(shownName(record.undoKind)));
        return;
    }
    const QString subject = undoSubject(record);
    const auto answer = messagebox::exec(
        this, QMessageBox::Question, QStringLiteral("撤销操作"),
        QStringLiteral("%1\n撤销动作本身也会记入操作记录。\n\n确定继续吗？").arg(undoDescription(record, subject)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    const bool on = meansOn(record.undoArg);
    if (record.undoKind == QLatin1String("tweak"))
        undoTweak(record, subject, on);
    else if (record.undoKind == QLatin1String("startup"))
        undoStartup(record, subject, on);
    else if (record.undoKind == QLatin1String("service"))
        undoService(record, subject);
    else
        undoEnvironment(record, subject);
}

// The tweak service logs a successful switch itself, as an ordinary undoable entry.
void OperationLogPanel::undoTweak(const OperationRecord& record, const QString& subject, bool on)
{
    if (!WinTweakService::instance().setEnabled(record.undoTargetId, on))
        showUndoFailure(subject, QStringLiteral("目标可能已不存在, 或写入被系统拒绝。"));
}

void OperationLogPanel::undoStartup(const OperationRecord& record, const QString& subject, bool on)
{
    const StartupTarget item = readStartupTarget(record.undoTargetId);
    const ToolResult result = StartupService::instance().setEnabled(item.scope, item.name, on);
    OperationRecord entry; // the service stamps the time
    entry.category = QStringLiteral("启动项");
    entry.action = on ? QStringLiteral("启用") : QStringLiteral("禁用");
    entry.target = item.name;
    entry.success = result.ok;
    entry.detail = result.ok ? kUndoDetail : result.message;
    if (result.ok) {
        entry.undoable = true;
        entry.undoKind = QStringLiteral("startup");
        entry.undoTargetId = record.undoTargetId;
        entry.undoArg = on ? QStringLiteral("off") : QStringLiteral("on");
    }
    OperationLogService::instance().record(entry);
    if (!result.ok)
        showUndoFailure(subject, result.message);
}

void OperationLogPanel::undoService(const OperationRecord& record, const QString& subject)
{
    ServiceManagerService& services = ServiceManagerService::instance();
    const QString& name = record.undoTargetId;
    const QString& arg = record.undoArg;
    ToolResult result;
    QString action;
    if (arg == QLatin1String("start")) {
        result = services.startService(name);
        action = QStringLiteral("启动服务");
    } else if (arg == QLatin1String("stop")) {
        result = services.stopService(name);
        action = QStringLiteral("停止服务");
    } else if (arg.startsWith(kTypePrefix)) {
        // Not a number, or too big for one, reads as 0 (boot), which the service refuses.
        const int type = arg.mid(kTypePrefix.size()).toInt();
        result = services.setStartType(name, static_cast<ServiceStartType>(type));
        action = QStringLiteral("设服务启动类型");
    } else {
        result.message = QStringLiteral("未知的撤销参数");
    }
    OperationLogService::instance().recordSimple(QStringLiteral("服务"),
                                                 action.isEmpty() ? QStringLiteral("撤销") : action, subject, result.ok,
                                                 result.ok ? kUndoDetail : result.message);
    if (!result.ok)
        showUndoFailure(subject, result.message);
}

void OperationLogPanel::undoEnvironment(const OperationRecord& record, const QString& subject)
{
    const bool restored = EnvironmentService::instance().restore(record.undoTargetId, record.undoArg);
    OperationLogService::instance().recordSimple(QStringLiteral("环境变量"), QStringLiteral("撤销"), subject, restored,
                                                 restored ? QStringLiteral("已恢复到操作前状态")
                                                          : QStringLiteral("恢复失败(可能权限不足或目标已变)"));
    if (!restored)
        showUndoFailure(subject, QStringLiteral("恢复环境变量失败。"));
}

void OperationLogPanel::showUndoFailure(const QString& subject, const QString& reason)
{
    messagebox::exec(this, QMessageBox::Warning, QStringLiteral("撤销失败"),
                     QStringLiteral("无法撤销「%1」—— %2").arg(shownName(subject), reason));
}

} // namespace tamberlode
