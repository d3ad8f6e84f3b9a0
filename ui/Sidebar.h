#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tamberlode {

class BadgeLabel;

// The left navigation column: logo, search field, six collapsible groups of panel rows and
// the settings row. A click makes its row active and asks for the panel; which groups are
// open is kept under "sidebar/expandedGroups". Built once, recoloured in place on a theme
// change.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    // One collapsible group; its widgets belong to the sidebar, the record only points at them.
    struct Group {
        QString id;
        QString iconPath;
        QWidget* container = nullptr;
        QToolButton* headerButton = nullptr;
        QToolButton* chevronButton = nullptr;
        QLabel* countLabel = nullptr;
        QWidget* body = nullptr;
        QVBoxLayout* bodyLayout = nullptr;
        QList<QWidget*> rows; // the row button, or its "menu-row" wrapper when it has a badge
        QStringList labels;   // parallel to rows: what the search matches
    };

    // The groups open on a first start, before anything is stored.
    static const QStringList defaultExpandedGroups;

    explicit Sidebar(QWidget* parent = nullptr);
    ~Sidebar() override;

    void setActivePanel(const QString& panelId);
    // An empty text hides the badge; a panel without a badge is left alone.
    void setBadge(const QString& panelId, const QString& text);
    // Switches the badge between the alerting and the plain count look first.
    void setBadge(const QString& panelId, const QString& text, bool alert);
    void refreshTheme();

signals:
    void panelRequested(QString panelId);

protected:
    // Return and Enter toggle a focused group header, as Space does; a header or row that Tab
    // reaches is scrolled into view.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyStyleSheet();
    void buildUi();
    QWidget* buildLogoStrip();
    QWidget* buildSearchStrip();
    QWidget* buildScrollArea();
    Group* addGroup(const QString& id, const QString& title, const QString& iconPath);
    QToolButton* addItem(Group* group, const QString& panelId, const QString& label, const QString& iconPath,
                         const QString& badgeText, const QString& badgeRole);
    QToolButton* makeRowButton(const QString& panelId, const QString& label, const QString& iconPath);
    void setGroupExpanded(Group* group, bool expanded);
    void applyExpandedState();
    void refreshGroupStyles();
    void refreshBrandColors();
    void toggleGroup(Group* group);
    void applyFilter(const QString& text);
    void loadExpandedGroups();
    void saveExpandedGroups();
    BadgeLabel* badgeFor(const QString& panelId) const;

    QScrollArea* m_scrollArea = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QList<Group*> m_groups;
    QSet<QString> m_expandedGroups;
    QString m_activePanelId;
    QLabel* m_logoTitle = nullptr;
    QAction* m_searchIcon = nullptr;
};

} // namespace tamberlode
