/*
 * Checks the window operations of WindowChrome on the offscreen platform: dragging, toggling
 * maximised and bringing to the front. Each of the first three cases starts a MessageRecorder
 * before it calls anything, so that log lines can be counted along with the results. The last case
 * looks only at the state of the windows.
 */
#include "gui/WindowChrome.h"
#include "support/GuiTestMain.h"
#include "support/MessageRecorder.h"

#include <QWidget>

using namespace tamberlode;

// The first-use line is once per process, so the order of these cases matters.
class TestWindowChrome : public QObject {
    Q_OBJECT

private slots:
    void nullWidgetsAreIgnored()
    {
        test::MessageRecorder recorder;
        QVERIFY(!WindowChrome::beginDrag(nullptr));
        WindowChrome::toggleMaximize(nullptr);
        WindowChrome::bringToFront(nullptr);
        QVERIFY(recorder.messages().isEmpty());
        QVERIFY(!WindowChrome::isWayland()); // offscreen
    }

    void dragOfAnUnshownWindowIsRefused()
    {
        test::MessageRecorder recorder;
        QWidget window;
        // A widget that was never shown has no native window handle to drag. The refusal must warn
        // once and leave the first-use line unspent for the next case.
        QVERIFY(!WindowChrome::beginDrag(&window));
        QCOMPARE(recorder.count(QtWarningMsg, "[WindowChrome] beginDrag: windowHandle is null,可能窗口未 show"), 1);
        QCOMPARE(recorder.count(QtInfoMsg, "[WindowChrome] first"), 0);
    }

    void onlyTheFirstOperationLogs()
    {
        test::MessageRecorder recorder;
        QWidget window;
        window.show();
        WindowChrome::toggleMaximize(&window);
        QVERIFY(window.isMaximized());
        WindowChrome::toggleMaximize(&window);
        QVERIFY(!window.isMaximized());
        WindowChrome::bringToFront(&window);
        WindowChrome::beginDrag(&window);
        // Four operations leave one line, and it names toggleMaximize because that call came
        // first.
        QCOMPARE(recorder.count(QtInfoMsg, "[WindowChrome] first"), 1);
        QCOMPARE(recorder.count(QtInfoMsg, "toggleMaximize"), 1);
        QCOMPARE(recorder.count(QtInfoMsg, "on platform= \"offscreen\""), 1);
        QCOMPARE(recorder.count(QtInfoMsg, "isWayland= no"), 1);
    }

    void bringToFrontShowsAndRestores()
    {
        QWidget hidden;
        WindowChrome::bringToFront(&hidden);
        QVERIFY(hidden.isVisible());

        QWidget minimised;
        minimised.showMinimized();
        WindowChrome::bringToFront(&minimised);
        QVERIFY(!minimised.isMinimized());
        QVERIFY(minimised.isVisible());
    }
};

TAMBERLODE_GUI_TEST_MAIN(TestWindowChrome)
#include "tst_windowchrome.moc"
