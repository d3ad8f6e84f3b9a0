#pragma once

#include "platform/ListedIdentity.h"

#include <QByteArray>

namespace tamberlode::platform {

// Reads one file front to back with as few system calls as the platform allows, no user-space
// buffering. For scans that read many files once. Only a regular file that is still the one a
// walk listed is opened: a name that now leads elsewhere, or to a FIFO or a device, is refused.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // `encodedPath` is in the platform's encoding (FileTreeEntry::encodedPath()). False when the
    // file cannot be opened or is not the one listed. A process out of descriptors waits a
    // while for one before it gives up.
    bool open(const QByteArray& encodedPath, const ListedIdentity& listed);
    // Tells the system the open file will be read front to back, so it reads ahead further.
    void adviseSequential();
    // Asks the system to start reading the open file's first `bytes` into its cache at once,
    // in one request, rather than in the small steps of a first short read.
    void adviseWillNeed(qint64 bytes);
    // Bytes read (0 at the end of the file), or -1 on a read error.
    qint64 read(char* buffer, qint64 maxBytes);
    void close();

    // Asks the system to start reading the first `bytes` of a file into its cache, without
    // waiting for the disk: a later read finds them there or already on their way. Many of
    // these in a row keep the device's queue full from one thread. Does nothing when the
    // file cannot be opened or is not the one listed.
    static void prefetch(const QByteArray& encodedPath, const ListedIdentity& listed, qint64 bytes);

    // How often an open has so far found the process out of descriptors: a scan that sees
    // this grow starts no further readers.
    static long descriptorShortages();

private:
    int m_fd = -1;
};

} // namespace tamberlode::platform
