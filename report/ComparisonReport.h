#pragma once
// Two examinations compared, as the comparison window shows them and as a PDF file:
// the texts of the index table (label, A, B, B - A, change in per cent), the response-time
// curves of each task's counting attempt of A and of B in one chart on one vertical scale,
// and the A4 document with the subject lines, the note on different people, the charts
// (vector graphics) and the table. The numbers come from Comparison.h and Indices.h;
// nothing is computed here but where things go on a page.
//
// Units as everywhere else: times in seconds with one decimal, counts whole, the mean
// response time in ms with one decimal, V and the pace in per cent with one decimal.
// A difference carries its sign ("+2.0", "−1.5"); "—" marks a value that does not exist.

#include "Comparison.h"
#include "Figures.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace vizode::report {

// The Russian name of an index with its unit ("T1, с", "Ошибки цвета 2", "V 3, %").
QString groupIndexLabel(GroupIndex index);
// A value of an index in its display unit.
QString formatIndexValue(GroupIndex index, double value);

// One row of the comparison table as shown: label, A, B, B − A, change in per cent.
struct ComparisonRow {
    QString label, a, b, difference, percent;
};
std::vector<ComparisonRow> comparisonRows(const Comparison& comparison);
QStringList comparisonHeadings();

// One examination's curve in a comparison chart: the response times of the counting
// attempt of the task, in order.
struct ComparisonCurve {
    QString legend; // "A: <subject line>, попытка N"
    int attempt = 0;
    std::vector<int32_t> times;
};

// One task's chart: A and/or B (a task only one of them holds shows its curve alone).
struct ComparisonChart {
    int task = 0;
    std::optional<ComparisonCurve> a, b;
};

// The tasks either examination holds with responses, in task order.
std::vector<ComparisonChart> comparisonCharts(const Examination& a, const Examination& b);

// The common vertical scale of a chart: from the lower of 0 and the fastest response of
// either curve to the slowest of either, rounded out to whole steps of 1, 2 or 5 times a
// power of ten ms, so that both curves are read against the same axis.
struct ComparisonScale {
    int64_t low = 0, high = 1, step = 1;
};
ComparisonScale comparisonScale(const ComparisonChart& chart);

// The two line styles: A solid dark blue, B dashed red with square marks.
inline const QColor CurveColourA(0, 0, 160);
inline const QColor CurveColourB(200, 0, 0);

// Draws a chart into rect (pixels of 96 per inch): title, axes, both curves, legend.
void paintComparisonChart(QPainter& painter, const QRectF& rect, const ComparisonChart& chart);

struct ComparisonContent {
    Comparison comparison;
    QString fileNameA, fileNameB; // as shown: the files' names
    QString stemA, stemB;         // line 2 of each file, for the proposed file name
    std::vector<ComparisonChart> charts;
    QDate date;
};

ComparisonContent comparisonContent(const Examination& a, const QString& fileNameA, const Examination& b,
                                    const QString& fileNameB, QDate date);

// The whole PDF file in memory.
QByteArray renderComparisonPdf(const ComparisonContent& content);
// Writes it under fileName whole or not at all (the earlier file stays as it was).
// Throws ReportWriteError with the messages of the report.
void writeComparisonPdf(const ComparisonContent& content, const QString& fileName);

} // namespace vizode::report
