#pragma once

#include "ui/PageTable.h"
#include "ui/Sidebar.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <type_traits>

// The connections a page's row of the window's page table makes, one call each: the explain
// route into the AI chat and the two kinds of sidebar badge that follow a page's model.
namespace tamberlode::panelwiring {

// The page's explain signal shows the chat first, so the reply lands in the visible chat,
// then hands the prompt that `builder` makes of the record to the chat's one entry, which
// sends it. `chatPage` is the chat built with the page; without one (or once it is gone) only
// the switch happens. The window is the context, so the route ends with the window or the page.
template <typename Chat, typename Window, typename Page, typename Sender, typename Record, typename Builder>
void routeExplain(Window* window, Page* page, void (Sender::*signal)(Record), QWidget* chatPage, Builder builder)
{
    static_assert(std::is_base_of_v<Sender, Page>, "the explain signal is not one of the page's");
    const QPointer<Chat> chat = qobject_cast<Chat*>(chatPage);
    QObject::connect(page, signal, window, [window, chat, builder](Record record) {
        window->showPanel(kChatPanelId);
        if (chat)
            chat->explain(builder(record));
    });
}

// A row count as badge text: empty, and so hidden, when there are no rows.
inline QString countBadgeText(int rows)
{
    return rows > 0 ? QString::number(rows) : QString();
}

// Runs `update` now and whenever the model's rows change. The sidebar is the context: it
// lives as long as the window, and the connection ends with it or with the model.
template <typename Model, typename Update>
void followRows(Sidebar* sidebar, Model* model, Update update)
{
    update();
    QObject::connect(model, &QAbstractItemModel::modelReset, sidebar, update);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, sidebar, update);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, sidebar, update);
}

// The page's row count on its sidebar row. A page without a `Model` among its descendants
// gets no badge connection; its badge stays as the sidebar built it.
template <typename Model>
void showCountBadge(Sidebar* sidebar, QWidget* page, const QString& panelId)
{
    Model* model = page ? page->template findChild<Model*>() : nullptr;
    if (!sidebar || !model)
        return;
    followRows(sidebar, model,
               [sidebar, model, panelId] { sidebar->setBadge(panelId, countBadgeText(model->rowCount())); });
}

// The suspicious events as an alert badge while there are any, else the plain event count.
template <typename Model>
void showAlertBadge(Sidebar* sidebar, QWidget* page, const QString& panelId)
{
    Model* model = page ? page->template findChild<Model*>() : nullptr;
    if (!sidebar || !model)
        return;
    followRows(sidebar, model, [sidebar, model, panelId] {
        const int suspicious = model->suspiciousCount();
        if (suspicious > 0)
            sidebar->setBadge(panelId, QString::number(suspicious), true);
        else
            sidebar->setBadge(panelId, countBadgeText(model->rowCount()), false);
    });
}

} // namespace tamberlode::panelwiring
