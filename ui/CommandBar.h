#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace tamberlode {

class ActionManager;

// The command palette: a frameless modal dialog that ranks its commands by the typed text
// (title first, then category) and lifts recently used ones, whose ids survive restarts
// under "commandbar/mru". It runs the chosen command itself, after it has closed.
class CommandBar : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString id;       // key of the recently-used list
        QString title;    // searched first
        QString category; // searched second; may be empty
        QString shortcut; // display text; may be empty
        std::function<void()> run;
    };

    explicit CommandBar(QWidget* parent = nullptr);

    void addEntry(Entry entry);
    void setEntries(QList<Entry> newEntries);
    // One entry per registry action that has an id and is not excluded; a null registry adds nothing.
    void addActionsFrom(ActionManager* registry, const QStringList& excluded);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void onTextChanged(const QString& text);
    void onItemActivated(QListWidgetItem* item);

private:
    static int score(const Entry& entry, const QString& query);
    void refresh(const QString& query);
    void steerList(QKeyEvent* event);
    void showEmptyState(const QString& query);
    void recordUse(const QString& id);
    void loadMru();

    QLineEdit* m_searchField = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QListWidget* m_resultList = nullptr;
    QList<Entry> m_entries;
    QList<Entry> m_visible; // the listed entries, in row order; a row's Qt::UserRole is its index here
    QStringList m_mru;      // most recent first, unique, at most 50
};

} // namespace tamberlode
