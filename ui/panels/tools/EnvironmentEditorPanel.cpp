/*
 * Lists the environment variables of one scope, user or system, and adds, edits or deletes them
 * through EnvironmentService. The table is only a copy taken by refresh, so adding, editing and
 * deleting each reread the store first, and what they find there becomes the undo data in the
 * operation log. Adding and editing meet in applyChange, while deleting runs the same sequence
 * itself: write, record, refresh, then report. The steps read the scope from m_scope rather than
 * passing it along, so it has to stay the same from the reread to the log entry.
 */
#include "ui/panels/tools/EnvironmentEditorPanel.h"

#include "core/DisplayFormatters.h"
#include "core/OperationLogService.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "services/EnvironmentService.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/RefreshStamp.h"
#include "ui/widgets/TableStyle.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tamberlode {

namespace {

// The page's status line: 12 px, led by a dot.
constexpr stylesheet::StatusLook kStatusLook{12, true};

// Words that mark a variable holding a credential; its values are kept out of the log's texts.
bool holdsSecret(const QString& name)
{
    // Built on the first call and shared by later ones.
    static const QStringList markers{QStringLiteral("KEY"),    QStringLiteral("TOKEN"),
                                     QStringLiteral("SECRET"), QStringLiteral("PASSWORD"),
                                     QStringLiteral("PASSWD"), QStringLiteral("CREDENTIAL")};
    // Looks for each marker anywhere in the name, in either case, so my_api_key matches KEY and
    // GITHUB_TOKEN matches TOKEN. Only the name is tested; the value plays no part.
    for (const QString& marker : markers) {
        if (name.contains(marker, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A value as the log's detail shows it: the operation log file and its tooltip are no place
// for an API key or a password.
QString loggedValue(const QString& name, const QString& value)
{
    return holdsSecret(name) ? QStringLiteral("(已隐藏)") : value;
}

// The tooltip names what the scope covers, since the button itself has room for two words only.
QToolButton* makeScopeButton(const QString& text, const QString& toolTip, QWidget* parent)
{
    QToolButton* button = stylesheet::segmentButton(text, parent);
    button->setToolTip(toolTip);
    return button;
}

// Windows expands %NAME% only in an expandable string, so a value that names one is saved as such.
bool needsExpansion(const QString& value, bool expandable)
{
    // The check box can add expansion but not withhold it from a value with a percent sign:
    // %USERPROFILE%\bin gives true even with the box cleared, while C:\bin gives whatever the box
    // says.
    return expandable || value.contains(QLatin1Char('%'));
}

} // namespace

// Builds the widgets only. The variables are first read in shown, so creating the page costs no
// access to the store.
EnvironmentEditorPanel::EnvironmentEditorPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildLayout();
}

// The order matters at the end: showStatus and updateButtons use the label and the buttons that
// buildActionRow creates, so both have to follow it.
void EnvironmentEditorPanel::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(QStringLiteral("环境变量"),
                                      QStringLiteral("查看和编辑用户 / 系统环境变量  ·  改动即刻生效于新启动的进程"),
                                      this));
    layout->addWidget(buildScopeRow());
    buildTable();
    // The table takes all the spare height; the rows above and below it keep their own.
    layout->addWidget(m_table, 1);
    layout->addWidget(buildActionRow());
    stylesheet::showStatus(m_status, QStringLiteral("就绪"), themeColorTextSecondary(), kStatusLook);
    updateButtons();
}

QWidget* EnvironmentEditorPanel::buildScopeRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_userButton =
        makeScopeButton(QStringLiteral("用户变量"), QStringLiteral("当前用户的环境变量 (HKCU\\Environment)"), row);
    // Has to agree with the initial value of m_scope, which is User. From then on setScope keeps
    // the buttons and the field in step.
    m_userButton->setChecked(true);
    m_systemButton = makeScopeButton(QStringLiteral("系统变量"),
                                     QStringLiteral("所有用户共享的系统环境变量 (需管理员, 改 PATH 请谨慎)"), row);
    connect(m_userButton, &QToolButton::clicked, this, [this] { setScope(EnvScope::User); });
    connect(m_systemButton, &QToolButton::clicked, this, [this] { setScope(EnvScope::System); });
    layout->addWidget(m_userButton);
    layout->addWidget(m_systemButton);
    layout->addStretch(1);
    return row;
}

void EnvironmentEditorPanel::buildTable()
{
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("env-table"));
    tablestyle::setUpRecordTable(m_table, {QStringLiteral("变量名"), QStringLiteral("值")});
    // Selection changes drive the edit and delete buttons, including the change to no selection
    // when refresh empties the table.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &EnvironmentEditorPanel::updateButtons);
    // The signal's row and column are dropped, as Qt allows a slot with fewer parameters. The
    // double click has already made its row the current one, and currentName reads it from there.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &EnvironmentEditorPanel::onEditClicked);
}

QWidget* EnvironmentEditorPanel::buildActionRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_status = new QLabel(row);
    m_status->setObjectName(QStringLiteral("env-status"));
    // Messages can contain text from elsewhere, such as a service result, so the label must not
    // take parts of it for markup.
    m_status->setTextFormat(Qt::PlainText);
    layout->addWidget(m_status, 1);

    // A disabled button recedes to the plain border, as the delete button does.
    const QString outline = stylesheet::outlineButton() + stylesheet::plainBorderWhenDisabled();
    m_refreshButton = stylesheet::button(QStringLiteral("刷新"), outline, row);
    m_addButton = stylesheet::button(QStringLiteral("新增"), outline, row);
    m_editButton = stylesheet::button(QStringLiteral("编辑"), outline, row);
    m_deleteButton = stylesheet::button(QStringLiteral("删除"), stylesheet::dangerOutlineButton(), row);
    for (QPushButton* button : {m_refreshButton, m_addButton, m_editButton, m_deleteButton})
        layout->addWidget(button);
    m_refreshStamp = new RefreshStamp(m_refreshButton, layout);
    connect(m_refreshButton, &QPushButton::clicked, this, &EnvironmentEditorPanel::refresh);
    connect(m_addButton, &QPushButton::clicked, this, &EnvironmentEditorPanel::onAddClicked);
    connect(m_editButton, &QPushButton::clicked, this, &EnvironmentEditorPanel::onEditClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &EnvironmentEditorPanel::onDeleteClicked);
    return row;
}

// Loads on the first showing and keeps the rows on later ones, so a change made outside the page
// appears only after a refresh. A scope without variables leaves the table empty and is therefore
// read again at each showing.
void EnvironmentEditorPanel::shown()
{
    if (m_table->rowCount() == 0)
        refresh();
}

// Setting the checked state emits no clicked signal, so these calls don't lead back here. The
// scope is stored first because refresh lists by it.
void EnvironmentEditorPanel::setScope(EnvScope scope)
{
    m_scope = scope;
    // Also re-checks the button just clicked, which its click had unchecked.
    m_userButton->setChecked(scope == EnvScope::User);
    m_systemButton->setChecked(scope == EnvScope::System);
    refresh();
}

void EnvironmentEditorPanel::refresh()
{
    const QList<EnvironmentVariable> variables = EnvironmentService::instance().list(m_scope);
    // Deletes the old items and clears the selection with them. After a refresh no variable is
    // selected until the user picks one again.
    m_table->clearContents();
    // The rows must exist before the items are set, as QTableWidget takes an item only for a cell
    // inside its range.
    m_table->setRowCount(int(variables.size()));
    for (int row = 0; row < variables.size(); ++row) {
        const EnvironmentVariable& variable = variables.at(row);
        auto* name = new QTableWidgetItem(variable.name);
        if (variable.expandable)
            name->setToolTip(QStringLiteral("REG_EXPAND_SZ (含 %变量% 会被展开)"));
        auto* value = new QTableWidgetItem(variable.value);
        // One entry of a path list per line.
        value->setToolTip(QString(variable.value).replace(QLatin1Char(';'), QLatin1Char('\n')));
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, value);
    }
    updateButtons();
    stylesheet::showStatus(
        m_status,
        QStringLiteral("%1 · 共 %2 个变量")
            .arg(m_scope == EnvScope::System ? QStringLiteral("系统变量") : QStringLiteral("用户变量"),
                 QString::number(variables.size())),
        themeColorTextSecondary(), kStatusLook);
    m_refreshStamp->refreshFinished();
}

// Editing and deleting need a row to work on; adding and refreshing don't, so their buttons stay
// enabled.
void EnvironmentEditorPanel::updateButtons()
{
    const bool selected = !m_table->selectedItems().isEmpty();
    m_editButton->setEnabled(selected);
    m_deleteButton->setEnabled(selected);
}

// Returns an empty string when there is no current row or its name cell has no item. The edit and
// delete handlers take that as nothing to do.
QString EnvironmentEditorPanel::currentName() const
{
    const int row = m_table->currentRow();
    const QTableWidgetItem* name = row < 0 ? nullptr : m_table->item(row, 0);
    return name ? name->text() : QString();
}

void EnvironmentEditorPanel::onAddClicked()
{
    QString name;
    QString value;
    bool expandable = false;
    if (!editVariableDialog(this, QStringLiteral("新增环境变量"), name, value, expandable, false))
        return;
    // The typed name may already exist. The lookup then finds the existing variable, and
    // applyChange logs a modification whose undo restores the old value instead of an addition.
    const auto previous = EnvironmentService::find(EnvironmentService::instance().list(m_scope), name);
    applyChange(name, value, needsExpansion(value, expandable), previous);
}

void EnvironmentEditorPanel::onEditClicked()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    // The dialog starts from the stored value, not from the table cell, which may be out of date
    // and doesn't hold the expandable flag.
    const auto previous = EnvironmentService::find(EnvironmentService::instance().list(m_scope), name);
    // The variable has disappeared since the table was filled, so the list is brought up to date
    // and no dialog opens.
    if (!previous) {
        refresh();
        return;
    }
    QString editedName = previous->name;
    QString value = previous->value;
    bool expandable = previous->expandable;
    if (!editVariableDialog(this, QStringLiteral("编辑环境变量"), editedName, value, expandable, true))
        return;
    // Saves under the name that was looked up. The dialog shows the name read-only, and editedName
    // exists only because the dialog needs a variable to write to.
    applyChange(name, value, needsExpansion(value, expandable), previous);
}

void EnvironmentEditorPanel::onDeleteClicked()
{
    const QString name = currentName();
    if (name.isEmpty())
        return;
    const QString question =
        QStringLiteral("确定删除%1变量 **%2**?\n\n该操作已登记, 可在「操作记录」里撤销。")
            .arg(m_scope == EnvScope::System ? QStringLiteral("系统") : QStringLiteral("用户"), name);
    // Cancel is the default button, so pressing Enter without reading doesn't delete.
    if (messagebox::exec(this, QMessageBox::Warning, QStringLiteral("删除环境变量"), question,
                         QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    EnvironmentService& store = EnvironmentService::instance();
    // Has to be read before remove, since afterwards the value needed for the undo is gone from
    // the store.
    const auto previous = EnvironmentService::find(store.list(m_scope), name);
    const ToolResult result = store.remove(m_scope, name);
    recordOperation(QStringLiteral("删除"), name, result.ok, result.message, previous);
    // Refresh writes the variable count into the status line, so the result is shown after it; the
    // other way round the user would never see an error.
    refresh();
    stylesheet::showStatus(m_status, result.message, result.ok ? themeColorTextSecondary() : themeColorDanger(),
                           kStatusLook);
}

void EnvironmentEditorPanel::applyChange(const QString& name, const QString& value, bool expandable,
                                         const std::optional<EnvironmentVariable>& previous)
{
    // The outcome is recorded whether the write succeeded or not. Whether previous holds a value
    // decides between the modified and the added wording, not which button the user pressed.
    const ToolResult result = EnvironmentService::instance().set(m_scope, name, value, expandable);
    if (previous)
        recordOperation(
            QStringLiteral("修改"), name, result.ok,
            QStringLiteral("旧值: %1 → 新值: %2").arg(loggedValue(name, previous->value), loggedValue(name, value)),
            previous);
    else
        recordOperation(QStringLiteral("新增"), name, result.ok,
                        QStringLiteral("新值: %1").arg(loggedValue(name, value)), previous);
    // Comes before the result message for the same reason as in onDeleteClicked: it overwrites the
    // status line.
    refresh();
    stylesheet::showStatus(m_status, result.message, result.ok ? themeColorTextSecondary() : themeColorDanger(),
                           kStatusLook);
}

void EnvironmentEditorPanel::recordOperation(const QString& action, const QString& name, bool success,
                                             const QString& detail, const std::optional<EnvironmentVariable>& previous)
{
    OperationRecord entry;
    entry.time = QDateTime::currentDateTime();
    entry.category = QStringLiteral("环境变量");
    entry.action = action;
    entry.target = formatScopeTag(m_scope == EnvScope::System) + name;
    entry.success = success;
    entry.detail = detail;
    // A failed operation is logged too, but its undo fields keep their defaults because nothing
    // changed that could be taken back. An empty previous tells the undo data that the variable
    // did not exist before.
    if (success) {
        entry.undoable = true;
        entry.undoKind = QStringLiteral("env");
        entry.undoTargetId = EnvironmentService::makeUndoTargetId(m_scope, name);
        // The real previous value, secret or not: the undo has to write it back.
        entry.undoArg = EnvironmentService::makeUndoArg(previous);
    }
    OperationLogService::instance().record(entry);
}

// Name, value and expandable are both input and output: they fill the fields at the start and are
// written only on the path that returns true. After cancelling or a blank name the caller's
// variables are unchanged.
bool EnvironmentEditorPanel::editVariableDialog(QWidget* parent, const QString& title, QString& name, QString& value,
                                                bool& expandable, bool nameReadOnly)
{
    // Lives on the stack and owns its fields, so their contents have to be read before the
    // function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(480);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("变量名"), &dialog));
    auto* nameEdit = new QLineEdit(name, &dialog);
    if (nameReadOnly) {
        nameEdit->setReadOnly(true);
        nameEdit->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(themeColorTextSecondary())));
    }
    layout->addWidget(nameEdit);
    layout->addWidget(new QLabel(QStringLiteral("值 (PATH 等多值以分号 ; 分隔)"), &dialog));
    auto* valueEdit = new QPlainTextEdit(value, &dialog);
    valueEdit->setMinimumHeight(120);
    layout->addWidget(valueEdit);
    auto* expandBox = new QCheckBox(QStringLiteral("值含 %变量% 需要展开 (REG_EXPAND_SZ)"), &dialog);
    expandBox->setChecked(expandable);
    layout->addWidget(expandBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Spaces around the name are removed, so "  FOO " becomes "FOO" and a name of spaces counts as
    // blank. The value is taken exactly as typed, since spaces can be part of it.
    const QString trimmed = nameEdit->text().trimmed();
    if (trimmed.isEmpty()) {
        messagebox::exec(this, QMessageBox::Warning, title, QStringLiteral("变量名不能为空"));
        return false;
    }
    name = trimmed;
    value = valueEdit->toPlainText();
    expandable = expandBox->isChecked();
    return true;
}

} // namespace tamberlode
