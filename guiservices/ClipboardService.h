#pragma once

#include "core/Singleton.h"
#include "guiservices/ClipboardItem.h"

#include <QList>
#include <QObject>

class QMimeData;

namespace tamberlode {

// The history of texts copied while the GUI runs, newest first and persisted in
// "clipboard.json". Texts that the copying program marks as not for clipboard monitors,
// history or password-manager watchers are never captured.
class ClipboardService : public QObject, public Singleton<ClipboardService> {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 200;

    // Loads the file; reached through instance() (tests build their own over a sandbox).
    ClipboardService();

    void start();
    QList<ClipboardItem> items() const { return m_history; }
    void copyBack(const QString& text);
    void remove(int index);
    void clear();

    static QString filePath();
    // Whether the copying program asked that this content be kept out of monitors and history.
    static bool isExcluded(const QMimeData& content);

signals:
    void itemsChanged();

private:
    void load();
    void save() const;
    void capture();

    QList<ClipboardItem> m_history;
    bool m_started = false;
};

} // namespace tamberlode
