#pragma once

#include "core/records/SystemRecords.h"
#include "platform/LocalPeer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tamberlode::platform {

// Everything the system asks of the operating system. One implementation per target
// platform answers it; callers reach it through the free functions of Platform.h and the
// services' platform members, never directly.
//
// Enumerations return a list (empty on failure) and write their failure text through the
// error pointer when it is not null; on success they leave the text untouched.
class Backend {
public:
    virtual ~Backend() = default;

    // Desktop integration
    virtual bool isSystemDarkMode() = 0;
    virtual bool isAutoStartEnabled() = 0;
    virtual ToolResult setAutoStart(bool on) = 0;
    virtual bool setKeepAwake(bool on) = 0;
    virtual int toggleForegroundTopmost() = 0;
    virtual bool isClassicContextMenuEnabled() = 0;
    virtual bool setClassicContextMenu(bool on) = 0;
    // Whether setNumLock and installNumLockHook act on this platform.
    virtual bool canGuardNumLock() = 0;
    virtual void setNumLock(bool on) = 0;
    virtual void installNumLockHook(std::function<void()> callback) = 0;
    virtual RestorePointResult createRestorePoint(const QString& description) = 0;

    // Files, processes and metrics
    virtual ToolResult moveToRecycleBin(const QStringList& paths) = 0;
    // Ends the process at once; the message is a text for the user either way.
    virtual ToolResult killProcess(quint32 pid) = 0;
    virtual bool emptyRecycleBin() = 0;
    virtual bool unblockFile(const QString& path) = 0;
    virtual QString processCommandLine(quint32 pid) = 0;
    virtual void sampleSystemMetrics(SystemMetrics& metrics) = 0;
    virtual void sampleCommitCharge(SystemMetrics& metrics) = 0;

    // Drop helper support
    virtual bool launchUnelevated(const QString& executablePath) = 0;
    virtual bool verifyPeerImage(qintptr socketDescriptor, const QString& expectedExecutable) = 0;
    virtual quint32 peerProcessId(qintptr socketDescriptor) = 0;
    virtual bool isForegroundWindow(quintptr nativeWindowId) = 0;
    virtual bool isDragInProgress() = 0;
    virtual bool isWindowUnderCursorOwnedBy(quint32 pid) = 0;

    // Local sockets
    virtual LocalPeer identifyLocalPeer(qintptr socketDescriptor) = 0;

    // Environment variables
    // Whether the stored variables can be written here at all; where they can, a failed write
    // is the system's refusal.
    virtual bool supportsEnvironmentVariables() = 0;
    virtual QList<EnvironmentVariable> listEnvironmentVariables(EnvScope scope) = 0;
    virtual bool writeEnvironmentVariable(EnvScope scope, const QString& name, const QString& value,
                                          bool expandable) = 0;
    virtual bool deleteEnvironmentVariable(EnvScope scope, const QString& name) = 0;
    virtual void broadcastEnvironmentChange() = 0;

    // Bound to the system-information services
    // Updates `baseline` in place; the caller keeps it between calls and holds it alone
    // for the call's duration.
    virtual QList<ProcessSnapshot> listProcesses(ProcessCpuBaseline& baseline, QString* error) = 0;
    virtual QList<StartupItem> listRunKeyItems(QString* error) = 0;
    virtual ToolResult setStartupEnabled(int scope, const QString& name, bool enabled) = 0;
    virtual QList<StartupItem> listScheduledTasks(QString* error) = 0;
    virtual QList<StartupItem> listShellExtensions(QString* error) = 0;
    virtual QList<NetConnection> listConnections(QString* error) = 0;
    virtual QList<UninstallEntry> listUninstallEntries(QString* error) = 0;
    virtual ToolResult launchUninstaller(const UninstallEntry& entry) = 0;
    virtual QList<ServiceItem> listServices(QString* error) = 0;
    virtual ToolResult startService(const QString& name) = 0;
    virtual ToolResult stopService(const QString& name) = 0;
    virtual ToolResult setServiceStartType(const QString& name, ServiceStartType type) = 0;
    virtual ToolResult setServiceFlag(const QString& name, bool on) = 0;
    virtual QStringList serviceDependents(const QString& name) = 0;
    virtual QStringList serviceDependencies(const QString& name) = 0;

    // Bound to the signature service; called from pool threads, so must be reentrant.
    virtual int verifySignature(const QString& path) = 0;
    virtual QString signatureSigner(const QString& path) = 0;

    // Whether Windows Defender can be driven here (PowerShell and its command-line scanner).
    virtual bool supportsDefender() = 0;
};

// The back-end in use: the one built for this platform unless a test installed another.
Backend& backend();

// Test seam: makes `replacement` the process-wide back-end; nullptr restores the built-in one.
// The caller keeps ownership and must restore before destroying it.
void setBackend(Backend* replacement);

} // namespace tamberlode::platform
