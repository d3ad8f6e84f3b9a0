/*
 * Drives the AI chat page as a user does, by typing, pressing buttons and using menus, and
 * compares what is shown with what reached a provider on the loopback address. A case first saves
 * a profile that points either at a server with canned replies or at a peer that never answers,
 * then builds the panel and waits for the reply row. The other half of the checks is about looks:
 * bubble widths, wrapping, scrolling, colours and pictures per theme. Profile store, clipboard,
 * theme and AI service are shared by the whole process, so they are reset around the cases.
 */
#include "ChatPanelFixture.h"
#include "ProfileStoreFixture.h"
#include "ai/AiService.h"
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "support/ImageProbe.h"
#include "support/WidgetShot.h"

#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace tamberlode;
using namespace tamberlode::test;

// Holds the two peers a profile can point at. A case has to pick one before it sends anything,
// because init() leaves the store without a profile.
class TestAiChatPanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LoopbackHttpServer> m_standIn;
    QTcpServer m_silent; // accepts and never answers: a reply stays in flight

    void useStandIn() { useProfile(m_standIn->url().toString()); }
    // The system chooses the port in initTestCase(), so this URL is valid only after listen() has
    // succeeded there.
    void useSilentPeer() { useProfile(QStringLiteral("http://127.0.0.1:%1").arg(m_silent.serverPort())); }
    // Hides the free function of the same name, which is why the call inside is qualified with
    // test::.
    QList<QStringList> sentMessages() const { return test::sentMessages(*m_standIn); }

    // The panel shown at a page's size once the stand-in has answered `question` with `reply`:
    // the reply's view, or null when it did not arrive.
    QTextBrowser* showReply(AiChatPanel& panel, const QString& question, const QString& reply)
    {
        useStandIn();
        // Set before the question is typed; otherwise the answer would be the default one from
        // init().
        m_standIn->setJson(kMessagesPath, anthropicReply(reply));
        panel.resize(1100, 720);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return nullptr;
        Page page(panel);
        type(page, question);
        // Uses qWaitFor() because the QTRY macros leave the function with a bare return, which
        // does not fit one that returns a pointer. The caller checks for null instead.
        if (!QTest::qWaitFor([&page] { return page.replies().size() == 1; }))
            return nullptr;
        // The view belongs to the panel and is valid only as long as the panel lives; the local
        // Page merely holds pointers.
        return page.replies().first();
    }

private slots:
    void initTestCase() { QVERIFY(m_silent.listen(QHostAddress::LocalHost, 0)); }

    void init()
    {
        // The server has to be listening before a case calls useStandIn(), which copies its URL
        // into the profile.
        m_standIn = startStandIn(QStringLiteral("好的"));
        QVERIFY(m_standIn->isListening());
        removeStoreFiles(); // each case picks its own profiles
        // The clipboard outlives a case, so text copied by an earlier data row could otherwise
        // satisfy a later check.
        QApplication::clipboard()->clear();
    }

    void cleanup() { AiService::instance().cancel(); }

    // Each row gives a key and its modifiers, the text before it, whether a request starts and
    // what the input holds afterwards. A sent text empties the input; a refused one stays as
    // typed.
    void keysInTheInput_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("left");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << "  你好 " << true << "";
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "你好" << true << "";
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "你好" << true << "";
        QTest::newRow("Shift+Return breaks the line")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "你好" << false << "你好\n";
        QTest::newRow("spaces only: nothing, no line break")
            << int(Qt::Key_Return) << int(Qt::NoModifier) << "   " << false << "   ";
    }

    void keysInTheInput()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(QString, left);
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        page.input->setPlainText(typed);
        // setPlainText() leaves the cursor at the start, and Shift+Return has to break the line
        // after the text to give "你好\n".
        page.input->moveCursor(QTextCursor::End);
        QTest::keyClick(page.input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(page.input->toPlainText(), left);
        // Compared without waiting: a sending key makes the service busy before keyClick()
        // returns.
        QCOMPARE(AiService::instance().isBusy(), sent);
        if (sent) {
            QTRY_COMPARE(page.replies().size(), 1);
            // The first row types blanks around the text, so this also shows that the prompt is
            // trimmed before it goes out.
            QCOMPARE(sentMessages(), QList<QStringList>({{"user:你好"}}));
        }
    }

    // The first turn, the reply bubble, and the second request carrying both as history.
    void conversationGoesOutAsHistory()
    {
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        QCOMPARE(page.stack->currentIndex(), kChatPage);
        QVERIFY(page.label(QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。")));

        m_standIn->setJson(kMessagesPath, anthropicReply(QStringLiteral("## 标题\n- **要点**")));
        type(page, QStringLiteral("电脑很慢"));
        // The hint belongs to an empty conversation and goes with the first turn, before any
        // reply.
        QVERIFY(!page.label(QStringLiteral("从右侧选择快捷诊断,或在下方直接输入问题。")));
        QCOMPARE(page.send->text(), QStringLiteral("思考中…"));
        QVERIFY(!page.send->isEnabled());
        QTRY_COMPARE(page.replies().size(), 1);
        const QTextDocument* shown = page.replies().first()->document();
        // The marks of heading, list and bold are gone from the rendered text; the two checks
        // below make sure that they became a list item and bold type rather than being stripped.
        QCOMPARE(shown->toPlainText(), QStringLiteral("标题\n要点"));
        QVERIFY(shown->lastBlock().textList());
        // A cursor at the start of a non-empty block reports the format of the character after it,
        // here the first one of the item.
        QCOMPARE(QTextCursor(shown->lastBlock()).charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(page.send->text(), QStringLiteral("发送"));
        QVERIFY(page.send->isEnabled());
        QVERIFY(!page.thinkingLabel());

        type(page, QStringLiteral("然后呢"));
        QTRY_COMPARE(page.replies().size(), 2);
        // The history carries the reply as the Markdown that was received, not as the rendered
        // text.
        QCOMPARE(sentMessages().last(), QStringList({"user:电脑很慢", "assistant:## 标题\n- **要点**", "user:然后呢"}));
        for (const LoopbackHttpServer::Request& request : m_standIn->requests())
            QVERIFY(!QJsonDocument::fromJson(request.body).object().contains("system"));
        // User, reply, user, reply: the newest row is last and in view.
        const QList<QWidget*> rows = page.rows();
        // Exactly four rows also means that neither the hint nor a thinking row is left in the
        // layout.
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows.at(2)->findChild<QLabel*>() && page.label(QStringLiteral("然后呢"))->parentWidget() == rows.at(2));
        QScrollBar* bar = page.area->verticalScrollBar();
        // The scroll range grows only once the new row is laid out, so the position is polled.
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    void thinkingRowCyclesWhileBusy()
    {
        // The peer never answers, so the page stays busy until the case itself cancels.
        useSilentPeer();
        AiChatPanel panel;
        Page page(panel);
        type(page, QStringLiteral("问题"));
        QVERIFY(page.thinkingLabel());
        QCOMPARE(page.thinkingLabel()->text(), QStringLiteral("正在思考 ·"));
        // A busy machine may poll past one step; the text comes round again 1200 ms later.
        for (const char* dots : {"··", "···", "·"})
            QTRY_COMPARE_WITH_TIMEOUT(page.thinkingLabel()->text(),
                                      QStringLiteral("正在思考 ") + QString::fromUtf8(dots), 5000);

        // While busy: Enter keeps the text, both copy buttons are off.
        page.input->setPlainText(QStringLiteral("再问"));
        QTest::keyClick(page.input, Qt::Key_Return);
        QCOMPARE(page.input->toPlainText(), QStringLiteral("再问"));
        QVERIFY(!page.copyReply->isEnabled());
        QVERIFY(!page.copyConversation->isEnabled());

        // A dropped request ends the busy look like any other end.
        AiService::instance().cancel();
        QCOMPARE(page.send->text(), QStringLiteral("发送"));
        // The send button is back at once, while the row is given some event loop turns to
        // disappear.
        QTRY_VERIFY(!page.thinkingLabel());
        // The unanswered question is still part of the conversation, so there is something to
        // copy.
        QVERIFY(page.copyConversation->isEnabled());
    }

    void failureShowsAndTheTurnGoesOutAgain()
    {
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        // The provider's message contains markup on purpose: the failure line must show the tags
        // as characters, which the plain text format checked below ensures.
        m_standIn->setJson(kMessagesPath, R"({"error":{"message":"bad <b>key</b>"}})", 401);
        type(page, QStringLiteral("第一问"));
        const QString line = QStringLiteral("⚠ API Key 无效或已过期 (HTTP 401: bad <b>key</b>)");
        QTRY_VERIFY(page.label(line));
        QCOMPARE(page.label(line)->textFormat(), Qt::PlainText);
        QCOMPARE(WidgetShot::textColorOf(page.label(line)), QLatin1String(themeColorDanger()));
        QTRY_VERIFY(!page.thinkingLabel());
        QVERIFY(page.copyConversation->isEnabled());
        // A failure line is not a reply, so there is nothing for this button to copy yet.
        QVERIFY(!page.copyReply->isEnabled());

        m_standIn->setJson(kMessagesPath, anthropicReply(QStringLiteral("好")));
        type(page, QStringLiteral("第二问"));
        QTRY_COMPARE(page.replies().size(), 1);
        // The failed question stays in the history and goes out again before the new one; the
        // failure line itself is not sent.
        QCOMPARE(sentMessages().last(), QStringList({"user:第一问", "user:第二问"}));
    }

    // One request runs and at most one waits. P2 arrives while the first runs and waits, P3 takes
    // its place, and the blank fourth prompt is dropped without displacing P3, so two requests go
    // out in all.
    void waitingRequests()
    {
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        QSignalSpy settings(&panel, &AiChatPanel::openAiSettingsRequested);
        const QString longPrompt = QString(100, QChar(u'长'));
        // With a blank title the bubble falls back to the prompt, trimmed and cut to its first 48
        // of 100 characters, while the provider gets all 100.
        panel.sendPrompt(QStringLiteral("  "), QStringLiteral("  ") + longPrompt);
        QVERIFY(AiService::instance().isBusy());
        panel.sendPrompt(QStringLiteral("第二"), QStringLiteral("P2"));
        panel.sendPrompt(QStringLiteral("第三"), QStringLiteral("P3"));
        panel.sendPrompt(QStringLiteral("空"), QStringLiteral(" \n "));
        QTRY_COMPARE(page.replies().size(), 2);
        // P3 left only after the first reply, since its request already carries that reply as
        // history.
        QCOMPARE(sentMessages(),
                 QList<QStringList>({{"user:" + longPrompt}, {"user:" + longPrompt, "assistant:好的", "user:P3"}}));
        QVERIFY(page.label(longPrompt.left(48)));
        QVERIFY(page.label(QStringLiteral("第三")));
        QVERIFY(!page.label(QStringLiteral("第二")));
        QCOMPARE(settings.count(), 0);
    }

    void promptWithoutProfileWaitsForOne()
    {
        AiChatPanel panel;
        Page page(panel);
        QCOMPARE(page.stack->currentIndex(), kEmptyPage);
        QSignalSpy settings(&panel, &AiChatPanel::openAiSettingsRequested);
        panel.sendPrompt(QStringLiteral("解释"), QStringLiteral("请解释"));
        // Without a profile the prompt is held back: the panel asks for the settings once, and
        // neither a bubble nor a request appears.
        QCOMPARE(settings.count(), 1);
        QVERIFY(!page.label(QStringLiteral("解释")));
        QCOMPARE(m_standIn->requests().size(), 0);

        // Saving a profile is all it takes: the page switches and the held prompt starts, both
        // before this call returns.
        useStandIn();
        QCOMPARE(page.stack->currentIndex(), kChatPage);
        QVERIFY(page.label(QStringLiteral("解释")));
        QTRY_COMPARE(page.replies().size(), 1);
        QCOMPARE(sentMessages(), QList<QStringList>({{"user:请解释"}}));

        // Removing every profile goes back to the empty page at once.
        for (const AiProfile& profile : AiProfileService::instance().profiles())
            QVERIFY(AiProfileService::instance().removeProfile(profile.id));
        QCOMPARE(page.stack->currentIndex(), kEmptyPage);
    }

    void copyActions()
    {
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        m_standIn->setJson(kMessagesPath, anthropicReply(QStringLiteral("\n  回复正文  \n")));
        // The first text is what the bubble shows, the second what is sent. Copying the
        // conversation below must give the second.
        panel.sendPrompt(QStringLiteral("短"), QStringLiteral("完整的提示"));
        QTRY_COMPARE(page.replies().size(), 1);
        QVERIFY(page.copyReply->isEnabled());
        QVERIFY(page.copyConversation->isEnabled());

        page.copyReply->click();
        // The blanks and line breaks around the received reply are not copied.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("回复正文"));
        QVERIFY(page.label(QStringLiteral("已复制最近一条 AI 回复。")));
        page.copyConversation->click();
        // The first copy added a status line to the conversation, and it must not turn up here:
        // only turns are copied, each under its speaker, with a blank line between them.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("[用户]\n完整的提示\n\n[AI]\n回复正文"));
        QVERIFY(page.label(QStringLiteral("已复制当前会话。")));
    }

    void bubbleWidths_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widest"); // empty: the bubble is at its limit
        // 120 full-width characters are meant to exceed both limits, so these rows end at the
        // widest bubble.
        const QString longLine = QString(120, QChar(u'宽'));
        QTest::newRow("user, one word") << true << "word"
                                        << "word";
        QTest::newRow("user, two lines: the wider counts") << true << "ab\nwider line"
                                                           << "wider line";
        QTest::newRow("user, long line") << true << longLine << "";
        QTest::newRow("reply, one word") << false << "word"
                                         << "word";
        QTest::newRow("reply, long line") << false << longLine << "";
    }

    void bubbleWidths()
    {
        QFETCH(bool, user);
        QFETCH(QString, text);
        QFETCH(QString, widest);
        useStandIn();
        AiChatPanel panel;
        Page page(panel);
        m_standIn->setJson(kMessagesPath, anthropicReply(text));
        type(page, user ? text : QStringLiteral("q"));
        QTRY_COMPARE(page.replies().size(), 1);
        // Both kinds are measured on the widget that holds the text: the label for a user turn,
        // the text view for a reply.
        QWidget* shown = user ? static_cast<QWidget*>(page.label(text)) : page.replies().first();
        QVERIFY(shown);
        const int extra = user ? 24 : 26;
        const int limit = user ? 380 : 460;
        // A bubble at its limit is 24 + 380 = 404 pixels wide for the user and 26 + 460 = 486 for
        // a reply. A shorter one takes the width of its widest line plus the same extra and 8
        // pixels more.
        const int expected =
            widest.isEmpty() ? extra + limit : shown->fontMetrics().horizontalAdvance(widest) + extra + 8;
        QCOMPARE(shown->width(), expected);
        // A user label has to wrap by words, while a reply's view wraps at its own full width.
        if (user)
            QVERIFY(page.label(text)->wordWrap());
        else
            QCOMPARE(page.replies().first()->lineWrapColumnOrWidth(), expected);
    }

    // A run without blanks longer than the bubble (a URL, a hash, a path, a long code line)
    // wraps inside it, in code blocks and paragraphs alike: nothing runs past the bubble's edge,
    // every character stays in its order, and copying the reply gives the original text.
    void longRunsWrapInsideTheBubble_data()
    {
        // "reply" is the Markdown the provider sends, "shown" the plain text left once it is
        // rendered, without list marks and fences.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        // 300 characters without a blank, far more than a line of the bubble holds.
        const QString url = QStringLiteral("https://example.com/") + QString(280, QLatin1Char('a'));
        const QString hash = QString(64, QLatin1Char('f')) + QString(64, QLatin1Char('0'));
        const QString path = QStringLiteral("C:\\Users\\someone\\AppData\\Local\\Packages\\") + QString(120, u'x')
            + QStringLiteral("\\LocalState\\cache.db");
        const QString code = QStringLiteral("Get-Process|Sort-Object-WS-Descending|Select-Object-First-20-Name,Id,WS,"
                                            "CPU,Path|Format-Table-AutoSize|Out-String-Width4096");
        QTest::newRow("url in a paragraph") << url << url;
        QTest::newRow("hash in a paragraph") << QStringLiteral("摘要 ") + hash << QStringLiteral("摘要 ") + hash;
        QTest::newRow("windows path in a list") << QStringLiteral("- ") + path << path;
        QTest::newRow("code line") << QStringLiteral("```powershell\n") + code + QStringLiteral("\n```") << code;
        QTest::newRow("path in a code block") << QStringLiteral("```\n") + path + QStringLiteral("\n```") << path;
    }

    void longRunsWrapInsideTheBubble()
    {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        useStandIn();
        m_standIn->setJson(kMessagesPath, anthropicReply(reply));
        AiChatPanel panel;
        Page page(panel);
        type(page, QStringLiteral("q"));
        QTRY_COMPARE(page.replies().size(), 1);
        QTextBrowser* view = page.replies().first();
        // These texts push the bubble to its limit, so the wrapping is tested at the largest width
        // a reply can have.
        QCOMPARE(view->width(), 26 + 460);
        QTextDocument* document = view->document();
        QVERIFY2(document->idealWidth() <= view->width(), qPrintable(QString::number(document->idealWidth())));
        // At least two lines tall, which shows that the text was really wrapped and not cut off at
        // the edge.
        QVERIFY(view->height() >= 2 * view->fontMetrics().height());
        // The view is as tall as its document, rounded up, so no part of a line needs scrolling
        // inside the bubble.
        QCOMPARE(view->height(), int(std::ceil(document->size().height())));
        // Whatever makes the run wrap must not leave characters behind, neither in the document
        // nor in a copied selection.
        QCOMPARE(document->toPlainText(), shown);
        view->selectAll();
        view->copy();
        QCOMPARE(QApplication::clipboard()->text(), shown);
        page.copyReply->click();
        // Unlike a selection, the button copies the Markdown source, with its list mark or code
        // fence.
        QCOMPARE(QApplication::clipboard()->text(), reply);
    }

    // A long reply arrives whole in the end, and the wheel over it scrolls the conversation: the
    // reply neither scrolls nor zooms by itself.
    void aLongReplyArrivesAndTheWheelScrollsTheConversation()
    {
        QStringList lines;
        // arg() replaces both places of %1, so step 7 reads "7. 第 7 步". Each line becomes a block,
        // which gives the 600 counted below.
        for (int i = 1; i <= 600; ++i)
            lines << QStringLiteral("%1. 第 %1 步").arg(i);
        AiChatPanel panel;
        QTextBrowser* view = showReply(panel, QStringLiteral("q"), lines.join('\n'));
        QVERIFY(view);
        // Polled, because the view may exist before all of its blocks do.
        QTRY_COMPARE(view->document()->blockCount(), 600);
        QTRY_COMPARE(view->height(), int(std::ceil(view->document()->size().height())));
        QScrollBar* bar = Page(panel).area->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
        const int end = bar->value();
        // Kept to show afterwards that the Ctrl+wheel below did not zoom the text.
        const qreal fontSize = view->document()->defaultFont().pointSizeF();
        // The reply leaves the wheel to its parents, as the window system's own events go on up to
        // the message area (a wheel event sent by hand would not travel up).
        const QPoint inside = view->viewport()->rect().center();
        for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            // An angle delta of 120 is one notch of an ordinary wheel, turned upwards.
            QWheelEvent wheel(inside, view->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
            QVERIFY(!wheel.isAccepted());
        }
        // Stands for the event once it has travelled up: sent straight to the message area, it has
        // to move the conversation away from its end.
        QWheelEvent wheel(QPoint(5, 5), QPoint(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Page(panel).area->viewport(), &wheel);
        QVERIFY2(bar->value() < end, qPrintable(QString::number(bar->value())));
        QCOMPARE(view->document()->defaultFont().pointSizeF(), fontSize);
        // The view's own scroll bar has no range, so there is nothing for it to scroll.
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }

    // Inline code stands on a ground of its own, which a reader tells from the bubble's.
    void inlineCodeStandsOutOfTheBubble_data() { WidgetShot::addThemeRows(); }

    void inlineCodeStandsOutOfTheBubble()
    {
        WidgetShot::useThemeOfRow();
        const WidgetShot::ProgramFont font;
        AiChatPanel panel;
        QTextBrowser* label =
            showReply(panel, QStringLiteral("q"), QStringLiteral("检查 `OneDrive.exe --background` 的同步"));
        QVERIFY(label);
        // Read while the row's theme is still in force, since the colour depends on the current
        // theme.
        const QColor bubble = QColor(QLatin1String(themeColorBackgroundAlt()));
        // The label's parent is grabbed because geometry() is relative to it, so the rectangle
        // fits the picture without conversion.
        const QImage picture = label->parentWidget()->grab().toImage();
        // Back to light before the picture is judged, as a failing check would leave the function
        // here.
        WidgetShot::useTheme("light");
        // The label's two largest patches: the bubble's ground and the code's.
        const QList<QColor> grounds = commonestColours(picture, label->geometry(), 2);
        QCOMPARE(grounds.size(), 2);
        QVERIFY(grounds.contains(bubble));
        // The bubble's ground may be either of the two patches, depending on which covers more;
        // the other one is the code's.
        const QColor code = grounds.at(grounds.first() == bubble ? 1 : 0);
        QVERIFY2(contrastRatio(bubble, code) >= 1.15, qPrintable(bubble.name() + QLatin1Char(' ') + code.name()));
    }

    // "🔍" on the inspection button comes from the colour emoji font: drawn in the button's
    // font it has colours, which neither the box of a missing glyph nor a blank has.
    void inspectionButtonDrawsItsEmoji()
    {
        const WidgetShot::ProgramFont font;
        useStandIn();
        AiChatPanel panel;
        const Page page(panel);
        const QPushButton* inspection = page.button(QStringLiteral("🔍 一键系统巡检"));
        QVERIFY(inspection);
        // Draws black on white, so any strong colour in the picture has to come from the glyph
        // itself.
        const auto drawn = [inspection](const QString& text) {
            QImage image(48, 48, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(inspection->font());
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, text);
            return image;
        };
        // Counts pixels with a saturation above 60 of 255, which leaves out black, white and the
        // greys between them.
        const auto coloured = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y).hsvSaturation() > 60 ? 1 : 0;
            }
            return count;
        };
        const QImage emoji = drawn(QStringLiteral("🔍"));
        // The last private-use code point, for which fonts normally have no glyph, so it shows
        // what a missing one looks like.
        const QImage missing = drawn(QString::fromUcs4(U"\U0010FFFD"));
        QVERIFY(emoji != drawn(QString()));
        QVERIFY(emoji != missing);
        // A check on the measure itself: a glyph that is not there must count as colourless.
        QCOMPARE(coloured(missing), 0);
        QVERIFY2(coloured(emoji) > 10,
                 qPrintable(WidgetShot::saveImage(emoji, QStringLiteral("aichat-inspection-emoji"))));
    }

    void profileBadgeAndMenu()
    {
        useProfile(QString(), QStringLiteral("claude"), QStringLiteral("claude"));
        // Saved last, so this profile is the active one. Its blank name and the blanks and tags in
        // its base exercise the fallbacks checked below.
        useProfile(QStringLiteral("  https://h/<b>x</b>  "), QStringLiteral(" "), QStringLiteral("m2"));
        AiChatPanel panel;
        Page page(panel);
        QCOMPARE(page.badge->text(), QStringLiteral("m2  ▾"));
        QTextDocument tooltip;
        // The tooltip is rich text. Rendering it first shows that the tags in the base were
        // escaped and reach the reader as characters.
        tooltip.setHtml(page.badge->toolTip());
        QCOMPARE(tooltip.toPlainText().replace(QChar::Nbsp, u' '),
                 QStringLiteral("Provider: anthropic  ·  Base: https://h/<b>x</b>\n点击切换 / 管理模型"));

        QList<QAction*> actions = page.badge->menu()->actions();
        // Two profiles, a separator and the settings entry.
        QCOMPARE(actions.size(), 4);
        // Name and model are both "claude", and the entry shows the word once. The next one has a
        // blank name, so the provider's stands before the model.
        QCOMPARE(actions.at(0)->text(), QStringLiteral("claude"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("anthropic  ·  m2"));
        QVERIFY(!actions.at(0)->isChecked());
        QVERIFY(actions.at(1)->isChecked());
        QVERIFY(actions.at(2)->isSeparator());
        QCOMPARE(actions.at(3)->text(), QStringLiteral("AI 设置…"));

        // Switching through the menu: the blank base shows the client's default endpoint.
        actions.at(0)->trigger();
        QCOMPARE(page.badge->text(), QStringLiteral("claude  ▾"));
        tooltip.setHtml(page.badge->toolTip());
        QVERIFY(tooltip.toPlainText().contains(QStringLiteral("Base: ") + defaultBaseUrl(AiProvider::Anthropic)));
        // Fetched from the badge again rather than from the list above, so the check follows
        // whatever menu the switch has left.
        QVERIFY(page.badge->menu()->actions().at(0)->isChecked());

        QSignalSpy settings(&panel, &AiChatPanel::openAiSettingsRequested);
        page.badge->menu()->actions().last()->trigger();
        page.button(QStringLiteral("AI 设置"))->click();
        // The menu's last entry and the page's own button each ask for the settings once.
        QCOMPARE(settings.count(), 2);
    }

    // Pictures for a person: the empty page, then a question and a rendered reply, per theme.
    void picturesInBothThemes()
    {
        const WidgetShot::ProgramFont font;
        // One reply with every kind of markup the page has to draw: heading, bold, both lists,
        // inline code, a link, a code block with a long path, a long hash and raw HTML.
        const QString reply = QStringLiteral(
            "## 诊断结论\n内存占用 **偏高**, 但提交内存充裕。\n- 关闭不用的浏览器标签\n- 检查 `OneDrive.exe` 的同步\n"
            "1. 打开任务管理器\n2. 查看 [说明文档](https://example.com/docs?a=1&b=2)\n```powershell\nGet-Process | "
            "Sort-Object WS\nGet-FileHash C:\\Users\\someone\\AppData\\Local\\Packages\\Microsoft.WindowsStore_8wekyb3d8bbwe\\"
            "LocalState\\cache.db\n```\nSHA256: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n"
            "<script>alert(1)</script>");
        for (const char* mode : {"light", "dark"}) {
            WidgetShot::useTheme(mode);
            // The round before saved a profile through showReply(), and with it the empty page
            // would not come up in the second theme.
            removeStoreFiles();
            {
                // In a scope of its own, so this panel is gone before the next one is built and
                // shown.
                AiChatPanel empty;
                empty.resize(1100, 720);
                empty.show();
                QVERIFY(QTest::qWaitForWindowExposed(&empty));
                QCOMPARE(Page(empty).stack->currentIndex(), kEmptyPage);
                const QString path = WidgetShot::save(&empty, QStringLiteral("aichat-empty-%1").arg(mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
            AiChatPanel panel;
            const QTextBrowser* shown = showReply(panel, QStringLiteral("电脑最近很卡, 内存一直 85% 以上"), reply);
            QVERIFY(shown);
            // HTML in a reply is shown as text, not interpreted.
            QVERIFY(shown->toPlainText().contains(QStringLiteral("<script>alert(1)</script>")));
            QTest::qWait(50);
            const QString path = WidgetShot::save(&panel, QStringLiteral("aichat-reply-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
            const QImage picture = panel.grab().toImage();
            // A point close to the left edge must have the page's background, which shows that the
            // theme reached the panel. Both names are compared in upper case.
            QCOMPARE(WidgetShot::colorAt(picture, QPoint(3, 300)),
                     QString::fromLatin1(themeColorBackground()).toUpper());
        }
        // The last round leaves the dark theme on, and the theme outlasts the panels.
        WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestAiChatPanel)
#include "tst_aichatpanel.moc"
