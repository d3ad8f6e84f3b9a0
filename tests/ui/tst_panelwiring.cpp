// The connections a row of the window's page table makes, driven through stand-ins of a
// page, the chat and the window: the explain route and the two sidebar badge kinds.

#include "support/GuiTestMain.h"
#include "support/SidebarBadges.h"
#include "ui/BadgeLabel.h"
#include "ui/PanelWiring.h"
#include "ui/Sidebar.h"

#include <QStandardItemModel>

using namespace tamberlode;

struct ProbeRecord {
    QString name;
};

// A page that asks for an explanation, by value, as the pages do.
class ExplainingPage : public QWidget {
    Q_OBJECT
signals:
    void explainProbeRequested(ProbeRecord record);
};

// Logs the switches it is asked for; the chat's builder logs into the same list.
class SwitchingWindow : public QObject {
    Q_OBJECT
public:
    void showPanel(const QString& panelId) { log << QStringLiteral("show %1").arg(panelId); }
    QStringList log;
};

class StandInChat : public QWidget {
    Q_OBJECT
public:
    explicit StandInChat(QStringList* log)
        : log(log)
    {
    }
    // The chat's one explain entry: takes the prompt the row's builder made.
    void explain(const QString& prompt) { *log << QStringLiteral("explain %1").arg(prompt); }

private:
    QStringList* log;
};

// The alert model's count of suspicious events, set by the test.
class StandInAlertModel : public QStandardItemModel {
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    int suspiciousCount() const { return suspicious; }
    int suspicious = 0;
};

namespace {

// The stand-in prompt builder: the record's name is the prompt.
QString probePrompt(const ProbeRecord& record)
{
    return record.name;
}

constexpr auto badgeOf = &test::SidebarBadges::find;
constexpr auto paintsAs = &test::SidebarBadges::shows;

void setRows(QStandardItemModel& model, int rows)
{
    model.removeRows(0, model.rowCount());
    for (int i = 0; i < rows; ++i)
        model.appendRow(new QStandardItem(QString::number(i)));
}

} // namespace

class TestPanelWiring : public QObject {
    Q_OBJECT

private slots:
    void explainSwitchesToTheChatBeforeTheBuilderRuns()
    {
        SwitchingWindow window;
        ExplainingPage page;
        auto* chat = new StandInChat(&window.log);
        panelwiring::routeExplain<StandInChat>(&window, &page, &ExplainingPage::explainProbeRequested, chat,
                                               probePrompt);
        emit page.explainProbeRequested({QStringLiteral("svchost.exe")});
        QCOMPARE(window.log, (QStringList{"show ai-chat", "explain svchost.exe"}));

        // A chat deleted by a theme rebuild gets nothing; the switch still happens.
        delete chat;
        window.log.clear();
        emit page.explainProbeRequested({QStringLiteral("late")});
        QCOMPARE(window.log, QStringList{"show ai-chat"});
    }

    void explainWithoutAChatPageOnlySwitches()
    {
        SwitchingWindow window;
        ExplainingPage page;
        QWidget notAChat;
        panelwiring::routeExplain<StandInChat>(&window, &page, &ExplainingPage::explainProbeRequested, &notAChat,
                                               probePrompt);
        emit page.explainProbeRequested({QStringLiteral("x")});
        QCOMPARE(window.log, QStringList{"show ai-chat"});
    }

    void countBadgeFollowsTheRows()
    {
        Sidebar sidebar;
        QWidget page;
        auto* inner = new QWidget(&page);
        auto* model = new QStandardItemModel(inner); // found however deep it sits
        setRows(*model, 3);
        panelwiring::showCountBadge<QStandardItemModel>(&sidebar, &page, QStringLiteral("startup"));
        BadgeLabel* badge = badgeOf(sidebar, QStringLiteral("startup"));
        QVERIFY(!badge->isHidden());
        QVERIFY(paintsAs(badge, QStringLiteral("3"), QStringLiteral("badge-count")));

        model->appendRow(new QStandardItem(QStringLiteral("fourth")));
        QVERIFY(paintsAs(badge, QStringLiteral("4"), QStringLiteral("badge-count")));
        model->removeRows(0, 4);
        QVERIFY(badge->isHidden());
        model->appendRow(new QStandardItem(QStringLiteral("back")));
        model->clear(); // a reset
        QVERIFY(badge->isHidden());
    }

    void pageWithoutTheModelKeepsItsBadge()
    {
        Sidebar sidebar;
        QWidget page;
        new QStandardItemModel(&page); // of another type than the one the row expects
        panelwiring::showCountBadge<StandInAlertModel>(&sidebar, &page, QStringLiteral("uninstaller"));
        panelwiring::showAlertBadge<StandInAlertModel>(&sidebar, &page, QStringLiteral("alerts"));
        QVERIFY(badgeOf(sidebar, QStringLiteral("uninstaller"))->isHidden());
        QVERIFY(badgeOf(sidebar, QStringLiteral("alerts"))->isHidden());
        QCOMPARE(badgeOf(sidebar, QStringLiteral("alerts"))->property("badgeRole").toString(), QStringLiteral("badge"));
    }

    void alertBadgeRule_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("suspicious");
        QTest::addColumn<QString>("text"); // empty: hidden
        QTest::addColumn<QString>("role");
        QTest::newRow("no events") << 0 << 0 << QString() << QStringLiteral("badge-count");
        QTest::newRow("only harmless events") << 7 << 0 << QStringLiteral("7") << QStringLiteral("badge-count");
        QTest::newRow("some suspicious") << 7 << 2 << QStringLiteral("2") << QStringLiteral("badge");
        QTest::newRow("all suspicious") << 1 << 1 << QStringLiteral("1") << QStringLiteral("badge");
    }

    void alertBadgeRule()
    {
        QFETCH(int, rows);
        QFETCH(int, suspicious);
        QFETCH(QString, text);
        QFETCH(QString, role);
        Sidebar sidebar;
        QWidget page;
        auto* model = new StandInAlertModel(&page);
        // Each case starts from the alert look, so a way back to the count look shows too.
        model->suspicious = 9;
        setRows(*model, 9);
        panelwiring::showAlertBadge<StandInAlertModel>(&sidebar, &page, QStringLiteral("alerts"));
        BadgeLabel* badge = badgeOf(sidebar, QStringLiteral("alerts"));
        QVERIFY(paintsAs(badge, QStringLiteral("9"), QStringLiteral("badge")));

        model->suspicious = suspicious;
        setRows(*model, rows);
        QCOMPARE(badge->isHidden(), text.isEmpty());
        QCOMPARE(badge->property("badgeRole").toString(), role);
        if (!text.isEmpty())
            QVERIFY(paintsAs(badge, text, role));
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestPanelWiring)
#include "tst_panelwiring.moc"
