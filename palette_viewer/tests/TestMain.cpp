// Runs the window tests on Qt's offscreen platform, unless the environment
// names another, with the application object brought up once, as the
// program's start-up does.
#include "Forms.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // As the backend starts Qt: the form scales itself, in device pixels.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // Qt's file dialog keeps its history and last folder in the user's
    // settings. Each test process keeps its own, so tests neither touch the
    // user's nor race each other for it.
    const TemporaryFolder settings;
    ::setenv("XDG_CONFIG_HOME", settings.Path().c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    // Owned here, so that Qt goes down before the program's static objects.
    QApplication toolkit(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
