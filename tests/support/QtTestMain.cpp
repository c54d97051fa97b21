// The main of the test programs that drive widgets or draw with Qt: one QApplication for
// the whole run, on the offscreen platform unless a platform was asked for, and the
// window's face substitution that the program makes at start. Built with
// VIZODE_TEST_SCREENS, it always runs offscreen on screens of known sizes (TestScreens.h),
// one of them scaled, for the tests that place the window on them.
#include "ChartDesign.h"

#include <QApplication>

#ifdef VIZODE_TEST_SCREENS
#include "TestScreens.h"

#include <QTemporaryDir>
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef VIZODE_TEST_SCREENS
    QTemporaryDir screens;
    vizode::testsupport::useOffscreenTestScreens(screens, true, true);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication application(argc, argv);
    vizode::chart::substituteMissingFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
