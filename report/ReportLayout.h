#pragma once
// The measuring side of the PDF report, apart from the drawing so that it can be tested
// on its own: texts broken into lines of a width (a subject line or a task title may be
// of any length, and none is ever cut without a visible sign), chart titles and feet
// fitted into the chart, and the places where a laid-out analysis may go on to the next
// page without cutting a line of text in two.
//
// Paints nothing.

#include "ChartPainter.h"
#include "Indices.h"

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;

namespace vizode::report {

// The lines of text that fit width, measured with font on device (none: the screen):
// broken between words, and inside a word only when that word alone is wider than width.
// Runs of blanks become one blank; an empty or blank text gives no lines. Every character
// other than the blanks is kept, in order.
QStringList wrapText(const QString& text, const QFont& font, const QPaintDevice* device, double width);

// As wrapText, but at most maxLines lines (maxLines >= 1): when the text needs more, the
// last line holds the start and the end of the rest with "…" between them, so that a cut
// is always visible and the end of the text (a subject line's date) stays.
QStringList wrapTextAtMost(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                           int maxLines);

// text on one line of width: whole when it fits, otherwise its start and its end with "…"
// between them. Takes time in proportion to the line, not to the text.
QString elidedMiddle(const QString& text, const QFont& font, const QPaintDevice* device, double width);

// A chart's title and foot lines are drawn centred, one text line each, in the chart's
// title face; a line wider than the chart would lose both its ends. The title and the
// foot are each wrapped to the chart's inner width, in at most this many lines (beyond
// that the plot would shrink to nothing; the full texts stand in the report's header and
// figures table).
constexpr int MaxChartTextLines = 3;

// content with its title and foot wrapped to fit a chart of the given size.
chart::ChartContent fitChartTexts(const chart::ChartContent& content, QSize size);

// One line of laid-out text: its top and bottom in the document.
struct LineSpan {
    double top = 0;
    double bottom = 0;
};

// Where the slice of a document that begins at start and has room pixels of page ends:
// at start + room, moved up to the top of any line that would be cut there, so that every
// line stands whole on one page. Only a line taller than the whole room is cut (the slice
// is then start + room: a page never stays empty).
double sliceEnd(const std::vector<LineSpan>& lines, double start, double room);

// One bar of the work curve's chart: a stage's time as a bar standing on the bottom of
// the plot, the tallest stage as tall as the plot, the others in proportion (a stage of
// no or negative time has no height); all bars of one width with gaps between them.
struct StageBar {
    QRectF rect;
    QString value; // the stage's time in seconds, one decimal
    QString range; // its responses: "1–10", ..., "41–49" for a shorter last stage
};

std::vector<StageBar> stageBars(const std::vector<Stage>& stages, const QRectF& plot);

} // namespace vizode::report
