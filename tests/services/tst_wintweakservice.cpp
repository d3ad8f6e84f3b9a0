/*
 * Checks the tweak table, how stored values read as on or off, the log record built for a change,
 * and the refusal of changes where isSupported() is false. The first three need no registry, since
 * they use the table and static functions. The last drives a live service and watches its signals,
 * the shared log and the fake platform together, because a refused change must leave no trace.
 */
#include "core/OperationLogService.h"
#include "services/WinTweakService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

#include <QSignalSpy>

using namespace tamberlode;

// Qt Test runs the private slots as tests, except that a slot ending in _data runs first and
// supplies the rows for its namesake.
class TestWinTweakService : public QObject {
    Q_OBJECT

private slots:
    void tableHoldsTheSevenTweaksInPageOrder()
    {
        WinTweakService service;
        QStringList ids;
        for (const TweakDef& tweak : service.tweaks())
            ids << tweak.id;
        // List equality counts order, so adding or moving a tweak must be matched here. A mismatch
        // leaves the function at once, which keeps the dereferences below from running on an
        // absent id.
        QCOMPARE(ids,
                 (QStringList{"show-file-ext", "show-hidden-files", "taskbar-left-align", "hide-taskbar-widgets",
                              "clock-show-seconds", "numlock-on-boot", "classic-context-menu"}));
        const auto numLock = service.findTweak("numlock-on-boot");
        QCOMPARE(numLock->registryPath, QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\Keyboard"));
        QCOMPARE(numLock->kind, TweakKind::StringValue);
        QVERIFY(!numLock->needsExplorerRestart);
        const auto menu = service.findTweak("classic-context-menu");
        QCOMPARE(menu->kind, TweakKind::Special);
        QVERIFY(menu->registryPath.isEmpty() && menu->valueName.isEmpty());
        QCOMPARE(menu->description, QStringLiteral("取消 Win11 \"显示更多选项\"二级菜单,直接展开完整右键菜单"));
        QCOMPARE(service.findTweak("show-hidden-files")->registryPath,
                 QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"));
        // Lookup needs the exact id: a different case finds nothing, just like an unknown id.
        QVERIFY(!service.findTweak("Show-File-Ext"));
        QVERIFY(!service.findTweak("no-such-tweak"));
    }

    void storedValuesReadAsOnOrOff_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariant>("stored"); // invalid: the value is missing
        QTest::addColumn<bool>("on");
        QTest::newRow("missing HideFileExt is off") << "show-file-ext" << QVariant() << false;
        QTest::newRow("HideFileExt 0 is on") << "show-file-ext" << QVariant(0) << true;
        QTest::newRow("HideFileExt as text") << "show-file-ext" << QVariant("0") << true;
        QTest::newRow("missing seconds is off") << "clock-show-seconds" << QVariant() << false;
        QTest::newRow("hidden 1 is on") << "show-hidden-files" << QVariant(1) << true;
        QTest::newRow("hidden 2 is off") << "show-hidden-files" << QVariant(2) << false;
        // Text that holds no number counts as 0, and 0 is this tweak's on value, so "left" reads
        // as on.
        QTest::newRow("unconvertible reads as 0") << "taskbar-left-align" << QVariant("left") << true;
        QTest::newRow("numlock on text") << "numlock-on-boot" << QVariant("2147483650") << true;
        QTest::newRow("numlock off text") << "numlock-on-boot" << QVariant("2147483648") << false;
        // A numeric comparison would skip the leading space and read this row as on; expecting off
        // pins an exact text match.
        QTest::newRow("numlock compares as text") << "numlock-on-boot" << QVariant(" 2147483650") << false;
        QTest::newRow("numlock missing") << "numlock-on-boot" << QVariant() << false;
    }

    void storedValuesReadAsOnOrOff()
    {
        QFETCH(QString, id);
        QFETCH(QVariant, stored);
        QFETCH(bool, on);
        const TweakDef tweak = *WinTweakService().findTweak(id);
        // An invalid QVariant is swapped for the tweak's offValue, so the "missing" rows check
        // that offValue itself reads as off.
        QCOMPARE(WinTweakService::isOnValue(tweak, stored.isValid() ? stored : tweak.offValue), on);
    }

    void changeRecordOffersTheOppositeAsUndo_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("undoArg");
        QTest::newRow("switched on") << true << "启用"
                                     << "off";
        QTest::newRow("switched off") << false << "关闭"
                                      << "on";
    }

    void changeRecordOffersTheOppositeAsUndo()
    {
        QFETCH(bool, on);
        QFETCH(QString, action);
        QFETCH(QString, undoArg);
        const TweakDef tweak = *WinTweakService().findTweak("classic-context-menu");
        // The action names the new state and undoArg the opposite one: on = true gives 启用 with
        // "off".
        const OperationRecord entry = WinTweakService::changeRecord(tweak, on);
        QCOMPARE(entry.category, QStringLiteral("系统优化"));
        QCOMPARE(entry.action, action);
        QCOMPARE(entry.target, QStringLiteral("恢复 Win10 经典右键菜单"));
        QCOMPARE(entry.detail, tweak.description);
        QVERIFY(entry.success && entry.undoable);
        QCOMPARE(entry.source, QStringLiteral("GUI"));
        QCOMPARE(entry.undoKind, QStringLiteral("tweak"));
        QCOMPARE(entry.undoTargetId, QStringLiteral("classic-context-menu"));
        QCOMPARE(entry.undoArg, undoArg);
    }

    void linuxDeclinesEverythingAndRecordsNothing()
    {
        test::FakePlatform fake;
        WinTweakService service;
        QVERIFY(!WinTweakService::isSupported());
        QSignalSpy changed(&service, &WinTweakService::tweakChanged);
        // Both spies must exist before the loop, as a QSignalSpy counts only what is emitted after
        // its construction.
        QSignalSpy recorded(&OperationLogService::instance(), &OperationLogService::recorded);
        for (const TweakDef& tweak : service.tweaks()) {
            QVERIFY(!service.isEnabled(tweak.id));
            QVERIFY(!service.setEnabled(tweak.id, true));
            QVERIFY(!service.setEnabled(tweak.id, false));
        }
        QVERIFY(!service.setEnabled("no-such-tweak", true));
        QVERIFY(!service.restartExplorer());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(recorded.count(), 0);
        // The log is one shared instance, so records left in it before this test would fail here
        // too.
        QVERIFY(OperationLogService::instance().records().isEmpty());
        QVERIFY(fake.calls().isEmpty());
    }
};

TAMBERLODE_TEST_MAIN(TestWinTweakService)
#include "tst_wintweakservice.moc"
