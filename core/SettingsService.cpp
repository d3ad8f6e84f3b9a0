#include "core/SettingsService.h"

#include "platform/Dpapi.h"
#include "platform/Platform.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QSettings>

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

int clampMonitorInterval(int ms) { return qBound(500, ms, 5000); }
int clampRingBufferSize(int n) { return qBound(100, n, 10000); }
// 0 or less switches the alert off.
int clampThreshold(int pct) { return pct <= 0 ? 0 : qBound(50, pct, 100); }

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

void writeKey(const QString& key, const QVariant& value)
{
    QSettings store;
    store.setValue(key, value);
}

} // namespace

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
    emit (this->*changed)(value);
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
        m_mcpHttpTokenStored = true;
        writeKey(kTokenKey, QString());
    } else {
        const QByteArray sealed = platform::Dpapi::protect(token.toUtf8());
        m_mcpHttpTokenStored = !sealed.isEmpty();
        if (!m_mcpHttpTokenStored)
            qWarning() << "[SettingsService] MCP HTTP token 无法加密保存, 仅在本次运行中有效";
        else
            writeKey(kTokenKey, kProtectedPrefix + QString::fromLatin1(sealed));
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
