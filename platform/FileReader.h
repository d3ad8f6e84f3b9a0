#pragma once

#include <QByteArray>

namespace tamberlode::platform {

// Reads one file front to back with as few system calls as the platform allows: no status
// query on open, no user-space buffering. For scans that read many files once.
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // `encodedPath` is in the platform's encoding (FileTreeEntry::encodedPath()).
    bool open(const QByteArray& encodedPath);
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
    // file cannot be opened.
    static void prefetch(const QByteArray& encodedPath, qint64 bytes);

private:
    int m_fd = -1;
};

} // namespace tamberlode::platform
