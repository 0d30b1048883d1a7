// Test entry: one application for the whole run (offscreen), then GoogleTest.
// The windows tests get a widget application; the logic tests, which link no
// widget library, a Gui one (fonts for the prints). A test's part that it
// starts as a program of its own runs instead of the tests (ChildRole.h).
#include "ChildRole.h"

#include "platform/PasswordHash.h"

#include <gtest/gtest.h>

#ifdef KELVORA_TEST_WINDOWS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    // A part of a test started as a program of its own (another workstation).
    if (const int code = ChildRole::runIfAsked(); code >= 0) return code;
    // The tests' users need no costly hashes (the program's own stay costly).
    PasswordHash::useLightCostForTests();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
