/*
 * Feeds raw byte buffers to HttpRequestParser::parse and compares the returned Status, the fields
 * put into HttpRequest and what is left in the buffer. A request arriving byte by byte and a
 * single buffer of untidy headers cover the successful path. A table of wire texts covers the
 * verdicts on lengths and request lines, and a head that keeps growing covers the size limit.
 */
#include "mcp/HttpRequestParser.h"
#include "support/TestMain.h"

using namespace tamberlode;
using Status = HttpRequestParser::Status;

// Lets a Status travel in a QVariant, which the data table's "expected" column and QFETCH need.
Q_DECLARE_METATYPE(HttpRequestParser::Status)

class TestHttpRequestParser : public QObject {
    Q_OBJECT

private:
    // The length line is pasted in as it stands, so it may hold several headers joined by CRLF, or
    // none about length. The body is not measured.
    static QByteArray post(const QByteArray& lengthLine, const QByteArray& body)
    {
        return "POST / HTTP/1.1\r\nHost: x\r\n" + lengthLine + "\r\n\r\n" + body;
    }

private slots:
    void splitReadsCompleteOnTheLastByte()
    {
        // The body is exactly 7 bytes, so the request becomes whole with the closing brace and no
        // sooner.
        const QByteArray wire = "POST / HTTP/1.1\r\nContent-Length: 7\r\nAccept: a\r\n\r\n{\"a\":1}";
        QByteArray buffer;
        HttpRequest request;
        for (qsizetype i = 0; i + 1 < wire.size(); ++i) {
            buffer.append(wire.at(i));
            QCOMPARE(HttpRequestParser::parse(buffer, request), Status::Incomplete);
        }
        // Incomplete must leave the buffer alone, or the next append would continue a damaged
        // request.
        QCOMPARE(buffer.size(), wire.size() - 1);
        buffer.append(wire.back());
        QCOMPARE(HttpRequestParser::parse(buffer, request), Status::Complete);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/"));
        QCOMPARE(request.body, QByteArray("{\"a\":1}"));
        QCOMPARE(request.headers.value("accept"), QByteArray("a"));
        QVERIFY(buffer.isEmpty());
    }

    void headersAreNormalised()
    {
        // The nameless line and the one without a colon are dropped and the two x-one lines share
        // a key, which leaves 2 headers. Of "abcdef" the length takes 3 bytes.
        QByteArray buffer = "post /mcp HTTP/1.0 extra\r\nX-One:  first \r\nx-one: second\r\n: nameless\r\n"
                            "no colon here\r\nCONTENT-length: 3\r\n\r\nabcdef";
        HttpRequest request;
        QCOMPARE(HttpRequestParser::parse(buffer, request), Status::Complete);
        QCOMPARE(request.method, QByteArray("post"));
        QCOMPARE(request.path, QByteArray("/mcp"));
        QCOMPARE(request.headers.value("x-one"), QByteArray("second"));
        QCOMPARE(request.headers.size(), 2);
        QCOMPARE(request.body, QByteArray("abc"));
    }

    void verdicts_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<Status>("expected");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("no length, empty body") << post("Accept: x", "ignored") << Status::Complete << QByteArray();
        // 1048576 is still allowed, so the parser waits for the body. One more is refused before a
        // body byte arrives.
        QTest::newRow("limit exactly") << post("Content-Length: 1048576", "") << Status::Incomplete << QByteArray();
        QTest::newRow("one byte over the limit")
            << post("Content-Length: 1048577", "") << Status::BodyTooLarge << QByteArray();
        QTest::newRow("overflowing digits")
            << post("Content-Length: 99999999999999999999999", "") << Status::BodyTooLarge << QByteArray();
        // 2000000 alone would be too large, but the last value, 2, decides.
        QTest::newRow("later length wins")
            << post("Content-Length: 2000000\r\nContent-Length: 2", "xyz") << Status::Complete << QByteArray("xy");
        QTest::newRow("negative length") << post("Content-Length: -1", "abc") << Status::BadLength << QByteArray();
        QTest::newRow("word as length") << post("Content-Length: ten", "abc") << Status::BadLength << QByteArray();
        QTest::newRow("signed length") << post("Content-Length: +3", "abc") << Status::BadLength << QByteArray();
        QTest::newRow("empty length") << post("Content-Length:", "abc") << Status::BadLength << QByteArray();
        QTest::newRow("two-part request line") << QByteArray("GET /\r\n\r\n") << Status::MalformedLine << QByteArray();
        QTest::newRow("empty head") << QByteArray("\r\n\r\n") << Status::MalformedLine << QByteArray();
        QTest::newRow("no blank line yet")
            << QByteArray("POST / HTTP/1.1\r\nA: b\r\n") << Status::Incomplete << QByteArray();
    }

    void verdicts()
    {
        QFETCH(QByteArray, wire);
        QFETCH(Status, expected);
        QFETCH(QByteArray, body);
        HttpRequest request;
        QCOMPARE(HttpRequestParser::parse(wire, request), expected);
        if (expected == Status::Complete)
            QCOMPARE(request.body, body);
    }

    void oversizedHeadIsRefusedBeforeItEnds()
    {
        QByteArray buffer = "POST / HTTP/1.1\r\nX-Filler: ";
        HttpRequest request;
        // A size equal to the limit still counts as Incomplete; the loop ends on the first size
        // above it.
        while (buffer.size() <= HttpRequestParser::kMaxHeadBytes) {
            QCOMPARE(HttpRequestParser::parse(buffer, request), Status::Incomplete);
            buffer.append(QByteArray(4096, 'a'));
        }
        QCOMPARE(HttpRequestParser::parse(buffer, request), Status::HeadTooLarge);

        // Ending the head with a blank line must not rescue it.
        QByteArray complete = buffer + "\r\n\r\n";
        QCOMPARE(HttpRequestParser::parse(complete, request), Status::HeadTooLarge);
    }
};

TAMBERLODE_TEST_MAIN(TestHttpRequestParser)
#include "tst_httprequestparser.moc"
