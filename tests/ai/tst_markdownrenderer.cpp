/*
 * Checks the Markdown rendering of chat replies in three ways. Small inputs are compared with the
 * exact HTML that renderMarkdown returns, using helpers that repeat its templates. Long replies
 * are laid out piece by piece in a ReplyView and must match, in text, size and pixels, a
 * QTextDocument given the whole HTML at once. Markup typed into a reply must end up as visible
 * characters and not as elements.
 */
#include "ai/pages/MarkdownRenderer.h"
#include "ai/pages/ReplyView.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

using namespace tamberlode;

namespace {

// The renderer's templates in the light theme, so a case reads as its structure.
QString para(const QString& inner)
{
    return QStringLiteral("<div style=\"margin:3px 0;\">%1</div>").arg(inner);
}

// The colour comes from the theme and is not written out. The inner text goes in as it is, so a
// case has to pass it already escaped.
QString code(const QString& inner)
{
    return QStringLiteral("<code style=\"background:%1; border-radius:4px; padding:0 4px;\">%2</code>")
        .arg(QLatin1String(themeColorBorder()), inner);
}

// Passing all three values to one arg call replaces them in a single pass, so a "%1" inside the
// code text would stay as it is.
QString pre(const QString& inner)
{
    return QStringLiteral("<pre style=\"background:%1; border:1px solid %2; border-radius:6px; padding:8px 10px; "
                          "margin:6px 0; white-space:pre-wrap;\">%3</pre>")
        .arg(QLatin1String(themeColorBackgroundAlt()), QLatin1String(themeColorBorder()), inner);
}

// The size is the only thing that differs between levels: 16, 15, then 14 from the third level
// down.
QString heading(int size, const QString& inner)
{
    return QStringLiteral("<div style=\"font-size:%1px; font-weight:400; color:%2; margin:9px 0 3px 0;\">%3</div>")
        .arg(size)
        .arg(QLatin1String(themeColorText()), inner);
}

QString ul(const QString& inner)
{
    return QStringLiteral("<ul style=\"margin:4px 0;\">%1</ul>").arg(inner);
}
QString ol(const QString& inner)
{
    return QStringLiteral("<ol style=\"margin:4px 0;\">%1</ol>").arg(inner);
}
QString li(const QString& inner)
{
    return QStringLiteral("<li>%1</li>").arg(inner);
}

} // namespace

class TestMarkdownRenderer : public QObject {
    Q_OBJECT

private slots:
    void rendersTheSubset_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");

        // Inline.
        QTest::newRow("escaping") << "a < b & \"c\"" << para("a &lt; b &amp; &quot;c&quot;");
        QTest::newRow("bold") << "**粗体** and **b**" << para("<b>粗体</b> and <b>b</b>");
        // The asterisks do not turn bold inside code, and "<" becomes "&lt;" once; escaping it
        // twice would give "&amp;lt;".
        QTest::newRow("code span keeps asterisks, escaped once")
            << "use `**a<b**` here" << para("use " + code("**a&lt;b**") + " here");
        QTest::newRow("link with & in its address")
            << "[文档](https://x.org/?a=1&b=2)" << para("<a href=\"https://x.org/?a=1&amp;b=2\">文档</a>");
        // Neither an ftp address nor brackets without an address make a link, so both come out
        // unchanged.
        QTest::newRow("ftp link and bare brackets stay text")
            << "[f](ftp://x.org) [only]" << para("[f](ftp://x.org) [only]");
        QTest::newRow("link text may hold code and bold")
            << "[`x` **y**](http://h)" << para("<a href=\"http://h\">" + code("x") + " <b>y</b></a>");
        // The code span wins over the link, so no anchor is made and the quotes have no href
        // attribute to close.
        QTest::newRow("link address holding a code span stays text")
            << "[a](https://x.org/`\" onmouseover=\"x`)"
            << para("[a](https://x.org/" + code("&quot; onmouseover=&quot;x") + ")");
        QTest::newRow("script line") << "<script>alert(1)</script>" << para("&lt;script&gt;alert(1)&lt;/script&gt;");
        QTest::newRow("img onerror line")
            << "<img src=x onerror=alert(1)>" << para("&lt;img src=x onerror=alert(1)&gt;");

        // Code blocks.
        QTest::newRow("unclosed fence") << "intro\n```\na <1>\n\n  **b**"
                                        << para("intro") + pre("a &lt;1&gt;\n\n  **b**");
        // The language name after the fence is dropped, and text after the closing fence starts a
        // paragraph of its own.
        QTest::newRow("language fence") << "```cpp\nint a;\n```\nafter" << pre("int a;") + para("after");

        // Headings.
        QTest::newRow("heading sizes") << "# A\n## B\n### C\n###### F"
                                       << heading(16, "A") + heading(15, "B") + heading(14, "C") + heading(14, "F");
        // A heading needs one to six # at the very start of the line and a space after them. The
        // three lines that fail this join into one paragraph, with the indent of the second kept.
        QTest::newRow("#x, indented and seven # are text")
            << "#x\n  # y\n####### z" << para("#x<br>  # y<br>####### z");

        // Lists.
        QTest::newRow("numbered by ) and .") << "1) one\n2. two" << ol(li("one") + li("two"));
        // "-" and "*" share one list, and a number opens a new one. The 3 is not carried over into
        // the HTML.
        QTest::newRow("bullet then numbered") << "- a\n* b\n3. c" << ul(li("a") + li("b")) + ol(li("c"));
        // The text becomes a paragraph inside the list but outside the item, and the list stays
        // open.
        QTest::newRow("text under an item stays in the list")
            << "- a\ntext\nmore" << ul(li("a") + para("text<br>more"));
        QTest::newRow("indented items join one flat list") << "- a\n    - b" << ul(li("a") + li("b"));

        // Paragraphs and line ends.
        QTest::newRow("two lines, one paragraph") << "x\ny" << para("x<br>y");
        QTest::newRow("blank line splits") << "x\n\ny" << para("x") + para("y");
        QTest::newRow("CRLF") << "x\r\ny\r\n\r\n- z" << para("x<br>y") + ul(li("z"));
        // A lone CR counts as a line end, so the result is the same as for CRLF.
        QTest::newRow("CR") << "x\ry\r\r- z" << para("x<br>y") + ul(li("z"));
        // Lines of only spaces or tabs count as blank, and the result is an empty string, not an
        // empty paragraph.
        QTest::newRow("blank lines only") << "\n  \n\t\n" << QString();
    }

    void rendersTheSubset()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        QCOMPARE(renderMarkdown(markdown), html);
    }

    // A long reply laid out a piece at a time looks as the whole of it laid out at once: the same
    // pixels (margins, list numbers, code grounds) and the same text, wherever the cuts fall.
    void piecesLookAsTheWhole_data()
    {
        QTest::addColumn<QString>("markdown");
        QStringList paragraph, code, bullets, numbered, mixed;
        // Forty lines still make several pieces at the largest size used, as 40 / 7 is more than
        // 5.
        for (int i = 1; i <= 40; ++i) {
            paragraph << QStringLiteral("第 %1 行 **粗** `c%1`").arg(i);
            // Every ninth line is blank, so some cuts fall beside an empty line inside the code
            // block.
            code << (i % 9 == 0 ? QString() : QStringLiteral("    line_%1 = f(%1)").arg(i));
            bullets << QStringLiteral("- 项 %1").arg(i);
            numbered << QStringLiteral("%1. 步骤").arg(i);
        }
        for (int i = 1; i <= 12; ++i)
            mixed << QStringLiteral("## 节 %1").arg(i) << QStringLiteral("说明 %1").arg(i) << QStringLiteral("更多说明")
                  << QStringLiteral("1) 一") << QStringLiteral("2) 二") << QStringLiteral("- 点")
                  << QStringLiteral("```") << QStringLiteral("code %1").arg(i) << QString() << QStringLiteral("```")
                  << QString();
        QTest::newRow("long paragraph") << paragraph.join('\n');
        QTest::newRow("long code block with blank lines") << "```\n" + code.join('\n') + "\n```";
        QTest::newRow("long bullet list") << bullets.join('\n');
        QTest::newRow("long numbered list") << numbered.join('\n');
        QTest::newRow("mixed blocks") << mixed.join('\n');
    }

    void piecesLookAsTheWhole()
    {
        QFETCH(QString, markdown);
        // With one line per piece every line end becomes a cut; the other sizes move the cuts to
        // different places in the same text.
        for (int linesPerPiece : {1, 2, 3, 7}) {
            ReplyView pieces(markdown, nullptr, linesPerPiece);
            pieces.setContentWidth(420);
            int count = 0;
            for (; pieces.hasPendingPieces(); ++count)
                pieces.appendPiece();
            // Without this a view that took everything in one piece would pass and prove nothing
            // about the cuts.
            QVERIFY(count > 3);
            QTextDocument whole;
            // Margin, font, text options and width have to equal those of the view, or the
            // pictures would differ for reasons unrelated to the cuts.
            whole.setDocumentMargin(0);
            whole.setDefaultFont(pieces.document()->defaultFont());
            whole.setDefaultTextOption(pieces.document()->defaultTextOption());
            whole.setHtml(renderMarkdown(markdown));
            whole.setTextWidth(420);
            QCOMPARE(pieces.document()->toPlainText(), whole.toPlainText());
            const auto picture = [](QTextDocument* document) {
                // The height is cut to a whole number, so one row is added to keep a last partial
                // row in the picture.
                QImage image(420, int(document->size().height()) + 1, QImage::Format_RGB32);
                // A new QImage has undefined pixels. Without the fill, two equal layouts could
                // compare as different.
                image.fill(Qt::white);
                QPainter painter(&image);
                document->drawContents(&painter);
                return image;
            };
            QCOMPARE(pieces.document()->size(), whole.size());
            QVERIFY2(picture(pieces.document()) == picture(&whole), qPrintable(QString::number(linesPerPiece)));
        }
    }

    // What a reader sees of hostile markup: the characters as typed, no element made of them.
    void hostileMarkupShowsAsText()
    {
        const QString reply = QStringLiteral("<script>alert(1)</script>\n<img src=x onerror=alert(1)>\n"
                                             "[a](https://x.org/`\" onmouseover=\"x`)");
        QTextDocument document;
        document.setHtml(renderMarkdown(reply));
        const QString plain = document.toPlainText();
        QVERIFY2(plain.contains(QStringLiteral("<script>alert(1)</script>")), qPrintable(plain));
        QVERIFY(plain.contains(QStringLiteral("<img src=x onerror=alert(1)>")));
        // toHtml writes a typed "<" as "&lt;", so "<img" could only appear if an image element had
        // been made. The reply does not contain the word href either, so finding it would mean a
        // link.
        QVERIFY(!document.toHtml().contains(QStringLiteral("<img")));
        QVERIFY(!document.toHtml().contains(QStringLiteral("href")));
    }
};

// Fonts and text layout need a GUI application object, hence the GUI form of the test main.
TAMBERLODE_GUI_TEST_MAIN(TestMarkdownRenderer)
#include "tst_markdownrenderer.moc"
