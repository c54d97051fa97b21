#include "ReportLayout.h"

#include "ChartLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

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

} // namespace

QStringList wrapText(const QString& text, const QFont& font, const QPaintDevice* device, double width)
{
    // Qt's own line breaking: between words, and anywhere inside a word that is wider than
    // the line on its own. It looks at a whole word for every line it makes, so a text is
    // laid out in pieces of ChunkLength characters: the last line of a piece may be cut
    // short by the piece's end and is laid out again at the start of the next piece. A
    // text of any length so takes time in proportion to its length.
    constexpr qsizetype ChunkLength = 2000;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QString simplified = text.simplified();
    QStringList lines;
    for (qsizetype start = 0; start < simplified.size();) {
        qsizetype length = std::min(ChunkLength, simplified.size() - start);
        const bool last = start + length == simplified.size();
        if (!last && simplified[start + length - 1].isHighSurrogate())
            --length;
        QTextLayout layout(simplified.mid(start, length), font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<std::pair<qsizetype, qsizetype>> pieces; // start, length in the chunk
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            pieces.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (pieces.empty())
            break;
        if (!last && pieces.size() > 1)
            pieces.pop_back();
        for (const auto& [pieceStart, pieceLength] : pieces) {
            const QString part = layout.text().mid(pieceStart, pieceLength).trimmed();
            if (!part.isEmpty())
                lines << part;
        }
        start += pieces.back().first + pieces.back().second;
    }
    return lines;
}

QStringList wrapTextAtMost(const QString& text, const QFont& font, const QPaintDevice* device, double width,
                           int maxLines)
{
    QStringList lines = wrapText(text, font, device, width);
    if (lines.size() <= maxLines)
        return lines;
    const QString rest = lines.mid(maxLines - 1).join(u' ');
    lines.resize(maxLines - 1);
    // Cut in the middle: the end of a subject line holds the date of the examination.
    lines << elidedMiddle(rest, font, device, width);
    return lines;
}

QString elidedMiddle(const QString& text, const QFont& font, const QPaintDevice* device, double width)
{
    const QFontMetricsF metrics(font, device);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Qt lays the whole text out again for every length it tries: a text far longer than
    // a line is first cut to its two ends, which are all that a line can show.
    constexpr qsizetype EndLength = 400;
    QString shown = text;
    if (text.size() > 2 * EndLength + 1) {
        qsizetype head = EndLength;
        qsizetype tail = EndLength;
        if (text[head - 1].isHighSurrogate())
            ++head;
        if (text[text.size() - tail].isLowSurrogate())
            ++tail;
        shown = text.left(head) + QStringLiteral("…") + text.right(tail);
    }
    QString elided = metrics.elidedText(shown, Qt::ElideMiddle, width);
    if (!elided.contains(QStringLiteral("…")))
        elided = metrics.elidedText(shown + QStringLiteral("…"), Qt::ElideRight, width);
    return elided.isEmpty() ? QStringLiteral("…") : elided;
}

chart::ChartContent fitChartTexts(const chart::ChartContent& content, QSize size)
{
    const QFont font = chartTitleFont();
    const double width = size.width() - 2 * chart::ChartLayout::BevelWidth - 2 * ChartTextPadding;
    // Each line is wrapped on its own; past the limit the rest goes into the last line.
    const auto fit = [&](const QStringList& lines) {
        QStringList wrapped;
        for (const QString& line : lines) {
            // A blank line keeps its place, as on the screen.
            const QStringList parts = wrapText(line, font, nullptr, width);
            wrapped << (parts.isEmpty() ? QStringList{QString()} : parts);
        }
        if (wrapped.size() <= MaxChartTextLines)
            return wrapped;
        return wrapTextAtMost(wrapped.join(u' '), font, nullptr, width, MaxChartTextLines);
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
