#pragma once

#include "core/records/EnvironmentVariable.h"
#include "ui/widgets/PageWidget.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace tamberlode {

class RefreshStamp;

// The page "env-editor": the persistent environment variables of the user or of the machine,
// added, edited and deleted through the environment store. Every save and delete goes to the
// operation log with what its undo needs: the variable as it was before.
class EnvironmentEditorPanel : public PageWidget {
    Q_OBJECT

public:
    explicit EnvironmentEditorPanel(QWidget* parent = nullptr);

protected:
    void shown() override;

private:
    void buildLayout();
    QWidget* buildScopeRow();
    void buildTable();
    QWidget* buildActionRow();

    void setScope(EnvScope scope);
    void refresh();
    void updateButtons();
    QString currentName() const;

    void onAddClicked();
    void onEditClicked();
    void onDeleteClicked();
    void applyChange(const QString& name, const QString& value, bool expandable,
                     const std::optional<EnvironmentVariable>& previous);
    void recordOperation(const QString& action, const QString& name, bool success, const QString& detail,
                         const std::optional<EnvironmentVariable>& previous);
    // The add and edit dialog; true when the user confirmed a non-blank name.
    bool editVariableDialog(QWidget* parent, const QString& title, QString& name, QString& value, bool& expandable,
                            bool nameReadOnly);

    EnvScope m_scope = EnvScope::User;
    QToolButton* m_userButton = nullptr;
    QToolButton* m_systemButton = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_refreshButton = nullptr;
    RefreshStamp* m_refreshStamp = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tamberlode
