#include "RtfWriter.h"

#include "CodePages.h"
#include "RtfFormat.h"

#include <CodePage1251.h>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <charconv>
#include <vector>

namespace vizode::rtf {

namespace {

// The document's default font is given in pixels (Courier New, 16 px): at the 96 dpi
// that the text was designed for, a pixel is three quarters of a point.
constexpr double PointsPerPixel = 72.0 / 96.0;

constexpr int AnsiCharset = 0;
constexpr int CyrillicCharset = 204;
// The file's \ansicpg, which applies to a face whose character set has no code page.
constexpr int FileCodePage = 1251;

// The resolved character formatting of one run, as the RTF control words state it.
// font is the index into the font table, colour the index into the colour table; 0 is
// the automatic colour.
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
    QString family;
    int charset = -1; // the character set the run was read with, -1 when none
    bool hidden = false;
};

struct Paragraph {
    Qt::Alignment alignment;
    std::vector<Run> runs;
};

// A face of the font table in one character set; a face read in several sets has an
// entry for each. codePage is the set's code page, in which the \'xx fallback of each
// \uN is written.
struct FontTableEntry {
    QString family;
    int charset = AnsiCharset;
    int codePage = 1252;
};

bool hasCodePage1251Text(QStringView text)
{
    for (const QChar character : text) {
        if (codepage::toCodePage1251(character.unicode()) != 0)
            return true;
    }
    return false;
}

// One writing of one document: the first walk resolves every fragment against the
// document's default font, the second builds the font and colour tables, the third
// emits.
class ExportPass {
public:
    explicit ExportPass(const QTextDocument* document);
    QByteArray write();

private:
    void collect();
    void assignFonts();
    int charsetOfRun(const Run& run) const;
    RunFormat resolve(const QTextCharFormat& format, QString& family);
    int fontIndex(const QString& family, int charset);
    int colourIndex(QRgb colour);

    void writeHeader();
    void writeParagraph(const Paragraph& paragraph);
    void writeRunFormat(const RunFormat& format);
    void writeText(QStringView text, int codePage);

    const QTextDocument* m_document;
    QFont m_defaultFont;
    QString m_defaultFamily;
    double m_defaultPoints = 12.0;

    std::vector<FontTableEntry> m_fonts;
    QHash<QPair<QString, int>, int> m_fontIndexes;
    // Faces that carry characters of the upper half of code page 1251 in runs without a
    // character set of their own: such runs are declared \fcharset204, the others of the
    // face \fcharset0.
    QSet<QString> m_cyrillicFaces;
    std::vector<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndexes;
    std::vector<Paragraph> m_paragraphs;
    CodePageDecoder m_codePages;

    QByteArray m_output;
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
}

int ExportPass::fontIndex(const QString& family, int charset)
{
    const QPair<QString, int> key(family, charset);
    const auto found = m_fontIndexes.constFind(key);
    if (found != m_fontIndexes.constEnd())
        return *found;
    const int index = int(m_fonts.size());
    const int codePage = codePageOfCharset(charset);
    m_fonts.push_back(FontTableEntry{family, charset, codePage != 0 ? codePage : FileCodePage});
    m_fontIndexes.insert(key, index);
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

RunFormat ExportPass::resolve(const QTextCharFormat& format, QString& family)
{
    // A fragment without a format of its own reports an empty family and size 0: it
    // is shown in the document's default font, so that is what the file must say.
    RunFormat run;
    const QStringList families = format.fontFamilies().toStringList();
    family = families.isEmpty() || families.first().isEmpty() ? m_defaultFamily : families.first();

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
        // A continuation block is the rest of the paragraph before it; in a block of
        // joined paragraphs every line separator ends a paragraph.
        bool continues = block.userState() == ContinuationBlockState && !m_paragraphs.empty();
        const bool joined = block.blockFormat().boolProperty(JoinedParagraphsProperty);
        Paragraph paragraph{block.blockFormat().alignment(), {}};
        const auto endParagraph = [&] {
            if (continues) {
                std::vector<Run>& runs = m_paragraphs.back().runs;
                runs.insert(runs.end(), std::make_move_iterator(paragraph.runs.begin()),
                            std::make_move_iterator(paragraph.runs.end()));
            } else {
                m_paragraphs.push_back(std::move(paragraph));
            }
            continues = false;
            paragraph = Paragraph{block.blockFormat().alignment(), {}};
        };
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (!piece.isValid())
                continue;
            const QTextCharFormat format = piece.charFormat();
            Run run;
            run.format = resolve(format, run.family);
            if (format.hasProperty(CharsetProperty))
                run.charset = std::clamp(format.intProperty(CharsetProperty), 0, 255);
            if (format.objectType() == HiddenTextObject) {
                // Each object character is one piece of hidden text.
                run.hidden = true;
                run.text = format.stringProperty(HiddenTextProperty);
                for (qsizetype count = piece.length(); count > 0; --count)
                    paragraph.runs.push_back(run);
            } else {
                const QString text = piece.text();
                if (run.charset < 0 && hasCodePage1251Text(text))
                    m_cyrillicFaces.insert(run.family);
                // In a format of marks, a paragraph mark ends a paragraph in any block.
                const bool marks = format.boolProperty(LineBreakMarkProperty);
                const auto endsParagraph = [&](QChar character) {
                    return (joined && character == QChar(0x2028)) || (marks && character == QChar(ParagraphMark));
                };
                qsizetype start = 0;
                while (start <= text.size()) {
                    qsizetype end = start;
                    while (end < text.size() && !endsParagraph(text[end]))
                        ++end;
                    if (end > start) {
                        run.text = text.sliced(start, end - start);
                        if (marks)
                            run.text.replace(QChar(LineBreakMark), QChar(0x2028));
                        paragraph.runs.push_back(run);
                    }
                    if (end == text.size())
                        break;
                    endParagraph();
                    start = end + 1;
                }
                continue;
            }
            if (run.charset < 0 && hasCodePage1251Text(run.text))
                m_cyrillicFaces.insert(run.family);
        }
        endParagraph();
    }
}

int ExportPass::charsetOfRun(const Run& run) const
{
    if (run.charset >= 0)
        return run.charset;
    return m_cyrillicFaces.contains(run.family) ? CyrillicCharset : AnsiCharset;
}

void ExportPass::assignFonts()
{
    // The default face is \f0, the \deff of the file, in the set of the first run in
    // that face (so that a file read back is written the same), else in the set its
    // runs without one of their own would need.
    Run defaultRun;
    defaultRun.family = m_defaultFamily;
    for (const Paragraph& paragraph : m_paragraphs) {
        const auto first = std::find_if(paragraph.runs.begin(), paragraph.runs.end(),
                                        [&](const Run& run) { return run.family == m_defaultFamily; });
        if (first != paragraph.runs.end()) {
            defaultRun = *first;
            break;
        }
    }
    fontIndex(m_defaultFamily, charsetOfRun(defaultRun));
    for (Paragraph& paragraph : m_paragraphs) {
        for (Run& run : paragraph.runs)
            run.format.font = fontIndex(run.family, charsetOfRun(run));
    }
}

QByteArray ExportPass::write()
{
    collect();
    assignFonts();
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
            + QByteArray::number(font.charset) + ' ';
        // A ";" inside a face name would end it early.
        QString family = font.family;
        family.replace(u';', u',');
        writeText(family, font.codePage);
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
    // Each stretch of one format is a group of its own that states the whole format,
    // and nothing outside the groups changes the character format: no \plain is needed,
    // which some readers take as an order to drop the formatting of the paragraph so far.
    bool groupOpen = false;
    RunFormat groupFormat;
    for (const Run& run : paragraph.runs) {
        const int codePage = m_fonts[std::size_t(run.format.font)].codePage;
        if (run.hidden) {
            // Each piece of hidden text is its own group, so that two pieces side by
            // side read back as two.
            if (groupOpen)
                m_output += '}';
            groupOpen = false;
            m_output += '{';
            writeRunFormat(run.format);
            m_output += "\\v ";
            writeText(run.text, codePage);
            m_output += '}';
            continue;
        }
        if (!groupOpen || !(run.format == groupFormat)) {
            if (groupOpen)
                m_output += '}';
            m_output += '{';
            writeRunFormat(run.format);
            m_output += ' ';
            groupOpen = true;
            groupFormat = run.format;
        }
        writeText(run.text, codePage);
    }
    if (groupOpen)
        m_output += '}';
    // Every paragraph ends with \par, the last one included, as rich-text controls
    // write it; the reader takes a final \par as the end of the last paragraph.
    m_output += "\\par\r\n";
}

void ExportPass::writeRunFormat(const RunFormat& format)
{
    m_output += "\\f" + QByteArray::number(format.font) + "\\fs" + QByteArray::number(format.halfPoints);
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
}

void ExportPass::writeText(QStringView text, int codePage)
{
    static constexpr char HexDigits[] = "0123456789abcdef";
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit >= 0x20 && unit < 0x7F) {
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
        if (isControlCharacter(unit) || isReservedByTextDocument(unit))
            continue;
        // \uN takes a signed 16-bit number; a character outside the BMP is its two
        // surrogates, each written on its own. The fallback, for readers that do not
        // know \uN, is the character's byte in the face's code page, or "?" where the
        // page has none; both as \'xx, since some readers drop a literal character
        // after \uN.
        std::uint8_t byte = m_codePages.byteOf(unit, codePage);
        if (byte == 0)
            byte = '?';
        // "\u-32768\'xx" at the longest, built in place: this is the writer's inner loop.
        char piece[16] = {'\\', 'u'};
        char* end = std::to_chars(piece + 2, piece + 8, int(std::int16_t(unit))).ptr;
        *end++ = '\\';
        *end++ = '\'';
        *end++ = HexDigits[byte >> 4];
        *end++ = HexDigits[byte & 0x0F];
        m_output.append(piece, end - piece);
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
