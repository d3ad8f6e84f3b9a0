/*
 * Feeds single header values to the two static checks that guard the HTTP endpoint, one for the
 * Origin header and one for the bearer token, with no server or socket involved. Each data
 * function fills a table, and the test of the same name runs once for every row and compares the
 * verdict. Most refused rows differ from an accepted value in one detail, so the name of a failing
 * row points at the rule that changed. The rows share no state.
 */
#include "mcp/McpHttpGuard.h"
#include "support/TestMain.h"

using namespace tamberlode;

class TestMcpHttpGuard : public QObject {
    Q_OBJECT

private slots:
    void origins_data()
    {
        QTest::addColumn<QByteArray>("origin");
        QTest::addColumn<bool>("allowed");

        // A request without an Origin header passes, since clients other than browsers usually
        // send none.
        QTest::newRow("none") << QByteArray() << true;
        QTest::newRow("localhost") << QByteArray("http://localhost") << true;
        QTest::newRow("localhost with port") << QByteArray("http://localhost:5173") << true;
        QTest::newRow("ipv4 loopback") << QByteArray("http://127.0.0.1:8080") << true;
        QTest::newRow("ipv6 loopback") << QByteArray("http://[::1]:3000") << true;
        QTest::newRow("https localhost") << QByteArray("https://localhost") << true;
        QTest::newRow("https ipv4") << QByteArray("https://127.0.0.1:443") << true;
        // The allowed host is only the beginning of this name, so matching by prefix would let it
        // in.
        QTest::newRow("look-alike host") << QByteArray("http://localhost.evil") << false;
        QTest::newRow("look-alike ipv4") << QByteArray("http://127.0.0.1.evil.com") << false;
        // After the host comes either the end or a colon followed by digits alone; an empty port,
        // a path or a second host is refused.
        QTest::newRow("colon without port") << QByteArray("http://localhost:") << false;
        QTest::newRow("port then text") << QByteArray("http://localhost:80/x") << false;
        QTest::newRow("port then host") << QByteArray("http://localhost:80@evil") << false;
        QTest::newRow("trailing slash") << QByteArray("http://localhost/") << false;
        QTest::newRow("upper case") << QByteArray("http://LOCALHOST") << false;
        QTest::newRow("https ipv6 is not listed") << QByteArray("https://[::1]") << false;
        QTest::newRow("foreign") << QByteArray("https://example.com") << false;
        // The four letters null are a real header value, which browsers send for an opaque origin,
        // and differ from the missing header in the first row.
        QTest::newRow("null origin") << QByteArray("null") << false;
    }

    void origins()
    {
        QFETCH(QByteArray, origin);
        QFETCH(bool, allowed);
        QCOMPARE(McpHttpGuard::isOriginAllowed(origin), allowed);
    }

    void authorization_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<bool>("accepted");

        const QByteArray token = "0123456789abcdef";
        QTest::newRow("exact") << "Bearer " + token << token << true;
        QTest::newRow("missing") << QByteArray() << token << false;
        QTest::newRow("scheme lower case") << "bearer " + token << token << false;
        QTest::newRow("two blanks") << "Bearer  " + token << token << false;
        QTest::newRow("one byte short") << "Bearer " + token.chopped(1) << token << false;
        QTest::newRow("one byte long") << "Bearer " + token + "0" << token << false;
        // Same length as the right header, with the final f turned into 0, so the length alone
        // cannot decide.
        QTest::newRow("last byte differs") << "Bearer " + token.chopped(1) + "0" << token << false;
        QTest::newRow("token alone") << token << token << false;
        // The header equals "Bearer " plus the empty token exactly, so a plain comparison would
        // accept it. An empty token has to be refused by a rule of its own.
        QTest::newRow("empty token accepts nothing") << QByteArray("Bearer ") << QByteArray() << false;
    }

    void authorization()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, token);
        QFETCH(bool, accepted);
        QCOMPARE(McpHttpGuard::isAuthorized(header, token), accepted);
    }
};

TAMBERLODE_TEST_MAIN(TestMcpHttpGuard)
#include "tst_mcphttpguard.moc"
