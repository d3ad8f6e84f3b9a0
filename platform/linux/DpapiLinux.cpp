/*
 * Seals byte strings with AES-256-GCM under one random key kept in a file in the shared data
 * directory, and opens them again. Dpapi::protect gets the key from loadKey, which creates the
 * file when it is missing, then encrypts and encodes the result as base64. Dpapi::unprotect goes
 * the other way but does not create a key, since a new one could not open what an older one
 * sealed. Once loaded, the key stays cached for the life of the process, guarded by keyMutex.
 */
#include "platform/Dpapi.h"

#include "core/AppPaths.h"
#include "platform/StoredFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamberlode::platform {

namespace {

// The zero byte can never start a plain API key (UTF-8 text), so legacy values are told apart.
const QByteArray kMarker = QByteArrayLiteral("TLK\x00\x01");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QString keyFilePath()
{
    return sharedDataDir() + QStringLiteral("/secret.key");
}

// Describes the current errno, so call it straight after the failure, before another call can
// overwrite the value.
QString osError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads the key only from a regular file owned by this user that nobody else can read; a link
// in its place is not followed. Why it failed goes to `why` (a missing file aside), for the
// caller's one warning line.
bool readKeyFile(const QString& path, QByteArray* key, bool* missing, QString* why)
{
    const StoredFileContent content = readStoredFile(path, SymbolicLinks::Refuse);
    *missing = content.missing;
    // Leaves `why` empty: a missing file is no fault, and loadKey may go on to create one.
    if (content.missing)
        return false;
    if (!content.ok) {
        *why = QStringLiteral("无法读取密钥文件 %1: %2").arg(path, content.error);
        return false;
    }
    if (!content.ownerOnly) {
        *why = QStringLiteral("密钥文件权限不安全(须为本用户所有且仅本用户可读写), 已拒绝: %1").arg(path);
        return false;
    }
    // A longer file is accepted and its first 32 bytes are the key; a shorter one is refused
    // rather than padded.
    if (content.bytes.size() < kKeySize) {
        *why = QStringLiteral("密钥文件不完整: %1").arg(path);
        return false;
    }
    *key = content.bytes.left(kKeySize);
    return true;
}

// Creates the key file whole or not at all: the bytes go to a private temporary file that
// is then linked to the final name, which fails when another process got there first.
bool createKeyFile(const QByteArray& path, QByteArray* key, QString* why)
{
    QByteArray bytes(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), kKeySize) != 1) {
        *why = QStringLiteral("无法生成随机密钥");
        return false;
    }
    // The process id keeps two processes off each other's temporary file. Threads of one process
    // would share the name, but loadKey holds keyMutex during the call. The unlink clears a
    // leftover from an earlier process with the same id, which would make O_EXCL fail.
    const QByteArray temp = path + ".tmp-" + QByteArray::number(qint64(::getpid()));
    ::unlink(temp.constData());
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QStringLiteral("无法创建密钥文件 %1: %2").arg(QString::fromLocal8Bit(path), osError());
        return false;
    }
    // A short write counts as failure, and the data is flushed before the link, so the final name
    // is not given to a file whose bytes have yet to reach the disk.
    const bool written = ::write(fd, bytes.constData(), kKeySize) == kKeySize && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    // Saved now because the unlink below may change errno. It is meaningful only when `written` is
    // true, as otherwise link was not called.
    const int linkErrno = errno;
    ::unlink(temp.constData());
    if (!linked) {
        if (written && linkErrno == EEXIST)
            return false; // someone else created it; the caller reads theirs
        *why = QStringLiteral("无法写入密钥文件 %1").arg(QString::fromLocal8Bit(path));
        return false;
    }
    *key = bytes;
    return true;
}

// Guards cachedKey and also the reading and creating of the key file, so threads that need the key
// at the same moment end up with the same one.
QMutex keyMutex;
QByteArray cachedKey;

// Empty when there is no key; `why` then says why, or stays empty when there simply is none.
QByteArray loadKey(bool createWhenMissing, QString* why)
{
    QMutexLocker lock(&keyMutex);
    // Only a successful load fills the cache, so a failure is tried again on the next call, while
    // a key file changed after a success goes unnoticed until the process restarts.
    if (!cachedKey.isEmpty())
        return cachedKey;
    const QString path = keyFilePath();
    bool missing = false;
    QByteArray key;
    if (readKeyFile(path, &key, &missing, why)) {
        cachedKey = key;
    } else if (missing && createWhenMissing) {
        QDir().mkpath(sharedDataDir());
        // The second read covers the lost race: createKeyFile fails without a reason when another
        // process linked its key first, and that key is then used.
        if (createKeyFile(QFile::encodeName(path), &key, why) || readKeyFile(path, &key, &missing, why))
            cachedKey = key;
    }
    return cachedKey;
}

// Each failed protect or unprotect writes exactly one line, with the reason when known.
void warnNoKey(const char* what, const QString& why)
{
    QString line = QStringLiteral("[Dpapi] 没有可用的密钥, 无法") + QString::fromUtf8(what);
    if (!why.isEmpty())
        line += QStringLiteral(": ") + why;
    qWarning().noquote() << line;
}

// Frees the context on every early return; freeing null is allowed, so a failed allocation needs
// no special case. Do not copy it, as both copies would free the same context.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

auto* bytesOf(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}
auto* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// Returns marker, nonce, ciphertext and tag in that order, or an empty array on failure. A 20-byte
// text gives 5 + 12 + 20 + 16 = 53 bytes. The nonce is drawn afresh each time because GCM loses
// its protection when one repeats under the same key.
QByteArray encrypt(const QByteArray& key, const QByteArray& plain)
{
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(nonce), kNonceSize) != 1)
        return {};
    CipherContext c;
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The cipher is chosen first without key or nonce, so that the nonce length is set before the
    // nonce is read. The tag exists only after the final step.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1
        || EVP_EncryptUpdate(c.ctx, bytesOf(cipher), &length, bytesOf(plain), int(plain.size())) != 1
        || EVP_EncryptFinal_ex(c.ctx, bytesOf(cipher) + length, &finalLength) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        return {};
    cipher.truncate(length + finalLength);
    return kMarker + nonce + cipher + tag;
}

QByteArray decrypt(const QByteArray& key, const QByteArray& sealed, bool* ok)
{
    *ok = false;
    const qsizetype headerSize = kMarker.size() + kNonceSize;
    // The shortest accepted input is 5 + 12 + 16 = 33 bytes; below that the slices would overlap
    // or run short.
    if (sealed.size() < headerSize + kTagSize)
        return {};
    const QByteArray nonce = sealed.mid(kMarker.size(), kNonceSize);
    const QByteArray cipher = sealed.mid(headerSize, sealed.size() - headerSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);
    CipherContext c;
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    // The final step checks the tag, so the tag must be set before it. Until it succeeds the
    // decrypted bytes are unverified, which is why a failure returns nothing of them.
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1
        || EVP_DecryptUpdate(c.ctx, bytesOf(plain), &length, bytesOf(cipher), int(cipher.size())) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(c.ctx, bytesOf(plain) + length, &finalLength) != 1)
        return {};
    *ok = true;
    plain.truncate(length + finalLength);
    return plain;
}

} // namespace

// An empty result stands for empty input as well as for failure, so a caller that must tell them
// apart has to check its input first.
QByteArray Dpapi::protect(const QByteArray& plain)
{
    if (plain.isEmpty())
        return {};
    QString why;
    const QByteArray key = loadKey(true, &why);
    if (key.isEmpty()) {
        warnNoKey("加密", why);
        return {};
    }
    const QByteArray sealed = encrypt(key, plain);
    if (sealed.isEmpty()) {
        qWarning() << "[Dpapi] 加密失败";
        return {};
    }
    return sealed.toBase64();
}

QByteArray Dpapi::unprotect(const QByteArray& stored)
{
    if (stored.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(stored, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        qWarning() << "[Dpapi] 存储的密文不是有效的 base64";
        return {};
    }
    // A value without the marker was not sealed here: its decoded bytes are returned as they are,
    // and no key is needed.
    if (!decoded.decoded.startsWith(kMarker))
        return decoded.decoded;
    QString why;
    const QByteArray key = loadKey(false, &why);
    if (key.isEmpty()) {
        warnNoKey("解密", why);
        return {};
    }
    bool ok = false;
    const QByteArray plain = decrypt(key, decoded.decoded, &ok);
    if (!ok) {
        qWarning() << "[Dpapi] 解密失败: 密文已损坏或密钥不匹配";
        return {};
    }
    return plain;
}

// Not a pure query: it creates the key file when there is none. True means a key is loaded, not
// that it opens values stored earlier; a failure is not logged.
bool Dpapi::isAvailable()
{
    QString why;
    return !loadKey(true, &why).isEmpty();
}

} // namespace tamberlode::platform
