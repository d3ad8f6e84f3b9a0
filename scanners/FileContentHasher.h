#pragma once

#include "platform/ListedIdentity.h"

#include <QString>

#include <atomic>
#include <optional>

namespace tamberlode {

// Reads files for the duplicate scan: the SHA-256 of a whole file and a cheap fingerprint
// of its first block, given their paths in the platform's encoding (FileTreeEntry::encodedPath())
// and what the walk listed there: a file that is no longer that one is not read (see FileReader).
// Reentrant: each thread keeps its own read buffer and hash context.
class FileContentHasher {
public:
    // Bytes the first-block fingerprint covers.
    static constexpr qint64 kFirstBlockBytes = 4096;

    // The digest of the whole content as 64 lower-case hex digits; empty when the file
    // cannot be opened, the read fails before its end, the file grew far beyond
    // `expectedSize` (the size the walk saw) meanwhile, or `cancel` becomes set.
    static QString sha256Hex(const QByteArray& encodedPath, const platform::ListedIdentity& listed, qint64 expectedSize,
                             const std::atomic_bool& cancel);

    // A 64-bit hash of the first kFirstBlockBytes bytes (fewer for a shorter file): files
    // whose fingerprints differ cannot have the same content. Empty when unreadable. The
    // system is asked for the first `readAheadBytes` of the file along with the block, so
    // that a full read which may follow finds them in memory.
    static std::optional<quint64> firstBlockFingerprint(const QByteArray& encodedPath,
                                                        const platform::ListedIdentity& listed, qint64 readAheadBytes);
};

} // namespace tamberlode
