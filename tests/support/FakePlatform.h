#pragma once

#include "platform/linux/LinuxBackend.h"

#include <QHash>
#include <QMutex>
#include <functional>
#include <optional>

namespace tamberlode::test {

// The platform test double: answers like the Linux back-end except where a test set a
// fixture. Constructing it installs it as the process-wide back-end; destroying it restores
// the built-in one.
class FakePlatform : public platform::LinuxBackend {
public:
    FakePlatform();
    ~FakePlatform() override;

    // Fixtures; an unset list keeps the Linux answer (empty list with its failure text).
    std::optional<QList<ProcessSnapshot>> processes;
    std::optional<QList<StartupItem>> runKeyItems;
    std::optional<QList<StartupItem>> scheduledTasks;
    std::optional<QList<StartupItem>> shellExtensions;
    std::optional<QList<NetConnection>> connections;
    std::optional<QList<UninstallEntry>> uninstallEntries;
    std::optional<QList<ServiceItem>> services;
    QHash<quint32, QString> commandLines;
    QHash<QString, QStringList> dependents;
    QHash<QString, QStringList> dependencies;
    QHash<QString, int> signatureStatuses;
    // When set, answers every verification in place of signatureStatuses; called on pool
    // threads, so a test can hold a run at a known point.
    std::function<int(const QString& path)> verifier;
    QHash<QString, QString> signers;
    std::optional<SystemMetrics> metrics;
    std::optional<ToolResult> changeResult; // answer of every changing operation when set
    bool numLockGuardable = false;          // pretend NumLock can be watched and set
    std::function<void()> numLockHook;      // the callback handed to installNumLockHook
    std::optional<bool> systemDarkMode;
    bool autoStartEnabled = false; // answer of isAutoStartEnabled, recorded as "isAutoStartEnabled"
    QHash<EnvScope, QList<EnvironmentVariable>> environmentVariables;
    bool environmentSupported = false;            // pretend the stored variables can be written here
    std::optional<bool> defenderSupported;        // lets the virus scanner drive fake Defender programs
    std::optional<platform::LocalPeer> localPeer; // who every local-socket peer claims to be
    // The drop helper's view of the desktop.
    bool peerImageVerified = false;
    quint32 peerPid = 0;
    bool foregroundWindow = true;
    bool dragInProgress = false;
    bool windowUnderCursorOwned = true; // for the process peerPid only
    bool launchSucceeds = false;        // answer of launchUnelevated, recorded as "launchUnelevated:<path>"

    // What the code under test asked for, in order ("startService:Spooler", ...).
    QStringList calls() const;

    bool isSystemDarkMode() override;
    bool isAutoStartEnabled() override;
    ToolResult setAutoStart(bool on) override;
    QList<ProcessSnapshot> listProcesses(ProcessCpuBaseline& baseline, QString* error) override;
    QList<StartupItem> listRunKeyItems(QString* error) override;
    QList<StartupItem> listScheduledTasks(QString* error) override;
    QList<StartupItem> listShellExtensions(QString* error) override;
    QList<NetConnection> listConnections(QString* error) override;
    QList<UninstallEntry> listUninstallEntries(QString* error) override;
    QList<ServiceItem> listServices(QString* error) override;
    QString processCommandLine(quint32 pid) override;
    QStringList serviceDependents(const QString& name) override;
    QStringList serviceDependencies(const QString& name) override;
    int verifySignature(const QString& path) override;
    QString signatureSigner(const QString& path) override;
    void sampleSystemMetrics(SystemMetrics& sample) override;
    void sampleCommitCharge(SystemMetrics& sample) override;

    ToolResult setStartupEnabled(int scope, const QString& name, bool enabled) override;
    ToolResult launchUninstaller(const UninstallEntry& entry) override;
    ToolResult startService(const QString& name) override;
    ToolResult stopService(const QString& name) override;
    ToolResult setServiceStartType(const QString& name, ServiceStartType type) override;
    ToolResult setServiceFlag(const QString& name, bool on) override;
    ToolResult moveToRecycleBin(const QStringList& paths) override;
    ToolResult killProcess(quint32 pid) override; // recorded as "killProcess:<pid>"
    bool canGuardNumLock() override;
    void setNumLock(bool on) override;
    void installNumLockHook(std::function<void()> callback) override;
    bool supportsEnvironmentVariables() override;
    QList<EnvironmentVariable> listEnvironmentVariables(EnvScope scope) override;
    bool writeEnvironmentVariable(EnvScope scope, const QString& name, const QString& value, bool expandable) override;
    bool deleteEnvironmentVariable(EnvScope scope, const QString& name) override;
    void broadcastEnvironmentChange() override;
    bool supportsDefender() override;
    platform::LocalPeer identifyLocalPeer(qintptr socketDescriptor) override;
    bool launchUnelevated(const QString& executablePath) override;
    bool verifyPeerImage(qintptr socketDescriptor, const QString& expectedExecutable) override;
    quint32 peerProcessId(qintptr socketDescriptor) override;
    bool isForegroundWindow(quintptr nativeWindowId) override;
    bool isDragInProgress() override;
    bool isWindowUnderCursorOwnedBy(quint32 pid) override;

private:
    void note(const QString& call);
    ToolResult changed(const QString& call, const ToolResult& linuxAnswer);

    mutable QMutex m_mutex;
    QStringList m_calls;
};

} // namespace tamberlode::test
