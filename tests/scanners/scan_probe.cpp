// The duplicate scan as a program of its own, for tests that run it under limits a test
// process cannot take on itself (few descriptors). Prints one line:
//
//   scan_probe ROOT    groups=G files=F scanned=S unreadable_files=U unreadable_folders=D

#include "scanners/DuplicateFileScanner.h"
#include "scanners/ScannerRecords.h"

#include <QCoreApplication>

#include <cstdio>
#include <limits>

using namespace tamberlode;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerScannerMetaTypes();
    if (app.arguments().size() != 2) {
        std::fputs("usage: scan_probe ROOT\n", stderr);
        return 2;
    }
    DuplicateFileScanner scanner(app.arguments().at(1), 1, std::numeric_limits<int>::max());
    int unreadableFiles = -1;
    int unreadableFolders = -1;
    bool finished = false;
    QObject::connect(&scanner, &DuplicateFileScanner::unreadable, [&](int files, int folders) {
        unreadableFiles = files;
        unreadableFolders = folders;
    });
    QObject::connect(&scanner, &DuplicateFileScanner::finished,
                     [&](const QList<DuplicateFileItem>& items, int scanned, int groups) {
                         std::printf("groups=%d files=%d scanned=%d unreadable_files=%d unreadable_folders=%d\n",
                                     groups, int(items.size()), scanned, unreadableFiles, unreadableFolders);
                         finished = true;
                     });
    scanner.process();
    return finished ? 0 : 1;
}
