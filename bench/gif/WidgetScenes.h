#pragma once
// Pictures the program really saves, drawn by Qt: the program's own charts filled with
// a sample results file (the real chart widgets, the real fonts, anti-aliased text as
// on screen), and a screenshot-like picture of a window (chrome, icons, gradients,
// anti-aliased text). Needs a QApplication (the offscreen platform will do).

#include "BenchScenes.h"

#include <string>

namespace vizode::gif::bench {

enum class ProgramCharts {
    Charts12, // the charts of tasks 1 and 2 side by side, as Save > Chart [1-2] copies them
    Chart3,   // the chart of task 3, as Save > Chart [3] copies it
};

// The charts at capture size (1023 x 369) when scale is 1; at a larger scale the same
// charts are drawn on a screen of that device pixel ratio and size.
// sampleFile: a results file to load. With marksShown the first attempt button of each
// chart is pressed, as the examiner does, so that the picked numbers show in their
// yellow boxes beside the markers.
Scene ProgramChartScene(ProgramCharts which, const std::string& sampleFile, int width, int height,
                        bool marksShown = false);

// A window as a screenshot shows it: title bar with a gradient, menu bar, tool bar
// with icons, a list, a tree and a text area with anti-aliased text.
Scene ScreenshotScene(int width, int height);

} // namespace vizode::gif::bench
