/*
 * Declares the Linux implementation of the back-end interface, through which callers reach
 * platform features without platform checks of their own. Nearly all overrides return fixed
 * answers; identifyLocalPeer is the exception and queries the kernel. The class adds no data
 * members, so calls do not depend on earlier ones.
 */
#pragma once

#include "platform/PlatformBackend.h"

namespace tamberlode::platform {

// The Linux answers: every Windows-only operation reports, with a fixed result, that it is
// not supported here, so that everything above the back-end runs unchanged.
class LinuxBackend : public Backend {
public:
    bool isSystemDarkMode() override;
    bool isAutoStartEnabled() override;
    ToolResult setAutoStart(bool on) override;
    bool setKeepAwake(bool on) override;
    // Returns -1 here, whichever window is in front.
    int toggleForegroundTopmost() override;
    bool isClassicContextMenuEnabled() override;
    bool setClassicContextMenu(bool on) override;
    bool canGuardNumLock() override;
    void setNumLock(bool on) override;
    // The callback is dropped without being stored or called, so nothing may wait for it.
    void installNumLockHook(std::function<void()> callback) override;
    RestorePointResult createRestorePoint(const QString& description) override;

    ToolResult moveToRecycleBin(const QStringList& paths) override;
    ToolResult killProcess(quint32 pid) override;
    bool emptyRecycleBin() override;
    bool unblockFile(const QString& path) override;
    QString processCommandLine(quint32 pid) override;
    void sampleSystemMetrics(SystemMetrics& metrics) override;
    void sampleCommitCharge(SystemMetrics& metrics) override;

    bool launchUnelevated(const QString& executablePath) override;
    // False for any descriptor and path, so a false result does not show that the peer runs
    // another program. identifyLocalPeer is the call that does find the peer's executable.
    bool verifyPeerImage(qintptr socketDescriptor, const QString& expectedExecutable) override;
    quint32 peerProcessId(qintptr socketDescriptor) override;
    bool isForegroundWindow(quintptr nativeWindowId) override;
    bool isDragInProgress() override;
    bool isWindowUnderCursorOwnedBy(quint32 pid) override;

    // Asks the kernel for the credentials of the socket's peer, then resolves the executable path
    // from its process id. A negative descriptor, a failed query or an unreadable executable link
    // gives a default LocalPeer; identified is set to true only once the path is known.
    LocalPeer identifyLocalPeer(qintptr socketDescriptor) override;

    bool supportsEnvironmentVariables() override;
    QList<EnvironmentVariable> listEnvironmentVariables(EnvScope scope) override;
    bool writeEnvironmentVariable(EnvScope scope, const QString& name, const QString& value, bool expandable) override;
    bool deleteEnvironmentVariable(EnvScope scope, const QString& name) override;
    void broadcastEnvironmentChange() override;

    // In this and the other lists with an error parameter, error may be null. Pass one to tell an
    // unsupported list from an empty one.
    QList<ProcessSnapshot> listProcesses(ProcessCpuBaseline& baseline, QString* error) override;
    QList<StartupItem> listRunKeyItems(QString* error) override;
    ToolResult setStartupEnabled(int scope, const QString& name, bool enabled) override;
    QList<StartupItem> listScheduledTasks(QString* error) override;
    QList<StartupItem> listShellExtensions(QString* error) override;
    QList<NetConnection> listConnections(QString* error) override;
    QList<UninstallEntry> listUninstallEntries(QString* error) override;
    ToolResult launchUninstaller(const UninstallEntry& entry) override;
    QList<ServiceItem> listServices(QString* error) override;
    // The four service operations fail with the same message, whatever the name; the two
    // dependency queries return empty lists without a reason.
    ToolResult startService(const QString& name) override;
    ToolResult stopService(const QString& name) override;
    ToolResult setServiceStartType(const QString& name, ServiceStartType type) override;
    ToolResult setServiceFlag(const QString& name, bool on) override;
    QStringList serviceDependents(const QString& name) override;
    QStringList serviceDependencies(const QString& name) override;

    int verifySignature(const QString& path) override;
    QString signatureSigner(const QString& path) override;

    bool supportsDefender() override;
};

} // namespace tamberlode::platform
