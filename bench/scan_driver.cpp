// Our two scans as a command-line program, so that the scanner benchmark times them as
// whole processes, start-up included, like the tools it compares them with.
//
//   scan_driver dup ROOT          groups of identical files: one path a line, a blank line after each group
//   scan_driver walk ROOT MIN [LIMIT]
//                                 every file of at least MIN bytes (the LIMIT largest of them, as
//                                 the large-file page keeps its 500): its size and path a line

#include "scanners/DuplicateFileScanner.h"
#include "scanners/LargeFileScanner.h"
#include "scanners/ScannerRecords.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <limits>

using namespace tamberlode;

namespace {

void printLine(const QString& path, const QByteArray& prefix = {})
{
    const QByteArray line = prefix + QFile::encodeName(path);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
}

int findDuplicates(const QString& root)
{
    DuplicateFileScanner scanner(root, 1, std::numeric_limits<int>::max());
    bool done = false;
    QObject::connect(&scanner, &DuplicateFileScanner::finished, [&](const QList<DuplicateFileItem>& items, int, int) {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i > 0 && items.at(i).groupId != items.at(i - 1).groupId)
                std::fputc('\n', stdout);
            printLine(items.at(i).path);
        }
        if (!items.isEmpty())
            std::fputc('\n', stdout);
        done = true;
    });
    scanner.process();
    return done ? 0 : 1;
}

int walk(const QString& root, qint64 minSize, int limit)
{
    LargeFileScanner scanner(root, minSize, limit);
    bool done = false;
    QObject::connect(&scanner, &LargeFileScanner::finished, [&](const QList<LargeFileItem>& items, int) {
        for (const LargeFileItem& item : items)
            printLine(item.path, QByteArray::number(item.sizeBytes) + ' ');
        done = true;
    });
    scanner.process();
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerScannerMetaTypes();
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("dup"))
        return findDuplicates(arguments.at(2));
    if ((arguments.size() == 4 || arguments.size() == 5) && arguments.at(1) == QLatin1String("walk"))
        return walk(arguments.at(2), arguments.at(3).toLongLong(),
                    arguments.size() == 5 ? arguments.at(4).toInt() : std::numeric_limits<int>::max());
    std::fputs("usage: scan_driver dup ROOT | scan_driver walk ROOT MIN [LIMIT]\n", stderr);
    return 2;
}
