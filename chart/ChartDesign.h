#pragma once
// The chart design shared by every picture of the three task charts: the window's
// widgets, the PDF report and vizode-batch. Sizes and places on the work panel, the
// faces, the axis titles, the colours, the margins and label thinning per task, the texts
// shown before a file has filled a chart, and the six series each chart starts with.
// Plain data and QFont only: no widget.

#include "ChartLayout.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vizode::chart {

struct ChartContent; // ChartPainter.h

// The window's work panel (its whole client area) holds the charts above the analysis
// area. Charts 1 and 2 stand side by side, chart 3 across both of them; the panel's
// first row and column are left to its bevel.
inline constexpr QSize WorkPanelSize{1024, 730};
inline constexpr QRect AnalysisPlace{QPoint(1, 369), QSize(1023, 360)};
inline constexpr QSize NarrowChartSize{511, 369};
inline constexpr QSize WideChartSize{1023, 369};
inline constexpr QRect Chart1Place{QPoint(1, 1), NarrowChartSize};
inline constexpr QRect Chart2Place{QPoint(511, 1), NarrowChartSize};
inline constexpr QRect Chart3Place{QPoint(1, 1), WideChartSize};
// The place of chart t (1 to 3) on the work panel.
QRect chartPlace(int t);

// "Arial" 10 points is 13 pixels at the 96 dpi the charts were designed for; the
// numbers and the mark texts use the smaller 8-point face. Pixel sizes keep the
// pictures the same on every screen.
inline constexpr int TitlePixelSize = 13;
inline constexpr int SmallPixelSize = 11;
QFont chartFont(int pixelSize);
// The free faces that stand for those the program names where they are missing: "MS
// Sans Serif" (the attempt buttons) everywhere, and on Windows also "Arial", "Times New
// Roman" and "Courier New", which Windows has but Wine lacks (elsewhere the font
// configuration gives them). For the window and vizode-batch alike, once their
// application object exists.
void substituteMissingFonts();

QString leftAxisTitle();   // "Время ответа, мсек."
QString bottomAxisTitle(); // "Заданная последовательность чисел"

QColor titleColour(); // blue, title and foot
// Colour of attempt a's line and of the markers of its wrong responses.
QColor AttemptColour(int a);
// Marker colour of a correct response.
QColor correctResponseColour();
// Fill of the mark boxes: light yellow on charts 1 and 3, yellow on chart 2.
QColor markBoxColour(int t);

// Margins in per cent: the narrow charts keep a wide right margin for the attempt
// buttons; the wide chart needs less of its width for them.
ChartMargins chartMargins(int t);
// Bottom-axis labels are thinned on charts 1 and 3; chart 2 draws every label, even
// where neighbours overlap.
int labelSeparation(int t);

// Texts of the charts before any file has filled them.
QStringList designTitle(int t);
QStringList designFoot(int t);

// Series order decides drawing order and the bottom-axis labels: the line series of
// attempts 1 to 3 come first, so that the axis shows the sequence labels, then their
// point series.
inline int lineSeriesIndex(int a)
{
    return a - 1;
}
inline int pointSeriesIndex(int a)
{
    return a + 2;
}

// Chart t as designed: settings, texts and six empty series.
ChartContent designContent(int t);

} // namespace vizode::chart
