#pragma once

#include "core/OperationRecord.h"
#include "core/Singleton.h"

#include <QList>
#include <QObject>

namespace tamberlode {

// The undoable history of system changes made from the GUI, kept in "operation_log.json"
// (compact, newest 1000 entries, oldest first) and announced entry by entry.
class OperationLogService : public QObject, public Singleton<OperationLogService> {
    Q_OBJECT
public:
    static constexpr int kMaxRecords = 1000;

    // Loads the file; reached through instance() (tests build their own over a sandbox).
    OperationLogService();

    QList<OperationRecord> records() const { return m_records; }
    void record(const OperationRecord& entry);
    void recordSimple(const QString& category, const QString& action, const QString& target, bool success,
                      const QString& detail, const QString& source = QStringLiteral("GUI"));
    void clear();

    static QString filePath();

signals:
    void recorded(const tamberlode::OperationRecord& entry);
    void cleared();

private:
    void load();
    void save() const;
    void trimToCap();

    QList<OperationRecord> m_records;
};

} // namespace tamberlode
