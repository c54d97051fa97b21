#include "ReportLayout.h"

#include "ChartLayout.h"

#include <QFont>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vizode::report {

namespace {

// The chart painter's title face (Arial, 13 pixels), which draws the title and foot
// lines; measured the way the painter measures it.
QFont chartTitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

// Room left free on each side of a chart text line: the painter's text and the
// measurement may differ by a pixel or two once drawn on a page.
constexpr int ChartTextPadding = 4;

// The longest start of word (at least one character, whole graphemes) that fits width.
qsizetype fittingPrefix(const QString& word, const QFontMetricsF& metrics, double width)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype fitting = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (fitting > 0 && metrics.horizontalAdvance(word.left(end)) > width)
            break;
        fitting = end;
    }
    return fitting > 0 ? fitting : word.size();
}

} // namespace

QStringList wrapText(const QString& text, const QFontMetricsF& metrics, double width)
{
    QStringList lines;
    QString current;
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString word : words) {
        const QString joined = current.isEmpty() ? word : current + u' ' + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current.clear();
        // A word wider than the line on its own is broken where it must be.
        while (metrics.horizontalAdvance(word) > width) {
            const qsizetype cut = fittingPrefix(word, metrics, width);
            if (cut >= word.size())
                break;
            lines << word.left(cut);
            word.remove(0, cut);
        }
        current = word;
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

QStringList wrapTextAtMost(const QString& text, const QFontMetricsF& metrics, double width, int maxLines)
{
    QStringList lines = wrapText(text, metrics, width);
    if (lines.size() <= maxLines)
        return lines;
    const QString rest = lines.mid(maxLines - 1).join(u' ');
    lines.resize(maxLines - 1);
    // Cut in the middle: the end of a subject line holds the date of the examination.
    QString last = metrics.elidedText(rest, Qt::ElideMiddle, width);
    if (!last.contains(QStringLiteral("…")))
        last = metrics.elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
    lines << (last.isEmpty() ? QStringLiteral("…") : last);
    return lines;
}

chart::ChartContent fitChartTexts(const chart::ChartContent& content, QSize size)
{
    const QFontMetricsF metrics(chartTitleFont());
    const double width = size.width() - 2 * chart::ChartLayout::BevelWidth - 2 * ChartTextPadding;
    // Each line is wrapped on its own; past the limit the rest goes into the last line.
    const auto fit = [&](const QStringList& lines) {
        QStringList wrapped;
        for (const QString& line : lines) {
            // A blank line keeps its place, as on the screen.
            const QStringList parts = wrapText(line, metrics, width);
            wrapped << (parts.isEmpty() ? QStringList{QString()} : parts);
        }
        if (wrapped.size() <= MaxChartTextLines)
            return wrapped;
        return wrapTextAtMost(wrapped.join(u' '), metrics, width, MaxChartTextLines);
    };
    chart::ChartContent fitted = content;
    fitted.title = fit(content.title);
    fitted.foot = fit(content.foot);
    return fitted;
}

double sliceEnd(const std::vector<LineSpan>& lines, double start, double room)
{
    double end = start + room;
    bool moved = true;
    while (moved) {
        moved = false;
        for (const LineSpan& line : lines) {
            if (line.top < end && line.bottom > end && line.top >= start) {
                end = line.top;
                moved = true;
            }
        }
    }
    return end > start ? end : start + room;
}

std::vector<StageBar> stageBars(const std::vector<Stage>& stages, const QRectF& plot)
{
    std::vector<StageBar> bars;
    if (stages.empty())
        return bars;
    int64_t tallest = 0;
    for (const Stage& stage : stages)
        tallest = std::max(tallest, stage.time);
    // A slot per stage; the bar takes two thirds of it, centred.
    const double slot = plot.width() / static_cast<double>(stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const Stage& stage = stages[i];
        const double height =
            tallest > 0 ? plot.height() * static_cast<double>(std::max<int64_t>(stage.time, 0)) / tallest : 0;
        StageBar bar;
        bar.rect = QRectF(plot.left() + slot * (static_cast<double>(i) + 1.0 / 6), plot.bottom() - height,
                          slot * 2 / 3, height);
        bar.value = QString::fromStdString(formatSeconds(stage.time, 1));
        bar.range = QStringLiteral("%1–%2").arg(stage.firstPosition).arg(stage.firstPosition + stage.size - 1);
        bars.push_back(bar);
    }
    return bars;
}

} // namespace vizode::report
