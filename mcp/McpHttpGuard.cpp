/*
 * Compares raw header values with fixed text: the origin by prefix against a short list, the
 * bearer token byte by byte. Neither check keeps state, and answering a refusal is left to the
 * caller.
 */
#include "mcp/McpHttpGuard.h"

#include <array>

namespace tamberlode {

namespace {

const std::array<QByteArray, 5> kAllowedOrigins = {
    QByteArrayLiteral("http://localhost"),  QByteArrayLiteral("http://127.0.0.1"),  QByteArrayLiteral("http://[::1]"),
    QByteArrayLiteral("https://localhost"), QByteArrayLiteral("https://127.0.0.1"),
};

const QByteArray kBearerPrefix = QByteArrayLiteral("Bearer ");

bool isPortSuffix(const QByteArray& rest)
{
    if (rest.size() < 2 || rest.at(0) != ':')
        return false;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest.at(i) < '0' || rest.at(i) > '9')
            return false;
    }
    return true;
}

// Takes as long for a near miss as for a far one, so timing tells nothing about the secret
// beyond its length.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Collects differing bits from all positions, so the loop has no early exit.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

bool McpHttpGuard::isOriginAllowed(const QByteArray& origin)
{
    if (origin.isEmpty())
        return true;
    for (const QByteArray& allowed : kAllowedOrigins) {
        if (!origin.startsWith(allowed))
            continue;
        const QByteArray rest = origin.mid(allowed.size());
        if (rest.isEmpty() || isPortSuffix(rest))
            return true;
    }
    return false;
}

bool McpHttpGuard::isAuthorized(const QByteArray& authorization, const QByteArray& token)
{
    // Without the test for an empty token, a bare "Bearer " would compare equal to it.
    if (token.isEmpty() || !authorization.startsWith(kBearerPrefix))
        return false;
    return constantTimeEquals(authorization.mid(kBearerPrefix.size()), token);
}

} // namespace tamberlode
