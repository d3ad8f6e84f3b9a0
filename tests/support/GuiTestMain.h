#pragma once

#include "core/AppIdentity.h"
#include "core/records/SystemRecords.h"
#include "support/TestSandbox.h"

#include <QApplication>
#include <QTest>

// TAMBERLODE_TEST_MAIN for tests that need widgets: the same sandbox and identity, with a
// QApplication (offscreen under ctest).
#define TAMBERLODE_GUI_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv)                                                                                   \
    {                                                                                                                 \
        tamberlode::test::TestSandbox sandbox;                                                                        \
        QApplication app(argc, argv);                                                                                 \
        tamberlode::applyApplicationIdentity();                                                                       \
        tamberlode::registerSystemRecordMetaTypes();                                                                  \
        TestClass test;                                                                                               \
        return QTest::qExec(&test, argc, argv);                                                                       \
    }
