#pragma once
// Pages of an A4 PDF document drawn one after another, for the comparison and the group
// report: a pen position, page breaks, wrapped lines of text and "стр. N из M" at the top
// right of every page. Laid out twice: first without a painter to count the pages, then
// drawn.

#include "ReportLayout.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace vizode::report::pdfpages {

inline QFont pageFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The page is laid out in pixels of 96 per inch, like the report: A4 with 15 mm margins
// leaves 681 x 1010.
inline constexpr int Resolution = 96;
inline constexpr double MarginMillimetres = 15;
inline constexpr double TopLineHeight = 20;
inline constexpr double RowHeight = 17;
inline constexpr double ChartHeight = 250;
inline constexpr double Gap = 10;

// Pages one after another; without a painter only counted, for "стр. N из M".
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter* painter, int pageCount)
        : m_writer(writer)
        , m_painter(painter)
        , m_page(writer.pageLayout().paintRectPixels(Resolution))
        , m_pageCount(pageCount)
    {
        beginPage();
    }

    QPainter* painter() const { return m_painter; }
    const QPaintDevice* device() const { return &m_writer; }
    int pageNumber() const { return m_pageNumber; }
    double width() const { return m_page.width(); }
    double y() const { return m_y; }
    void advance(double by) { m_y += by; }
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &m_writer).height() + 3; }

    // Starts a new page unless height more fits on this one.
    bool ensureRoom(double height)
    {
        if (m_y <= TopLineHeight || m_y + height <= m_page.height())
            return false;
        if (m_painter != nullptr)
            m_writer.newPage();
        beginPage();
        return true;
    }

    void text(const QString& line, const QFont& font, const QColor& colour = Qt::black)
    {
        const double h = lineHeight(font);
        for (const QString& part : wrapText(line, font, &m_writer, width())) {
            ensureRoom(h);
            if (m_painter != nullptr) {
                m_painter->setFont(font);
                m_painter->setPen(colour);
                m_painter->drawText(QRectF(0, m_y, width(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                    part);
            }
            m_y += h;
        }
    }

private:
    void beginPage()
    {
        ++m_pageNumber;
        m_y = TopLineHeight;
        if (m_painter == nullptr)
            return;
        m_painter->setFont(pageFont(10));
        m_painter->setPen(QColor(80, 80, 80));
        m_painter->drawText(QRectF(0, 0, width(), TopLineHeight - 6), Qt::AlignRight | Qt::AlignVCenter,
                            QStringLiteral("стр. %1 из %2").arg(m_pageNumber).arg(m_pageCount));
    }

    QPdfWriter& m_writer;
    QPainter* m_painter;
    QRect m_page;
    int m_pageCount;
    int m_pageNumber = 0;
    double m_y = 0;
};


// A4 portrait, 15 mm margins, 96 pixels per inch.
inline void setUpPdf(QPdfWriter& writer)
{
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres,
                                               MarginMillimetres),
                                     QPageLayout::Millimeter));
    writer.setCreator(QStringLiteral("Vizode"));
}

// The whole PDF of a document laid out by layOut(Pages&): once without a painter to count
// the pages ("из M"), then drawn.
template<typename LayOut>
QByteArray renderPages(const QString& title, LayOut&& layOut)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUpPdf(writer);
        writer.setTitle(title);
        int pageCount = 0;
        {
            Pages counter(writer, nullptr, 0);
            layOut(counter);
            pageCount = counter.pageNumber();
        }
        QPainter painter(&writer);
        Pages pages(writer, &painter, pageCount);
        layOut(pages);
        painter.end();
    }
    return bytes;
}

} // namespace vizode::report::pdfpages
