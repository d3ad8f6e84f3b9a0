#pragma once

#include "support/TestMain.h"

#include <QApplication>

// TAMBERLODE_TEST_MAIN for tests that need widgets, screens or painting (run offscreen).
#define TAMBERLODE_GUI_TEST_MAIN(TestClass) TAMBERLODE_TEST_MAIN_WITH_APP(QApplication, TestClass)
