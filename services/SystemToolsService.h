#pragma once

#include "core/Singleton.h"
#include "core/records/ToolResult.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace tamberlode {

// The one-shot maintenance actions of the toolbox and network-tools pages. Each answers a
// result whose message the page shows unchanged; where they cannot work (off Windows) they
// answer that, without doing anything.
class SystemToolsService : public QObject, public Singleton<SystemToolsService> {
    Q_OBJECT
public:
    static bool isSupported();

    ToolResult setKeepAwake(bool on);
    bool keepAwake() const { return m_keepAwake; }
    // Slow; the caller runs it on a pool thread. Touches no member.
    ToolResult createRestorePoint(const QString& description);
    ToolResult emptyRecycleBin();
    ToolResult restartExplorer();
    ToolResult toggleTopmost();
    ToolResult unblockFile(const QString& path);

    static QString hostsFilePath();
    QString readHosts() const;
    // The file at `path` as UTF-8 text with plain line ends; false with the reason when it
    // cannot be read, so an unreadable file is not mistaken for an empty one.
    static bool readHostsFile(const QString& path, QString* text, QString* error);
    ToolResult saveHosts(const QString& content);
    // Backs the file at `path` up to "<path>.bak", then replaces it atomically with
    // `content`; leaves it untouched when the backup cannot be made. Empty message on success.
    static ToolResult replaceHostsFile(const QString& path, const QString& content);

    ToolResult flushDns();
    static QStringList activeInterfaceNames();
    ToolResult setDnsServers(const QString& primary, const QString& secondary);

signals:
    void keepAwakeChanged(bool on);

private:
    bool m_keepAwake = false;
};

} // namespace tamberlode
