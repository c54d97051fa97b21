/*
 * Turns a Comparison and its two examinations into table rows, charts and a PDF. comparisonContent
 * gathers the indices, curves, file names and date once; renderComparisonPdf then hands layOut to
 * renderPages, and layOut writes the headings, the charts and last the table down the pages.
 * paintComparisonChart depends only on the painter, rectangle and chart it is given, so it can
 * draw outside the PDF as well. Text for values and changes goes through the same formatting
 * helpers, which keeps the columns A, B and B − A in the same units.
 */
#include "ComparisonReport.h"

#include "Report.h"
#include "PdfPages.h"
#include "ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

namespace vizode::report {

namespace {

QFont arial(int pixelSize, bool bold = false)
{
    return pdfpages::pageFont(pixelSize, bold);
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Stands for an absent value, so that a gap in the table cannot be read as zero.
const QString Missing = QStringLiteral("—");

// A change shows its direction: "+" before a rise; a change that rounds to zero has no sign.
QString signedText(const QString& number)
{
    // Looks at the formatted text, not the number, so the sign agrees with what is shown: "1.2"
    // becomes "+1.2", while a rise of 0.04 already shown as "0.0" gets no plus.
    const bool nonZero = std::any_of(number.begin(), number.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    return nonZero && !number.startsWith(u'-') ? u'+' + number : number;
}

QString wholeText(GroupIndex index, int64_t value)
{
    // Serves a value and its exact difference alike, so both must be in the quantity's own whole
    // units; a pace change is in tenths, where 125 means 12.5.
    switch (index.quantity) {
    case Quantity::TaskTime:
    case Quantity::SwitchingTime:
        return text(formatSeconds(value, 1));
    case Quantity::PaceChange:
        return text(formatTenths(value));
    default:
        return QString::number(value);
    }
}

} // namespace

QString groupIndexLabel(GroupIndex index)
{
    const QString t = QString::number(index.task);
    // There is no default, so a compiler that checks enum switches can point out a new Quantity
    // without a label. At run time such a value would get an empty label.
    switch (index.quantity) {
    case Quantity::TaskTime:
        return QStringLiteral("T%1, с").arg(t);
    case Quantity::SwitchingTime:
        return QStringLiteral("Переключение, с");
    case Quantity::WrongResponses:
        return QStringLiteral("Ошибок %1").arg(t);
    case Quantity::ColourErrors:
        return QStringLiteral("Ошибок цвета %1").arg(t);
    case Quantity::SequenceErrors:
        return QStringLiteral("Ошибок последовательности %1").arg(t);
    case Quantity::MeanResponseTime:
        return QStringLiteral("Среднее %1, мс").arg(t);
    case Quantity::Variation:
        // The last % has no digit after it, so arg() leaves it in place as the per cent sign.
        return QStringLiteral("V %1, %").arg(t);
    case Quantity::PaceChange:
        return QStringLiteral("Темп %1, %").arg(t);
    }
    return {};
}

QString formatIndexValue(GroupIndex index, double value)
{
    switch (index.quantity) {
    case Quantity::MeanResponseTime:
        return text(formatNumber(value, 1));
    case Quantity::Variation:
        return text(formatPercent(value));
    default:
        // Whole-valued indices travel as double in ComparedIndex; rounding brings back the integer
        // that wholeText needs, where a plain cast could lose one to a fraction just below it.
        return wholeText(index, std::llround(value));
    }
}

QStringList comparisonHeadings()
{
    return {QStringLiteral("Показатель"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B − A"),
            QStringLiteral("Изменение, %")};
}

std::vector<ComparisonRow> comparisonRows(const Comparison& comparison)
{
    std::vector<ComparisonRow> rows;
    for (const ComparedIndex& c : comparison.indices) {
        ComparisonRow row;
        row.label = groupIndexLabel(c.index);
        row.a = c.a ? formatIndexValue(c.index, *c.a) : Missing;
        row.b = c.b ? formatIndexValue(c.index, *c.b) : Missing;
        // Whole-valued indices use their exact difference and per cent, so that no
        // rounding of a computed real number can differ from the rule.
        if (c.exact) {
            // The exact per cent can be missing although the difference exists, namely when A is
            // not positive, so the two cells are decided separately.
            row.difference = signedText(wholeText(c.index, c.exact->difference));
            row.percent = c.exact->percentTenths ? signedText(text(formatTenths(*c.exact->percentTenths))) : Missing;
        } else {
            // The difference keeps the index's own format, but the per cent uses formatPercent
            // whatever the quantity is.
            row.difference = c.difference ? signedText(formatIndexValue(c.index, *c.difference)) : Missing;
            row.percent = c.percent ? signedText(text(formatPercent(*c.percent))) : Missing;
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

std::optional<ComparisonCurve> curveOf(const Examination& examination, const ExaminationIndices& indices, int task,
                                       const QString& letter)
{
    // Without a last attempt for the task there is nothing to plot. The nullopt leaves that side
    // of the chart empty and does not drop the other side.
    const AttemptIndices* last = indices.lastAttempt(task);
    if (last == nullptr)
        return std::nullopt;
    // Searches from the end, so if a task is listed more than once the later entry supplies the
    // curve.
    const auto found = std::find_if(examination.tasks.rbegin(), examination.tasks.rend(),
                                    [task](const TaskResponses& t) { return t.task == task; });
    if (found == examination.tasks.rend())
        return std::nullopt;
    ComparisonCurve curve;
    curve.attempt = last->attempt;
    const QString subject = text(examination.subjectLine);
    curve.legend = letter + (subject.isEmpty() ? QString() : QStringLiteral(": ") + subject)
        + QStringLiteral(", попытка %1").arg(last->attempt);
    // Attempts count from 1 and the container from 0, so attempt 2 reads attempts[1]. The indices
    // must therefore come from this same examination.
    for (const ResponseRecord& record : found->attempts[static_cast<std::size_t>(last->attempt - 1)])
        curve.times.push_back(record.ResponseTime);
    return curve;
}

} // namespace

std::vector<ComparisonChart> comparisonCharts(const Examination& a, const Examination& b)
{
    const ExaminationIndices indicesA = examinationIndices(a);
    const ExaminationIndices indicesB = examinationIndices(b);
    std::vector<ComparisonChart> charts;
    for (int t = 1; t <= 3; ++t) {
        ComparisonChart chart;
        chart.task = t;
        chart.a = curveOf(a, indicesA, t, QStringLiteral("A"));
        chart.b = curveOf(b, indicesB, t, QStringLiteral("B"));
        // One curve is enough to keep a chart; the missing side then gets a legend line saying
        // that there are no responses. A task without curves on both sides yields no chart.
        if (chart.a || chart.b)
            charts.push_back(std::move(chart));
    }
    return charts;
}

// At most this many steps of the vertical axis, so that its labels stay readable.
constexpr int64_t MaxScaleSteps = 8;

ComparisonScale comparisonScale(const ComparisonChart& chart)
{
    // Both ends start at zero, so the axis includes zero even when all times are large, and low is
    // never positive nor high negative.
    int64_t low = 0;
    int64_t high = 0;
    for (const auto* curve : {&chart.a, &chart.b}) {
        if (!*curve)
            continue;
        for (const int32_t time : (*curve)->times) {
            low = std::min<int64_t>(low, time);
            high = std::max<int64_t>(high, time);
        }
    }
    // Reached when there are no times or all of them are zero; a range of 1 gives the step search
    // something to cover.
    if (high <= low)
        high = low + 1;
    ComparisonScale scale;
    // Tries steps 1, 2, 5, 10, 20, 50 and so on, and takes the first that covers the range in at
    // most MaxScaleSteps. For times up to 1730, step 200 needs 9 intervals and is refused; step
    // 500 needs 4 and gives an axis from 0 to 2000. The search ends because a step larger than
    // both ends needs two intervals at most.
    for (int64_t power = 1;; power *= 10) {
        for (const int64_t factor : {1, 2, 5}) {
            const int64_t step = factor * power;
            // Integer division cuts towards zero, which would put a negative low end inside the
            // data. Negating, rounding up and negating again moves it outwards: -30 with step 500
            // becomes -500.
            const int64_t from = low >= 0 ? low / step * step : -((-low + step - 1) / step) * step;
            const int64_t to = high <= 0 ? -(-high / step) * step : (high + step - 1) / step * step;
            if ((to - from) / step <= MaxScaleSteps) {
                scale.low = from;
                // Keeps high at least one step above low, because the chart divides by their
                // distance.
                scale.high = std::max(to, from + step);
                scale.step = step;
                return scale;
            }
        }
    }
}

void paintComparisonChart(QPainter& painter, const QRectF& rect, const ComparisonChart& chart)
{
    // The clip, pens, fonts and brush set below are undone by the restore() at the end; a return
    // added in between would have to call it too.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Qt::white);
    const QFont titleFont = arial(13, true);
    const QFont labelFont = arial(10);
    const QFont legendFont = arial(11);
    // Metrics are taken for the painter's own device, so that the heights reserved here match the
    // text as it is drawn on a screen or in a PDF.
    const double titleHeight = QFontMetricsF(titleFont, painter.device()).height() + 4;
    const double labelHeight = QFontMetricsF(labelFont, painter.device()).height() + 2;
    const double legendHeight = QFontMetricsF(legendFont, painter.device()).height() + 2;

    painter.setFont(titleFont);
    painter.setPen(QColor(0, 0, 128));
    painter.drawText(QRectF(rect.left() + 4, rect.top(), rect.width() - 8, titleHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Задание %1: время ответа, мс").arg(chart.task));

    // The plot gets what remains after 52 units on the left for the axis labels, the title above,
    // and one row of numbers and two legend rows below. Both legend rows are reserved even when
    // one curve is missing, so the charts keep the same proportions.
    const QRectF plot(rect.left() + 52, rect.top() + titleHeight + 4, rect.width() - 52 - 10,
                      rect.height() - titleHeight - 4 - labelHeight - 2 * legendHeight - 6);
    const ComparisonScale scale = comparisonScale(chart);
    // Painter coordinates grow downwards, so scale.low lies on the bottom edge and scale.high on
    // the top. On a 0 to 2000 axis 200 units high, 500 ms lies 50 units above the bottom.
    const auto yOf = [&](double ms) {
        return plot.bottom() - (ms - static_cast<double>(scale.low)) / static_cast<double>(scale.high - scale.low)
            * plot.height();
    };
    // Starts at 1, so the slot width below never divides by zero. The longer curve sets the count,
    // and the shorter one simply ends earlier, with equal response numbers at the same x.
    std::size_t count = 1;
    for (const auto* curve : {&chart.a, &chart.b})
        if (*curve)
            count = std::max(count, (*curve)->times.size());
    const double slot = plot.width() / static_cast<double>(count);
    // Points stand in the middle of their slots: with slots 20 wide the first is 10 from the left
    // edge, so its mark stays clear of the frame.
    const auto xOf = [&](std::size_t i) { return plot.left() + (static_cast<double>(i) + 0.5) * slot; };

    // The common axis: a grid line and a label at every step.
    painter.setFont(labelFont);
    // Both ends of the scale are multiples of the step, so the loop lands exactly on scale.high
    // and the top line gets its label.
    for (int64_t v = scale.low; v <= scale.high; v += scale.step) {
        const double y = yOf(static_cast<double>(v));
        painter.setPen(QPen(v == 0 ? QColor(120, 120, 120) : QColor(220, 220, 220), 0.5));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(rect.left(), y - labelHeight / 2, plot.left() - rect.left() - 4, labelHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(v));
    }
    // Response numbers under the plot, every one or every few, so that they do not touch.
    const double labelWidth = QFontMetricsF(labelFont, painter.device()).horizontalAdvance(QString::number(count)) + 6;
    // The widest number, the count itself, decides the spacing. A label width of 18 in slots of 7
    // gives 3, so the numbers 1, 4, 7 and so on are written.
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(labelWidth / slot)));
    for (std::size_t i = 0; i < count; ++i)
        if (i % every == 0)
            painter.drawText(QRectF(xOf(i) - 20, plot.bottom() + 1, 40, labelHeight),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, QString::number(i + 1));
    painter.setPen(QPen(Qt::black, 0.8));
    painter.drawRect(plot);

    // In slots narrower than 5 units the marks, over 4 units wide, would run together and hide the
    // line, so only the line is drawn.
    const bool marks = slot >= 5;
    // The curves differ in line style and mark shape as well as colour, so they can still be told
    // apart in a black and white print.
    const auto drawCurve = [&](const ComparisonCurve& curve, const QColor& colour, Qt::PenStyle style, bool square) {
        QPainterPath path;
        for (std::size_t i = 0; i < curve.times.size(); ++i) {
            const QPointF p(xOf(i), yOf(curve.times[i]));
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.setPen(QPen(colour, 1.6, style));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (!marks)
            return;
        // Marks get a new solid pen, since a dashed outline would break up such small shapes. They
        // are drawn after the whole path, so the white filling of the circles covers the line
        // beneath.
        painter.setPen(QPen(colour, 1));
        painter.setBrush(square ? QBrush(colour) : QBrush(Qt::white));
        for (std::size_t i = 0; i < curve.times.size(); ++i) {
            const QPointF p(xOf(i), yOf(curve.times[i]));
            if (square)
                painter.drawRect(QRectF(p.x() - 2.2, p.y() - 2.2, 4.4, 4.4));
            else
                painter.drawEllipse(p, 2.4, 2.4);
        }
        painter.setBrush(Qt::NoBrush);
    };
    // Smoothing is on for the slanted curves only; the grid and frame before it and the legend
    // samples after it are straight lines.
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (chart.a)
        drawCurve(*chart.a, CurveColourA, Qt::SolidLine, false);
    if (chart.b)
        drawCurve(*chart.b, CurveColourB, Qt::DashLine, true);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The legend: a sample of each line and the examination's subject line, cut in the
    // middle when it is too long (the whole line stands above the charts).
    painter.setFont(legendFont);
    double y = plot.bottom() + labelHeight + 4;
    // Captures y by reference and moves it down a row on each call, so the order of the two calls
    // below is the order of the legend.
    const auto legendLine = [&](const std::optional<ComparisonCurve>& curve, const QColor& colour, Qt::PenStyle style,
                                const QString& letter) {
        painter.setPen(QPen(colour, 1.6, style));
        painter.drawLine(QPointF(plot.left(), y + legendHeight / 2), QPointF(plot.left() + 30, y + legendHeight / 2));
        painter.setPen(Qt::black);
        const QString label = curve ? curve->legend : letter + QStringLiteral(": в этом задании нет ответов");
        // The 36 units are the 30 of the line sample and a gap of 6.
        const double room = plot.right() - plot.left() - 36;
        painter.drawText(QRectF(plot.left() + 36, y, room, legendHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         elidedMiddle(label, legendFont, painter.device(), room));
        y += legendHeight;
    };
    legendLine(chart.a, CurveColourA, Qt::SolidLine, QStringLiteral("A"));
    legendLine(chart.b, CurveColourB, Qt::DashLine, QStringLiteral("B"));
    painter.restore();
}

// The date is passed in and not read from the clock, so the same arguments give the same content.
ComparisonContent comparisonContent(const Examination& a, const QString& fileNameA, const Examination& b,
                                    const QString& fileNameB, QDate date)
{
    ComparisonContent content;
    content.comparison = compareExaminations(a, b);
    content.fileNameA = fileNameA;
    content.fileNameB = fileNameB;
    content.stemA = text(a.fileStem);
    content.stemB = text(b.fileStem);
    content.charts = comparisonCharts(a, b);
    content.date = date;
    return content;
}

namespace {

using namespace pdfpages;

// The widths of the table's columns after the label.
constexpr double ValueWidth = 90;

void drawTable(Pages& pages, const ComparisonContent& content)
{
    const QFont headingFont = arial(14, true);
    const QFont headFont = arial(11, true);
    const QFont cellFont = arial(11);
    const QStringList headings = comparisonHeadings();
    // The label column takes the width that the four value columns leave: 340 on a page 700 wide.
    const double labelWidth = pages.width() - 4 * ValueWidth;
    const auto row = [&](const QStringList& cells, const QFont& font, bool shaded) {
        const double y = pages.y();
        // Without a painter the row is not drawn but still advances, so the position on the page
        // moves the same way in either case.
        if (QPainter* painter = pages.painter()) {
            if (shaded)
                painter->fillRect(QRectF(0, y, pages.width(), RowHeight), QColor(235, 235, 245));
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(4, y, labelWidth - 8, RowHeight), Qt::AlignLeft | Qt::AlignVCenter, cells[0]);
            // Cell 0 is the label, so value column i starts at labelWidth + (i - 1) * ValueWidth:
            // B, cell 2, begins 90 after A. Right alignment lines up the last digits.
            for (int i = 1; i < cells.size(); ++i)
                painter->drawText(QRectF(labelWidth + (i - 1) * ValueWidth, y, ValueWidth - 6, RowHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, cells[i]);
            painter->setPen(QPen(QColor(160, 160, 160), 0.5));
            painter->drawLine(QPointF(0, y + RowHeight), QPointF(pages.width(), y + RowHeight));
        }
        pages.advance(RowHeight);
    };

    // Asks for the title, the heading row and three rows of values together, so that the title is
    // not left alone at the foot of a page.
    pages.ensureRoom(pages.lineHeight(headingFont) + RowHeight * 4);
    pages.text(QStringLiteral("Показатели методики: A, B и изменение"), headingFont);
    row(headings, headFont, true);
    for (const ComparisonRow& r : comparisonRows(content.comparison)) {
        // A table that goes on to a new page repeats its headings there.
        if (pages.ensureRoom(RowHeight))
            row(headings, headFont, true);
        row({r.label, r.a, r.b, r.difference, r.percent}, cellFont, false);
    }
    pages.advance(4);
    QFont ruleFont = arial(10);
    ruleFont.setItalic(true);
    pages.text(QStringLiteral("Засчитанная попытка каждого задания — последняя, в которой есть ответы. "
                              "B − A — разность; изменение — (B − A) / A × 100 %, только когда A больше нуля. "
                              "Время в секундах, среднее время ответа в мс."),
               ruleFont, QColor(80, 80, 80));
}

void layOut(Pages& pages, const ComparisonContent& content)
{
    const Comparison& c = content.comparison;
    pages.text(QStringLiteral("Сравнение двух обследований по методике «Черно-красные таблицы» Шульте-Горбова"),
               arial(18, true), QColor(0, 0, 128));
    pages.advance(4);
    pages.text(QStringLiteral("A: ") + text(c.subjectLineA), arial(13, true), CurveColourA);
    pages.text(QStringLiteral("Файл результатов A: ") + content.fileNameA, arial(12));
    pages.text(QStringLiteral("B: ") + text(c.subjectLineB), arial(13, true), CurveColourB);
    pages.text(QStringLiteral("Файл результатов B: ") + content.fileNameB, arial(12));
    pages.text(QStringLiteral("Дата отчёта: ") + content.date.toString(QStringLiteral("dd.MM.yyyy")), arial(12));
    // The note is set only when the lines do not show one and the same person; it stands before
    // the charts so that a reader meets the warning first.
    if (c.note) {
        pages.advance(4);
        pages.text(text(*c.note), arial(13, true), QColor(200, 0, 0));
    }
    pages.advance(Gap);
    // Only the charts are left out here; the table is still laid out, with dashes for the absent
    // values.
    if (content.charts.empty())
        pages.text(QStringLiteral("Ни в одном из файлов нет ответов: графиков нет."), arial(13));
    for (const ComparisonChart& chart : content.charts) {
        // Room is made before y() is read, because a new page changes the position. The full
        // height is asked for at once, since a chart cannot be split between pages.
        pages.ensureRoom(ChartHeight);
        if (QPainter* painter = pages.painter())
            paintComparisonChart(*painter, QRectF(0, pages.y(), pages.width(), ChartHeight), chart);
        pages.advance(ChartHeight + Gap);
    }
    drawTable(pages, content);
}

} // namespace

// layOut keeps nothing between runs and only reads the content, so running it again on new Pages
// lays out the same report.
QByteArray renderComparisonPdf(const ComparisonContent& content)
{
    return renderPages(QStringLiteral("Сравнение: ") + text(content.comparison.subjectLineA) + QStringLiteral(" — ")
                           + text(content.comparison.subjectLineB),
                       [&](Pages& pages) { layOut(pages, content); });
}

void writeComparisonPdf(const ComparisonContent& content, const QString& fileName)
{
    // The document is complete in memory before writePdfFile is called, so an exception during
    // rendering leaves the target file untouched.
    writePdfFile(renderComparisonPdf(content), fileName);
}

} // namespace vizode::report
