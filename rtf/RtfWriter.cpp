#include "RtfWriter.h"

#include "CodePage1251.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

namespace vizode::rtf {

namespace {

// The document's default font is given in pixels (Courier New, 16 px): at the 96 dpi
// that the text was designed for, a pixel is three quarters of a point.
constexpr double PointsPerPixel = 72.0 / 96.0;

constexpr int MaxHalfPoints = 3276;

// The resolved character formatting of one run, as the RTF control words state it.
// colour is the index into the colour table; 0 is the automatic colour.
struct RunFormat {
    int font = 0;
    int halfPoints = 24;
    int colour = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;

    bool operator==(const RunFormat&) const = default;
};

struct Run {
    RunFormat format;
    QString text;
};

struct Paragraph {
    Qt::Alignment alignment;
    std::vector<Run> runs;
};

// A face of the font table. cyrillic: the face carries characters of the upper half
// of code page 1251, so it is declared \fcharset204 and those characters are written
// as \'xx in that page. Every other face is declared \fcharset0 and carries only
// ASCII and \uN, so its \'xx can never be read in the wrong page.
struct FontTableEntry {
    QString family;
    bool cyrillic = false;
};

bool hasCodePage1251Text(QStringView text)
{
    for (const QChar character : text) {
        if (toCodePage1251(character.unicode()) != 0)
            return true;
    }
    return false;
}

// One writing of one document: the first walk resolves every fragment against the
// document's default font and collects the font and colour tables, the second emits.
class ExportPass {
public:
    explicit ExportPass(const QTextDocument* document);
    QByteArray write();

private:
    void collect();
    RunFormat resolve(const QTextCharFormat& format);
    int fontIndex(const QString& family);
    int colourIndex(QRgb colour);

    void writeHeader();
    void writeParagraph(const Paragraph& paragraph);
    void writeRunFormat(const RunFormat& format);
    void writeText(QStringView text, bool cyrillic);

    const QTextDocument* m_document;
    QFont m_defaultFont;
    QString m_defaultFamily;
    double m_defaultPoints = 12.0;

    std::vector<FontTableEntry> m_fonts;
    QHash<QString, int> m_fontIndexes;
    std::vector<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndexes;
    std::vector<Paragraph> m_paragraphs;

    QByteArray m_output;
    RunFormat m_currentFormat;
    bool m_formatWritten = false;
};

ExportPass::ExportPass(const QTextDocument* document)
    : m_document(document)
    , m_defaultFont(document->defaultFont())
{
    const QStringList families = m_defaultFont.families();
    m_defaultFamily = families.isEmpty() ? m_defaultFont.family() : families.first();
    if (m_defaultFont.pointSizeF() > 0)
        m_defaultPoints = m_defaultFont.pointSizeF();
    else if (m_defaultFont.pixelSize() > 0)
        m_defaultPoints = m_defaultFont.pixelSize() * PointsPerPixel;
    // The default face is \f0, the \deff of the file.
    fontIndex(m_defaultFamily);
}

int ExportPass::fontIndex(const QString& family)
{
    const auto found = m_fontIndexes.constFind(family);
    if (found != m_fontIndexes.constEnd())
        return *found;
    const int index = int(m_fonts.size());
    m_fonts.push_back(FontTableEntry{family, false});
    m_fontIndexes.insert(family, index);
    return index;
}

int ExportPass::colourIndex(QRgb colour)
{
    const auto found = m_colourIndexes.constFind(colour);
    if (found != m_colourIndexes.constEnd())
        return *found;
    m_colours.push_back(colour);
    // Entry 0 of the colour table is the automatic colour.
    const int index = int(m_colours.size());
    m_colourIndexes.insert(colour, index);
    return index;
}

RunFormat ExportPass::resolve(const QTextCharFormat& format)
{
    // A fragment without a format of its own reports an empty family and size 0: it
    // is shown in the document's default font, so that is what the file must say.
    RunFormat run;
    QString family;
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        family = families.first();
    run.font = fontIndex(family.isEmpty() ? m_defaultFamily : family);

    double points = m_defaultPoints;
    if (format.fontPointSize() > 0)
        points = format.fontPointSize();
    else if (format.intProperty(QTextFormat::FontPixelSize) > 0)
        points = format.intProperty(QTextFormat::FontPixelSize) * PointsPerPixel;
    run.halfPoints = std::clamp(qRound(points * 2), 1, MaxHalfPoints);

    run.bold = (format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight()
                                                            : m_defaultFont.weight())
        >= QFont::DemiBold;
    run.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic()
                                                             : m_defaultFont.italic();
    run.underline = (format.hasProperty(QTextFormat::TextUnderlineStyle)
                     || format.hasProperty(QTextFormat::FontUnderline))
        ? format.fontUnderline()
        : m_defaultFont.underline();
    run.strikeOut = format.hasProperty(QTextFormat::FontStrikeOut) ? format.fontStrikeOut()
                                                                   : m_defaultFont.strikeOut();
    const QBrush foreground = format.foreground();
    run.colour = foreground.style() == Qt::NoBrush ? 0 : colourIndex(foreground.color().rgb());
    return run;
}

void ExportPass::collect()
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        Paragraph paragraph{block.blockFormat().alignment(), {}};
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            Run run{resolve(piece.charFormat()), piece.text()};
            if (hasCodePage1251Text(run.text))
                m_fonts[std::size_t(run.format.font)].cyrillic = true;
            paragraph.runs.push_back(std::move(run));
        }
        m_paragraphs.push_back(std::move(paragraph));
    }
}

QByteArray ExportPass::write()
{
    collect();
    m_output.reserve(qsizetype(m_document->characterCount()) * 2 + 512);
    writeHeader();
    for (const Paragraph& paragraph : m_paragraphs)
        writeParagraph(paragraph);
    m_output += "}\r\n";
    return m_output;
}

void ExportPass::writeHeader()
{
    m_output += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n{\\fonttbl";
    for (std::size_t index = 0; index < m_fonts.size(); ++index) {
        const FontTableEntry& font = m_fonts[index];
        m_output += "{\\f" + QByteArray::number(qulonglong(index)) + "\\fnil\\fcharset"
            + (font.cyrillic ? "204 " : "0 ");
        // A ";" inside a face name would end it early.
        QString family = font.family;
        family.replace(u';', u',');
        writeText(family, font.cyrillic);
        m_output += ";}";
    }
    m_output += "}\r\n{\\colortbl ;";
    for (const QRgb colour : m_colours) {
        m_output += "\\red" + QByteArray::number(qRed(colour)) + "\\green"
            + QByteArray::number(qGreen(colour)) + "\\blue" + QByteArray::number(qBlue(colour))
            + ";";
    }
    m_output += "}\r\n";
}

void ExportPass::writeParagraph(const Paragraph& paragraph)
{
    const Qt::Alignment horizontal = paragraph.alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify)
        m_output += "\\pard\\qj ";
    else if (horizontal & Qt::AlignHCenter)
        m_output += "\\pard\\qc ";
    else if (horizontal & Qt::AlignRight)
        m_output += "\\pard\\qr ";
    else
        m_output += "\\pard\\ql ";
    for (const Run& run : paragraph.runs) {
        if (!m_formatWritten || !(run.format == m_currentFormat))
            writeRunFormat(run.format);
        writeText(run.text, m_fonts[std::size_t(run.format.font)].cyrillic);
    }
    // Every paragraph ends with \par, the last one included, as rich-text controls
    // write it; the reader takes a final \par as the end of the last paragraph.
    m_output += "\\par\r\n";
}

void ExportPass::writeRunFormat(const RunFormat& format)
{
    m_output += "\\plain\\f" + QByteArray::number(format.font) + "\\fs"
        + QByteArray::number(format.halfPoints);
    if (format.bold)
        m_output += "\\b";
    if (format.italic)
        m_output += "\\i";
    if (format.underline)
        m_output += "\\ul";
    if (format.strikeOut)
        m_output += "\\strike";
    if (format.colour != 0)
        m_output += "\\cf" + QByteArray::number(format.colour);
    m_output += ' ';
    m_currentFormat = format;
    m_formatWritten = true;
}

void ExportPass::writeText(QStringView text, bool cyrillic)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 0x20 && unit < 0x80) {
            if (unit == '\\' || unit == '{' || unit == '}')
                m_output += '\\';
            m_output += char(unit);
            continue;
        }
        if (unit == '\t') {
            m_output += "\\tab ";
            continue;
        }
        if (unit == 0x2028) {
            m_output += "\\line ";
            continue;
        }
        // Other control characters, and the marks a QTextDocument keeps for frames
        // and embedded objects, are not text.
        if (unit < 0x20 || unit == 0xFDD0 || unit == 0xFDD1 || unit == 0xFFFC)
            continue;
        if (const std::uint8_t byte = cyrillic ? toCodePage1251(unit) : 0; byte != 0) {
            m_output += "\\'";
            m_output += HexDigits[byte >> 4];
            m_output += HexDigits[byte & 0x0F];
            continue;
        }
        // \uN takes a signed 16-bit number; a character outside the BMP is its two
        // surrogates, each written on its own. "?" is the fallback for old readers.
        m_output += "\\u";
        m_output += QByteArray::number(int(std::int16_t(unit)));
        m_output += '?';
    }
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument* document)
{
    if (document == nullptr)
        return {};
    return ExportPass(document).write();
}

} // namespace vizode::rtf
