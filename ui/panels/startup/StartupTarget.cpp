#include "ui/panels/startup/StartupTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tamberlode {

namespace {

QString withoutQuotes(const QString& text)
{
    if (!text.startsWith(QLatin1Char('"')))
        return text;
    const qsizetype closing = text.indexOf(QLatin1Char('"'), 1);
    // Arguments after the closing quote belong to the command, not to the file.
    return closing > 1 ? text.mid(1, closing - 1) : text.mid(1);
}

// A variable that is not set stays as written, so the path still reads as the user typed it.
QString expandVariables(const QString& text)
{
    static const QRegularExpression variable(QStringLiteral("%([^%]+)%"));
    QString expanded;
    qsizetype copiedUpTo = 0;
    QRegularExpressionMatchIterator matches = variable.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        expanded += text.mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        const QString value = qEnvironmentVariable(match.captured(1).toLocal8Bit().constData());
        expanded += value.isEmpty() ? match.captured(0) : value;
        copiedUpTo = match.capturedEnd();
    }
    return expanded + text.mid(copiedUpTo);
}

bool exists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

QString resolveStartupTarget(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    text = expandVariables(withoutQuotes(text));
    // The NT object prefix that drivers and some services carry in front of a DOS path.
    if (text.startsWith(QLatin1String("\\??\\")))
        text.remove(0, 4);
    text = QDir::fromNativeSeparators(text.trimmed());
    if (exists(text))
        return text;

    static const QRegularExpression leadingExe(QStringLiteral("^(.+?\\.exe)(?:\\s|$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = leadingExe.match(text);
    if (match.hasMatch() && exists(match.captured(1)))
        return match.captured(1);
    return {};
}

} // namespace tamberlode
