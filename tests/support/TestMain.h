#pragma once

#include "core/AppIdentity.h"
#include "core/ServiceLifetime.h"
#include "support/TestSandbox.h"

#include <QTest>

// Like QTEST_GUILESS_MAIN, but inside a sandbox and with the program's identity, so the
// code under test finds its settings and data where the program would; the services it made
// end before the application object, as in the program.
#define TAMBERLODE_TEST_MAIN(TestClass) TAMBERLODE_TEST_MAIN_WITH_APP(QCoreApplication, TestClass)

// The same with another application class (GuiTestMain.h uses QApplication).
#define TAMBERLODE_TEST_MAIN_WITH_APP(AppClass, TestClass)                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        tamberlode::test::TestSandbox sandbox;                                                                         \
        AppClass app(argc, argv);                                                                                      \
        const tamberlode::ServiceLifetime::Scope services;                                                             \
        tamberlode::applyApplicationIdentity();                                                                        \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
