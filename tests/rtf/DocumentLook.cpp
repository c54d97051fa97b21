/*
 * Builds small rich-text documents from plain structs and turns documents back into strings that
 * tests can compare. Specs pass through toFormat() into a cursor that fills the document;
 * describe() walks blocks and fragments the other way, resolving each fragment's look against the
 * document's default font. The other readers ignore looks and recover text, undoing to different
 * degrees the block joining, block splitting and break marks that the shared format properties and
 * block state record. No state is kept between calls.
 */
#include "DocumentLook.h"

#include "RtfFormat.h"

#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>

namespace vizode::rtf::test {

// The size is set in pixels, so the font's point size reads as -1 and tag() has to convert it: 16
// pixels come out as 12 points.
std::unique_ptr<QTextDocument> analysisDocument()
{
    auto document = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(16);
    document->setDefaultFont(font);
    return document;
}

// False, zero or empty members set no property at all, so a Look can't switch off bold or italic
// that the default font carries.
QTextCharFormat toFormat(const Look& look)
{
    QTextCharFormat format;
    if (!look.family.isEmpty())
        format.setFontFamilies(QStringList{look.family});
    if (look.points > 0)
        format.setFontPointSize(look.points);
    if (look.bold)
        format.setFontWeight(QFont::Bold);
    if (look.italic)
        format.setFontItalic(true);
    if (look.underline)
        format.setFontUnderline(true);
    if (look.strikeOut)
        format.setFontStrikeOut(true);
    if (look.colour.isValid())
        format.setForeground(look.colour);
    return format;
}

void build(QTextDocument& document, const std::vector<ParagraphSpec>& paragraphs)
{
    document.clear();
    QTextCursor cursor(&document);
    bool first = true;
    for (const ParagraphSpec& paragraph : paragraphs) {
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(paragraph.alignment);
        // A cleared document still holds one empty block. The first paragraph takes it over;
        // inserting a block there would leave an extra empty paragraph on top. Later blocks get an
        // empty character format so that the previous run's look doesn't carry over.
        if (first)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat, QTextCharFormat());
        first = false;
        for (const RunSpec& run : paragraph.runs)
            cursor.insertText(run.text, toFormat(run.look));
    }
}

namespace {

char alignmentLetter(Qt::Alignment alignment)
{
    // The mask drops vertical flags; an alignment with no horizontal flag falls through to L.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignJustify)
        return 'J';
    if (horizontal & Qt::AlignHCenter)
        return 'C';
    if (horizontal & Qt::AlignRight)
        return 'R';
    return 'L';
}

// The look a fragment is shown with: its own format where it has one, else the
// document's default font (the default here is given in pixels at 96 dpi).
QString tag(const QTextCharFormat& format, const QFont& defaultFont)
{
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty()
        ? defaultFont.family()
        : families.first();
    double points = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF()
                                                 : defaultFont.pixelSize() * 0.75;
    if (format.fontPointSize() > 0)
        points = format.fontPointSize();
    // A weight set explicitly wins even when it is normal, so such a run under a bold default font
    // shows no b. DemiBold and heavier count as bold.
    const bool bold = format.hasProperty(QTextFormat::FontWeight)
        ? format.fontWeight() >= QFont::DemiBold
        : defaultFont.bold();
    const bool italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic()
                                                                    : defaultFont.italic();
    const bool underline = format.fontUnderline();
    const bool strikeOut = format.fontStrikeOut();

    QString result = QStringLiteral("<") + family + u' ' + QString::number(points);
    if (bold)
        result += QStringLiteral(" b");
    if (italic)
        result += QStringLiteral(" i");
    if (underline)
        result += QStringLiteral(" u");
    if (strikeOut)
        result += QStringLiteral(" s");
    // An unset foreground has no brush and prints no colour, while explicit black prints #000000,
    // so the two compare as different.
    if (format.foreground().style() != Qt::NoBrush)
        result += u' ' + format.foreground().color().name();
    return result + u'>';
}

} // namespace

std::string describe(const QTextDocument& document)
{
    QString result;
    const QFont defaultFont = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            result += u'\n';
        result += QChar::fromLatin1(alignmentLetter(block.blockFormat().alignment()));
        result += u'|';
        // Starts empty for each block, so every paragraph with text opens with a tag and an empty
        // one is just "L|".
        QString previousTag;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            const QString pieceTag = tag(piece.charFormat(), defaultFont);
            // Neighbouring fragments can differ in properties the tag doesn't show; comparing tags
            // keeps such a split out of the result.
            if (pieceTag != previousTag)
                result += pieceTag;
            previousTag = pieceTag;
            result += piece.text();
        }
    }
    return result.toStdString();
}

QString rawText(const QTextDocument& document)
{
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QString piece = fragment.fragment().text();
            if (block.blockFormat().boolProperty(JoinedParagraphsProperty))
                piece.replace(QChar(0x2028), u'\n');
            // Only fragments carrying the property hold marks; the same character elsewhere is the
            // text's own and stays.
            if (fragment.fragment().charFormat().boolProperty(LineBreakMarkProperty))
                piece.replace(QChar(ParagraphMark), u'\n');
            text += piece;
        }
        paragraphs.append(text);
    }
    return paragraphs.join(u'\n');
}

QStringList savedParagraphs(const QTextDocument& document)
{
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QString piece = fragment.fragment().text();
            if (block.blockFormat().boolProperty(JoinedParagraphsProperty))
                piece.replace(QChar(0x2028), u'\n');
            if (fragment.fragment().charFormat().boolProperty(LineBreakMarkProperty)) {
                piece.replace(QChar(ParagraphMark), u'\n');
                // Must follow the replacement of U+2028 above, or in a joined block these line
                // breaks would turn into paragraph ends.
                piece.replace(QChar(LineBreakMark), QChar(0x2028));
            }
            text += piece;
        }
        QStringList parts = text.split(u'\n');
        // Only the first part continues the previous paragraph: after "ab", a continuation block
        // "c\nd" gives "abc" and "d". Splitting empty text still yields one part, so takeFirst()
        // has something to take.
        if (block.userState() == ContinuationBlockState && !paragraphs.isEmpty())
            paragraphs.last() += parts.takeFirst();
        paragraphs.append(parts);
    }
    return paragraphs;
}

QString savedText(const QTextDocument& document)
{
    return savedParagraphs(document).join(u'\n');
}

} // namespace vizode::rtf::test
