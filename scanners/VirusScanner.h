#pragma once

#include "core/CancellableWorker.h"
#include "scanners/DefenderStatus.h"
#include "scanners/VirusThreatItem.h"

class QProcess;

namespace tamberlode {

// Scan worker that drives Windows Defender through PowerShell and its command-line
// scanner. One object does one job: 0 status probe, 1 scan of the custom path file by file,
// 2 quick scan, 3 full scan (any other kind is a status probe). Made for one run on a
// thread of its own: process() once, cancel() from any thread.
class VirusScanner : public CancellableWorker {
    Q_OBJECT

public:
    // The kinds of job a scanner is made for; any other number is a status probe.
    enum Kind : qint32 {
        StatusProbe = 0,
        CustomPathScan = 1,
        QuickScan = 2,
        FullScan = 3,
    };

    VirusScanner(int kind, const QString& customPath, QObject* parent = nullptr);

signals:
    void heartbeat(int elapsedSec);
    void fileProgress(int done, int total, QString currentFile);
    void finished(DefenderStatus status, QList<VirusThreatItem> threats);
    void failed(QString reason);
    void cancelled();

public slots:
    void process();

private:
    void runDefenderScript();
    void scanCustomPath();
    // The files to scan below `path`; false when cancelled meanwhile.
    bool collectFiles(const QString& path, QStringList& files);
    // False (after emitting cancelled) when the scan was cancelled during this file.
    bool scanOneFile(const QString& scannerProgram, const QString& file, int done, int total);
    void emitParsed(QProcess& script);

    qint32 m_kind;
    QString m_customPath;
};

// Reads what the Defender script printed: fills the status (and the detections on
// success) and returns true, or fills `reason` and returns false.
bool parseDefenderOutput(const QByteArray& standardOutput, const QByteArray& standardError, DefenderStatus& status,
                         QList<VirusThreatItem>& threats, QString& reason);

} // namespace tamberlode
