/*
 * Holds JsonTextWriter to the exact bytes that QJsonDocument writes. Documents come from a fixed
 * table and from a seeded random generator, and compareWithQt() takes each through both layouts
 * and both placements. Another test writes a document call by call and compares it with
 * appendDocument(), which the first two tests tie to Qt. The last one mixes raw text, a value and
 * a document in one buffer.
 */
#include "core/JsonTextWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <limits>

using namespace tamberlode;

namespace {

using Layout = JsonTextWriter::Layout;

// The indented form from Qt ends in a newline and the compact one does not; the writer has to
// follow both.
QByteArray qtText(const QJsonObject& document, Layout layout)
{
    return QJsonDocument(document).toJson(layout == Layout::Indented ? QJsonDocument::Indented
                                                                     : QJsonDocument::Compact);
}

// What Qt writes for the text of `document` put into a string: the form our writer gives
// with Placement::InsideString, quotes aside.
QByteArray qtTextAsStringContents(const QJsonObject& document, Layout layout)
{
    // A QJsonDocument holds an array or an object, not a bare string, so the text is wrapped in an
    // array of one. For {"a":1} the compact result has 13 bytes: two at each end are the bracket
    // and the quote, and the 9 between them are the escaped text.
    const QByteArray wrapped =
        QJsonDocument(QJsonArray{QString::fromUtf8(qtText(document, layout))}).toJson(QJsonDocument::Compact);
    return wrapped.mid(2, wrapped.size() - 4); // ["…"]
}

// Each call uses a new writer, so nothing left by an earlier document can reach the result.
QByteArray ourText(const QJsonObject& document, Layout layout, JsonTextWriter::Placement placement)
{
    JsonTextWriter writer;
    writer.appendDocument(document, layout, placement);
    return writer.take();
}

// Our writer against Qt's, in both layouts and both placements.
void compareWithQt(const QJsonObject& document)
{
    for (const Layout layout : {Layout::Compact, Layout::Indented}) {
        QCOMPARE(ourText(document, layout, JsonTextWriter::Placement::Plain), qtText(document, layout));
        QCOMPARE(ourText(document, layout, JsonTextWriter::Placement::InsideString),
                 qtTextAsStringContents(document, layout));
    }
}

QString randomText(QRandomGenerator& random)
{
    // Mostly the characters that need care: escapes, multi-byte forms, surrogate halves.
    static const char16_t pool[] = {u'a', u'"', u'\\',  u'/',   u'\n',  u'\t',  0x01,   0x1f,
                                    0x7f, 0xe9, 0x4e2d, 0xd83d, 0xde00, 0xfffd, 0xffff, u' '};
    QString text;
    // Lengths run from 0 to 11, so empty strings and empty keys occur too. A 0xd83d followed by
    // 0xde00 forms a valid pair; in other positions they stay lone halves.
    const int length = int(random.bounded(12));
    for (int i = 0; i < length; ++i)
        text.append(QChar(pool[random.bounded(int(std::size(pool)))]));
    return text;
}

// Declared ahead because randomValue() and randomObject() call each other.
QJsonObject randomObject(QRandomGenerator& random, int depth);

QJsonValue randomValue(QRandomGenerator& random, int depth)
{
    // Cases 6 and up make containers. Below depth 4 they may be drawn; from depth 4 on bounded(6)
    // leaves the scalars, which ends the recursion. Members of the top object have depth 1, so
    // containers nest at most four deep, the top one included.
    switch (random.bounded(depth > 3 ? 6 : 8)) {
    case 0: return QJsonValue::Null;
    case 1: return random.bounded(2) == 0;
    // The full 64-bit range, negative numbers included; many of these values could not pass
    // through a double unchanged.
    case 2: return qint64(random.generate64());
    // The 1 added to the divisor keeps it from being zero.
    case 3: return double(random.generate64()) / double(1 + random.bounded(1000000));
    case 4: return randomText(random);
    // Eighths from 0 to 124.875 are exact in binary, and every eighth one is a whole number held
    // as a double.
    case 5: return random.bounded(1000) / 8.0;
    case 6: {
        QJsonArray array;
        for (int i = int(random.bounded(4)); i > 0; --i)
            array.append(randomValue(random, depth + 1));
        return array;
    }
    // The depth is passed on unchanged because randomObject() adds the 1 for its members.
    default: return randomObject(random, depth);
    }
}

QJsonObject randomObject(QRandomGenerator& random, int depth)
{
    QJsonObject object;
    // At most four members: a key drawn twice replaces the earlier value.
    for (int i = int(random.bounded(5)); i > 0; --i)
        object.insert(randomText(random), randomValue(random, depth + 1));
    return object;
}

} // namespace

class TestJsonTextWriter : public QObject {
    Q_OBJECT

private slots:
    // In the long string row the 4095 letters put the high half of the pair at index 4095 and the
    // low half at 4096. If the writer's piece size changes, that count has to change with it.
    void writesWhatQtWrites_data()
    {
        QTest::addColumn<QJsonObject>("document");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("empty") << QJsonObject();
        QTest::newRow("empty containers")
            << QJsonObject{{"a", QJsonArray()}, {"o", QJsonObject()}, {"n", QJsonArray{QJsonArray(), QJsonObject()}}};
        // 2^53 + 1 is the first integer a double cannot hold; a writer going through double would
        // print it one too small.
        QTest::newRow("integers") << QJsonObject{{"zero", 0},
                                                 {"minus", -1},
                                                 {"max", std::numeric_limits<qint64>::max()},
                                                 {"min", std::numeric_limits<qint64>::min()},
                                                 {"beyond double", (qint64(1) << 53) + 1}};
        // JSON has no form for nan and infinity, and Qt writes null for them.
        QTest::newRow("doubles") << QJsonObject{
            {"tenth", 0.1}, {"whole", 100.0},      {"big", 1e300}, {"tiny", 1e-7},    {"negative zero", -0.0},
            {"mb", 4.2},    {"large whole", 1e15}, {"nan", nan},   {"inf", -infinity}};
        QTest::newRow("scalars") << QJsonObject{{"t", true}, {"f", false}, {"null", QJsonValue::Null}};
        // The key has a quote as well, since keys need the same escaping as values. JSON requires
        // escapes for characters below 0x20, and 0x7f lies outside that range.
        QTest::newRow("escapes") << QJsonObject{{"q\"k", "say \"hi\"\\ / \b\f\n\r\t"},
                                                {"controls", QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f)}};
        // Lone surrogate halves have no valid UTF-8 form. They stand before another character,
        // alone, and at the end, where the writer has no next unit to look at.
        QTest::newRow("unicode") << QJsonObject{{"中文", "进程 é ✓ \U0001F600"},
                                                {"lone high", QString(QChar(0xd83d)) + "x"},
                                                {"lone low", QString(QChar(0xde00))},
                                                {"high at end", QString("x") + QChar(0xd83d)},
                                                {"nonchars", QString(QChar(0xfffe)) + QChar(0xffff)}};
        QTest::newRow("nested") << QJsonObject{
            {"files",
             QJsonArray{QJsonObject{{"path", "/tmp/a b"}, {"size_bytes", 4096}, {"size_mb", 0.0}},
                        QJsonObject{{"path", "C:\\x"}, {"list", QJsonArray{1, "two", QJsonArray{3}}}}}}};
        // Longer than the writer's string piece, with a surrogate pair across the piece edge.
        QTest::newRow("long string") << QJsonObject{
            {"text", QString(4095, QChar('x')) + QString::fromUtf16(u"\U0001F600") + QString(9000, QChar('"'))}};
    }

    void writesWhatQtWrites()
    {
        QFETCH(QJsonObject, document);
        compareWithQt(document);
    }

    void randomDocumentsMatchQt()
    {
        // The fixed seed lets a failing round be repeated.
        QRandomGenerator random(20261226);
        for (int round = 0; round < 500; ++round) {
            compareWithQt(randomObject(random, 0));
            // A failed QCOMPARE returns from compareWithQt() but not from this loop, so without
            // the check the later rounds would go on after a failure.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A document written member by member is the text of the object those members make.
    void membersWrittenOneByOneMatchTheirObject()
    {
        // QJsonObject keeps its keys sorted, while the writer puts out members in the order of the
        // calls. The key() calls below therefore follow the alphabetical order, in the inner
        // objects too; another order would give other text.
        const QJsonObject document{
            {"files",
             QJsonArray{QJsonObject{{"path", "/a \"b\"\\中"}, {"size_bytes", 4096}, {"size_mb", 0.0}},
                        QJsonObject{{"path", "x"}, {"size_bytes", qint64(123456789012)}, {"size_mb", 117737.4}}}},
            {"hit_count", 2},
            {"none", QJsonArray()},
            {"root_path", "/tmp"},
            {"whole", 1e15}};
        for (const Layout layout : {Layout::Compact, Layout::Indented}) {
            for (const auto placement : {JsonTextWriter::Placement::Plain, JsonTextWriter::Placement::InsideString}) {
                JsonTextWriter writer;
                writer.beginDocument(layout, placement);
                writer.key(u"files");
                writer.beginArray();
                for (const QJsonValue& file : document["files"].toArray()) {
                    writer.beginObject();
                    writer.key(u"path");
                    writer.string(file["path"].toString());
                    writer.key(u"size_bytes");
                    writer.integer(file["size_bytes"].toInteger());
                    writer.key(u"size_mb");
                    writer.number(file["size_mb"].toDouble());
                    // end() takes no argument and closes the innermost open container: the file's
                    // object here, the "files" array after the loop. Each begin call needs its
                    // end() before the next key of the outer level.
                    writer.end();
                }
                writer.end();
                writer.key(u"hit_count");
                writer.integer(2);
                writer.key(u"none");
                writer.beginArray();
                writer.end();
                writer.key(u"root_path");
                writer.value(QJsonValue("/tmp"));
                writer.key(u"whole");
                writer.number(1e15);
                writer.endDocument();
                QCOMPARE(writer.take(), ourText(document, layout, placement));
            }
        }
    }

    void valuesAndRawPartsShareOneBuffer()
    {
        JsonTextWriter writer;
        // Raw parts go in as they are, so the caller supplies the braces, commas and the quotes
        // around the document placed inside a string.
        writer.appendRaw("{\"id\":");
        writer.appendValue(QJsonObject{{"k", QJsonArray{1, 2.5, "x"}}}, Layout::Compact);
        writer.appendRaw(",\"text\":\"");
        writer.appendDocument(QJsonObject{{"a", 1}}, Layout::Indented, JsonTextWriter::Placement::InsideString);
        writer.appendRaw("\"}");
        // The document's line breaks and its final newline come out as a backslash and an n,
        // because they lie inside a JSON string.
        const QByteArray expected = "{\"id\":{\"k\":[1,2.5,\"x\"]},\"text\":\"{\\n    \\\"a\\\": 1\\n}\\n\"}";
        QCOMPARE(writer.take(), expected);
        QCOMPARE(writer.take(), QByteArray()); // taking empties the writer
    }
};

QTEST_GUILESS_MAIN(TestJsonTextWriter)
#include "tst_jsontextwriter.moc"
