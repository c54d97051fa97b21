#include "Report.h"

#include "ChartDesign.h"
#include "Messages.h"
#include "ReportLayout.h"
#include "SafeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <string>

namespace vizode::report {

namespace {

// The page is laid out in pixels of 96 per inch, the unit of the charts and of the
// analysis area: A4 is then about 794 x 1123, and 15 mm margins leave 681 x 1010.
constexpr int Resolution = 96;
constexpr double MarginMillimetres = 15;
constexpr QSize Chart12Size = chart::NarrowChartSize;
constexpr QSize Chart3Size = chart::WideChartSize;
constexpr double Gap = 10;
constexpr double RowHeight = 17;

QFont arial(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString number(double value, int decimals)
{
    return QString::fromStdString(formatNumber(value, decimals));
}

QString optionalNumber(const std::optional<double>& value, int decimals)
{
    return value ? number(*value, decimals) : QStringLiteral("—");
}

// One column of the figures table: its heading, width and the cell text of a row.
struct Column {
    QString heading;
    double width;
    QString (*cell)(const Figures&);
};

const Column Columns[] = {
    {QStringLiteral("Ответов"), 52, [](const Figures& f) { return QString::number(f.responses); }},
    {QStringLiteral("Ошибок"), 50, [](const Figures& f) { return QString::number(f.wrongResponses); }},
    {QStringLiteral("Сумма, мс"), 66, [](const Figures& f) { return QString::number(f.totalTime); }},
    {QStringLiteral("Среднее"), 62, [](const Figures& f) { return number(f.mean, 1); }},
    {QStringLiteral("Медиана"), 62, [](const Figures& f) { return number(f.median, 1); }},
    {QStringLiteral("Ст. откл."), 62, [](const Figures& f) { return optionalNumber(f.standardDeviation, 1); }},
    {QStringLiteral("V, %"), 48, [](const Figures& f) { return optionalNumber(f.coefficientOfVariation, 1); }},
    {QStringLiteral("Мин."), 52, [](const Figures& f) { return QString::number(f.fastest); }},
    {QStringLiteral("Макс."), 52, [](const Figures& f) { return QString::number(f.slowest); }},
};

// The top line of every page: "стр. N из M" at the right and, from page 2 on, the subject
// line at the left, cut in the middle with "…" when it is too long for one line (the whole
// line stands in the header of page 1), so that a loose page still says whose it is.
constexpr double TopLineHeight = 20;

// The analysis starts on the page where the figures end when its heading and at least
// this many of its first lines fit there; otherwise it starts on a page of its own.
constexpr int AnalysisLinesToStart = 3;
// How far the clip of a slice of the analysis keeps off the lines just outside it.
constexpr double ClipInset = 0.5;

// Draws the pages one after another; y is the pen position on the current page, below
// its top line. Without a painter nothing is drawn and the pages are only counted: the
// report is laid out twice, first to learn M for "стр. N из M", then to draw it.
class PageWriter {
public:
    PageWriter(QPdfWriter& writer, QPainter* painter, int pageCount, const QString& subjectLine)
        : m_writer(writer)
        , m_painter(painter)
        , m_page(writer.pageLayout().paintRectPixels(Resolution))
        , m_pageCount(pageCount)
    {
        // The short form once for all pages, with room for the widest page number.
        if (m_painter != nullptr) {
            const QFontMetricsF metrics(topLineFont(), &m_writer);
            m_subjectRoom = width() - metrics.horizontalAdvance(pageNumberText(pageCount, pageCount)) - 20;
            m_shortSubjectLine = elidedMiddle(subjectLine, topLineFont(), &m_writer, m_subjectRoom);
        }
        beginPage();
    }

    QPainter* painter() const { return m_painter; }
    const QPaintDevice* device() const { return &m_writer; }
    int pageNumber() const { return m_pageNumber; }
    double width() const { return m_page.width(); }
    double bottom() const { return m_page.height(); }
    double y() const { return m_y; }
    bool atPageTop() const { return m_y <= TopLineHeight; }
    void advance(double by) { m_y += by; }

    // Starts a new page unless height more fits on this one.
    void ensureRoom(double height)
    {
        if (!atPageTop() && m_y + height > bottom())
            newPage();
    }
    void newPage()
    {
        if (m_painter != nullptr)
            m_writer.newPage();
        beginPage();
    }

    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &m_writer).height() + 3; }

    // A text across the width, wrapped over as many lines as it needs.
    void text(const QString& text, const QFont& font, const QColor& colour = Qt::black)
    {
        const double h = lineHeight(font);
        for (const QString& line : wrapText(text, font, &m_writer, width())) {
            ensureRoom(h);
            if (m_painter != nullptr) {
                m_painter->setFont(font);
                m_painter->setPen(colour);
                m_painter->drawText(QRectF(0, m_y, width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                    line);
            }
            m_y += h;
        }
    }

private:
    static QFont topLineFont() { return arial(10); }
    static QString pageNumberText(int page, int pageCount)
    {
        return QStringLiteral("стр. %1 из %2").arg(page).arg(pageCount);
    }

    void beginPage()
    {
        ++m_pageNumber;
        m_y = TopLineHeight;
        if (m_painter == nullptr)
            return;
        m_painter->setFont(topLineFont());
        m_painter->setPen(QColor(80, 80, 80));
        const QRectF line(0, 0, width(), TopLineHeight - 6);
        m_painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                            pageNumberText(m_pageNumber, m_pageCount));
        if (m_pageNumber > 1) {
            m_painter->drawText(QRectF(0, 0, m_subjectRoom, line.height()),
                                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_shortSubjectLine);
            m_painter->setPen(QPen(QColor(160, 160, 160), 0.5));
            m_painter->drawLine(QPointF(0, line.bottom() + 2), QPointF(width(), line.bottom() + 2));
        }
    }

    QPdfWriter& m_writer;
    QPainter* m_painter;
    QRect m_page;
    int m_pageCount;
    double m_subjectRoom = 0;
    QString m_shortSubjectLine;
    int m_pageNumber = 0;
    double m_y = 0;
};

void drawHeader(PageWriter& page, const ReportContent& content)
{
    page.text(QStringLiteral("Отчёт по методике «Черно-красные таблицы» Шульте-Горбова"), arial(18, true),
              QColor(0, 0, 128));
    page.advance(4);
    page.text(content.subjectLine, arial(14, true));
    page.text(QStringLiteral("Файл результатов: ") + content.resultsFileName, arial(12));
    page.text(QStringLiteral("Дата отчёта: ") + content.date.toString(QStringLiteral("dd.MM.yyyy")), arial(12));
    page.advance(Gap);
}

// A file of no tasks has no charts and no figures: the page says so instead of staying
// blank under the header.
void drawNoTasks(PageWriter& page)
{
    page.text(QStringLiteral("Файл результатов не содержит заданий: графиков и показателей нет."), arial(14));
    page.advance(Gap);
}

// The charts at their screen proportions, scaled to the page width: tasks 1 and 2 side
// by side, task 3 on its own row. Titles and feet too long for a chart are wrapped.
void drawCharts(PageWriter& page, const std::vector<ReportChart>& charts)
{
    const double scale = page.width() / Chart3Size.width();
    chart::ChartPainter chartPainter;
    const auto draw = [&](const ReportChart& chart, double x, QSize size) {
        QPainter* painter = page.painter();
        if (painter == nullptr)
            return;
        painter->save();
        painter->translate(x, page.y());
        painter->scale(scale, scale);
        painter->setClipRect(QRect(QPoint(0, 0), size));
        chartPainter.paint(*painter, fitChartTexts(chart.content, size), size);
        painter->restore();
    };

    std::vector<const ReportChart*> narrow;
    const ReportChart* wide = nullptr;
    for (const ReportChart& chart : charts) {
        if (chart.task == 3)
            wide = &chart;
        else
            narrow.push_back(&chart);
    }
    if (!narrow.empty()) {
        const double h = Chart12Size.height() * scale;
        page.ensureRoom(h);
        for (const ReportChart* chart : narrow)
            draw(*chart, chart->task == 1 ? 0 : (Chart12Size.width() - 1) * scale, Chart12Size);
        page.advance(h + Gap);
    }
    if (wide != nullptr) {
        const double h = Chart3Size.height() * scale;
        page.ensureRoom(h);
        draw(*wide, 0, Chart3Size);
        page.advance(h + Gap);
    }
}

void drawFigures(PageWriter& page, const std::vector<TaskFigures>& figures)
{
    if (figures.empty())
        return;
    double numbersWidth = 0;
    for (const Column& column : Columns)
        numbersWidth += column.width;
    const double labelWidth = page.width() - numbersWidth;
    const QFont headFont = arial(11, true);
    const QFont cellFont = arial(11);
    const QColor rule(160, 160, 160);

    const auto row = [&](const QString& label, const QStringList& cells, const QFont& font, bool shaded) {
        page.ensureRoom(RowHeight);
        const double y = page.y();
        if (QPainter* painter = page.painter()) {
            if (shaded)
                painter->fillRect(QRectF(0, y, page.width(), RowHeight), QColor(235, 235, 245));
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(QRectF(4, y, labelWidth - 8, RowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
            double x = labelWidth;
            for (int i = 0; i < cells.size(); ++i) {
                painter->drawText(QRectF(x, y, Columns[i].width - 4, RowHeight), Qt::AlignRight | Qt::AlignVCenter,
                                  cells[i]);
                x += Columns[i].width;
            }
            painter->setPen(QPen(rule, 0.5));
            painter->drawLine(QPointF(0, y + RowHeight), QPointF(page.width(), y + RowHeight));
        }
        page.advance(RowHeight);
    };
    const auto figureCells = [](const Figures& f) {
        QStringList cells;
        for (const Column& column : Columns)
            cells << column.cell(f);
        return cells;
    };

    page.ensureRoom(page.lineHeight(arial(14, true)) + RowHeight * 3);
    page.text(QStringLiteral("Показатели (время в мс)"), arial(14, true));
    QStringList headings;
    for (const Column& column : Columns)
        headings << column.heading;
    row(QString(), headings, headFont, true);
    const QFont titleFont = arial(11, true);
    for (const TaskFigures& task : figures) {
        // A task's title and rows (at most four) stay together; a table that goes on to
        // a new page repeats its column headings there.
        const int titleLines = static_cast<int>(
            wrapText(text(task.title), titleFont, page.device(), page.width()).size());
        const std::size_t rows =
            std::max<std::size_t>(task.attempts.size(), 1) + (task.overall && task.attempts.size() > 1 ? 1 : 0);
        const int pageBefore = page.pageNumber();
        page.ensureRoom(page.lineHeight(titleFont) * titleLines + RowHeight * static_cast<double>(rows));
        if (page.pageNumber() != pageBefore)
            row(QString(), headings, headFont, true);
        page.text(text(task.title), titleFont, QColor(0, 0, 255));
        if (task.attempts.empty())
            row(QStringLiteral("нет ответов"), {}, cellFont, false);
        for (const AttemptFigures& attempt : task.attempts)
            row(QStringLiteral("Попытка %1").arg(attempt.attempt), figureCells(attempt.figures), cellFont, false);
        if (task.overall && task.attempts.size() > 1)
            row(QStringLiteral("Все попытки"), figureCells(*task.overall), headFont, false);
        page.advance(4);
    }
}

// The block "Показатели методики": per task the attempt that counts, its time, its errors
// by kind and its pace change, the switching time, and the work curve of task 3 as a bar
// chart beside them; under it one line of the rules in plain words, so that a reader of
// the page knows how each figure came about.
void drawIndices(PageWriter& page, const ExaminationIndices& indices)
{
    if (indices.tasks.empty())
        return;
    const QFont headingFont = arial(14, true);
    const QFont headFont = arial(11, true);
    const QFont cellFont = arial(11);
    const QFont smallFont = arial(9);
    QFont ruleFont = arial(10);
    ruleFont.setItalic(true);
    const QColor rule(160, 160, 160);

    const auto missing = QStringLiteral("—");
    const auto perTask = [&](const auto& cell) {
        QStringList cells;
        for (int t = 1; t <= 3; ++t) {
            const AttemptIndices* last = indices.lastAttempt(t);
            cells << (last != nullptr ? cell(*last) : missing);
        }
        return cells;
    };
    const auto count = [](int n) { return QString::number(n); };
    const QStringList labels = {
        QStringLiteral("Попытка, которая считается"), QStringLiteral("Время выполнения T, с"),
        QStringLiteral("Ошибки цвета"), QStringLiteral("Ошибки последовательности"),
        QStringLiteral("Темп: последний этап к первому, %")};
    const std::vector<QStringList> rows = {
        perTask([&](const AttemptIndices& a) { return count(a.attempt); }),
        perTask([](const AttemptIndices& a) { return QString::fromStdString(formatSeconds(a.time, 1)); }),
        perTask([&](const AttemptIndices& a) { return count(a.errors.colour); }),
        perTask([&](const AttemptIndices& a) { return count(a.errors.sequence); }),
        perTask([&](const AttemptIndices& a) {
            if (!a.paceChangeTenths)
                return missing;
            // The sign says the direction: "+" slower at the end, "-" faster.
            const QString value = QString::fromStdString(formatTenths(*a.paceChangeTenths));
            return *a.paceChangeTenths > 0 ? u'+' + value : value;
        }),
    };
    const QString switching = QStringLiteral("Время переключения T3 − (T1 + T2): ")
        + (indices.switchingTime ? QString::fromStdString(formatSeconds(*indices.switchingTime, 1)) + QStringLiteral(" с")
                                 : QStringLiteral("— (нужны ответы всех трёх заданий)"));

    constexpr double LabelWidth = 210;
    constexpr double CellWidth = 62;
    constexpr double ChartGap = 24;
    const double tableWidth = LabelWidth + 3 * CellWidth;
    const double blockHeight = RowHeight * static_cast<double>(rows.size() + 2);
    page.ensureRoom(page.lineHeight(headingFont) + blockHeight);
    page.text(QStringLiteral("Показатели методики"), headingFont);
    const double top = page.y();

    if (QPainter* painter = page.painter()) {
        const auto textIn = [&](const QRectF& rect, const QString& text, const QFont& font, Qt::Alignment alignment) {
            painter->setFont(font);
            painter->setPen(Qt::black);
            painter->drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
        };
        // The table: a heading row, a row per index, the switching time under them.
        painter->fillRect(QRectF(0, top, tableWidth, RowHeight), QColor(235, 235, 245));
        for (int t = 1; t <= 3; ++t)
            textIn(QRectF(LabelWidth + (t - 1) * CellWidth, top, CellWidth - 4, RowHeight),
                   QStringLiteral("Задание %1").arg(t), headFont, Qt::AlignRight);
        double y = top + RowHeight;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            textIn(QRectF(4, y, LabelWidth - 8, RowHeight), labels[static_cast<qsizetype>(r)], cellFont, Qt::AlignLeft);
            for (int t = 0; t < 3; ++t)
                textIn(QRectF(LabelWidth + t * CellWidth, y, CellWidth - 4, RowHeight), rows[r][t], cellFont,
                       Qt::AlignRight);
            painter->setPen(QPen(rule, 0.5));
            painter->drawLine(QPointF(0, y + RowHeight), QPointF(tableWidth, y + RowHeight));
            y += RowHeight;
        }
        textIn(QRectF(4, y, tableWidth - 4, RowHeight), switching, headFont, Qt::AlignLeft);

        // The work curve of task 3's attempt that counts: stage times as bars, each with
        // its time above and its responses below.
        const double left = tableWidth + ChartGap;
        const QRectF area(left, top, page.width() - left, blockHeight);
        const AttemptIndices* curve = indices.lastAttempt(3);
        textIn(QRectF(area.left(), area.top(), area.width(), RowHeight),
               curve != nullptr ? QStringLiteral("Кривая работы, задание 3 (попытка %1): этапы по %2 ответов, с")
                                      .arg(curve->attempt)
                                      .arg(StageSize)
                                : QStringLiteral("Кривая работы, задание 3: нет ответов"),
               smallFont, Qt::AlignLeft);
        if (curve != nullptr) {
            const double labelHeight = QFontMetricsF(smallFont, page.device()).height() + 2;
            const QRectF plot(area.left(), area.top() + RowHeight + labelHeight, area.width(),
                              area.height() - RowHeight - 2 * labelHeight);
            painter->setPen(QPen(rule, 0.5));
            painter->drawLine(plot.bottomLeft(), plot.bottomRight());
            for (const StageBar& bar : stageBars(curve->stages, plot)) {
                painter->fillRect(bar.rect, QColor(0, 0, 255));
                const QRectF column(bar.rect.left() - 8, 0, bar.rect.width() + 16, labelHeight);
                textIn(column.translated(0, bar.rect.top() - labelHeight), bar.value, smallFont, Qt::AlignHCenter);
                textIn(column.translated(0, plot.bottom()), bar.range, smallFont, Qt::AlignHCenter);
            }
        }
    }
    page.advance(blockHeight + 2);
    page.text(QStringLiteral("Считается последняя попытка задания, в которой есть ответы; T — сумма времён её "
                             "ответов. Ошибка цвета — выбрано число другого цвета (знак выбранного числа не тот, "
                             "что у заданного), иначе ошибка последовательности (выбранный 0 — тоже). Этап — %1 "
                             "ответов подряд; темп — среднее время ответа последнего этапа против первого.")
                  .arg(StageSize),
              ruleFont, QColor(80, 80, 80));
    page.advance(Gap);
}

// The analysis laid out once at the page width with its own formats, and the lines of
// text in it, for the page breaks.
struct AnalysisLayout {
    std::unique_ptr<QTextDocument> document;
    std::vector<LineSpan> lines; // in document order
};

AnalysisLayout layOutAnalysis(const QTextDocument* analysis, QPdfWriter& writer, double width)
{
    AnalysisLayout layout;
    if (analysis == nullptr || analysis->isEmpty())
        return layout;
    layout.document.reset(analysis->clone());
    QAbstractTextDocumentLayout* documentLayout = layout.document->documentLayout();
    documentLayout->setPaintDevice(&writer);
    layout.document->setTextWidth(width);
    for (QTextBlock block = layout.document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* blockLayout = block.layout();
        if (blockLayout == nullptr)
            continue;
        // Line positions are relative to the block's layout; the block's rectangle is in
        // document coordinates.
        const double top = documentLayout->blockBoundingRect(block).top() - blockLayout->boundingRect().top();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            layout.lines.push_back({top + line.y(), top + line.y() + line.height()});
        }
    }
    return layout;
}

void drawAnalysis(PageWriter& page, const AnalysisLayout& analysis)
{
    if (!analysis.document || analysis.lines.empty())
        return;
    const QFont headingFont = arial(14, true);
    const double headingHeight = page.lineHeight(headingFont) + 4;
    const std::size_t firstLines = std::min<std::size_t>(AnalysisLinesToStart, analysis.lines.size());
    if (!page.atPageTop() && page.y() + headingHeight + analysis.lines[firstLines - 1].bottom > page.bottom())
        page.newPage();
    page.text(QStringLiteral("Анализ"), headingFont);
    page.advance(4);

    double end = 0;
    for (const LineSpan& line : analysis.lines)
        end = std::max(end, line.bottom);
    const double width = page.width();
    for (double start = 0; start < end;) {
        const double room = page.bottom() - page.y();
        // A line that does not fit under what the page holds already goes to the next one.
        double nextLineBottom = end;
        for (const LineSpan& line : analysis.lines)
            if (line.bottom > start)
                nextLineBottom = std::min(nextLineBottom, line.bottom);
        if (!page.atPageTop() && nextLineBottom - start > room) {
            page.newPage();
            continue;
        }
        const double sliceBottom = sliceEnd(analysis.lines, start, room);
        if (QPainter* painter = page.painter()) {
            painter->save();
            painter->translate(0, page.y() - start);
            // The text layout draws every line that touches its clip, and a PDF keeps the
            // text of a clipped line: the clip stays clear of the lines on either side,
            // so that no line stands on two pages.
            analysis.document->drawContents(painter,
                                            QRectF(0, start + ClipInset, width, sliceBottom - start - 2 * ClipInset));
            painter->restore();
        }
        page.advance(sliceBottom - start);
        start = sliceBottom;
        if (start < end)
            page.newPage();
    }
}

// Everything in page order.
void layOutReport(PageWriter& page, const ReportContent& content, const AnalysisLayout& analysis)
{
    drawHeader(page, content);
    if (content.charts.empty() && content.figures.empty())
        drawNoTasks(page);
    drawCharts(page, content.charts);
    if (content.indices)
        drawIndices(page, *content.indices);
    drawFigures(page, content.figures);
    drawAnalysis(page, analysis);
}

} // namespace

ReportWriteError ReportWriteError::createFailed(const QString& fileName)
{
    return ReportWriteError(errors::cannotCreateFile(fileName.toStdString()));
}

ReportWriteError ReportWriteError::saveFailed()
{
    return ReportWriteError(std::string(errors::FailedToSaveStream));
}

QString displayFileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QByteArray renderReportPdf(const ReportContent& content)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres,
                                                   MarginMillimetres),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Отчёт: ") + content.subjectLine);
        writer.setCreator(QStringLiteral("Vizode"));

        const AnalysisLayout analysis =
            layOutAnalysis(content.analysis, writer, writer.pageLayout().paintRectPixels(Resolution).width());
        int pageCount = 0;
        {
            PageWriter counter(writer, nullptr, 0, content.subjectLine);
            layOutReport(counter, content, analysis);
            pageCount = counter.pageNumber();
        }
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing, false);
        PageWriter page(writer, &painter, pageCount, content.subjectLine);
        layOutReport(page, content, analysis);
        painter.end();
    }
    return bytes;
}

void writePdfFile(const QByteArray& bytes, const QString& fileName)
{
    savefile::SafeFile file(QFile::encodeName(fileName).toStdString());
    if (!file.open())
        throw ReportWriteError::createFailed(fileName);
    if (!file.write(bytes.constData(), std::size_t(bytes.size())) || !file.commit())
        throw ReportWriteError::saveFailed();
}

void writeReportPdf(const ReportContent& content, const QString& fileName)
{
    writePdfFile(renderReportPdf(content), fileName);
}

} // namespace vizode::report
