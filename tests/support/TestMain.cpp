// Test main: a headless QApplication, then GoogleTest with a fresh world per test.
#include <gtest/gtest.h>

#include <QApplication>

void InstallTestWorld();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    InstallTestWorld();
    return RUN_ALL_TESTS();
}
