#include "core/SettingsService.h"

#include "platform/Dpapi.h"
#include "platform/Platform.h"
#include "platform/StoredFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>

namespace tamberlode {

namespace {

const QString kIntervalKey = QStringLiteral("monitor/intervalMs");
const QString kRingSizeKey = QStringLiteral("alert/ringBufferSize");
const QString kCpuThresholdKey = QStringLiteral("monitor/cpuThresholdPercent");
const QString kMemThresholdKey = QStringLiteral("monitor/memThresholdPercent");
const QString kTokenKey = QStringLiteral("mcp/httpToken");
const QString kThemeModeKey = QStringLiteral("ui/themeMode");
const QString kStartMinimizedKey = QStringLiteral("app/startMinimized");

// The token is a secret: it is stored under the user's key protection, behind this prefix.
// A value without it was written in the clear by an older version and is read as it stands.
const QString kProtectedPrefix = QStringLiteral("dpapi:");

int clampMonitorInterval(int ms)
{
    return qBound(500, ms, 5000);
}
int clampRingBufferSize(int n)
{
    return qBound(100, n, 10000);
}
// 0 or less switches the alert off.
int clampThreshold(int pct)
{
    return pct <= 0 ? 0 : qBound(50, pct, 100);
}

bool isValidThemeMode(const QString& mode)
{
    return mode == QLatin1String("light") || mode == QLatin1String("dark") || mode == QLatin1String("system");
}

QString readToken(const QSettings& store)
{
    const QString stored = store.value(kTokenKey).toString();
    if (!stored.startsWith(kProtectedPrefix))
        return stored;
    return QString::fromUtf8(platform::Dpapi::unprotect(stored.mid(kProtectedPrefix.size()).toLatin1()));
}

QStringList sortedKeys(const QSettings& store)
{
    QStringList keys = store.allKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A second name for the file as it is now: a hard link where the file system has them (it
// costs no space, which a full disk no longer has), a copy elsewhere.
bool secondName(const QString& path, const QString& name)
{
    std::error_code error;
    std::filesystem::create_hard_link(encoded(path), encoded(name), error);
    return !error || QFile::copy(path, name);
}

// The file a write really replaces: QSaveFile follows a chain of symbolic links (a dotfiles
// set-up) to the file it ends at and renames the new text over that one, so the old bytes to
// keep are that file's, not the link's.
QString writtenFile(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// A value as the file's text holds it, so that one read back from disk compares equal to the one
// in memory: the file keeps no types, and a list of one item reads back as that item.
QString storedText(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return value.toStringList().join(QLatin1Char('\n'));
    return value.toString();
}

// True when the bytes on disk hold every key and value the store has, the one just set included:
// a file cut short on a full disk may still hold every key, with the last value cut. A second
// QSettings of the same file would answer from Qt's cache of what was just written, so the file
// is parsed under a second name of its own.
bool readsBack(const QSettings& store, const QString& file)
{
    static int probes = 0;
    const QString probe = file
        + QStringLiteral(".check-%1-%2")
              .arg(QString::number(QCoreApplication::applicationPid()), QString::number(++probes));
    if (!secondName(file, probe))
        return store.status() == QSettings::NoError; // nothing more to learn without space
    bool same = false;
    {
        const QSettings disk(probe, QSettings::IniFormat);
        const QStringList keys = sortedKeys(store);
        same = sortedKeys(disk) == keys && std::all_of(keys.begin(), keys.end(), [&](const QString& key) {
                   return storedText(disk.value(key)) == storedText(store.value(key));
               });
    }
    QFile::remove(probe);
    return same;
}

// After a failed write: the kept second name goes, and the file gets its old bytes back when
// the write replaced it (a rename, which needs no space). False when the old bytes could not be
// put back; they then stay under `kept`.
bool restoreKept(const QString& file, const QString& kept)
{
    std::error_code error;
    // Still the same file (the write failed before replacing it): only the second name goes.
    // A rename would do nothing here, since both names are links to one file.
    if (std::filesystem::equivalent(encoded(kept), encoded(file), error)) {
        QFile::remove(kept);
        return true;
    }
    std::filesystem::rename(encoded(kept), encoded(file), error);
    return !error;
}

// Writes one key and tells whether it is really on disk. QSettings rewrites its whole file
// through QSaveFile, and on Qt 6.4 a full disk cuts the new file short while sync() still
// reports no error: the old settings would be gone. So the old file keeps a second name while
// the store writes, and gets its bytes back when the key does not read back from disk.
bool writeKey(const QString& key, const QVariant& value)
{
    QSettings store;
    store.setFallbacksEnabled(false); // the keys of this file alone, as the check reads them
    const QString path = store.fileName();
    const QString file = writtenFile(path);
    const QString kept = file + QStringLiteral(".keep");
    QFile::remove(kept);
    const bool hadFile = QFile::exists(file);
    if (hadFile && !secondName(file, kept)) {
        qWarning().noquote() << "[SettingsService] 无法保留原设置文件, 未写入" << key << "—" << path;
        return false;
    }
    store.setValue(key, value);
    store.sync();
    if (store.status() == QSettings::NoError && readsBack(store, file)) {
        QFile::remove(kept);
        return true;
    }
    if (!hadFile) {
        QFile::remove(file);
    } else if (!restoreKept(file, kept)) {
        qWarning().noquote() << "[SettingsService] 设置写入失败, 且无法恢复原设置文件, 原内容保留在" << kept << ":"
                             << key << "—" << path;
        return false;
    }
    qWarning().noquote() << "[SettingsService] 设置写入失败, 原设置文件保持不变:" << key << "—" << path;
    return false;
}

} // namespace

void SettingsService::refuseSpecialStoreFiles()
{
    // Where QSettings keeps this user's files: the application's and the organisation's.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString organization = QCoreApplication::organizationName();
    for (const QString& file : {folder + QLatin1Char('/') + organization + QLatin1Char('/')
                                    + QCoreApplication::applicationName() + QStringLiteral(".conf"),
                                folder + QLatin1Char('/') + organization + QStringLiteral(".conf")}) {
        if (!platform::isSpecialFile(file))
            continue;
        qWarning().noquote() << "[SettingsService] 设置文件不是普通文件, 已拒绝, 本次运行不读写设置:" << file;
        // QSettings would open it and wait for a writer forever. Below a non-directory
        // every open fails at once, so each QSettings of the process reads nothing and
        // reports its writes as failed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, file + QStringLiteral("/refused"));
        return;
    }
}

SettingsService::SettingsService()
{
    const QSettings store;
    m_monitorIntervalMs = clampMonitorInterval(store.value(kIntervalKey, 1000).toInt());
    m_alertRingBufferSize = clampRingBufferSize(store.value(kRingSizeKey, 1000).toInt());
    m_cpuThresholdPercent = clampThreshold(store.value(kCpuThresholdKey, 80).toInt());
    m_memThresholdPercent = clampThreshold(store.value(kMemThresholdKey, 90).toInt());
    m_mcpHttpToken = readToken(store);
    const QString mode = store.value(kThemeModeKey, QStringLiteral("light")).toString().toLower();
    m_themeMode = isValidThemeMode(mode) ? mode : QStringLiteral("light");
    m_startMinimized = store.value(kStartMinimizedKey, false).toBool();
}

template <typename T>
void SettingsService::update(T& field, const T& value, const QString& key, void (SettingsService::*changed)(T))
{
    if (value == field)
        return;
    field = value;
    writeKey(key, value);
    emit(this->*changed)(value);
}

void SettingsService::setMonitorIntervalMs(int ms)
{
    update(m_monitorIntervalMs, clampMonitorInterval(ms), kIntervalKey, &SettingsService::monitorIntervalMsChanged);
}

void SettingsService::setAlertRingBufferSize(int n)
{
    update(m_alertRingBufferSize, clampRingBufferSize(n), kRingSizeKey, &SettingsService::alertRingBufferSizeChanged);
}

void SettingsService::setCpuThresholdPercent(int pct)
{
    update(m_cpuThresholdPercent, clampThreshold(pct), kCpuThresholdKey, &SettingsService::cpuThresholdPercentChanged);
}

void SettingsService::setMemThresholdPercent(int pct)
{
    update(m_memThresholdPercent, clampThreshold(pct), kMemThresholdKey, &SettingsService::memThresholdPercentChanged);
}

void SettingsService::setMcpHttpToken(const QString& token)
{
    if (token == m_mcpHttpToken)
        return;
    m_mcpHttpToken = token;
    if (token.isEmpty()) {
        m_mcpHttpTokenStored = writeKey(kTokenKey, QString());
    } else {
        const QByteArray sealed = platform::Dpapi::protect(token.toUtf8());
        if (sealed.isEmpty())
            qWarning() << "[SettingsService] MCP HTTP token 无法加密保存, 仅在本次运行中有效";
        m_mcpHttpTokenStored = !sealed.isEmpty() && writeKey(kTokenKey, kProtectedPrefix + QString::fromLatin1(sealed));
    }
    emit mcpHttpTokenChanged(token);
}

void SettingsService::setThemeMode(const QString& mode)
{
    const QString normalized = mode.toLower();
    if (isValidThemeMode(normalized))
        update(m_themeMode, normalized, kThemeModeKey, &SettingsService::themeModeChanged);
}

void SettingsService::setStartMinimized(bool on)
{
    update(m_startMinimized, on, kStartMinimizedKey, &SettingsService::startMinimizedChanged);
}

bool SettingsService::autoStart()
{
    if (!m_autoStartKnown) {
        m_autoStart = platform::isAutoStartEnabled();
        m_autoStartKnown = true;
    }
    return m_autoStart;
}

ToolResult SettingsService::setAutoStart(bool on)
{
    const ToolResult result = platform::setAutoStart(on);
    if (result.ok) {
        m_autoStart = on;
        m_autoStartKnown = true;
        emit autoStartChanged(on);
    }
    return result;
}

QString SettingsService::generateToken()
{
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

void SettingsService::onSystemThemeChanged(bool)
{
    if (m_themeMode == QLatin1String("system"))
        emit themeModeChanged(m_themeMode);
}

} // namespace tamberlode
