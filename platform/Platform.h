/*
 * Spares callers from holding a Backend: every function here looks up backend() anew on each call,
 * so a back-end installed with setBackend is used from the next call on. Arguments and results
 * pass through unchanged and no failure is handled here, so the contracts are those stated on
 * Backend. The functions are inline because a plain definition in a header would clash at link
 * time once two source files include it.
 */
#pragma once

#include "platform/PlatformBackend.h"

// The operating-system operations the services call. Each forwards to the back-end in use.
namespace tamberlode::platform {

inline bool isSystemDarkMode()
{
    return backend().isSystemDarkMode();
}
inline bool isAutoStartEnabled()
{
    return backend().isAutoStartEnabled();
}
inline ToolResult setAutoStart(bool on)
{
    return backend().setAutoStart(on);
}
inline bool setKeepAwake(bool on)
{
    return backend().setKeepAwake(on);
}
// 1: the foreground window is now topmost, 0: it no longer is, -1: there is none.
inline int toggleForegroundTopmost()
{
    return backend().toggleForegroundTopmost();
}
inline bool isClassicContextMenuEnabled()
{
    return backend().isClassicContextMenuEnabled();
}
inline bool setClassicContextMenu(bool on)
{
    return backend().setClassicContextMenu(on);
}
inline bool canGuardNumLock()
{
    return backend().canGuardNumLock();
}
inline void setNumLock(bool on)
{
    backend().setNumLock(on);
}
inline void installNumLockHook(std::function<void()> callback)
{
    // The callback arrives by value and is moved on, which avoids a second copy of whatever it
    // captured.
    backend().installNumLockHook(std::move(callback));
}
inline RestorePointResult createRestorePoint(const QString& description)
{
    return backend().createRestorePoint(description);
}

inline ToolResult moveToRecycleBin(const QStringList& paths)
{
    return backend().moveToRecycleBin(paths);
}
inline bool emptyRecycleBin()
{
    return backend().emptyRecycleBin();
}
inline ToolResult killProcess(quint32 pid)
{
    return backend().killProcess(pid);
}
inline bool unblockFile(const QString& path)
{
    return backend().unblockFile(path);
}
inline QString processCommandLine(quint32 pid)
{
    return backend().processCommandLine(pid);
}
// Fills in the caller's object through the reference; there is no return value, so a failed sample
// is not reported here.
inline void sampleSystemMetrics(SystemMetrics& metrics)
{
    backend().sampleSystemMetrics(metrics);
}
inline void sampleCommitCharge(SystemMetrics& metrics)
{
    backend().sampleCommitCharge(metrics);
}

inline bool launchUnelevated(const QString& executablePath)
{
    return backend().launchUnelevated(executablePath);
}
inline bool verifyPeerImage(qintptr socketDescriptor, const QString& expectedExecutable)
{
    return backend().verifyPeerImage(socketDescriptor, expectedExecutable);
}
inline quint32 peerProcessId(qintptr socketDescriptor)
{
    return backend().peerProcessId(socketDescriptor);
}
inline bool isForegroundWindow(quintptr nativeWindowId)
{
    return backend().isForegroundWindow(nativeWindowId);
}
inline bool isDragInProgress()
{
    return backend().isDragInProgress();
}
inline bool isWindowUnderCursorOwnedBy(quint32 pid)
{
    return backend().isWindowUnderCursorOwnedBy(pid);
}

// Check `identified` first: `sameUser` is false for another user's process and also for a peer the
// system could not name.
inline LocalPeer identifyLocalPeer(qintptr socketDescriptor)
{
    return backend().identifyLocalPeer(socketDescriptor);
}

inline bool supportsEnvironmentVariables()
{
    return backend().supportsEnvironmentVariables();
}
// There is no error pointer here, so an empty list can mean a failure as well as a scope without
// variables.
inline QList<EnvironmentVariable> listEnvironmentVariables(EnvScope scope)
{
    return backend().listEnvironmentVariables(scope);
}
inline bool writeEnvironmentVariable(EnvScope scope, const QString& name, const QString& value, bool expandable)
{
    return backend().writeEnvironmentVariable(scope, name, value, expandable);
}
inline bool deleteEnvironmentVariable(EnvScope scope, const QString& name)
{
    return backend().deleteEnvironmentVariable(scope, name);
}
inline void broadcastEnvironmentChange()
{
    backend().broadcastEnvironmentChange();
}

inline bool supportsDefender()
{
    return backend().supportsDefender();
}

} // namespace tamberlode::platform
