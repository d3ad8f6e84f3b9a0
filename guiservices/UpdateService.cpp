/*
 * Moves an update through phases: a check ends in Available or Idle, a download in Ready or back
 * in Available, and an install passes through Installing and returns to Ready. Network steps are
 * asynchronous and continue in the reply handlers, with setPhase() announcing each change. The
 * manifest's version and address are kept for downloadUpdate(), and the saved file's path for
 * installAndRestart(), so the three steps have to run in that order. From Downloading onwards
 * isBusy() turns new checks and downloads away.
 */
#include "guiservices/UpdateService.h"

#include "core/AppIdentity.h"
#include "core/AtomicFileWriter.h"
#include "core/JsonFields.h"
#include "core/records/SignatureStatus.h"
#include "services/SignatureService.h"

#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>

namespace tamberlode {

namespace {

const QString kLastCheckKey = QStringLiteral("update/lastCheckAt");
constexpr qint64 kThrottleMs = 86399999; // just under 24 hours
// A stalled server must not leave the badge waiting for ever; the timer restarts with every
// byte received, so a slow but moving download is not cut off.
constexpr int kStallTimeoutMs = 30000;

QNetworkRequest makeRequest(const QUrl& url, const QString& agent)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("TamberLode/%1 (%2)").arg(kApplicationVersion, agent));
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kStallTimeoutMs);
    return request;
}

} // namespace

// The server macro must expand to a string literal, as QStringLiteral accepts nothing else.
UpdateService::UpdateService()
    : m_server(QStringLiteral(TAMBERLODE_UPDATE_SERVER))
    , m_openInstaller([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
}

QString UpdateService::currentVersion()
{
    return kApplicationVersion;
}

void UpdateService::setInstallerOpener(InstallerOpener opener)
{
    m_openInstaller = std::move(opener);
}

void UpdateService::setServerForTesting(const QUrl& base)
{
    // manifestUrl() appends a path that begins with a slash, so one at the end of the base would
    // be doubled.
    m_server = base.toString(QUrl::StripTrailingSlash);
    m_allowLoopbackHttp = true;
}

QUrl UpdateService::manifestUrl() const
{
    return QUrl(m_server + QStringLiteral("/tamberlode/update.json"));
}

std::optional<UpdateService::Version> UpdateService::parseVersion(const QString& text)
{
    // The pattern is not anchored, so text around the numbers is ignored: "v1.4.2-beta" reads as
    // 1, 4, 2 and equals the plain 1.4.2. "1.4" has too few parts and gives no version.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    Version version{};
    for (int i = 0; i < 3; ++i)
        version[i] = match.captured(i + 1).toInt(); // too large for an int: 0
    return version;
}

int UpdateService::compareVersions(const QString& remote, const QString& local)
{
    const auto r = parseVersion(remote);
    const auto l = parseVersion(local);
    if (!r || !l || *r == *l)
        return 0;
    // Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.9, which a
    // comparison as text would get wrong.
    return *r > *l ? 1 : -1;
}

bool UpdateService::isBusy() const
{
    // Ready counts as busy because a new check would replace the phase that installAndRestart()
    // insists on.
    return m_phase == Downloading || m_phase == Ready || m_phase == Installing;
}

void UpdateService::setPhase(Phase phase, int pct)
{
    m_phase = phase;
    m_percent = pct;
    // Emitted even when the phase stays the same, which is how download progress reaches
    // listeners. Calls that pass no percentage reset it to -1.
    emit phaseChanged(phase, pct);
}

void UpdateService::autoCheck()
{
    // A missing entry reads as 0 and means no check so far. A check 10 hours ago holds this one
    // off; one exactly 24 hours ago, 86400000 ms, does not.
    const qint64 last = QSettings().value(kLastCheckKey, 0).toLongLong();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A time after now was written while the clock ran ahead; it must not hold checks off for good.
    if (last > 0 && last <= now && now - last <= kThrottleMs) {
        qInfo().noquote()
            << QStringLiteral("[Update] check throttled · last %1h ago").arg((now - last) / 3600000.0, 0, 'f', 1);
        return;
    }
    check(false);
}

void UpdateService::checkNow()
{
    check(true);
}

void UpdateService::check(bool manual)
{
    if (isBusy()) {
        qInfo().noquote() << "[Update] check skipped · phase busy";
        return;
    }
    setPhase(Checking);
    QNetworkRequest request = makeRequest(manifestUrl(), QStringLiteral("UpdateChecker"));
    // Asks for a fresh copy, so that a cached manifest does not hide a new version.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qInfo().noquote() << QStringLiteral("[Update] GET %1 · manual=%2")
                             .arg(request.url().toString(), manual ? QStringLiteral("true") : QStringLiteral("false"));
    QNetworkReply* reply = m_network.get(request);
    // The manual flag travels with its own reply, so the handler knows whether someone is waiting
    // for an answer.
    connect(reply, &QNetworkReply::finished, this, [this, reply, manual] { onManifestReply(reply, manual); });
}

void UpdateService::failCheck(const QString& reason, bool manual)
{
    // The phase settles before the signal, so a listener that reads phase() sees Idle. Automatic
    // checks fail without a signal of their own.
    setPhase(Idle);
    if (manual)
        emit checkFailed(reason);
}

void UpdateService::onManifestReply(QNetworkReply* reply, bool manual)
{
    // Scheduled first so that every return below releases the reply. The deletion waits for the
    // event loop, which keeps the reply readable here and avoids destroying it inside its own
    // signal.
    reply->deleteLater();
    // Stored before the outcome is known, so a failed check also holds off automatic ones for a
    // day; checkNow() does not look at this time.
    QSettings().setValue(kLastCheckKey, QDateTime::currentMSecsSinceEpoch());
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = QStringLiteral("网络异常, 无法连接更新服务器: %1").arg(reply->errorString());
        qWarning().noquote() << "[Update] check failed:" << reason;
        failCheck(reason, manual);
        return;
    }
    const QByteArray body = reply->readAll();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Broken JSON leaves a null document and a top-level array is not an object, so both end here.
    if (!document.isObject()) {
        const QString reason = QStringLiteral("更新清单格式错误: %1").arg(parseError.errorString());
        qWarning().noquote() << "[Update] manifest parse failed:" << reason
                             << "· body =" << QString::fromUtf8(body.left(200));
        failCheck(reason, manual);
        return;
    }
    const QJsonObject manifest = document.object();
    const QString version = json::string(manifest, QStringLiteral("version"));
    if (version.isEmpty()) {
        failCheck(QStringLiteral("更新清单缺少 version 字段"), manual);
        return;
    }
    const int cmp = compareVersions(version, currentVersion());
    qInfo().noquote()
        << QStringLiteral("[Update] local=%1 remote=%2 cmp=%3").arg(currentVersion(), version, QString::number(cmp));
    // Zero also covers a version without three numbers, which therefore reads as no update and not
    // as a failed check.
    if (cmp <= 0) {
        setPhase(Idle);
        if (manual)
            emit noUpdate(currentVersion());
        return;
    }
    // The fields are filled before the phase changes, so a listener to phaseChanged already reads
    // the new version and notes.
    m_latestVersion = version;
    m_notes = json::string(manifest, QStringLiteral("notes"));
    m_downloadUrl = json::string(manifest, QStringLiteral("download_url"));
    setPhase(Available);
    emit updateAvailable(version, m_notes, m_downloadUrl, json::string(manifest, QStringLiteral("pub_date")));
}

bool UpdateService::isAllowedDownload(const QUrl& url) const
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    return m_allowLoopbackHttp && url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void UpdateService::downloadUpdate()
{
    if (m_downloadUrl.isEmpty()) {
        qWarning().noquote() << "[Update] downloadUpdate called with no pending url";
        return;
    }
    if (isBusy())
        return;
    const QUrl url(m_downloadUrl);
    const auto version = parseVersion(m_latestVersion);
    // A refusal comes before setPhase(), so the phase stays as it was.
    if (!version || !isAllowedDownload(url)) {
        qWarning().noquote() << "[Update] download refused · not an https address:" << m_downloadUrl;
        emit downloadFailed(QStringLiteral("更新下载地址不是 HTTPS, 已拒绝下载"));
        return;
    }
    // Only the parsed numbers name the file, so no text from the manifest reaches the path.
    const QString fileName =
        QStringLiteral("TamberLode-Setup-v%1.%2.%3.exe")
            .arg(QString::number((*version)[0]), QString::number((*version)[1]), QString::number((*version)[2]));
    // A manifest version of "v2.03.1-rc" gives TamberLode-Setup-v2.3.1.exe. Downloading the same
    // version again writes to the same path.
    const QString target = QDir(QDir::tempPath()).filePath(fileName);
    qInfo().noquote() << QStringLiteral("[Update] download GET %1 → %2").arg(url.toString(), target);
    setPhase(Downloading, 0);
    QNetworkReply* reply = m_network.get(makeRequest(url, QStringLiteral("Updater")));
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, and the percentage then stays at 0.
        // Multiplying before dividing keeps the integer result useful: 50 of 200 bytes gives 25.
        if (total > 0)
            setPhase(Downloading, int(received * 100 / total));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, target] { onDownloadReply(reply, target); });
}

void UpdateService::failDownload(const QString& reason)
{
    // The address is still held, so going back to Available lets downloadUpdate() be called again
    // without a new check.
    setPhase(Available);
    emit downloadFailed(reason);
}

void UpdateService::onDownloadReply(QNetworkReply* reply, const QString& target)
{
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[Update] download failed:" << reply->errorString();
        failDownload(reply->errorString());
        return;
    }
    // The body stays in memory until the reply has finished and is written in one go, so a broken
    // transfer leaves no partial installer at the target.
    if (!AtomicFileWriter::write(target, reply->readAll())) {
        const QString reason = QStringLiteral("无法写入临时文件: %1").arg(target);
        qWarning().noquote() << "[Update]" << reason;
        failDownload(reason);
        return;
    }
    // Set before Ready is announced, because installAndRestart() needs both and a listener may
    // call it straight from the signal.
    m_downloadedPath = target;
    qInfo().noquote()
        << QStringLiteral("[Update] downloaded · %1 (%2 bytes)").arg(target, QString::number(QFileInfo(target).size()));
    setPhase(Ready);
}

void UpdateService::installAndRestart()
{
    if (m_phase != Ready || m_downloadedPath.isEmpty()) {
        qWarning().noquote() << "[Update] installAndRestart called but not Ready";
        return;
    }
    // Past the signature cache: the file on disk is what gets started, and a download that
    // replaced it must be judged afresh.
    const int status = SignatureService::instance().verifyUncached(m_downloadedPath);
    // Every status other than Signed blocks the start, including those that mean the check itself
    // gave no result.
    if (status != SignatureStatus::Signed) {
        qWarning().noquote() << "[Update] installer not started, signature not verified:" << m_downloadedPath
                             << "status" << status;
        // Forgetting the path and leaving Ready means the refused file cannot be tried again; only
        // a new download leads back here.
        m_downloadedPath.clear();
        failDownload(QStringLiteral("安装包数字签名校验未通过, 已阻止运行, 请重新下载"));
        return;
    }
    setPhase(Installing);
    // The opener is tested first because calling an empty std::function throws.
    if (!m_openInstaller || !m_openInstaller(m_downloadedPath))
        qWarning().noquote() << "[Update] could not start the installer:" << m_downloadedPath;
    // Back to Ready whether or not the installer started, so the user can launch the same file
    // again; the signature is then verified anew.
    setPhase(Ready);
}

} // namespace tamberlode
