#pragma once
// For the test programs that copy the screen (the chart export through the window, the
// batch against the window): they need a display. Their main (ScreenTestMain.cpp)
// creates the QApplication only when there is one, and every test skips itself with
// missingDisplayReason() otherwise.

#include <QString>

namespace vizode::testsupport {

// Empty when a display is there (an X or Wayland display, or a platform chosen);
// otherwise why the tests cannot run.
QString missingDisplayReason();

} // namespace vizode::testsupport
