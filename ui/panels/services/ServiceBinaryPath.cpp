/*
 * Reduces a registered command line to a file path by taking a quoted beginning, or else expanding
 * the text first and then cutting off the arguments.
 */
#include "ui/panels/services/ServiceBinaryPath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tamberlode::servicebinary {

namespace {

// Only as the first component: a folder such as "D:\Tools\SystemRootKit" is no system root.
const QRegularExpression& leadingSystemRoot()
{
    // The lookahead leaves the next backslash out of the match, so with the root C:\Windows
    // "\SystemRoot\a.sys" becomes "C:\Windows\a.sys".
    static const QRegularExpression pattern(QStringLiteral("^\\\\SystemRoot(?=\\\\|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& binaryWithArguments()
{
    // The lazy match lets folders contain spaces: "C:/My App/svc.exe -k run" gives "C:/My
    // App/svc.exe".
    static const QRegularExpression pattern(QStringLiteral("^(.+?\\.(?:exe|dll|sys))(?:\\s|$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

QString expandServicePath(QString path)
{
    const QString sysRoot = qEnvironmentVariable("SystemRoot");
    QString windir = qEnvironmentVariable("windir");
    if (windir.isEmpty())
        windir = sysRoot;
    if (!sysRoot.isEmpty()) {
        path.replace(QStringLiteral("%SystemRoot%"), sysRoot, Qt::CaseInsensitive);
        // Spliced in by position: a replacement text would read the root's backslashes as escapes.
        const QRegularExpressionMatch leading = leadingSystemRoot().match(path);
        if (leading.hasMatch())
            path.replace(0, leading.capturedLength(), sysRoot);
    }
    if (!windir.isEmpty())
        path.replace(QStringLiteral("%windir%"), windir, Qt::CaseInsensitive);
    if (path.startsWith(QStringLiteral("\\??\\")))
        path.remove(0, 4);
    return QDir::fromNativeSeparators(path.trimmed());
}

QString resolveBinaryPath(const ServiceItem& service)
{
    const QString raw = service.binaryPath.trimmed();
    if (raw.isEmpty())
        return QString();
    if (raw.startsWith(QLatin1Char('"'))) {
        // An unclosed quote gives -1 and an empty pair gives 1; both fall through to the unquoted
        // handling.
        const qsizetype closing = raw.indexOf(QLatin1Char('"'), 1);
        if (closing > 1)
            return expandServicePath(raw.mid(1, closing - 1));
    }
    const QString expanded = expandServicePath(raw);
    const QRegularExpressionMatch match = binaryWithArguments().match(expanded);
    if (match.hasMatch())
        return match.captured(1).trimmed();
    // Without a known extension, nothing marks where arguments begin, so the text counts only as a
    // whole.
    const QFileInfo info(expanded);
    return info.exists() ? info.absoluteFilePath() : QString();
}

} // namespace tamberlode::servicebinary
