#pragma once

#include "support/WidgetShot.h"
#include "ui/panels/software/UninstallPanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

// Builds fixture programs and works the installed-software page as a user would.
namespace tamberlode::test {

inline UninstallEntry program(const QString& name, const QString& key, qint32 source, qint64 sizeKb,
                              const QString& command, const QString& publisher = {}, const QString& version = {},
                              const QString& location = {})
{
    UninstallEntry entry;
    entry.displayName = name;
    entry.keyName = key;
    entry.source = source;
    entry.sizeKb = sizeKb;
    entry.uninstallString = command;
    entry.publisher = publisher;
    entry.displayVersion = version;
    entry.installLocation = location;
    return entry;
}

template <typename T>
T* part(UninstallPanel& page, const char* name)
{
    T* found = page.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no part %s", name);
    return found;
}

inline QString text(UninstallPanel& page, const char* name)
{
    return part<QLabel>(page, name)->text();
}

inline bool colored(UninstallPanel& page, const char* name, const char* color)
{
    return test::WidgetShot::textColorOf(part<QLabel>(page, name)) == QLatin1String(color);
}

inline QTableView* table(UninstallPanel& page)
{
    return part<QTableView>(page, "uninstall-table");
}

// The first view row showing this program name, or -1.
inline int rowOf(UninstallPanel& page, const QString& name)
{
    QAbstractItemModel* model = table(page)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// Waits for the page's first listing (a timer 50 ms after construction).
inline bool waitForListing(UninstallPanel& page)
{
    return QTest::qWaitFor(
        [&page] { return text(page, "uninstall-status") != QStringLiteral("正在读取已安装软件列表…"); });
}

// Sends a right click at `position` of the table's viewport; returns the items of the menu that
// opened ("(禁用)" marks a disabled one), or nothing when none did. `chosen` is triggered, if given.
inline QStringList contextMenuAt(UninstallPanel& page, QPoint position, const QString& chosen = {})
{
    QStringList items;
    QTimer::singleShot(50, &page, [&items, chosen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* pick = nullptr;
        for (QAction* action : menu->actions()) {
            items.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (禁用)")));
            if (action->text() == chosen)
                pick = action;
        }
        if (pick) {
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QWidget* viewport = table(page)->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, viewport->mapToGlobal(position));
    QCoreApplication::sendEvent(viewport, &event);
    QTest::qWait(100);
    return items;
}

inline QPoint centreOfRow(UninstallPanel& page, int row)
{
    return table(page)->visualRect(table(page)->model()->index(row, 0)).center();
}

} // namespace tamberlode::test
