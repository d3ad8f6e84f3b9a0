/*
 * Runs NumLockGuardService against a fake platform and checks three traces: the choice stored in
 * QSettings, the enabledChanged signal and the ordered log of platform calls. The fake is set up
 * before the service because a stored "on" already calls the platform from the constructor. The
 * stored key is shared by the tests, so it is removed before each of them. The later tests call
 * the hook that the service handed to the fake, first on the service's own thread and then from
 * another one.
 */
#include "services/NumLockGuardService.h"
#include "support/FakePlatform.h"
#include "support/TestMain.h"

#include <QSettings>
#include <QSignalSpy>

#include <thread>

using namespace tamberlode;
using tamberlode::test::FakePlatform;

class TestNumLockGuardService : public QObject {
    Q_OBJECT

private:
    // Keeps log entries containing "NumLock", with their order, so a comparison covers both
    // installNumLockHook and setNumLock:1 but ignores unrelated platform calls.
    static QStringList numLockCalls(const FakePlatform& fake) { return fake.calls().filter(QStringLiteral("NumLock")); }

private slots:
    void init() { QSettings().remove(NumLockGuardService::kSettingsKey); }

    void absentSettingStartsOffWithoutPlatformCalls()
    {
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        QVERIFY(!guard.isEnabled());
        QVERIFY(numLockCalls(fake).isEmpty());
    }

    void unsupportedPlatformKeepsTheChoiceOnly()
    {
        FakePlatform fake;
        {
            // The inner scope destroys this service, so the second one can learn the choice only
            // from QSettings.
            NumLockGuardService guard;
            QVERIFY(!NumLockGuardService::isSupported());
            QSignalSpy changed(&guard, &NumLockGuardService::enabledChanged);
            guard.setEnabled(true);
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.first().first().toBool(), true);
            QCOMPARE(QSettings().value(NumLockGuardService::kSettingsKey).toBool(), true);
        }
        NumLockGuardService restarted;
        QVERIFY(restarted.isEnabled());
        QVERIFY(numLockCalls(fake).isEmpty());
    }

    void repeatedStateChangesNothing()
    {
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        QSignalSpy changed(&guard, &NumLockGuardService::enabledChanged);
        guard.setEnabled(true);
        // Plants a value that setEnabled(true) would overwrite. If the marker is still there after
        // the second call, the repeated state was not stored again.
        QSettings().setValue(NumLockGuardService::kSettingsKey, QStringLiteral("marker"));
        guard.setEnabled(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(QSettings().value(NumLockGuardService::kSettingsKey).toString(), QStringLiteral("marker"));
        QCOMPARE(numLockCalls(fake), QStringList({"installNumLockHook", "setNumLock:1"}));
    }

    void onOffOnInstallsOneHook()
    {
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        QSignalSpy changed(&guard, &NumLockGuardService::enabledChanged);
        guard.setEnabled(true);
        guard.setEnabled(false);
        guard.setEnabled(true);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(1).first().toBool(), false);
        // Three changes leave only three entries: switching off makes no NumLock call, and
        // switching on again reuses the installed hook.
        QCOMPARE(numLockCalls(fake), QStringList({"installNumLockHook", "setNumLock:1", "setNumLock:1"}));
    }

    void storedOnTakesEffectAtConstruction()
    {
        QSettings().setValue(NumLockGuardService::kSettingsKey, true);
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        QVERIFY(guard.isEnabled());
        QCOMPARE(numLockCalls(fake), QStringList({"installNumLockHook", "setNumLock:1"}));
    }

    void hookCallbackSwitchesOnOnlyWhileEnabled()
    {
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        guard.setEnabled(true);
        QVERIFY(fake.numLockHook);
        fake.numLockHook();
        QCOMPARE(numLockCalls(fake).count(QStringLiteral("setNumLock:1")), 2);
        // The hook stays callable after switching off, so the callback must look at the current
        // state itself. The count stays at 2: one from setEnabled, one from the first callback.
        guard.setEnabled(false);
        fake.numLockHook();
        QCOMPARE(numLockCalls(fake).count(QStringLiteral("setNumLock:1")), 2);
    }

    void hookCallbackFromAnotherThreadRunsOnTheServiceThread()
    {
        FakePlatform fake;
        fake.numLockGuardable = true;
        NumLockGuardService guard;
        guard.setEnabled(true);
        std::thread hookThread(fake.numLockHook);
        // Joining first proves the callback has returned, so a count still at 1 means the work was
        // queued and not merely late.
        hookThread.join();
        // Not yet: the call waits for this thread's event loop.
        QCOMPARE(numLockCalls(fake).count(QStringLiteral("setNumLock:1")), 1);
        // Processes events while it waits, which lets the queued call run on this thread.
        QTRY_COMPARE(numLockCalls(fake).count(QStringLiteral("setNumLock:1")), 2);
    }
};

TAMBERLODE_TEST_MAIN(TestNumLockGuardService)
#include "tst_numlockguardservice.moc"
