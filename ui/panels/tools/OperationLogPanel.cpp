#include "ui/panels/tools/OperationLogPanel.h"

#include "app/Theme.h"
#include "core/OperationLogService.h"
#include "services/EnvironmentService.h"
#include "services/ServiceManagerService.h"
#include "services/StartupService.h"
#include "services/WinTweakService.h"
#include "ui/MessageBoxes.h"
#include "ui/StyleSheets.h"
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

bool canUndo(const OperationRecord& record)
{
    return record.undoable && record.success;
}

// An undo argument means "switch on" only when it is exactly "on"; "ON", "off" or nothing switch off.
bool meansOn(const QString& undoArg)
{
    return undoArg == QLatin1String("on");
}

// What the question tells the user the undo will do; empty for a kind this page cannot undo.
QString undoDescription(const OperationRecord& record)
{
    if (record.undoKind == QLatin1String("tweak") || record.undoKind == QLatin1String("startup"))
        return QStringLiteral("将把「%1」恢复为「%2」。")
            .arg(record.target, meansOn(record.undoArg) ? QStringLiteral("启用") : QStringLiteral("关闭"));
    if (record.undoKind == QLatin1String("service"))
        return QStringLiteral("将撤销对服务「%1」的操作, 恢复到操作前状态。").arg(record.target);
    if (record.undoKind == QLatin1String("env"))
        return QStringLiteral("将把环境变量「%1」恢复到操作前状态(旧值 / 删除)。").arg(record.target);
    return {};
}

// The bar's buttons are a size larger than the shared outline buttons.
const QString kBarButtonShape = QStringLiteral("QPushButton { padding: 5px 14px; font-size: 13px; }");

QString undoButtonSheet()
{
    return QStringLiteral("QPushButton { background: palette(base); color: %1; border: 1px solid %1; "
                          "border-radius: 8px; }"
                          "QPushButton:hover:enabled { background: %2; }"
                          "QPushButton:disabled { color: %3; border-color: %4; }")
               .arg(QLatin1String(themeColorAccent()), QLatin1String(themeColorAccentSoft()),
                    QLatin1String(themeColorTextTertiary()), QLatin1String(themeColorBorder()))
        + kBarButtonShape;
}

} // namespace

OperationLogPanel::OperationLogPanel(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(themeColorBackground())));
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

void OperationLogPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->setRecords(OperationLogService::instance().records());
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
                             && canUndo(m_model->recordAt(current.row())));
}

void OperationLogPanel::onContextMenuRequested(const QPoint& position)
{
    const QModelIndex index = m_table->indexAt(position);
    if (!index.isValid() || !canUndo(m_model->recordAt(index.row())))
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
    const OperationRecord record = m_model->recordAt(row);
    if (!canUndo(record))
        return;

    const QString description = undoDescription(record);
    if (description.isEmpty()) {
        messagebox::exec(this, QMessageBox::Information, QStringLiteral("暂不支持"),
                         QStringLiteral("该操作类型「%1」暂不支持自动撤销。").arg(record.undoKind));
        return;
    }
    const auto answer =
        messagebox::exec(this, QMessageBox::Question, QStringLiteral("撤销操作"),
                         QStringLiteral("%1\n撤销动作本身也会记入操作记录。\n\n确定继续吗？").arg(description),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;

    const bool on = meansOn(record.undoArg);
    if (record.undoKind == QLatin1String("tweak"))
        undoTweak(record, on);
    else if (record.undoKind == QLatin1String("startup"))
        undoStartup(record, on);
    else if (record.undoKind == QLatin1String("service"))
        undoService(record);
    else
        undoEnvironment(record);
}

// The tweak service logs a successful switch itself, as an ordinary undoable entry.
void OperationLogPanel::undoTweak(const OperationRecord& record, bool on)
{
    if (!WinTweakService::instance().setEnabled(record.undoTargetId, on))
        showUndoFailure(QStringLiteral("无法撤销「%1」—— 目标可能已不存在, 或写入被系统拒绝。").arg(record.target));
}

void OperationLogPanel::undoStartup(const OperationRecord& record, bool on)
{
    // "hklm:Name" is a machine-wide item; any other scope word, or none, is the user's.
    const QString& id = record.undoTargetId;
    const qsizetype colon = id.indexOf(QLatin1Char(':'));
    const QString scopeWord = colon < 0 ? id : id.left(colon);
    const QString name = colon < 0 ? id : id.mid(colon + 1);
    const int scope = scopeWord == QLatin1String("hklm") ? 0 : 1;

    const ToolResult result = StartupService::instance().setEnabled(scope, name, on);
    OperationRecord entry; // the service stamps the time
    entry.category = QStringLiteral("启动项");
    entry.action = on ? QStringLiteral("启用") : QStringLiteral("禁用");
    entry.target = name;
    entry.success = result.ok;
    entry.detail = result.ok ? kUndoDetail : result.message;
    if (result.ok) {
        entry.undoable = true;
        entry.undoKind = QStringLiteral("startup");
        entry.undoTargetId = id;
        entry.undoArg = on ? QStringLiteral("off") : QStringLiteral("on");
    }
    OperationLogService::instance().record(entry);
    if (!result.ok)
        showUndoFailure(QStringLiteral("无法撤销「%1」—— %2").arg(record.target, result.message));
}

void OperationLogPanel::undoService(const OperationRecord& record)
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
                                                 action.isEmpty() ? QStringLiteral("撤销") : action, record.target,
                                                 result.ok, result.ok ? kUndoDetail : result.message);
    if (!result.ok)
        showUndoFailure(QStringLiteral("无法撤销「%1」—— %2").arg(record.target, result.message));
}

void OperationLogPanel::undoEnvironment(const OperationRecord& record)
{
    const bool restored = EnvironmentService::instance().restore(record.undoTargetId, record.undoArg);
    OperationLogService::instance().recordSimple(
        QStringLiteral("环境变量"), QStringLiteral("撤销"), record.target, restored,
        restored ? QStringLiteral("已恢复到操作前状态") : QStringLiteral("恢复失败(可能权限不足或目标已变)"));
    if (!restored)
        showUndoFailure(QStringLiteral("无法撤销「%1」—— 恢复环境变量失败。").arg(record.target));
}

void OperationLogPanel::showUndoFailure(const QString& text)
{
    messagebox::exec(this, QMessageBox::Warning, QStringLiteral("撤销失败"), text);
}

} // namespace tamberlode
