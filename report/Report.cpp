#include "Report.h"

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
#include <QTextDocument>

#include <memory>

namespace vizode::report {

namespace {

// The page is laid out in pixels of 96 per inch, the unit of the charts and of the
// analysis area: A4 is then about 794 x 1123, and 15 mm margins leave 681 x 1010.
constexpr int Resolution = 96;
constexpr double MarginMillimetres = 15;
constexpr QSize Chart12Size(511, 369);
constexpr QSize Chart3Size(1023, 369);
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

// Draws the pages one after another; y is the pen position on the current page.
class PageWriter {
public:
    PageWriter(QPdfWriter& writer, QPainter& painter)
        : m_writer(writer)
        , m_painter(painter)
        , m_page(writer.pageLayout().paintRectPixels(Resolution))
    {
        m_y = 0;
    }

    double width() const { return m_page.width(); }
    double height() const { return m_page.height(); }
    double y() const { return m_y; }
    void advance(double by) { m_y += by; }

    // Starts a new page unless height more fits on this one.
    void ensureRoom(double height)
    {
        if (m_y > 0 && m_y + height > m_page.height())
            newPage();
    }
    void newPage()
    {
        m_writer.newPage();
        m_y = 0;
    }

    // One line of text across the width.
    void line(const QString& line, const QFont& font, const QColor& colour = Qt::black,
              Qt::Alignment alignment = Qt::AlignLeft)
    {
        const double h = QFontMetricsF(font, &m_writer).height() + 3;
        ensureRoom(h);
        m_painter.setFont(font);
        m_painter.setPen(colour);
        m_painter.drawText(QRectF(0, m_y, width(), h), alignment | Qt::AlignVCenter | Qt::TextSingleLine, line);
        m_y += h;
    }

private:
    QPdfWriter& m_writer;
    QPainter& m_painter;
    QRect m_page;
    double m_y;
};

void drawHeader(PageWriter& page, const ReportContent& content)
{
    page.line(QStringLiteral("Отчёт по методике «Черно-красные таблицы» Шульте-Горбова"), arial(18, true),
              QColor(0, 0, 128));
    page.advance(4);
    page.line(content.subjectLine, arial(14, true));
    page.line(QStringLiteral("Файл результатов: ") + content.resultsFileName, arial(12));
    page.line(QStringLiteral("Дата отчёта: ") + content.date.toString(QStringLiteral("dd.MM.yyyy")), arial(12));
    page.advance(Gap);
}

// The charts at their screen proportions, scaled to the page width: tasks 1 and 2 side
// by side, task 3 on its own row.
void drawCharts(PageWriter& page, QPainter& painter, const std::vector<ReportChart>& charts)
{
    const double scale = page.width() / Chart3Size.width();
    chart::ChartPainter chartPainter;
    const auto draw = [&](const ReportChart& chart, double x, QSize size) {
        painter.save();
        painter.translate(x, page.y());
        painter.scale(scale, scale);
        painter.setClipRect(QRect(QPoint(0, 0), size));
        chartPainter.invalidate();
        chartPainter.paint(painter, chart.content, size);
        painter.restore();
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

void drawFigures(PageWriter& page, QPainter& painter, const std::vector<TaskFigures>& figures)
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
        if (shaded)
            painter.fillRect(QRectF(0, y, page.width(), RowHeight), QColor(235, 235, 245));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(4, y, labelWidth - 8, RowHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        double x = labelWidth;
        for (int i = 0; i < cells.size(); ++i) {
            painter.drawText(QRectF(x, y, Columns[i].width - 4, RowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             cells[i]);
            x += Columns[i].width;
        }
        painter.setPen(QPen(rule, 0.5));
        painter.drawLine(QPointF(0, y + RowHeight), QPointF(page.width(), y + RowHeight));
        page.advance(RowHeight);
    };
    const auto figureCells = [](const Figures& f) {
        QStringList cells;
        for (const Column& column : Columns)
            cells << column.cell(f);
        return cells;
    };

    page.line(QStringLiteral("Показатели (время в мс)"), arial(14, true));
    QStringList headings;
    for (const Column& column : Columns)
        headings << column.heading;
    row(QString(), headings, headFont, true);
    for (const TaskFigures& task : figures) {
        // The task's title line with its first rows, so that a title never ends a page.
        page.ensureRoom(RowHeight * 2);
        page.line(text(task.title), arial(11, true), QColor(0, 0, 255));
        if (task.attempts.empty())
            row(QStringLiteral("нет ответов"), {}, cellFont, false);
        for (const AttemptFigures& attempt : task.attempts)
            row(QStringLiteral("Попытка %1").arg(attempt.attempt), figureCells(attempt.figures), cellFont, false);
        if (task.overall && task.attempts.size() > 1)
            row(QStringLiteral("Все попытки"), figureCells(*task.overall), headFont, false);
        page.advance(4);
    }
}

// The analysis on pages of its own, laid out at the page width with its own formats.
void drawAnalysis(PageWriter& page, QPainter& painter, QPdfWriter& writer, const QTextDocument& analysis)
{
    if (analysis.isEmpty())
        return;
    page.newPage();
    page.line(QStringLiteral("Анализ"), arial(14, true));
    page.advance(4);
    const double top = page.y();

    std::unique_ptr<QTextDocument> document(analysis.clone());
    document->documentLayout()->setPaintDevice(&writer);
    const QSizeF pageSize(page.width(), page.height() - top);
    document->setPageSize(pageSize);
    const int pages = document->pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            page.newPage();
        painter.save();
        painter.translate(0, top - i * pageSize.height());
        const QRectF clip(0, i * pageSize.height(), pageSize.width(), pageSize.height());
        document->drawContents(&painter, clip);
        painter.restore();
    }
}

} // namespace

ReportWriteError ReportWriteError::createFailed(const QString& fileName)
{
    return ReportWriteError(QStringLiteral("Cannot create file %1").arg(fileName).toStdString());
}

ReportWriteError ReportWriteError::saveFailed()
{
    return ReportWriteError("Failed to Save Stream");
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

        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing, false);
        PageWriter page(writer, painter);
        drawHeader(page, content);
        drawCharts(page, painter, content.charts);
        drawFigures(page, painter, content.figures);
        if (content.analysis != nullptr)
            drawAnalysis(page, painter, writer, *content.analysis);
        painter.end();
    }
    return bytes;
}

void writeReportPdf(const ReportContent& content, const QString& fileName)
{
    const QByteArray pdf = renderReportPdf(content);
    savefile::SafeFile file(QFile::encodeName(fileName).toStdString());
    if (!file.open())
        throw ReportWriteError::createFailed(fileName);
    if (!file.write(pdf.constData(), std::size_t(pdf.size())) || !file.commit())
        throw ReportWriteError::saveFailed();
}

} // namespace vizode::report
