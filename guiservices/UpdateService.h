#pragma once

#include "core/Singleton.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

class QNetworkReply;

namespace tamberlode {

// Keeps the program up to date: fetches the update manifest, compares its version with
// ours, downloads the installer it names to the temporary folder and, once its signature
// has been verified, hands it to the desktop to start.
class UpdateService : public QObject, public Singleton<UpdateService> {
    Q_OBJECT
public:
    enum Phase { Idle, Checking, Available, Downloading, Ready, Installing };
    Q_ENUM(Phase)

    // Starts the verified installer; the desktop's default file handler unless a test replaces it.
    using InstallerOpener = std::function<bool(const QString& path)>;

    UpdateService();

    static QString currentVersion();
    Phase phase() const { return m_phase; }
    // The last download percentage announced; -1 outside a download.
    int progressPercent() const { return m_percent; }
    QString latestVersion() const { return m_latestVersion; }
    QString notes() const { return m_notes; }

    void autoCheck();
    void checkNow();
    void check(bool manual);
    void downloadUpdate();
    void installAndRestart();

    void setInstallerOpener(InstallerOpener opener);

    // 1 when remote is newer than local, -1 when older, 0 when equal or either is not a version.
    static int compareVersions(const QString& remote, const QString& local);

    // Test seam: takes the manifest from `base` and also accepts plain-http downloads from a
    // loopback address, so a local test server can play the update server.
    void setServerForTesting(const QUrl& base);

signals:
    void updateAvailable(QString latestVersion, QString notes, QString downloadUrl, QString pubDate);
    void noUpdate(QString currentVersion);
    void checkFailed(QString reason);
    void phaseChanged(tamberlode::UpdateService::Phase phase, int pct);
    void downloadFailed(QString reason);

private:
    using Version = std::array<int, 3>;
    static std::optional<Version> parseVersion(const QString& text);

    bool isBusy() const;
    void setPhase(Phase phase, int pct = -1);
    QUrl manifestUrl() const;
    bool isAllowedDownload(const QUrl& url) const;
    void onManifestReply(QNetworkReply* reply, bool manual);
    void onDownloadReply(QNetworkReply* reply, const QString& target);
    void failCheck(const QString& reason, bool manual);
    void failDownload(const QString& reason);

    QNetworkAccessManager m_network{this};
    Phase m_phase = Idle;
    int m_percent = -1;
    QString m_latestVersion;
    QString m_notes;
    QString m_downloadUrl;
    QString m_downloadedPath;

    QString m_server;
    bool m_allowLoopbackHttp = false;
    InstallerOpener m_openInstaller;
};

} // namespace tamberlode
