#pragma once

#include "core/Singleton.h"
#include "core/records/ToolResult.h"

#include <QObject>
#include <QString>

namespace tamberlode {

// The user's preferences in memory, validated, written to QSettings and announced by signal.
// A setter normalises, returns when nothing changed, writes the key, and only then emits.
class SettingsService : public QObject, public Singleton<SettingsService> {
    Q_OBJECT
public:
    // Reads the store; reached through instance() (tests build their own over a sandbox).
    SettingsService();

    int monitorIntervalMs() const { return m_monitorIntervalMs; }
    int alertRingBufferSize() const { return m_alertRingBufferSize; }
    int cpuThresholdPercent() const { return m_cpuThresholdPercent; }
    int memThresholdPercent() const { return m_memThresholdPercent; }
    QString mcpHttpToken() const { return m_mcpHttpToken; }
    // False when the last token set is not on disk and holds for this run only.
    bool mcpHttpTokenStored() const { return m_mcpHttpTokenStored; }
    QString themeMode() const { return m_themeMode; }
    bool startMinimized() const { return m_startMinimized; }

    void setMonitorIntervalMs(int ms);
    void setAlertRingBufferSize(int n);
    void setCpuThresholdPercent(int pct);
    void setMemThresholdPercent(int pct);
    void setMcpHttpToken(const QString& token);
    void setThemeMode(const QString& mode);
    void setStartMinimized(bool on);

    bool autoStart();
    ToolResult setAutoStart(bool on);

    // Keeps every QSettings of the process away from a settings file that is a FIFO or a
    // device (opening it would block). Called once by each program entry, before any QSettings.
    static void refuseSpecialStoreFiles();

    // 64 lower-case hexadecimal characters from the system's secure generator.
    static QString generateToken();

public slots:
    void onSystemThemeChanged(bool isDark);

signals:
    void monitorIntervalMsChanged(int ms);
    void alertRingBufferSizeChanged(int n);
    void cpuThresholdPercentChanged(int pct);
    void memThresholdPercentChanged(int pct);
    void mcpHttpTokenChanged(QString tok);
    void themeModeChanged(QString mode);
    void startMinimizedChanged(bool on);
    void autoStartChanged(bool on);

private:
    // Normalised value in: unchanged → nothing; else assign, write the key, then emit.
    template <typename T>
    void update(T& field, const T& value, const QString& key, void (SettingsService::*changed)(T));

    int m_monitorIntervalMs = 1000;
    int m_alertRingBufferSize = 1000;
    int m_cpuThresholdPercent = 80;
    int m_memThresholdPercent = 90;
    QString m_mcpHttpToken;
    bool m_mcpHttpTokenStored = true;
    QString m_themeMode = QStringLiteral("light");
    bool m_startMinimized = false;
    bool m_autoStart = false;
    bool m_autoStartKnown = false;
};

} // namespace tamberlode
