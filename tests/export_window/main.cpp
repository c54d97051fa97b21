// The screen copy needs a display. Without one (no X or Wayland display and no platform
// chosen) there is no QApplication and every test skips itself with the reason.

#include "ExportFixture.h"
#include "TestScreens.h"

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vizode::exporting::testing {

QString missingDisplayReason()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("no display: the chart export tests copy the screen and need an X server "
                          "(run them under xvfb-run, as scripts/test does) or QT_QPA_PLATFORM=offscreen");
}

} // namespace vizode::exporting::testing

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    // The offscreen platform's own screen is smaller than the main window.
    QTemporaryDir screens;
    vizode::testsupport::useOffscreenTestScreens(screens, false, false);
    if (vizode::exporting::testing::missingDisplayReason().isEmpty()) {
        app = std::make_unique<QApplication>(argc, argv);
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    }
    return RUN_ALL_TESTS();
}
