#pragma once

#include <QByteArray>

namespace tamberlode::platform {

// Protection of stored secrets for the current user. The protected form is base64 text,
// stored unchanged by the caller. On Linux: AES-256-GCM under a per-user key file.
class Dpapi {
public:
    // Empty input gives empty output; an empty result for non-empty input means failure.
    static QByteArray protect(const QByteArray& plain);
    // The bytes given to protect(); empty on any failure. Text without the protection marker
    // is a value stored before protection existed: its decoded bytes are returned unchanged.
    static QByteArray unprotect(const QByteArray& stored);
    static bool isAvailable();
};

} // namespace tamberlode::platform
