/*
 * Wraps the process explorer panel for tests and reaches its parts by object name, type or button
 * text. The constructor runs the event loop until the first listing has replaced the initial
 * status text, so the platform data must be set before a Page is made. Rows are found by the PID
 * in column 1 of the view's own model, so lookups follow the current sort and filter.
 */
#pragma once

#include "ui/panels/processes/ProcessExplorerPanel.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

namespace tamberlode::test {

// The page as a user meets it, after its first listing.
class Page {
public:
    // Pass true where geometry counts, as with rowPoint() and the context menu. If the listing
    // does not come in time, a warning is printed and the case goes on.
    explicit Page(bool shown = false)
        : m_page(std::make_unique<ProcessExplorerPanel>())
    {
        m_page->resize(1100, 720);
        if (shown)
            m_page->show();
        if (!QTest::qWaitFor([this] { return status()->text() != QStringLiteral("正在枚举系统进程…"); }))
            qWarning() << "the first refresh did not run";
    }

    ProcessExplorerPanel& widget() const { return *m_page; }
    // The accessors dereference the panel, so none may be called after this.
    void destroy() { m_page.reset(); }

    QLabel* label(const char* name) const { return m_page->findChild<QLabel*>(QLatin1String(name)); }
    QLabel* status() const { return label("status-line"); }
    // Found by type alone, as are the three below: findChild() returns the first match.
    QTableView* table() const { return m_page->findChild<QTableView*>(); }
    QLineEdit* search() const { return m_page->findChild<QLineEdit*>(); }
    QComboBox* filter() const { return m_page->findChild<QComboBox*>(); }
    QProgressBar* progress() const { return m_page->findChild<QProgressBar*>(); }
    // The text must match exactly; null when no button has it.
    QPushButton* button(const QString& text) const
    {
        for (QPushButton* candidate : m_page->findChildren<QPushButton*>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    QPushButton* kill() const { return button(QStringLiteral("结束进程")); }
    // The verify button whatever its present text: the only one whose tooltip names Authenticode.
    QPushButton* verifyButton() const
    {
        for (QPushButton* candidate : m_page->findChildren<QPushButton*>()) {
            if (candidate->toolTip().contains(QLatin1String("Authenticode")))
                return candidate;
        }
        return nullptr;
    }

    // Sorted by number, so the result does not depend on the view's order.
    QList<uint> visiblePids() const
    {
        QList<uint> pids;
        const QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            pids.append(model->index(row, 1).data().toUInt());
        std::sort(pids.begin(), pids.end());
        return pids;
    }

    // The centre of the row showing `pid`, in the table's viewport.
    QPoint rowPoint(quint32 pid) const
    {
        const QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 1).data().toUInt() == pid)
                return table()->visualRect(model->index(row, 1)).center();
        }
        // A PID without a row gives (0, 0), itself a point in the viewport, so pass a listed PID.
        return {};
    }

    // Leaves the selection alone when the PID has no row.
    void selectPid(quint32 pid) const
    {
        const QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 1).data().toUInt() == pid) {
                table()->selectRow(row);
                return;
            }
        }
        qWarning() << "no row for pid" << pid;
    }

private:
    std::unique_ptr<ProcessExplorerPanel> m_page;
};

} // namespace tamberlode::test
