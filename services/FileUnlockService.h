#pragma once

#include "core/Singleton.h"
#include "core/records/ToolResult.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace tamberlode {

// One process that holds a file open.
struct ProcessInfo {
    quint32 pid = 0;
    QString name;
    QString serviceName; // the service the process hosts, empty if none
    QString path;
    bool needsAdmin = false;
};

struct UnlockQueryResult {
    bool ok = false;
    QString error; // why the query failed when ok is false
    QList<ProcessInfo> processes;
};

// Finds the processes that hold files open, asks them to close (save and exit), kills
// processes and marks files for deletion at the next boot. Main thread only. Unlike the other
// system services it carries most of its operating-system work itself; the kill goes through
// the platform back-end.
class FileUnlockService : public QObject, public Singleton<FileUnlockService> {
    Q_OBJECT
public:
    enum OpLevel { Info = 0, Warning = 1, Error = 2 };
    Q_ENUM(OpLevel)

    FileUnlockService();
    ~FileUnlockService() override;

    // The operating-system operations; virtual so that tests can stand in for the system.
    virtual ToolResult killProcess(quint32 pid);
    // On success remembers the processes for closeHandlesSync.
    virtual UnlockQueryResult querySync(const QStringList& paths);
    virtual ToolResult closeHandlesSync();
    virtual void scheduleDeleteOnReboot(const QStringList& paths);

    // Signal-reporting forms for the unlocker panel.
    void query(const QStringList& paths);
    void closeHandles();
    void killProcesses(const QList<quint32>& pids);

signals:
    void queryFinished(QList<tamberlode::ProcessInfo> processes);
    void queryFailed(QString reason);
    void operationLog(QString message, tamberlode::FileUnlockService::OpLevel level);

private:
    // What the last query found; nothing on platforms without the unlock operations.
    struct PlatformState;
    std::unique_ptr<PlatformState> m_platform;
};

} // namespace tamberlode

Q_DECLARE_METATYPE(tamberlode::ProcessInfo)
