/*
 * Answers which process holds a local port, or lists the TCP listeners, and can end the process of
 * the current row. Both queries take a new connection list, filter it and hand it to the same fill
 * function, which sorts it and stores each owner's pid, name and path in hidden roles of the row's
 * first cell. Ending a process reads those roles, asks the user, passes the owner on for a check
 * and then repeats a query. The table holds the rows; the page keeps no list beside it.
 */
#include "ui/panels/network/PortPanel.h"

#include "core/DisplayFormatters.h"
#include "gui/ButtonSheets.h"
#include "gui/MessageBoxes.h"
#include "gui/StyleSheets.h"
#include "gui/Theme.h"
#include "gui/ToolTipStyle.h"
#include "services/NetMonitorService.h"
#include "services/ProcessKillGuard.h"
#include "ui/panels/network/NetMonitorModel.h"
#include "ui/widgets/PanelHeader.h"
#include "ui/widgets/TableStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tamberlode {

namespace {

// The page's status line: 12 px.
constexpr stylesheet::StatusLook kStatusLook{12, false};

// The order must match the header labels in buildTable. ColumnCount stays last, so that its value
// is the number of columns, here 6.
enum Column { ProtocolColumn, LocalColumn, RemoteColumn, StateColumn, PidColumn, NameColumn, ColumnCount };

// Cell 0 carries the owner: its pid, and for the check after the question the name and path
// the listing gave (either may be empty).
constexpr int PidRole = Qt::UserRole;
constexpr int OwnerNameRole = Qt::UserRole + 1;
constexpr int OwnerPathRole = Qt::UserRole + 2;

// The result points at the given characters without copying them, so they must stay alive until
// arg has used them.
QLatin1String token(const char* color)
{
    return QLatin1String(color);
}

// The outer sections round off their top corners inside the frame's 8 px ones; around them the
// header shows the table's own rounded background, not the page's colour in a square.
QString tableSheet()
{
    // The header sections are rounded by 7 px because they lie inside the 1 px border of an 8 px
    // corner: 8 - 1 = 7.
    return QStringLiteral(
               "QTableWidget { background: %1; border: 1px solid %2; border-radius: 8px; gridline-color: %2; }"
               "QHeaderView { background: transparent; }"
               "QHeaderView::section { background: %3; color: %4; border: none; "
               "border-bottom: 1px solid %2; padding: 6px 8px; font-size: 12px; }"
               "QHeaderView::section:first, QHeaderView::section:only-one { border-top-left-radius: 7px; }"
               "QHeaderView::section:last, QHeaderView::section:only-one { border-top-right-radius: 7px; }"
               "QTableWidget::item { padding: 4px 8px; color: %5; }"
               "QTableWidget::item:selected { background: %6; color: %5; }")
        .arg(token(themeColorBackgroundAlt()), token(themeColorBorder()), token(themeColorHover()),
             token(themeColorTextSecondary()), token(themeColorText()), token(themeColorAccentSoft()));
}

// A UDP endpoint and a TCP listener have no peer to show, so they get a dash instead of a
// formatted empty address.
QString remoteText(const NetConnection& c)
{
    return c.protocol == NetProtocolUdp || c.state == TcpListen ? QStringLiteral("—") : formatRemoteEndpoint(c);
}

bool isTcpListener(const NetConnection& c)
{
    return c.protocol == NetProtocolTcp && c.state == TcpListen;
}

// The port as the user typed it, when it reads as a decimal number at all.
std::optional<int> typedNumber(const QLineEdit* edit)
{
    bool ok = false;
    const int number = edit->text().trimmed().toInt(&ok, 10);
    // The range is left to the caller: "70000" gives 70000 here and query rejects it, while an
    // empty field gives no value.
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Sorts the caller's list in place by local port, which is why it is taken by non-const reference.
// Rows with the same port may come out in any order, because std::sort is not stable.
void fillPortTable(QTableWidget* table, QList<NetConnection>& connections)
{
    std::sort(connections.begin(), connections.end(),
              [](const NetConnection& a, const NetConnection& b) { return a.localPort < b.localPort; });
    // The rows must exist before the cells are set, since setItem ignores a row outside the table.
    // An empty list leaves no rows. The table owns the items and deletes the ones that are
    // replaced or cut off.
    table->setRowCount(int(connections.size()));
    for (int row = 0; row < connections.size(); ++row) {
        const NetConnection& c = connections.at(row);
        auto* protocol = new QTableWidgetItem(protocolText(c) + QLatin1Char(' ') + familyText(c));
        protocol->setData(PidRole, uint(c.pid));
        // The raw name is stored next to the shown one, because processNameText may word the cell
        // differently and the check in killSelected needs what the listing gave.
        protocol->setData(OwnerNameRole, c.processName);
        protocol->setData(OwnerPathRole, c.exePath);
        table->setItem(row, ProtocolColumn, protocol);
        table->setItem(row, LocalColumn, new QTableWidgetItem(formatLocalEndpoint(c)));
        table->setItem(row, RemoteColumn, new QTableWidgetItem(remoteText(c)));
        table->setItem(row, StateColumn, new QTableWidgetItem(stateText(c)));
        table->setItem(row, PidColumn, new QTableWidgetItem(QString::number(c.pid)));
        table->setItem(row, NameColumn, new QTableWidgetItem(processNameText(c)));
    }
}

} // namespace

PortPanel::PortPanel(QWidget* parent)
    : PageWidget(parent)
{
    buildUi();
}

void PortPanel::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 18);
    layout->setSpacing(12);
    layout->addWidget(new PanelHeader(
        QStringLiteral("端口占用"), QStringLiteral("输入端口号查占用进程 · 一键结束 · 复用网络监视 + 解锁服务"), this));
    layout->addWidget(buildQueryRow());
    buildTable();
    layout->addWidget(m_table, 1);
    layout->addWidget(buildFooter());
}

QWidget* PortPanel::buildQueryRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* label = new QLabel(QStringLiteral("端口"), row);
    label->setStyleSheet(stylesheet::label(themeColorText(), 13));
    layout->addWidget(label);

    m_portEdit = new QLineEdit(row);
    m_portEdit->setObjectName(QStringLiteral("port-edit"));
    m_portEdit->setFixedWidth(120);
    m_portEdit->setPlaceholderText(QStringLiteral("如 3000"));
    m_portEdit->setValidator(new QIntValidator(1, 65535, m_portEdit));
    m_portEdit->setStyleSheet(stylesheet::textField()
                              + QStringLiteral("QLineEdit { padding: 5px 8px; font-size: 13px; }"));
    layout->addWidget(m_portEdit);

    QPushButton* queryButton = stylesheet::button(
        QStringLiteral("查询"),
        stylesheet::primaryButton() + stylesheet::buttonShapeRule("font-size: 13px; font-weight: 400;"), row);
    queryButton->setObjectName(QStringLiteral("port-query"));
    layout->addWidget(queryButton);

    m_listenOnlyCheck = new QCheckBox(QStringLiteral("仅监听(LISTEN)"), row);
    m_listenOnlyCheck->setObjectName(QStringLiteral("port-listen-only"));
    m_listenOnlyCheck->setStyleSheet(stylesheet::label(themeColorTextSecondary(), 12));
    layout->addWidget(m_listenOnlyCheck);
    layout->addStretch();

    QPushButton* listButton = stylesheet::button(QStringLiteral("列出全部监听端口"), stylesheet::outlineButton(), row);
    listButton->setObjectName(QStringLiteral("port-list"));
    layout->addWidget(listButton);

    // With a validator set, Enter is reported only for acceptable input. A click on the button has
    // no such filter, so query tests the range itself.
    connect(m_portEdit, &QLineEdit::returnPressed, this, &PortPanel::query);
    connect(queryButton, &QPushButton::clicked, this, &PortPanel::query);
    connect(listButton, &QPushButton::clicked, this, &PortPanel::listListeners);
    return row;
}

void PortPanel::buildTable()
{
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("port-table"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("协议"), QStringLiteral("本地端点"), QStringLiteral("远端"),
                                        QStringLiteral("状态"), QStringLiteral("PID"), QStringLiteral("进程名")});
    // Comes before the settings below, which give this page's own grid, row colours and header and
    // must have the last word.
    tablestyle::setUpListTable(m_table);
    // The port list keeps the cell grid and the plain rows its own sheet is drawn for.
    m_table->setShowGrid(true);
    m_table->setAlternatingRowColors(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(LocalColumn, QHeaderView::Stretch);
    // Qt centres header texts; every other table of the program starts them at the left.
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setToolTipStyledSheet(m_table, tableSheet());
}

QWidget* PortPanel::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);

    m_statusLabel = new QLabel(footer);
    m_statusLabel->setObjectName(QStringLiteral("port-status"));
    // The line also shows the message that comes back from ending a process, so markup characters
    // in it must stay literal.
    m_statusLabel->setTextFormat(Qt::PlainText);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("输入端口号后点查询,或列出全部监听端口"),
                           themeColorTextSecondary(), kStatusLook);
    layout->addWidget(m_statusLabel, 1);

    m_killButton = stylesheet::button(QStringLiteral("结束选中进程"), stylesheet::dangerFilledButton(), footer);
    m_killButton->setObjectName(QStringLiteral("port-kill"));
    layout->addWidget(m_killButton);
    connect(m_killButton, &QPushButton::clicked, this, &PortPanel::killSelected);
    return footer;
}

// Matches the local port only: for 3000 it finds the process that holds 3000 on this machine, not
// one connected to port 3000 elsewhere. Bad input leaves the old rows in place and changes just
// the status line.
void PortPanel::query()
{
    const std::optional<int> port = typedNumber(m_portEdit);
    if (!port || *port < 1 || *port > 65535) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("请输入有效端口号 (1-65535)"), themeColorTextSecondary(),
                               kStatusLook);
        return;
    }
    const bool listenOnly = m_listenOnlyCheck->isChecked();
    QList<NetConnection> kept;
    for (const NetConnection& c : NetMonitorService::instance().listConnections()) {
        // With the box ticked, UDP endpoints and established connections on the port drop out as
        // well, because isTcpListener asks for both the TCP protocol and the listening state.
        if (c.localPort == *port && (!listenOnly || isTcpListener(c)))
            kept.append(c);
    }
    fillPortTable(m_table, kept);
    stylesheet::showStatus(
        m_statusLabel,
        kept.isEmpty()
            ? QStringLiteral("端口 %1:未发现占用进程").arg(*port)
            : QStringLiteral("端口 %1:%2 个占用项").arg(QString::number(*port), QString::number(kept.size())),
        themeColorTextSecondary(), kStatusLook);
}

// Ignores the port field and the check box. The number shown counts list entries, so a port that
// appears in two listening entries counts twice.
void PortPanel::listListeners()
{
    QList<NetConnection> listeners;
    for (const NetConnection& c : NetMonitorService::instance().listConnections()) {
        if (isTcpListener(c))
            listeners.append(c);
    }
    fillPortTable(m_table, listeners);
    stylesheet::showStatus(m_statusLabel, QStringLiteral("全部 TCP 监听端口:%1 个").arg(listeners.size()),
                           themeColorTextSecondary(), kStatusLook);
}

// Works on the table's current row and goes through pid check, question, kill and new query in
// that order. The early returns leave the table untouched.
void PortPanel::killSelected()
{
    const int row = m_table->currentRow();
    const QTableWidgetItem* first = row < 0 ? nullptr : m_table->item(row, ProtocolColumn);
    if (!first) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("请先在表格中选中一行"), themeColorTextSecondary(),
                               kStatusLook);
        return;
    }
    const quint32 pid = first->data(PidRole).toUInt();
    const QTableWidgetItem* nameItem = m_table->item(row, NameColumn);
    const QString name = nameItem ? nameItem->text() : QString();
    // Pid 0 names no process that could be ended; a cell without a readable pid also converts to 0
    // and stops here.
    if (pid == 0) {
        stylesheet::showStatus(m_statusLabel, QStringLiteral("该项无有效 PID(系统进程),无法结束"),
                               themeColorTextSecondary(), kStatusLook);
        return;
    }
    // No is the preset answer, so pressing Enter out of habit ends nothing.
    const auto answer = messagebox::exec(
        this, QMessageBox::Question, QStringLiteral("确认结束进程"),
        QStringLiteral("确定要强制结束进程 %1 (PID %2) 吗?\n未保存的数据可能丢失。").arg(name, QString::number(pid)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The question waits as long as the user does; by now the pid may name another process.
    const QString message =
        processkill::endAgreedOwner(pid, first->data(OwnerNameRole).toString(), first->data(OwnerPathRole).toString())
            .message;
    // Must follow the reads from first above: refilling the table deletes its items and would
    // leave that pointer dangling. A number in the field repeats the query for that port,
    // otherwise the listeners are listed again.
    if (typedNumber(m_portEdit))
        query();
    else
        listListeners();
    // Shown last because the query just made writes its own text into the same line.
    stylesheet::showStatus(m_statusLabel, message, themeColorTextSecondary(), kStatusLook);
}

} // namespace tamberlode
