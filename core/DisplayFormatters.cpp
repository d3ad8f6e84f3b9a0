/*
 * Turns state numbers, rates and byte counts into display text. State numbers index fixed tables
 * through textAt, so a table's order must match its numbering. The byte-count functions handle
 * zero and negative input first, then convert to megabytes and share the same rounding helpers.
 */
#include "core/DisplayFormatters.h"

#include <array>

namespace tamberlode {

namespace {

template <std::size_t N>
QString textAt(const std::array<const char*, N>& texts, int index)
{
    // The check precedes the cast because -1 as size_t would be a huge index.
    if (index < 0 || index >= int(N))
        return {};
    return QString::fromUtf8(texts[std::size_t(index)]);
}

} // namespace

QString formatServiceState(int state)
{
    // The position is the state number: 0 gives "已停止", 3 gives "运行中". An entry inserted in the
    // middle would shift all later states.
    static constexpr std::array<const char*, 8> texts{"已停止",  "启动中…", "停止中…", "运行中",
                                                      "恢复中…", "暂停中…", "已暂停",  "未知"};
    return textAt(texts, state);
}

QString formatServiceStartType(int type)
{
    static constexpr std::array<const char*, 7> texts{"引导", "系统", "自动", "自动(延迟)", "手动", "已禁用", "未知"};
    return textAt(texts, type);
}

QString formatTcpState(int state)
{
    static constexpr std::array<const char*, 13> texts{"已关闭",     "监听中",     "SYN_SENT",   "SYN_RCVD", "已建立",
                                                       "FIN_WAIT_1", "FIN_WAIT_2", "CLOSE_WAIT", "CLOSING",  "LAST_ACK",
                                                       "TIME_WAIT",  "DELETE_TCB", "UNKNOWN"};
    return textAt(texts, state);
}

QString formatRemoteEndpoint(const NetConnection& connection)
{
    if (connection.protocol == NetProtocolUdp || connection.state == TcpListen)
        return QStringLiteral("—");
    // Brackets keep the port apart from the colons of an IPv6 address, as in "[::1]:443".
    const QString pattern = connection.family == NetFamilyIPv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2");
    // One substitution pass: a zone id such as "%1" in the address stays as it is.
    return pattern.arg(connection.remoteAddress, QString::number(connection.remotePort));
}

QString formatRate(double kbPerSecond)
{
    // The unit is chosen before rounding: 1023.6 still reads "1024 KB/s", while 1536 reads "1.5
    // MB/s".
    if (kbPerSecond < 1024)
        return QString::number(kbPerSecond, 'f', 0) + QStringLiteral(" KB/s");
    return QString::number(kbPerSecond / 1024, 'f', 1) + QStringLiteral(" MB/s");
}

QString formatGigabytePair(quint64 usedBytes, quint64 totalBytes)
{
    // A floating-point divisor keeps the fraction: 8053063680 bytes give 7.5.
    constexpr double bytesPerGb = 1024.0 * 1024.0 * 1024.0;
    return QString::asprintf("%.1f / %.1f GB", double(usedBytes) / bytesPerGb, double(totalBytes) / bytesPerGb);
}

QString fileNameOfSlashPath(const QString& path)
{
    // Without a slash lastIndexOf returns -1, so mid starts at 0 and keeps the whole text.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString formatMegabytes(double megabytes)
{
    return QString::number(megabytes, 'f', megabytes < 100 ? 1 : 0) + QStringLiteral(" MB");
}

QString formatMegabytesOrGigabytes(double megabytes)
{
    return megabytes < 1024 ? formatMegabytes(megabytes)
                            : QString::number(megabytes / 1024, 'f', 2) + QStringLiteral(" GB");
}

namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

} // namespace

QString formatTotalSize(qint64 bytes)
{
    // One byte already takes the other branch and reads "0.0 MB".
    return bytes <= 0 ? QStringLiteral("0 MB") : formatMegabytesOrGigabytes(double(bytes) / kBytesPerMegabyte);
}

QString formatMemoryMB(qint64 bytes)
{
    return bytes <= 0 ? QStringLiteral("—") : formatMegabytes(double(bytes) / kBytesPerMegabyte);
}

QString formatCpuPercent(double percent)
{
    // Zero is a real reading and shows as "0.0%".
    return percent < 0 ? QStringLiteral("—") : QString::number(percent, 'f', 1) + QLatin1Char('%');
}

QString formatScopeTag(bool machineWide)
{
    return machineWide ? QStringLiteral("[系统] ") : QStringLiteral("[用户] ");
}

} // namespace tamberlode
