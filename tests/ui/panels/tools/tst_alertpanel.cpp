/*
 * Drives a shown alert page the way a user would and checks what it displays, copies and signals.
 * Events are emitted on the shared alert service, pass through the page's model and filters to the
 * cards, and are read back as labels, clipboard text or the page's own signals. Live events reach
 * the cards after a delay, so tests wait before reading them, while the results of filter and
 * button actions are read at once. The service, settings and clipboard outlive a single test, so
 * the tests work on pages of their own, wrapped in ShownPage.
 */
#include "core/SettingsService.h"
#include "gui/Theme.h"
#include "services/AlertService.h"
#include "support/GuiTestMain.h"
#include "support/WidgetShot.h"
#include "ui/panels/tools/AlertModel.h"
#include "ui/panels/tools/AlertPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// A fixed time lets the snapshot's "2024-05-01 09:30:15" and the copied clue's "09:30:15" be
// compared as literal text.
const QDateTime kTime(QDate(2024, 5, 1), QTime(9, 30, 15));

// The default level is a warning because the page starts with suspicious-only on: an alert given
// just a title gets a card without touching the filters.
AlertEvent alert(const QString& title, int level = AlertLevel::Warning, int source = AlertSource::Startup,
                 const QString& detail = QStringLiteral("HKCU\\Run"))
{
    return {kTime, source, level, title, detail};
}

// Raises the signal on the service itself, so the event takes the page's normal route. The model
// has the event when this returns, unless the page is paused, but the cards follow later.
void feed(const AlertEvent& event)
{
    emit AlertService::instance().alertReceived(event);
}

QColor tokenColor(const char* token)
{
    return QColor(QLatin1String(token));
}

// Colours from a style sheet may not be in the palette until the label is polished, so polishing
// is forced before reading.
QColor textColor(QLabel* label)
{
    label->ensurePolished();
    return label->palette().color(QPalette::WindowText);
}

// A shown page whose (Linux) watch failures have all arrived, so later status texts are the
// page's own.
struct ShownPage {
    ShownPage()
    {
        // The spy has to exist before show(), or failures raised while the page is being shown
        // would be missed and the wait for five would time out.
        QSignalSpy failures(&AlertService::instance(), &AlertService::workerFailed);
        panel.resize(1100, 720);
        panel.show();
        QTRY_COMPARE(failures.count(), 5);
    }
    // The destructor body runs before the members are destroyed, so the panel is still a complete
    // AlertPanel when it is hidden.
    ~ShownPage() { panel.hide(); }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return panel.findChild<T*>(QLatin1String(name));
    }
    QLabel* label(const char* name) const { return find<QLabel>(name); }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }

    QList<QFrame*> cards() const
    {
        // Cards replaced with deleteLater stay children of the panel until their delete event is
        // handled, and the tests don't return to the event loop in between. Flushing those events
        // keeps findChildren from returning old cards next to the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.findChildren<QFrame*>(QStringLiteral("alertCard"));
    }
    QStringList cardTitles() const
    {
        QStringList titles;
        for (QFrame* card : cards())
            titles << card->findChild<QLabel*>(QStringLiteral("alertTitle"))->text();
        return titles;
    }
    // Looks for the title as displayed, so an untitled event is found under its placeholder. With
    // equal titles the first card wins, and without a match the result is null.
    QFrame* card(const QString& title) const
    {
        for (QFrame* card : cards())
            if (card->findChild<QLabel*>(QStringLiteral("alertTitle"))->text() == title)
                return card;
        return nullptr;
    }
    // QVERIFY2 and QFAIL leave the function with a bare return, so this must stay void. A missing
    // card or button is thereby reported under the name that was looked for.
    void clickOnCard(const QString& title, const QString& buttonText) const
    {
        QFrame* frame = card(title);
        QVERIFY2(frame, qPrintable(title));
        for (QPushButton* b : frame->findChildren<QPushButton*>())
            if (b->text() == buttonText)
                return b->click();
        QFAIL(qPrintable(buttonText));
    }
    // Cards follow live events through a short timer.
    void settle() const { QTest::qWait(260); }
    // Goes through the real button, so it needs an enabled one, meaning at least one match. It
    // also overwrites the status line and the clipboard, so check those beforehand if they matter.
    QStringList snapshot() const
    {
        button("snapshot-button")->click();
        return QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    }
    // Reads the model behind the filters, so it also shows events without a card, and needs no
    // settle().
    QStringList modelTitles() const
    {
        const auto* model = panel.findChild<AlertModel*>();
        QStringList titles;
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->rowAt(row).title;
        return titles;
    }

    AlertPanel panel;
};

} // namespace

class TestAlertPanel : public QObject {
    Q_OBJECT

private slots:
    // Colours are compared with the theme's tokens, so the theme is pinned first instead of
    // depending on the saved setting.
    void initTestCase() { SettingsService::instance().setThemeMode(QStringLiteral("light")); }

    void filters_data()
    {
        // Both indexes refer to combo box entries, where 0 means no restriction and the others are
        // the enum value plus one: type 3 is critical (level 2), source 4 is service (value 3).
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("sourceIndex");
        QTest::addColumn<bool>("suspiciousOnly");
        QTest::addColumn<QStringList>("visible");
        // x7 has the unknown level 7. It counts as suspicious and shows here, yet no entry of the
        // type filter used below selects it.
        QTest::newRow("start: suspicious only") << 0 << 0 << true << QStringList{"w", "c", "x7", "wf"};
        QTest::newRow("everything") << 0 << 0 << false << QStringList{"i", "w", "c", "x7", "wf"};
        QTest::newRow("info while suspicious only") << 1 << 0 << true << QStringList{};
        QTest::newRow("info") << 1 << 0 << false << QStringList{"i"};
        QTest::newRow("warnings") << 2 << 0 << true << QStringList{"w", "wf"};
        QTest::newRow("files") << 0 << 1 << false << QStringList{"i", "wf"};
        QTest::newRow("critical services") << 3 << 4 << true << QStringList{"c"};
        QTest::newRow("software") << 0 << 3 << true << QStringList{"x7"};
    }

    // The proxy through the page: what the cards show and the snapshot lists.
    void filters()
    {
        QFETCH(int, typeIndex);
        QFETCH(int, sourceIndex);
        QFETCH(bool, suspiciousOnly);
        QFETCH(QStringList, visible);
        ShownPage page;
        // One event for each case the filters must tell apart. Two share the file source and two
        // the warning level, so a filter on the wrong field gives a different list.
        feed(alert(QStringLiteral("i"), AlertLevel::Information, AlertSource::File));
        feed(alert(QStringLiteral("w"), AlertLevel::Warning, AlertSource::Startup));
        feed(alert(QStringLiteral("c"), AlertLevel::Critical, AlertSource::Service));
        feed(alert(QStringLiteral("x7"), 7, AlertSource::Software));
        feed(alert(QStringLiteral("wf"), AlertLevel::Warning, AlertSource::File));
        page.settle();

        // The filters change after the events have arrived, and the cards are read straight away:
        // a filter change has to rebuild them without the timer.
        page.find<QComboBox>("type-filter")->setCurrentIndex(typeIndex);
        page.find<QComboBox>("source-filter")->setCurrentIndex(sourceIndex);
        page.find<QCheckBox>("suspicious-only")->setChecked(suspiciousOnly);

        QCOMPARE(page.cardTitles(), visible);
        // The placeholder card appears exactly when nothing matches, and then the snapshot button
        // is disabled as well, which is why the snapshot is read only for a non-empty list.
        QCOMPARE(page.panel.findChildren<QFrame*>(QStringLiteral("emptyCard")).size(), visible.isEmpty() ? 1 : 0);
        QCOMPARE(page.button("snapshot-button")->isEnabled(), !visible.isEmpty());
        // Metrics count the whole model, whatever the filter.
        QStringList metrics;
        for (QLabel* value : page.panel.findChildren<QLabel*>(QStringLiteral("metricValue")))
            metrics << value->text();
        // One critical, two warnings and one information event make four of the five: level 7 is
        // in none of the three counters. The fourth value is the live or paused state.
        QCOMPARE(metrics, (QStringList{"1", "2", "1", "实时"}));
        if (!visible.isEmpty()) {
            const QStringList lines = page.snapshot();
            QCOMPARE(lines.size(), 10 + visible.size());
            QCOMPARE(lines.at(5), QStringLiteral("可见告警: %1 / 全部事件: 5").arg(visible.size()));
        }
    }

    void overflow_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("200: no hint") << 200;
        QTest::newRow("250: the newest 200") << 250;
    }

    void overflow()
    {
        QFETCH(int, count);
        ShownPage page;
        for (int n = 1; n <= count; ++n)
            feed(alert(QStringLiteral("e%1").arg(n)));
        // An information event is hidden by the starting filter but is still in the model, so
        // matches and total differ by one, for example 250 of 251.
        feed(alert(QStringLiteral("quiet"), AlertLevel::Information));
        page.settle();

        const QStringList titles = page.cardTitles();
        QCOMPARE(titles.size(), 200);
        // Cards are limited to the newest 200 matches: with 250 events the first card is e51 (250
        // - 199) and the last e250. Exactly 200 still fit, so no hint appears.
        QCOMPARE(titles.first(), QStringLiteral("e%1").arg(count - 199));
        QCOMPARE(titles.last(), QStringLiteral("e%1").arg(count));
        auto* hint = page.label("overflowHint");
        QCOMPARE(hint != nullptr, count > 200);
        if (hint)
            QCOMPARE(hint->text(), QStringLiteral("仅显示最新 200 条 (共 250 条匹配) · 复制告警快照可导出全部"));
        // Has to be read before the snapshot is taken, because copying replaces this text with its
        // own message.
        QCOMPARE(page.label("status-line")->text(),
                 QStringLiteral("%1 个未处理告警 · 匹配 %1 / %2 条 · 采集中").arg(count).arg(count + 1));

        const QStringList lines = page.snapshot();
        // The limit of 200 holds for cards only. The snapshot lists every match, so 250 events
        // give 260 lines, starting with e1.
        QCOMPARE(lines.size(), 10 + count);
        QCOMPARE(lines.at(0), QStringLiteral("TamberLode 告警快照"));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("生成时间: 20")));
        QCOMPARE(lines.mid(2, 8),
                 (QStringList{"状态: 采集中", "暂停缓冲: 0 条", "筛选: 类型=全部类型, 来源=全部来源, 仅看可疑=是",
                              QStringLiteral("可见告警: %1 / 全部事件: %2").arg(count).arg(count + 1),
                              QStringLiteral("全部统计: 严重 0, 警告 %1, 信息 1").arg(count),
                              QStringLiteral("可见统计: 严重 0, 警告 %1, 信息 0").arg(count), "", "可见告警列表:"}));
        QCOMPARE(lines.at(10), QStringLiteral("[警告] 启动项 | 2024-05-01 09:30:15 | e1 | HKCU\\Run"));
        QCOMPARE(page.label("status-line")->text(),
                 QStringLiteral("已复制告警快照: 匹配 %1 / %2 条").arg(count).arg(count + 1));
    }

    void longAndEmptyTextsAreCut()
    {
        ShownPage page;
        // Has a run of spaces and a line break, so it shows that whitespace is collapsed before
        // cutting. Simplified it is 11 + 300 = 311 characters, longer than each of the three
        // limits below.
        const QString detail = QStringLiteral("first   line\n") + QString(300, QLatin1Char('x'));
        const QString simple = detail.simplified();
        feed(alert(QString(), AlertLevel::Warning, AlertSource::Startup, detail));
        feed(alert(QStringLiteral("long"), AlertLevel::Critical, AlertSource::Service, detail));
        page.settle();
        QCOMPARE(page.cardTitles(), (QStringList{"未命名事件", "long"}));

        auto* cardDetail = page.card(QStringLiteral("long"))->findChild<QLabel*>(QStringLiteral("alertDetail"));
        // The card allows 110 characters including the ellipsis: 109 of the text, which is "first
        // line " and 98 x's, plus one. The tooltip keeps the whole text.
        QCOMPARE(cardDetail->text(), simple.left(109) + QStringLiteral("…"));
        QVERIFY(cardDetail->toolTip().contains(QString(300, QLatin1Char('x'))));

        page.clickOnCard(QStringLiteral("long"), QStringLiteral("查看线索"));
        // The detail line cuts at 120 characters and the snapshot at 180, again counting the
        // ellipsis. The prefix isn't part of that length.
        QCOMPARE(page.label("detail-line")->text(),
                 QStringLiteral("线索: 服务 · 严重 · ") + simple.left(119) + QStringLiteral("…"));
        QCOMPARE(textColor(page.label("detail-line")), tokenColor(themeColorDanger()));
        QCOMPARE(page.snapshot().last(),
                 QStringLiteral("[严重] 服务 | 2024-05-01 09:30:15 | long | ") + simple.left(179)
                     + QStringLiteral("…"));
        // An untitled event counts as no selection: nothing to copy or explain.
        page.clickOnCard(QStringLiteral("未命名事件"), QStringLiteral("查看线索"));
        QCOMPARE(page.label("detail-line")->text(), QStringLiteral("选择告警即可查看来源、级别和处置线索"));
    }

    void pauseBuffersTheNewest500AndReplaysThem()
    {
        ShownPage page;
        QPushButton* pause = page.button("pause-button");
        // Pausing and resuming with nothing buffered must not announce a replay, but bring back
        // the ordinary collecting text.
        pause->click();
        pause->click();
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("告警监控 · 事件采集中"));

        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("继续"));
        // One more than the buffer holds, so e1 is pushed out. While paused nothing may reach the
        // model, and the fourth metric shows the buffered count.
        for (int n = 1; n <= 501; ++n)
            feed(alert(QStringLiteral("e%1").arg(n)));
        QCOMPARE(page.modelTitles().size(), 0);
        QCOMPARE(page.panel.findChildren<QLabel*>(QStringLiteral("metricValue")).last()->text(),
                 QStringLiteral("暂停 500"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("告警监控 · 已暂停 · 已缓冲 500 条"));

        pause->click();
        QCOMPARE(pause->text(), QStringLiteral("暂停"));
        // The replay keeps the order of arrival: e2 to e501, 500 rows. The replay message must
        // also survive the page refresh that comes with it.
        const QStringList titles = page.modelTitles();
        QCOMPARE(titles.size(), 500);
        QCOMPARE(titles.first(), QStringLiteral("e2"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已回放暂停期间收到的 500 条告警"));
        QCOMPARE(textColor(page.label("status-line")), tokenColor(themeColorAccent()));
        // Read without settle(), so resuming must rebuild the cards itself. They stay at the usual
        // limit of 200.
        QCOMPARE(page.cardTitles().size(), 200);
    }

    void ignoreOneAndRestoreIt()
    {
        ShownPage page;
        for (const char* title : {"A", "B", "C"})
            feed(alert(QLatin1String(title)));
        feed(alert(QString()));
        page.settle();
        QPushButton* restore = page.button("restore-button");

        page.clickOnCard(QStringLiteral("B"), QStringLiteral("忽略"));
        QCOMPARE(page.cardTitles(), (QStringList{"A", "C", "未命名事件"}));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已忽略告警: B · 可点“恢复忽略”撤销"));
        QVERIFY(restore->isEnabled());
        // A second ignore replaces the first one as the event that can be restored, so B is gone
        // for good once A is ignored.
        page.clickOnCard(QStringLiteral("A"), QStringLiteral("忽略"));

        restore->click();
        // The restored event is appended at the end and doesn't return to its old place, so A now
        // follows the untitled one. It also becomes the selection, which enables the clue button.
        QCOMPARE(page.cardTitles(), (QStringList{"C", "未命名事件", "A"}));
        QCOMPARE(page.card(QStringLiteral("A"))->property("selected").toBool(), true);
        QCOMPARE(page.label("detail-line")->text(), QStringLiteral("线索: 启动项 · 警告 · HKCU\\Run"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已恢复忽略告警: 启动项 · A"));
        QVERIFY(!restore->isEnabled());
        QVERIFY(page.button("clue-button")->isEnabled());

        // An untitled event goes without a message and leaves nothing to restore.
        page.clickOnCard(QStringLiteral("未命名事件"), QStringLiteral("忽略"));
        QCOMPARE(page.cardTitles(), (QStringList{"C", "A"}));
        QVERIFY(!restore->isEnabled());
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("2 个未处理告警 · 共 2 条事件 · 采集中"));

        // Clearing must drop the selection together with the rows, otherwise the clue and explain
        // buttons would still offer an event that no longer exists.
        page.button("clear-button")->click();
        QCOMPARE(page.modelTitles(), QStringList());
        QVERIFY(!page.button("clue-button")->isEnabled());
        QVERIFY(!page.button("explain-button")->isEnabled());
        QCOMPARE(page.panel.findChildren<QFrame*>(QStringLiteral("emptyCard")).size(), 1);
    }

    void trimKeepsTheSelectionOnItsEvent_data()
    {
        // "selected" is the row, and so also the number of the event picked before the trim. Row
        // 150 survives as row 50, while row 50 is among the hundred removed.
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("replayed");
        QTest::newRow("row 150, live") << 150 << false;
        QTest::newRow("row 150, replayed") << 150 << true;
        QTest::newRow("row 50 is trimmed away") << 50 << false;
    }

    // The 2001st event drops the oldest hundred rows; the selection and the cards' buttons
    // must still name the events the user picked.
    void trimKeepsTheSelectionOnItsEvent()
    {
        QFETCH(int, selected);
        QFETCH(bool, replayed);
        ShownPage page;
        // Fills the model exactly to its cap, so the next event triggers the trim. The 200
        // criticals equal the card limit, so each of them has a card.
        for (int n = 0; n < 2000; ++n)
            feed(alert(QStringLiteral("e%1").arg(n), n < 200 ? AlertLevel::Critical : AlertLevel::Warning));
        page.find<QComboBox>("type-filter")->setCurrentIndex(3); // the 200 criticals: rows 0..199 on cards
        const QString title = QStringLiteral("e%1").arg(selected);
        page.clickOnCard(title, QStringLiteral("查看线索"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已定位告警线索: 启动项 · 严重 · ") + title);

        // A replayed event has to trim just like a live one. "late" is a warning, so the filter
        // for criticals hides it and it never gets a card.
        if (replayed) {
            page.button("pause-button")->click();
            feed(alert(QStringLiteral("late")));
            page.button("pause-button")->click();
        } else {
            feed(alert(QStringLiteral("late")));
        }
        QCOMPARE(page.modelTitles().size(), 1901);

        QPushButton* clue = page.button("clue-button");
        // A selection whose event was trimmed away has to be cleared, not passed on to the event
        // now in row 50, which is e150.
        if (selected < 100) {
            QVERIFY(!clue->isEnabled());
            QVERIFY(!page.button("explain-button")->isEnabled());
            QCOMPARE(page.label("detail-line")->text(), QStringLiteral("选择告警即可查看来源、级别和处置线索"));
        } else {
            QVERIFY(clue->isEnabled());
            clue->click();
            // If the page had kept only the number 150, the clue would now name e250, because all
            // rows moved up by 100.
            QVERIFY(
                QGuiApplication::clipboard()->text().contains(QStringLiteral("标题: ") + title + QLatin1Char('\n')));
            QSignalSpy explains(&page.panel, &AlertPanel::explainAlertRequested);
            page.button("explain-button")->click();
            QCOMPARE(explains.count(), 1);
            QCOMPARE(explains.first().first().value<AlertEvent>().title, title);
        }

        // A card's button right after the trim acts on the event the card shows.
        page.clickOnCard(QStringLiteral("e120"), QStringLiteral("忽略"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已忽略告警: e120 · 可点“恢复忽略”撤销"));
        const QStringList titles = page.modelTitles();
        QVERIFY(!titles.contains(QStringLiteral("e120")));
        // e120 now sits in row 20, and the old row 120 holds e220. Losing e220 would mean the card
        // acted on its row number from before the trim. There is no settle() after the live event,
        // so the cards may still date from then.
        QVERIFY(titles.contains(QStringLiteral("e220")));
    }

    void outsideTextIsShownAsText()
    {
        ShownPage page;
        // By default a QLabel guesses the format and would render tags like these as rich text.
        // Titles and details come from outside, so the labels must be set to plain text
        // explicitly.
        const AlertEvent event = alert(QStringLiteral("<b>x</b>"), AlertLevel::Critical, AlertSource::Startup,
                                       QStringLiteral("<img src=x>"));
        feed(event);
        page.settle();
        QLabel* title = page.card(QStringLiteral("<b>x</b>"))->findChild<QLabel*>(QStringLiteral("alertTitle"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(page.card(QStringLiteral("<b>x</b>"))->findChild<QLabel*>(QStringLiteral("alertDetail"))->textFormat(),
                 Qt::PlainText);

        // Asking for an explanation from the card also selects the event. The clue button depends
        // on that, since a click on a disabled button does nothing.
        page.clickOnCard(QStringLiteral("<b>x</b>"), QStringLiteral("AI 解释该事件"));
        QCOMPARE(page.label("detail-line")->textFormat(), Qt::PlainText);
        QCOMPARE(page.label("status-line")->textFormat(), Qt::PlainText);
        page.button("clue-button")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("来源: 启动项\n级别: 严重\n标题: <b>x</b>\n时间: 09:30:15\n详情: <img src=x>"));
        QCOMPARE(page.label("status-line")->text(), QStringLiteral("已复制告警线索: 启动项 · 严重 · <b>x</b>"));
    }

    void explainCarriesTheCardsEvent()
    {
        ShownPage page;
        feed(alert(QStringLiteral("svc"), AlertLevel::Critical, AlertSource::Service));
        page.settle();
        QSignalSpy explains(&page.panel, &AlertPanel::explainAlertRequested);
        page.clickOnCard(QStringLiteral("svc"), QStringLiteral("AI 解释该事件"));
        QCOMPARE(explains.count(), 1);
        // The whole event travels in the signal, not a row number, so the receiver doesn't depend
        // on the model still holding it at that row.
        const auto sent = explains.first().first().value<AlertEvent>();
        QCOMPARE(sent.source, int(AlertSource::Service));
        QCOMPARE(sent.time, kTime);
    }

    void followsTheBottomOnlyWhenNear()
    {
        ShownPage page;
        // Sixty cards are enough to scroll and stay well below the limit of 200, so each further
        // event makes the list longer and maximum() can show that it arrived.
        for (int n = 0; n < 60; ++n)
            feed(alert(QStringLiteral("e%1").arg(n)));
        QScrollBar* bar = page.find<QScrollArea>("alert-list")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        QTRY_COMPARE(bar->value(), bar->maximum());

        // 100 pixels above the end counts as reading older cards: the new card may extend the
        // range but must not move the view.
        bar->setValue(bar->maximum() - 100);
        const int kept = bar->value();
        const int oldMaximum = bar->maximum();
        feed(alert(QStringLiteral("away")));
        QTRY_VERIFY(bar->maximum() > oldMaximum);
        QCOMPARE(bar->value(), kept);

        // 30 pixels above the end still counts as being at the bottom, so the view has to follow.
        // The threshold lies somewhere between these two distances.
        bar->setValue(bar->maximum() - 30);
        const int nearMaximum = bar->maximum();
        feed(alert(QStringLiteral("near")));
        QTRY_VERIFY(bar->maximum() > nearMaximum);
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // The window finds the model by type and shows its count as the alerts badge.
    void badgeFollowsTheSuspiciousCount()
    {
        ShownPage page;
        auto* model = page.panel.findChild<AlertModel*>();
        QVERIFY(model);
        QList<int> seen;
        const auto record = [&] { seen << model->suspiciousCount(); };
        // Appending inserts, ignoring removes and clearing resets, so an observer of the count
        // must listen to all three signals.
        connect(model, &QAbstractItemModel::rowsInserted, this, record);
        connect(model, &QAbstractItemModel::rowsRemoved, this, record);
        connect(model, &QAbstractItemModel::modelReset, this, record);

        feed(alert(QStringLiteral("i"), AlertLevel::Information));
        feed(alert(QStringLiteral("w"), AlertLevel::Warning));
        feed(alert(QStringLiteral("c"), AlertLevel::Critical));
        page.settle();
        page.clickOnCard(QStringLiteral("w"), QStringLiteral("忽略"));
        page.button("clear-button")->click();
        // One value for each action: the information event leaves 0, the warning makes 1, the
        // critical 2, ignoring the warning 1, clearing 0. An extra or missing signal would change
        // the length of the list.
        QCOMPARE(seen, (QList<int>{0, 1, 2, 1, 0}));
    }

    void linuxShowsTheWorkerFailure()
    {
        ShownPage page;
        QLabel* status = page.label("status-line");
        // Five failures arrive but the line holds one text, so either message is accepted and the
        // test doesn't depend on which came last.
        QVERIFY2(status->text() == QStringLiteral("⚠ worker 失败: 当前平台无注册表")
                     || status->text() == QStringLiteral("⚠ worker 失败: 当前平台不支持 USN Journal"),
                 qPrintable(status->text()));
        QCOMPARE(textColor(status), tokenColor(themeColorDanger()));
        QCOMPARE(page.panel.findChildren<QFrame*>(QStringLiteral("emptyCard")).size(), 1);
        QCOMPARE(page.panel.findChildren<QFrame*>(QStringLiteral("metricCard")).size(), 4);
    }

    // Drawn under Xvfb for a person to look at: a stream of cards with one selected, and the
    // Linux page with its failure line, in both themes.
    void picturesInBothThemes()
    {
        const test::WidgetShot::ProgramFont font;
        for (const char* mode : {"light", "dark"}) {
            test::WidgetShot::useTheme(mode);
            {
                ShownPage page;
                feed(alert(QStringLiteral("新增启动项: Updater"), AlertLevel::Warning, AlertSource::Startup,
                           QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Updater = "
                                          "\"C:\\Users\\me\\AppData\\Roaming\\upd\\upd.exe\" --silent")));
                feed(alert(QStringLiteral("服务被修改: Spooler"), AlertLevel::Critical, AlertSource::Service,
                           QStringLiteral("ImagePath = C:\\Windows\\Temp\\spool.exe")));
                feed(alert(QStringLiteral("notes.txt"), AlertLevel::Information, AlertSource::File,
                           QStringLiteral("C:\\Users\\me\\Documents\\notes.txt")));
                feed(alert(QStringLiteral("卸载信息变更: 7-Zip"), AlertLevel::Warning, AlertSource::Software,
                           QStringLiteral("HKLM\\...\\Uninstall\\7-Zip")));
                feed(alert(QStringLiteral("kernel.sys"), AlertLevel::Critical, AlertSource::File,
                           QStringLiteral("C:\\Windows\\System32\\drivers\\kernel.sys")));
                // Brings in the information event, which the starting filter hides, and rebuilds
                // the cards at once, so the click on the next line finds its card without
                // settle().
                page.find<QCheckBox>("suspicious-only")->setChecked(false);
                page.clickOnCard(QStringLiteral("服务被修改: Spooler"), QStringLiteral("查看线索"));
                page.settle();
                const QString path = test::WidgetShot::save(&page.panel, QStringLiteral("alerts-%1").arg(mode));
                QVERIFY(!path.isEmpty());
                qInfo().noquote() << "picture:" << path;
            }
            // The block above has ended, so the first page is already destroyed. This one gets no
            // events and still shows the failure text.
            ShownPage linux;
            QCoreApplication::processEvents();
            const QString path = test::WidgetShot::save(&linux.panel, QStringLiteral("alerts-linux-%1").arg(mode));
            QVERIFY(!path.isEmpty());
            qInfo().noquote() << "picture:" << path;
        }
        // The theme is shared by the whole program, so it goes back to the light one that
        // initTestCase set.
        test::WidgetShot::useTheme("light");
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestAlertPanel)
#include "tst_alertpanel.moc"
