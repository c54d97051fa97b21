/*
 * Lays out the group report from finished statistics and returns it as PDF bytes or writes it to a
 * file. renderGroupPdf hands layOut to renderPages as a callback; layOut puts the heading lines
 * first, then the table with its box plots, then the histogram. The drawing steps share one Pages
 * object whose vertical position moves on as they go. Its painter may be null, and then the table
 * and the histogram draw nothing but advance by the same heights, so the layout does not depend on
 * whether anything is drawn.
 */
#include "GroupReport.h"

#include "ComparisonReport.h"
#include "PdfPages.h"
#include "Report.h"


#include <algorithm>
#include <cmath>

namespace vizode::report {

using namespace pdfpages;

namespace {

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// How many tenths of the display unit one unit of the stored value is worth, as a
// fraction: times are stored in ms and shown in s, the pace in tenths of a per cent.
std::pair<int64_t, int64_t> tenthsPerUnit(Quantity quantity)
{
    // A time of 12300 ms times 1/100 is 123 tenths, or 12.3 s; a pace of 125 is already in tenths,
    // or 12.5 %; a count of 7 times 10 is 70 tenths, or 7.0.
    switch (quantity) {
    case Quantity::TaskTime:
    case Quantity::SwitchingTime:
        return {1, 100};
    case Quantity::PaceChange:
        return {1, 1};
    default:
        return {10, 1};
    }
}

} // namespace

// The scale goes to roundedRatio as a whole-number fraction, so an exact value does not pass
// through a double here before it is rounded.
QString distributionFigure(GroupIndex index, const Ratio& exact)
{
    const auto [multiplier, divisor] = tenthsPerUnit(index.quantity);
    return text(formatTenths(roundedRatio(exact, multiplier, divisor)));
}

// llround takes halves away from zero: 1523.46 in a unit shown as stored becomes 15234.6, then
// 15235 tenths.
QString distributionFigure(GroupIndex index, double value)
{
    const auto [multiplier, divisor] = tenthsPerUnit(index.quantity);
    return text(formatTenths(std::llround(value * static_cast<double>(multiplier) / static_cast<double>(divisor))));
}

namespace {

// The order must match the cells that figures() returns, since headings and cells are placed by
// the same column index. The number of entries also decides where the box plot column begins.
const QStringList StatisticHeadings = {QStringLiteral("n"),       QStringLiteral("Среднее"), QStringLiteral("SD"),
                                       QStringLiteral("Медиана"), QStringLiteral("Q1"),      QStringLiteral("Q3"),
                                       QStringLiteral("Мин."),    QStringLiteral("Макс.")};

QStringList figures(GroupIndex index, const Distribution& d)
{
    const QString missing = QStringLiteral("—");
    // An index that no file has still gets a full row: n is 0 and the other seven cells are
    // dashes.
    if (d.count == 0)
        return {QStringLiteral("0"), missing, missing, missing, missing, missing, missing, missing};
    // The deviation is taken from the double even where exact ratios exist, because a square root
    // is in general not a ratio.
    const QString sd = d.standardDeviation ? distributionFigure(index, *d.standardDeviation) : missing;
    // Exact ratios are preferred when the distribution carries them; otherwise the same seven
    // figures, in the same order, come from the doubles.
    if (d.exact) {
        const ExactDistribution& e = *d.exact;
        return {QString::number(d.count),
                distributionFigure(index, e.mean),
                sd,
                distributionFigure(index, e.median),
                distributionFigure(index, e.firstQuartile),
                distributionFigure(index, e.thirdQuartile),
                distributionFigure(index, e.minimum),
                distributionFigure(index, e.maximum)};
    }
    return {QString::number(d.count),        distributionFigure(index, d.mean),
            sd,                              distributionFigure(index, d.median),
            distributionFigure(index, d.firstQuartile), distributionFigure(index, d.thirdQuartile),
            distributionFigure(index, d.minimum),       distributionFigure(index, d.maximum)};
}

// A box plot across rect on the index's own scale, from its minimum to its maximum:
// whiskers to the extremes, the box from Q1 to Q3, the median as a bar.
void drawBox(QPainter& painter, const QRectF& rect, const Distribution& d)
{
    if (d.count == 0)
        return;
    const double span = d.maximum - d.minimum;
    // Maps a value to a horizontal position: with minimum 10 and maximum 30, a quartile of 15 lies
    // a quarter of the way across. When the extremes coincide there is no span to divide by, and
    // everything falls on the centre.
    const auto x = [&](double v) { return span > 0 ? rect.left() + (v - d.minimum) / span * rect.width() : rect.center().x(); };
    const double mid = rect.center().y();
    const double h = rect.height() * 0.6;
    painter.setPen(QPen(QColor(60, 60, 60), 0.8));
    painter.drawLine(QPointF(x(d.minimum), mid), QPointF(x(d.firstQuartile), mid));
    painter.drawLine(QPointF(x(d.thirdQuartile), mid), QPointF(x(d.maximum), mid));
    // The end caps reach h / 3 to either side of the middle line and the box h / 2, so the caps
    // stay shorter than the box.
    painter.drawLine(QPointF(x(d.minimum), mid - h / 3), QPointF(x(d.minimum), mid + h / 3));
    painter.drawLine(QPointF(x(d.maximum), mid - h / 3), QPointF(x(d.maximum), mid + h / 3));
    const QRectF box(QPointF(x(d.firstQuartile), mid - h / 2), QPointF(x(d.thirdQuartile), mid + h / 2));
    // Filled before it is outlined, so the fill does not cover the edge; the median bar comes last
    // and lies on top of both.
    painter.fillRect(box, QColor(190, 200, 240));
    painter.drawRect(box);
    painter.setPen(QPen(QColor(200, 0, 0), 1.6));
    painter.drawLine(QPointF(x(d.median), mid - h / 2), QPointF(x(d.median), mid + h / 2));
}

constexpr double LabelWidth = 190;
constexpr double FigureWidth = 50;
constexpr double BoxRowHeight = 19;
constexpr double HistogramHeight = 230;

void drawStatistics(Pages& pages, const GroupStatistics& statistics)
{
    const QFont headFont = pageFont(10, true);
    const QFont cellFont = pageFont(10);
    // With eight figure columns this is 190 + 8 * 50 + 8 = 598; the box plots take what remains of
    // the page width, less 4 at the right.
    const double boxLeft = LabelWidth + FigureWidth * StatisticHeadings.size() + 8;
    const double boxWidth = pages.width() - boxLeft - 4;
    // Draws the heading row at the current position and advances by one row even without a
    // painter. It is used again whenever the table continues after a break.
    const auto headings = [&] {
        if (QPainter* painter = pages.painter()) {
            const double y = pages.y();
            painter->fillRect(QRectF(0, y, pages.width(), BoxRowHeight), QColor(235, 235, 245));
            painter->setFont(headFont);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(4, y, LabelWidth, BoxRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("Показатель"));
            for (int i = 0; i < StatisticHeadings.size(); ++i)
                painter->drawText(QRectF(LabelWidth + i * FigureWidth, y, FigureWidth - 4, BoxRowHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, StatisticHeadings[i]);
            painter->drawText(QRectF(boxLeft, y, boxWidth, BoxRowHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                              QStringLiteral("Размах"));
        }
        pages.advance(BoxRowHeight);
    };
    // Asks for the title, the heading row and three index rows together, so that the title is not
    // left alone at the foot of a page.
    pages.ensureRoom(pages.lineHeight(pageFont(14, true)) + BoxRowHeight * 4);
    pages.text(QStringLiteral("Показатели группы"), pageFont(14, true));
    headings();
    for (const GroupIndex& index : GroupIndices) {
        // A true result means that the table goes on at a new place, so the headings are repeated
        // before the row.
        if (pages.ensureRoom(BoxRowHeight))
            headings();
        const Distribution& d = statistics.distributionOf(index);
        // The painter and the position are asked for anew in each row, after ensureRoom, which may
        // have changed both.
        if (QPainter* painter = pages.painter()) {
            const double y = pages.y();
            painter->setFont(cellFont);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(4, y, LabelWidth - 8, BoxRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              groupIndexLabel(index));
            const QStringList cells = figures(index, d);
            for (int i = 0; i < cells.size(); ++i)
                painter->drawText(QRectF(LabelWidth + i * FigureWidth, y, FigureWidth - 4, BoxRowHeight),
                                  Qt::AlignRight | Qt::AlignVCenter, cells[i]);
            drawBox(*painter, QRectF(boxLeft, y, boxWidth, BoxRowHeight), d);
            painter->setPen(QPen(QColor(160, 160, 160), 0.5));
            painter->drawLine(QPointF(0, y + BoxRowHeight), QPointF(pages.width(), y + BoxRowHeight));
        }
        pages.advance(BoxRowHeight);
    }
    pages.advance(4);
    QFont ruleFont = pageFont(10);
    ruleFont.setItalic(true);
    pages.text(QStringLiteral("Время в секундах, среднее время ответа в мс, V и темп в %. SD — выборочное "
                              "стандартное отклонение; квартили Q1 и Q3 и медиана — линейная интерполяция между "
                              "ближайшими рангами (QUARTILE.INC). n — файлы, в которых показатель есть. Прямоугольник "
                              "— от Q1 до Q3, красная черта — медиана, усы — до минимума и максимума (шкала своя у "
                              "каждого показателя)."),
               ruleFont, QColor(80, 80, 80));
    pages.advance(Gap);
}

void drawHistogram(Pages& pages, const Histogram& histogram)
{
    // The title and the chart are reserved as one block, because the chart is drawn as a whole and
    // cannot be split between pages.
    pages.ensureRoom(pages.lineHeight(pageFont(14, true)) + HistogramHeight);
    pages.text(QStringLiteral("Время переключения T3 − (T1 + T2): распределение"), pageFont(14, true));
    QPainter* painter = pages.painter();
    // Leaving here also protects the code below, which divides by the number of bins and reads the
    // last one.
    if (histogram.bins.empty()) {
        pages.text(QStringLiteral("Нет ни одного файла со всеми тремя заданиями."), pageFont(12));
        return;
    }
    if (painter != nullptr) {
        const QFont labelFont = pageFont(9);
        const double labelHeight = QFontMetricsF(labelFont, pages.device()).height() + 2;
        // Of the chart's height, one label line above the plot is kept for the count on the
        // highest bar, and two below it for the bin limits and the caption.
        const QRectF plot(40, pages.y() + labelHeight, pages.width() - 50, HistogramHeight - 3 * labelHeight - 4);
        // Starts at 1 so that the bar heights never divide by zero, even if the bins hold no
        // files.
        int highest = 1;
        for (const HistogramBin& bin : histogram.bins)
            highest = std::max(highest, bin.count);
        const double slot = plot.width() / static_cast<double>(histogram.bins.size());
        painter->setFont(labelFont);
        for (std::size_t i = 0; i < histogram.bins.size(); ++i) {
            const HistogramBin& bin = histogram.bins[i];
            // Bars scale to the fullest bin: 3 files where the highest bin has 4 give three
            // quarters of the plot height.
            const double h = plot.height() * bin.count / highest;
            const QRectF bar(plot.left() + slot * static_cast<double>(i) + 1, plot.bottom() - h, slot - 2, h);
            painter->fillRect(bar, QColor(0, 0, 255));
            painter->setPen(Qt::black);
            painter->drawText(QRectF(bar.left() - 4, bar.top() - labelHeight, bar.width() + 8, labelHeight),
                              Qt::AlignHCenter | Qt::AlignBottom, QString::number(bin.count));
            // The lower limit is centred on the left edge of the bin's slot, as it marks a
            // boundary and not the bar. The end of the last bin is therefore written separately
            // after the loop.
            painter->drawText(QRectF(plot.left() + slot * static_cast<double>(i) - 20, plot.bottom() + 1, 40, labelHeight),
                              Qt::AlignHCenter | Qt::AlignTop, text(formatSeconds(bin.from, 0)));
        }
        painter->drawText(QRectF(plot.right() - 20, plot.bottom() + 1, 40, labelHeight), Qt::AlignHCenter | Qt::AlignTop,
                          text(formatSeconds(histogram.bins.back().to, 0)));
        painter->setPen(QPen(QColor(120, 120, 120), 0.5));
        painter->drawLine(plot.bottomLeft(), plot.bottomRight());
        painter->setPen(Qt::black);
        painter->drawText(QRectF(plot.left(), plot.bottom() + labelHeight, plot.width(), labelHeight),
                          Qt::AlignHCenter | Qt::AlignTop,
                          QStringLiteral("с; ширина столбца %1 с, столбец включает своё начало, но не конец; над "
                                         "столбцом — число файлов")
                              .arg(text(formatSeconds(histogram.binWidth, 0))));
    }
    pages.advance(HistogramHeight);
}

// At most this many reasons are listed one by one; the rest are counted together.
constexpr std::size_t ListedReasons = 10;

void layOut(Pages& pages, const GroupReportContent& content)
{
    // The pointer is dereferenced unchecked, so content.statistics must be set before rendering.
    const GroupStatistics& statistics = *content.statistics;
    pages.text(QStringLiteral("Группа: показатели методики «Черно-красные таблицы» Шульте-Горбова"),
               pageFont(18, true), QColor(0, 0, 128));
    pages.advance(4);
    pages.text(QStringLiteral("Обследований: %1").arg(statistics.fileCount()), pageFont(13, true));
    pages.text(QStringLiteral("Файлов не учтено (не прочитаны): %1").arg(content.leftOut), pageFont(12));
    std::size_t listed = 0;
    std::size_t others = 0;
    // The map yields reasons in the order of their message text, not by frequency. With 12 reasons
    // the first ten get a line each, and the file counts of the last two are added up in others.
    for (const auto& [reason, files] : content.reasons) {
        if (listed++ < ListedReasons)
            pages.text(QStringLiteral("    %1 — файлов: %2").arg(text(reason)).arg(files), pageFont(11));
        else
            others += files;
    }
    // others counts files, not reasons, and the line is left out when everything was listed.
    if (others > 0)
        pages.text(QStringLiteral("    другие причины — файлов: %1").arg(others), pageFont(11));
    pages.text(QStringLiteral("Дата отчёта: ") + content.date.toString(QStringLiteral("dd.MM.yyyy")), pageFont(12));
    pages.advance(Gap);
    drawStatistics(pages, statistics);
    drawHistogram(pages, statistics.switchingHistogram());
}

} // namespace

QByteArray renderGroupPdf(const GroupReportContent& content)
{
    return renderPages(QStringLiteral("Группа"),
                       [&](Pages& pages) { layOut(pages, content); });
}

void writeGroupPdf(const GroupReportContent& content, const QString& fileName)
{
    // The document is rendered completely in memory first, so an exception during rendering leaves
    // the file untouched.
    writePdfFile(renderGroupPdf(content), fileName);
}

} // namespace vizode::report
