#pragma once

#include "core/Manager.h"
#include "services/FileUnlockService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tamberlode {

// The unlocker panel's front end to the file-unlock service: every request and result is
// logged with a level, as a signal for the panel and as a line of "logs/operations.log".
class UnlockerManager : public Manager {
    Q_OBJECT
public:
    explicit UnlockerManager(QObject* parent);

    // Creates the log folder and connects to the file-unlock service; call once.
    void initialize() override;

    void query(const QStringList& paths);
    void closeHandles();
    // Only after the user confirmed.
    void killProcesses(const QList<quint32>& pids);
    void deleteOnReboot(const QStringList& paths);

    void log(const QString& message, FileUnlockService::OpLevel level);

    static QString logFilePath();

signals:
    void processesUpdated(QList<tamberlode::ProcessInfo> procs);
    void queryFailed(QString reason);
    void logEmitted(QString message, tamberlode::FileUnlockService::OpLevel level);

private slots:
    void onServiceQueryFinished(QList<tamberlode::ProcessInfo> procs);
    void onServiceQueryFailed(QString reason);
    void onServiceOperationLog(QString message, tamberlode::FileUnlockService::OpLevel level);

private:
    static void appendLogLine(const QString& message, FileUnlockService::OpLevel level);
};

} // namespace tamberlode
