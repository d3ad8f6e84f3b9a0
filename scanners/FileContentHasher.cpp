#include "scanners/FileContentHasher.h"

#include "platform/FileReader.h"

#include <QHashFunctions>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tamberlode {

namespace {

// Large enough that the system call per read disappears against the hashing, small enough
// that the many readers of a scan on a cold disk hold little memory between them.
constexpr qint64 kReadBufferBytes = 256 << 10;
// What a file may grow by while it is read before it counts as changed: a log that gains a
// few lines is read to its end, a name that now leads to an endless stream is not.
constexpr qint64 kGrowthBytes = qint64(1) << 20;

qint64 readLimit(qint64 expectedSize)
{
    return expectedSize + std::max(kGrowthBytes, expectedSize / 8);
}

struct HashContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Fetched once: the implicit fetch of EVP_sha256() per initialisation costs a lookup.
const EVP_MD* sha256Method()
{
    static EVP_MD* method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method;
}

EVP_MD_CTX* threadHashContext()
{
    thread_local std::unique_ptr<EVP_MD_CTX, HashContextDeleter> context(EVP_MD_CTX_new());
    return context.get();
}

char* threadReadBuffer()
{
    thread_local std::vector<char> buffer(static_cast<std::size_t>(kReadBufferBytes));
    return buffer.data();
}

QString lowerHex(const unsigned char* bytes, unsigned int length)
{
    return QString::fromLatin1(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(length)).toHex());
}

} // namespace

QString FileContentHasher::sha256Hex(const QByteArray& encodedPath, const platform::ListedIdentity& listed,
                                     qint64 expectedSize, const std::atomic_bool& cancel)
{
    platform::FileReader file;
    if (!file.open(encodedPath, listed))
        return {};
    // A file that one read does not cover is read on in large steps; the advice lets the
    // system read ahead of them further than it would for a file it knows nothing about.
    if (expectedSize > kReadBufferBytes)
        file.adviseSequential();
    EVP_MD_CTX* context = threadHashContext();
    if (!context || !sha256Method() || EVP_DigestInit_ex(context, sha256Method(), nullptr) != 1)
        return {};
    char* buffer = threadReadBuffer();
    const qint64 limit = readLimit(expectedSize);
    qint64 total = 0;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            return {};
        const qint64 count = file.read(buffer, kReadBufferBytes);
        if (count < 0)
            return {};
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context, buffer, std::size_t(count)) != 1)
            return {};
        total += count;
        if (total > limit)
            return {};
        // A short read of a regular file is its end; a file that still has the size the
        // walk saw needs no further read to prove it.
        if (count < kReadBufferBytes && total == expectedSize)
            break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        return {};
    return lowerHex(digest, length);
}

std::optional<quint64> FileContentHasher::firstBlockFingerprint(const QByteArray& encodedPath,
                                                                const platform::ListedIdentity& listed,
                                                                qint64 readAheadBytes)
{
    platform::FileReader file;
    if (!file.open(encodedPath, listed))
        return std::nullopt;
    if (readAheadBytes > kFirstBlockBytes)
        file.adviseWillNeed(readAheadBytes);
    char block[kFirstBlockBytes];
    qint64 filled = 0;
    while (filled < kFirstBlockBytes) {
        const qint64 count = file.read(block + filled, kFirstBlockBytes - filled);
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += count;
    }
    return quint64(qHashBits(block, std::size_t(filled), 0));
}

} // namespace tamberlode
