#pragma once

#include "core/records/NetConnection.h"

#include <QString>

// Display texts shared by the lists, the monitor, the AI prompts and the MCP tools.
namespace tamberlode {

// ServiceState and ServiceStartType numbers; any other value gives an empty text.
QString formatServiceState(int state);
QString formatServiceStartType(int type);

// TcpState numbers; any other value gives an empty text.
QString formatTcpState(int state);
// "—" when there is no remote end (UDP, listening), "[addr]:port" for IPv6, else "addr:port".
QString formatRemoteEndpoint(const NetConnection& connection);
// A rate in KB/s: "12 KB/s" below 1024, "1.5 MB/s" from there on.
QString formatRate(double kbPerSecond);
// Used and total bytes in GiB with one decimal: "7.5 / 16.0 GB".
QString formatGigabytePair(quint64 usedBytes, quint64 totalBytes);
// A byte count in binary megabytes: "0 MB" for 0 or less, "12.3 MB" below 100 MB, "512 MB"
// below 1024 MB, then "1.50 GB".
QString formatTotalSize(qint64 bytes);
// The file name of a path with "/" separators: the text after the last "/", the whole text
// when there is none.
QString fileNameOfSlashPath(const QString& path);

// Megabytes with one decimal below 100 and none from 100 up, followed by " MB"; the choice is
// made on the unrounded value, so 99.99 reads "100.0 MB".
QString formatMegabytes(double megabytes);
// As formatMegabytes below 1024 MB; from there gigabytes with two decimals and " GB".
QString formatMegabytesOrGigabytes(double megabytes);

// A process's memory in MB, never a larger unit: "—" for 0 bytes or less.
QString formatMemoryMB(qint64 bytes);
// A process's CPU share with one decimal and "%"; "—" while it has no sample (below 0).
QString formatCpuPercent(double percent);

// The tag before a name that lives in the machine's ("[系统] ") or the current user's
// ("[用户] ") part of the system, as log entries and the undo question show it.
QString formatScopeTag(bool machineWide);

} // namespace tamberlode
