#pragma once

#include <QString>

namespace tamberlode {

// The signature verdict is a plain integer shared by the signature service and every list
// that shows it; these are its values.
namespace SignatureStatus {
enum : qint32 {
    NotQueried = 0,
    Signed = 1,
    Invalid = 2,
    Unsigned = 3,
    Unknown = 4,
};
} // namespace SignatureStatus

inline bool isSuspiciousSignature(int status)
{
    return status == SignatureStatus::Invalid || status == SignatureStatus::Unsigned;
}

inline QString signatureStatusLabel(int status)
{
    switch (status) {
    case SignatureStatus::Signed: return QStringLiteral("已签名 ✓");
    case SignatureStatus::Invalid: return QStringLiteral("签名无效");
    case SignatureStatus::Unsigned: return QStringLiteral("未签名");
    case SignatureStatus::Unknown: return QStringLiteral("未知");
    default: return QStringLiteral("—");
    }
}

} // namespace tamberlode
