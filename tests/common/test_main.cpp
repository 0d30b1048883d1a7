// Test entry: one application for the whole run (offscreen), then GoogleTest.
// The windows tests get a widget application; the logic tests, which link no
// widget library, a Gui one (fonts for the prints).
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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
