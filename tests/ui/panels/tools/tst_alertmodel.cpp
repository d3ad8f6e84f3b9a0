/*
 * Checks the table model that holds the alert events: how it caps its size, what it signals, and
 * what it answers for a role and column. The helpers number the events in their titles, so a row's
 * title tells which events were kept, and repeat the levels 0, 1, 2, so suspicious counts can be
 * worked out by hand. The tests change a model, then compare its rows, its count and the spied
 * signals, in places reading the count from inside a signal handler.
 */
#include "gui/Theme.h"
#include "support/GuiTestMain.h"
#include "ui/panels/tools/AlertModel.h"

#include <QBrush>
#include <QSignalSpy>

using namespace tamberlode;

namespace {

// Event n has level n % 3, so every third one is plain information.
QList<AlertEvent> numberedEvents(int count)
{
    QList<AlertEvent> events;
    for (int n = 0; n < count; ++n)
        events.append({QDateTime::currentDateTime(), AlertSource::File, n % 3, QString::number(n), {}});
    return events;
}

// The parent owns the model, so callers never delete it. Events go in one by one through append,
// which trims at the cap, so the rows equal count only up to 2000.
AlertModel* filledModel(int count, QObject* parent)
{
    auto* model = new AlertModel(parent);
    for (const AlertEvent& e : numberedEvents(count))
        model->append(e);
    return model;
}

// A role's answer as text: "-" for an invalid variant, a brush by its colour.
QString describe(const QVariant& value)
{
    // Keeps "no answer" apart from an empty string: a role the model doesn't serve gives "-",
    // while an unknown level's text gives "".
    if (!value.isValid())
        return QStringLiteral("-");
    // A brush has no text form and would come out of toString as an empty string, so it has to be
    // caught first.
    if (value.metaType() == QMetaType::fromType<QBrush>())
        return value.value<QBrush>().color().name().toUpper();
    return value.toString();
}

// Upper case on both sides, here and in describe, keeps the comparison independent of how the
// theme spells its hex digits.
QString token(const char* color)
{
    return QString::fromLatin1(color).toUpper();
}

} // namespace

class TestAlertModel : public QObject {
    Q_OBJECT

private slots:
    void appendTrimsTheOldestHundredAtTheCap_data()
    {
        // "before" counts the rows ahead of the one append under test. "insertedAt" is the new
        // event's row after any trimming: 2000 - 100 = 1900, which leaves 1901 rows.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("suspicious");
        QTest::addColumn<int>("insertedAt");
        QTest::addColumn<QString>("firstTitle");
        // 1999 events hold 1332 warnings and criticals; the new critical makes 1333.
        QTest::newRow("1999 fills up") << 1999 << 2000 << 1333 << 1999 << "0";
        // Of 2000 (1333 suspicious) the oldest 100 hold 66; the new critical adds one.
        QTest::newRow("2000 trims") << 2000 << 1901 << 1268 << 1900 << "100";
    }

    void appendTrimsTheOldestHundredAtTheCap()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, suspicious);
        QFETCH(int, insertedAt);
        QFETCH(QString, firstTitle);
        AlertModel* model = filledModel(before, this);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QList<int> countsSeenOnInsert;
        // This runs inside append, so a count updated only after the row signal would be recorded
        // one too low, 1332 instead of 1333 in the first case.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [&] { countsSeenOnInsert << model->suspiciousCount(); });
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);

        model->append(
            {QDateTime::currentDateTime(), AlertSource::Service, AlertLevel::Critical, QStringLiteral("new"), {}});

        // Only an append that finds the model already full trims. Going from 1999 to 2000 rows
        // removes nothing.
        if (before < AlertModel::kMaxEvents) {
            QCOMPARE(removed.count(), 0);
        } else {
            QCOMPARE(removed.count(), 1);
            // Arguments 1 and 2 of the row signals are the first and last row, both included, so 0
            // and 99 mean a hundred rows.
            QCOMPARE(removed.first().at(1).toInt(), 0);
            QCOMPARE(removed.first().at(2).toInt(), 99);
        }
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), insertedAt);
        QCOMPARE(inserted.first().at(2).toInt(), insertedAt);
        QCOMPARE(model->rowCount(), after);
        QCOMPARE(model->suspiciousCount(), suspicious);
        // The badge reads the count on the row signals: it is already up to date then.
        QCOMPARE(countsSeenOnInsert, QList<int>{suspicious});
        QCOMPARE(model->rowAt(0).title, firstTitle);
        QCOMPARE(model->rowAt(after - 1).title, QStringLiteral("new"));
    }

    void setRecordsKeepsTheNewest2000()
    {
        AlertModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Unlike append, which drops a block of 100, a bulk load cuts off exactly the excess: 2500
        // - 2000 = 500, so event 500 becomes row 0.
        model.setRecords(numberedEvents(2500));
        QCOMPARE(model.rowCount(), 2000);
        QCOMPARE(model.rowAt(0).title, QStringLiteral("500"));
        QCOMPARE(model.rowAt(1999).title, QStringLiteral("2499"));
        // Events 500..2499: 667 of them have level 0.
        QCOMPARE(model.suspiciousCount(), 1333);

        // Loading an empty list over existing rows is a real change and resets the model too,
        // which makes the second reset.
        model.setRecords({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.suspiciousCount(), 0);
        QCOMPARE(resets.count(), 2);
    }

    void clearAndRemoveAtSignalOnlyRealChanges()
    {
        AlertModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Clearing an empty model must stay silent, so the resets counted further down come from
        // setRecords and the second clear alone.
        model.clear();
        QCOMPARE(resets.count(), 0);

        model.setRecords(numberedEvents(3)); // levels 0, 1, 2
        // -1 and 3 are the nearest rows outside 0..2. Both calls must be ignored without a signal.
        model.removeAt(-1);
        model.removeAt(3);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(model.rowCount(), 3);

        QList<int> countsSeenOnRemove;
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { countsSeenOnRemove << model.suspiciousCount(); });
        // Takes out the level 1 event. Levels 0 and 2 remain, so the handler must already see a
        // count of 1, and event 2 moves up to row 1.
        model.removeAt(1);
        QCOMPARE(countsSeenOnRemove, QList<int>{1});
        QCOMPARE(model.rowAt(1).title, QStringLiteral("2"));
        // Row 2 no longer exists. Outside the range rowAt answers with an empty event, with no
        // title and an invalid time, so callers need no bounds check.
        QCOMPARE(model.rowAt(2).title, QString());
        QVERIFY(!model.rowAt(-1).time.isValid());

        model.clear();
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.suspiciousCount(), 0);
    }

    void roles_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("expected");
        // Copied into ints because a value streamed into a test row must have exactly the type its
        // column was declared with.
        const int display = Qt::DisplayRole;
        const int tip = Qt::ToolTipRole;
        const int color = Qt::ForegroundRole;
        const int raw = Qt::UserRole;
        const int align = Qt::TextAlignmentRole;
        const QString left = QString::number(int(Qt::AlignLeft | Qt::AlignVCenter));

        QTest::newRow("time") << 1 << 1 << 0 << display << "09:30:15";
        QTest::newRow("time has no tooltip") << 1 << 1 << 0 << tip << "-";
        QTest::newRow("time has no colour") << 1 << 1 << 0 << color << "-";
        QTest::newRow("time aligned") << 1 << 1 << 0 << align << left;
        QTest::newRow("warning text") << 1 << 1 << 1 << display << "警告";
        QTest::newRow("warning colour") << 1 << 1 << 1 << color << token(themeColorWarning());
        QTest::newRow("critical colour") << 2 << 1 << 1 << color << token(themeColorDanger());
        QTest::newRow("info tooltip") << 0 << 1 << 1 << tip << "信息: 普通变更事件,用于保留审计上下文。";
        QTest::newRow("level raw") << 2 << 1 << 1 << raw << "2";
        // A level outside 0..2 still gets a valid answer: empty text and tooltip and the secondary
        // text colour. Source 9 below falls back to the same colour.
        QTest::newRow("level 7 text") << 7 << 1 << 1 << display << "";
        QTest::newRow("level 7 colour") << 7 << 1 << 1 << color << token(themeColorTextSecondary());
        QTest::newRow("level 7 tooltip") << 7 << 1 << 1 << tip << "";
        QTest::newRow("source text") << 1 << 3 << 2 << display << "服务";
        QTest::newRow("source tooltip") << 1 << 1 << 2 << tip << "启动项: 注册表 Run 项发生变化,可能影响开机自启。";
        QTest::newRow("software colour") << 1 << 2 << 2 << color << token(themeColorSuccess());
        QTest::newRow("service colour") << 1 << 3 << 2 << color << token(themeColorDanger());
        QTest::newRow("file colour") << 1 << 0 << 2 << color << token(themeColorTextSecondary());
        QTest::newRow("source 9 colour") << 1 << 9 << 2 << color << token(themeColorTextSecondary());
        QTest::newRow("source raw") << 1 << 3 << 2 << raw << "3";
        QTest::newRow("title tooltip") << 2 << 1 << 3 << tip << "严重 · Run 项新增";
        QTest::newRow("title has no colour") << 2 << 1 << 3 << color << "-";
        QTest::newRow("title not aligned") << 2 << 1 << 3 << align << "-";
        QTest::newRow("title has no raw value") << 2 << 1 << 3 << raw << "-";
        QTest::newRow("detail tooltip") << 2 << 1 << 4 << tip << "C:\\tools\\agent.exe";
        QTest::newRow("detail has no colour") << 2 << 1 << 4 << color << "-";
        QTest::newRow("column 5") << 2 << 1 << 5 << display << "-";
    }

    void roles()
    {
        QFETCH(int, level);
        QFETCH(int, source);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QString, expected);
        AlertModel model;
        model.append({QDateTime(QDate(2024, 5, 1), QTime(9, 30, 15)), source, level, QStringLiteral("Run 项新增"),
                      QStringLiteral("C:\\tools\\agent.exe")});
        // Column 5 lies past the last column, so that row checks that the model answers with an
        // invalid variant there.
        QCOMPARE(describe(model.data(model.index(0, column), role)), expected);
        QCOMPARE(model.suspiciousCount(), AlertModel::isSuspicious(level) ? 1 : 0);
    }

    void headers()
    {
        AlertModel model;
        QStringList texts;
        // Takes the section count from the model, so an added or dropped column fails the
        // comparison of the whole list.
        for (int section = 0; section < model.columnCount(); ++section)
            texts << model.headerData(section, Qt::Horizontal).toString();
        QCOMPARE(texts, (QStringList{"时间", "类型", "来源", "事件", "详情"}));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
        QVERIFY(!model.headerData(5, Qt::Horizontal).isValid());
    }
};

// The test class is declared in a .cpp file, so the moc include below is needed for its Q_OBJECT
// code to be built.
TAMBERLODE_GUI_TEST_MAIN(TestAlertModel)
#include "tst_alertmodel.moc"
