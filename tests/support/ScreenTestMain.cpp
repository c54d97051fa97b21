// The main of the test programs that copy the screen: a QApplication only when there is a
// display, on the offscreen platform with test screens as large as the X test screen when
// that platform is chosen, and the window's face substitution that the program makes.

#include "ChartDesign.h"
#include "ScreenTests.h"
#include "TestScreens.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vizode::testsupport {

QString missingDisplayReason()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("no display: these tests copy the screen and need an X server (run them "
                          "under xvfb-run, as scripts/test does) or QT_QPA_PLATFORM=offscreen");
}

} // namespace vizode::testsupport

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    // The offscreen platform's own screen is smaller than the main window.
    QTemporaryDir screens;
    vizode::testsupport::useOffscreenTestScreens(screens, false, false);
    if (vizode::testsupport::missingDisplayReason().isEmpty()) {
        app = std::make_unique<QApplication>(argc, argv);
        vizode::chart::substituteMissingFonts();
    }
    return RUN_ALL_TESTS();
}
