/*
 * Runs one Defender job in external processes and reports the outcome through signals. Status,
 * quick and full jobs run a PowerShell script that prints one JSON object. A custom path is first
 * expanded to a list of files, which go to MpCmdRun.exe one by one; the same script then collects
 * the detections recorded since shortly before the first of them. Both ways meet in emitParsed(),
 * and a run ends with exactly one of finished, failed or cancelled, on which the thread that
 * carries the worker quits.
 */
#include "scanners/VirusScanner.h"

#include "core/JsonFields.h"
#include "platform/FileTreeWalker.h"
#include "platform/Platform.h"
#include "scanners/ScannerRecords.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace tamberlode {

namespace {

// All waits are in milliseconds. A poll interval is also about the longest time a cancel goes
// unnoticed in that loop: 200 for the script, 100 for a single file.
constexpr int kScriptStartMs = 15000;
constexpr int kScriptPollMs = 200;
constexpr int kScriptKillWaitMs = 3000;
constexpr int kCollectWaitMs = 60000;
constexpr int kFileScanStartMs = 10000;
constexpr int kFileScanPollMs = 100;
constexpr int kFileScanKillWaitMs = 1000;
// Files found between two counting updates, so that a large tree does not flood the receiver: 1200
// files give two updates, at 500 and at 1000.
constexpr int kCountingProgressEvery = 500;

const char* const kPowerShellMissing = "无法启动 PowerShell(系统缺少 PowerShell?)";

// Reads Defender's state and, for a scan, the detections since its start; prints one JSON
// line. Every failing command ends in the catch branch.
const char* const kDefenderScript = R"PS(
$ErrorActionPreference = 'Stop'
[Console]::OutputEncoding = [System.Text.Encoding]::UTF8
$result = [ordered]@{ ok = $false; error = ''; available = $false; realtime = $false; engine = ''; sigver = ''; sigdate = ''; threats = @() }
try {
    $status = Get-MpComputerStatus
    $result.available = $true
    $result.realtime = [bool]$status.RealTimeProtectionEnabled
    $result.engine = [string]$status.AMEngineVersion
    $result.sigver = [string]$status.AntivirusSignatureVersion
    if ($status.AntivirusSignatureLastUpdated) {
        $result.sigdate = $status.AntivirusSignatureLastUpdated.ToString('yyyy-MM-dd HH:mm')
    }
    $start = $null
    switch ($env:TAMBERLODE_SCAN_KIND) {
        'quick' { $start = Get-Date; Start-MpScan -ScanType QuickScan }
        'full' { $start = Get-Date; Start-MpScan -ScanType FullScan }
        'custom-collect' { $start = [datetime]::Parse($env:TAMBERLODE_SCAN_SINCE) }
    }
    if ($start) {
        $known = @{}
        foreach ($t in @(Get-MpThreat)) {
            if ($t) { $known[[string]$t.ThreatID] = $t }
        }
        $found = @()
        foreach ($d in @(Get-MpThreatDetection)) {
            if (-not $d -or -not $d.InitialDetectionTime -or $d.InitialDetectionTime -lt $start) { continue }
            $t = $known[[string]$d.ThreatID]
            $severity = ''
            if ($t) {
                $severity = switch ([int]$t.SeverityID) {
                    1 { '低' } 2 { '中' } 4 { '高' } 5 { '严重' } default { '级别' + $t.SeverityID }
                }
            }
            $action = switch ([int]$d.ThreatStatusID) {
                0 { '未知' } 1 { '已检测' } 2 { '已清除' } 3 { '已隔离' } 4 { '已删除' } 5 { '已允许' }
                6 { '已阻止' } 102 { '隔离失败' } 103 { '删除失败' } 105 { '已放弃' }
                default { '状态' + $d.ThreatStatusID }
            }
            $time = ''
            if ($d.InitialDetectionTime) { $time = $d.InitialDetectionTime.ToString('yyyy-MM-dd HH:mm:ss') }
            $name = 'ThreatID ' + $d.ThreatID
            if ($t) { $name = [string]$t.ThreatName }
            $found += [ordered]@{
                file = (@($d.Resources) -join '; ')
                name = $name
                severity = $severity
                action = $action
                time = $time
            }
        }
        $result.threats = $found
    }
    $result.ok = $true
} catch {
    $result.error = $_.Exception.Message
}
$result | ConvertTo-Json -Compress -Depth 5
)PS";

// The words must match the cases of the script's switch. "status" matches none of them, so $start
// stays null there and the detection part is skipped; an unknown kind such as 7 takes the same
// way.
QString scriptKindValue(int kind)
{
    switch (kind) {
    case VirusScanner::CustomPathScan: return QStringLiteral("custom-collect");
    case VirusScanner::QuickScan: return QStringLiteral("quick");
    case VirusScanner::FullScan: return QStringLiteral("full");
    case VirusScanner::StatusProbe:
    default: return QStringLiteral("status");
    }
}

// PowerShell's -EncodedCommand takes Base64 over UTF-16LE, so each unit is written low byte first
// whatever the machine's byte order: 'A' (0x0041) becomes 41 00. In this form the script's quotes,
// line breaks and Chinese text need no command-line quoting.
QString encodedScript()
{
    const QString script = QString::fromUtf8(kDefenderScript);
    QByteArray utf16le;
    utf16le.reserve(script.size() * 2);
    for (QChar c : script) {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(utf16le.toBase64());
}

// Starts the Defender script; false when it did not start within the limit. Where the
// platform has no Defender, nothing is started and the failure is immediate.
bool startScript(QProcess& process, int kind, const QString& since = {})
{
    if (!platform::supportsDefender())
        return false;
    // The kind and the start time travel in the child's environment, so the script text stays
    // constant and needs no escaping. The copy of the system environment is needed because
    // setProcessEnvironment() replaces the whole set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAMBERLODE_SCAN_KIND"), scriptKindValue(kind));
    if (!since.isEmpty())
        environment.insert(QStringLiteral("TAMBERLODE_SCAN_SINCE"), since);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("powershell"),
                  {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
                   QStringLiteral("Bypass"), QStringLiteral("-EncodedCommand"), encodedScript()},
                  QIODevice::ReadWrite);
    return process.waitForStarted(kScriptStartMs);
}

// MpCmdRun.exe of the newest platform folder that has one, else the one under Program
// Files; empty when there is none.
QString findCommandLineScanner()
{
    if (!platform::supportsDefender())
        return {};
    const QDir platformDir(qEnvironmentVariable("ProgramData")
                           + QStringLiteral("/Microsoft/Windows Defender/Platform"));
    if (platformDir.exists()) {
        const QStringList versions =
            platformDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& version : versions) {
            for (const QString& relative : {QStringLiteral("/MpCmdRun.exe"), QStringLiteral("/X86/MpCmdRun.exe")}) {
                const QString candidate = platformDir.filePath(version) + relative;
                if (QFileInfo::exists(candidate))
                    return candidate;
            }
        }
        return {};
    }
    const QString fallback = qEnvironmentVariable("ProgramFiles") + QStringLiteral("/Windows Defender/MpCmdRun.exe");
    return QFileInfo::exists(fallback) ? fallback : QString();
}

} // namespace

// Fails in two stages: output that is no JSON object, explained by the error stream if it has
// text, and an object whose ok is false, explained by the script's own error. In the second case
// the status has already been filled in. Detections are appended, not assigned, so the caller
// passes an empty list; on failure the list is left as it was.
bool parseDefenderOutput(const QByteArray& standardOutput, const QByteArray& standardError, DefenderStatus& status,
                         QList<VirusThreatItem>& threats, QString& reason)
{
    const QJsonDocument document = QJsonDocument::fromJson(standardOutput.trimmed());
    if (!document.isObject()) {
        const QString errorText = QString::fromUtf8(standardError).trimmed();
        reason = errorText.isEmpty() ? QStringLiteral("无法解析 Defender 输出")
                                     : QStringLiteral("Defender 调用失败: %1").arg(errorText);
        return false;
    }
    const QJsonObject result = document.object();
    status.available = json::boolean(result, QStringLiteral("available"), false);
    status.realtime = json::boolean(result, QStringLiteral("realtime"), false);
    status.engine = json::string(result, QStringLiteral("engine"));
    status.sigver = json::string(result, QStringLiteral("sigver"));
    status.sigdate = json::string(result, QStringLiteral("sigdate"));
    // The script sets available as soon as Get-MpComputerStatus has returned, before it starts any
    // scan. That separates a later command that failed, reported by its own message, from a
    // Defender that did not answer at all.
    if (!json::boolean(result, QStringLiteral("ok"), false)) {
        const QString errorText = json::string(result, QStringLiteral("error"));
        if (status.available)
            reason = errorText.isEmpty() ? QStringLiteral("Defender 扫描失败") : errorText;
        else
            reason = QStringLiteral("系统 Defender 未激活或不可用(可能已被第三方杀软接管)。%1").arg(errorText);
        return false;
    }
    // PowerShell writes an array of one as the bare object.
    const QJsonValue found = result.value(QStringLiteral("threats"));
    // Anything else, such as null or a missing key, counts as no detections.
    const QJsonArray detections = found.isArray() ? found.toArray()
        : found.isObject()                        ? QJsonArray{found}
                                                  : QJsonArray{};
    for (const QJsonValue& value : detections) {
        const QJsonObject detection = value.toObject();
        // The order must follow the fields of VirusThreatItem: all five are strings, so a swapped
        // pair would still compile.
        threats.append(
            {json::string(detection, QStringLiteral("file")), json::string(detection, QStringLiteral("name")),
             json::string(detection, QStringLiteral("severity")), json::string(detection, QStringLiteral("action")),
             json::string(detection, QStringLiteral("time"))});
    }
    return true;
}

VirusScanner::VirusScanner(int kind, const QString& customPath, QObject* parent)
    : CancellableWorker(parent)
    , m_kind(kind)
    , m_customPath(customPath)
{
    registerScannerMetaTypes();
}

// Blocks its thread until the job has ended, without going back to the event loop. Cancellation is
// therefore polled with isCancelled() and could not arrive as a queued call.
void VirusScanner::process()
{
    if (m_kind == CustomPathScan)
        scanCustomPath();
    else
        runDefenderScript();
}

// Called once the script has ended or its collecting time has run out. Output that is still empty
// or cut short by then does not parse as an object, so such a run ends in failed.
void VirusScanner::emitParsed(QProcess& script)
{
    const QByteArray standardError = script.readAllStandardError();
    const QByteArray standardOutput = script.readAllStandardOutput();
    DefenderStatus status;
    QList<VirusThreatItem> threats;
    QString reason;
    if (parseDefenderOutput(standardOutput, standardError, status, threats, reason))
        emit finished(status, threats);
    else
        emit failed(reason);
}

void VirusScanner::runDefenderScript()
{
    QProcess script;
    if (!startScript(script, m_kind)) {
        emit failed(QString::fromUtf8(kPowerShellMissing));
        return;
    }
    const bool beats = m_kind == QuickScan || m_kind == FullScan;
    QElapsedTimer elapsed;
    elapsed.start();
    // Starting at -1 lets the first beat go out for second 0. About five polls fall into each
    // second, and only the first of them emits; after a delayed poll the missed seconds are
    // skipped, not made up.
    qint64 lastBeat = -1;
    // A scan runs as long as Defender needs; only the user ends it early.
    while (!script.waitForFinished(kScriptPollMs)) {
        if (isCancelled()) {
            // kill() does not wait for the process to end. The bounded wait gives it time to do so
            // before cancelled is emitted and the thread is told to quit.
            script.kill();
            script.waitForFinished(kScriptKillWaitMs);
            emit cancelled();
            return;
        }
        const qint64 seconds = elapsed.elapsed() / 1000;
        if (beats && seconds != lastBeat) {
            lastBeat = seconds;
            emit heartbeat(int(seconds));
        }
    }
    // A cancel that arrives after the last poll is not looked at here: the finished script's
    // result is still reported.
    emitParsed(script);
}

bool VirusScanner::collectFiles(const QString& path, QStringList& files)
{
    if (QFileInfo(path).isFile()) {
        files << QDir::toNativeSeparators(path);
        return true;
    }
    // The visitor returns false to stop the walk and true to go on, also for an entry it leaves
    // out. The caller takes a false result as a cancel.
    return platform::FileTreeWalker::walk(path, [&](const platform::FileTreeEntry& entry) {
        if (isCancelled())
            return false;
        // A name that does not decode cannot be handed to the scanner as a QString argument. It is
        // left out of the list and so of the total as well.
        if (!entry.nameDecodes)
            return true;
        files << QDir::toNativeSeparators(entry.path());
        // The total is unknown while counting, so both numbers are 0 and the text takes the place
        // of the file name. During scanning the total is at least 1, which lets a receiver tell
        // the two phases apart.
        if (files.size() % kCountingProgressEvery == 0)
            emit fileProgress(0, 0, QStringLiteral("正在统计文件… 已发现 %1 个").arg(files.size()));
        return true;
    });
}

bool VirusScanner::scanOneFile(const QString& scannerProgram, const QString& file, int done, int total)
{
    // Sent before the scan, so `done` is the number of the file in hand and not of those
    // completed: with three files, 3 of 3 goes out while the third is still to be scanned.
    emit fileProgress(done, total, file);
    QProcess scanner;
    // Passing the arguments as a list keeps a path with spaces one argument.
    scanner.start(
        scannerProgram,
        {QStringLiteral("-Scan"), QStringLiteral("-ScanType"), QStringLiteral("3"), QStringLiteral("-File"), file});
    // A scanner that does not start is passed over; its verdict is collected afterwards
    // from Defender's detection list, so its exit code and output are not needed.
    if (!scanner.waitForStarted(kFileScanStartMs))
        return true;
    while (!scanner.waitForFinished(kFileScanPollMs)) {
        // waitForFinished() also returns false when the process is no longer running. Without this
        // test, such a process would keep the loop turning until a cancel.
        if (scanner.state() == QProcess::NotRunning)
            break;
        if (isCancelled()) {
            scanner.kill();
            scanner.waitForFinished(kFileScanKillWaitMs);
            emit cancelled();
            return false;
        }
    }
    return true;
}

void VirusScanner::scanCustomPath()
{
    const QString path = m_customPath.trimmed();
    if (path.isEmpty()) {
        emit failed(QStringLiteral("扫描路径为空"));
        return;
    }
    // Looked up before the files are collected, so a machine without the tool fails at once and
    // not after a long walk.
    const QString scannerProgram = findCommandLineScanner();
    if (scannerProgram.isEmpty()) {
        emit failed(QStringLiteral("未找到 Windows Defender 命令行工具(MpCmdRun.exe),无法逐文件扫描"));
        return;
    }
    QStringList files;
    if (!collectFiles(path, files)) {
        emit cancelled();
        return;
    }
    // Detections of the last moments before the scan count too: Defender may have acted
    // on a file while it was being collected.
    const QString since = QDateTime::currentDateTime().addSecs(-5).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const QString nativeScanner = QDir::toNativeSeparators(scannerProgram);
    // An empty folder gives no rounds; the script still runs afterwards and reports the status
    // with whatever detections fall into the window.
    for (int i = 0; i < files.size(); ++i) {
        if (isCancelled()) {
            emit cancelled();
            return;
        }
        // False means that cancelled has already been emitted, so it must not be emitted again
        // here.
        if (!scanOneFile(nativeScanner, files[i], i + 1, int(files.size())))
            return;
    }
    // The loop tests only before and during a file. This catches a cancel that came as the last
    // one ended, before PowerShell is started.
    if (isCancelled()) {
        emit cancelled();
        return;
    }
    QProcess script;
    // `since` is local time without a zone, which the script's Parse reads as local too. If
    // scanning begins at 10:00:05, it is 10:00:00: a detection at that second counts, one at
    // 09:59:59 is skipped.
    if (!startScript(script, m_kind, since)) {
        emit failed(QString::fromUtf8(kPowerShellMissing));
        return;
    }
    // Not cancellable: collecting is short, and an abandoned run is killed with `script`.
    script.waitForFinished(kCollectWaitMs);
    emitParsed(script);
}

} // namespace tamberlode
