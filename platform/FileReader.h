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
    // Bytes read (0 at the end of the file), or -1 on a read error.
    qint64 read(char* buffer, qint64 maxBytes);
    void close();

private:
    int m_fd = -1;
};

} // namespace tamberlode::platform
