#pragma once

#include "ui/widgets/PageWidget.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace tamberlode {

class OperationLogModel;
struct OperationRecord;

// The page "oplog": every change the program made to the system, newest first, and the one
// place where such a change is undone. An undo asks first, goes through the service that made
// the change and is itself written to the log, from where it reaches this page like any entry.
class OperationLogPanel : public PageWidget {
    Q_OBJECT

public:
    explicit OperationLogPanel(QWidget* parent = nullptr);

    // Undoes the change of this model row after a question; rows that cannot be undone are ignored.
    void undoRecord(int row);

protected:
    void shown() override;

private:
    void setupUi();
    QWidget* buildBar();
    void buildTable();
    void updateSummary();
    void updateUndoButton();
    void onContextMenuRequested(const QPoint& position);
    void followLogService();

    // `subject` is what the question named: the thing the undo acts on.
    void undoTweak(const OperationRecord& record, const QString& subject, bool on);
    void undoStartup(const OperationRecord& record, const QString& subject, bool on);
    void undoService(const OperationRecord& record, const QString& subject);
    void undoEnvironment(const OperationRecord& record, const QString& subject);
    void showUndoFailure(const QString& subject, const QString& reason);

    OperationLogModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_countLabel = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QLabel* m_emptyLabel = nullptr;
    bool m_followingLog = false;
};

} // namespace tamberlode
