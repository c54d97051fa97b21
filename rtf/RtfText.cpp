// The document's text: characters, paragraphs, table cells and \uN, decoded and
// inserted in runs of one format.

#include "RtfImportPass.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextDocument>

#include <algorithm>

namespace vizode::rtf::reading {

void ImportPass::paragraphBreak(const RtfToken&, int)
{
    if (state().destination != Destination::Text)
        return;
    if (m_paragraphs + (m_paragraphPending ? 1 : 0) >= MaxParagraphs) {
        appendUnit(0x2028);
        return;
    }
    resolveLoneSurrogate();
    flushRun();
    materializeParagraph();
    // A paragraph takes the paragraph properties in force at its \par, or those its
    // text was written under when they ended with a group before the \par.
    QTextBlockFormat format;
    format.setAlignment(m_alignmentClosedWithGroup ? m_blockAlignment : state().alignment);
    m_cursor.setBlockFormat(format);
    m_paragraphPending = true;
    m_alignmentClosedWithGroup = false;
    m_cellTabPending = false;
}

void ImportPass::insertCharacter(const RtfToken&, int unicode)
{
    appendUnit(char16_t(unicode));
}

void ImportPass::endCell(const RtfToken&, int)
{
    if (state().destination != Destination::Text)
        return;
    if (m_cellTabPending) {
        // The cell before this one was empty: it still takes its tab.
        m_cellTabPending = false;
        appendUnit(u'\t');
    }
    m_cellTabPending = true;
}

void ImportPass::beginUnicodePair(const RtfToken&, int)
{
    state().unicodeDestination = state().destination;
    state().destination = Destination::AnsiAlternative;
}

void ImportPass::insertUnicode(const RtfToken& token, int)
{
    if (!token.hasParameter)
        return;
    // \uN is a signed 16-bit number: characters above U+7FFF are written negative.
    // Values outside that range are junk, except that a plain code point above
    // U+FFFF is taken as what it obviously means.
    int value = token.parameter;
    if (value < 0 && value >= -32768)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF)
        appendUnit(char16_t(value));
    else if (value > 0xFFFF && value <= 0x10FFFF)
        appendCodePoint(char32_t(value));
    else
        appendUnit(0xFFFD);
    m_fallbackLeft = state().unicodeSkip;
}

void ImportPass::setUnicodeSkip(const RtfToken& token, int)
{
    state().unicodeSkip = token.hasParameter ? std::max(token.parameter, 0) : 1;
}

QTextCharFormat ImportPass::charFormat(const CharacterProperties& properties) const
{
    QTextCharFormat format;
    const int font = properties.font >= 0 ? properties.font : m_defaultFont;
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end()) {
        if (!found->second.family.isEmpty()) {
            format.setFontFamilies(QStringList{found->second.family});
            format.setProperty(FaceKeyProperty, found->second.family);
        }
        if (found->second.charset >= 0)
            format.setProperty(CharsetProperty, found->second.charset);
    }
    if (properties.halfPoints > 0)
        format.setFontPointSize(properties.halfPoints / 2.0);
    if (properties.bold)
        format.setFontWeight(QFont::Bold);
    if (properties.italic)
        format.setFontItalic(true);
    if (properties.underline)
        format.setFontUnderline(true);
    if (properties.strikeOut)
        format.setFontStrikeOut(true);
    if (properties.colour >= 0 && std::size_t(properties.colour) < m_colours.size()
        && m_colours[std::size_t(properties.colour)].isValid())
        format.setForeground(m_colours[std::size_t(properties.colour)]);
    return format;
}

void ImportPass::beginText()
{
    materializeParagraph();
    const CharacterProperties& properties = state().character;
    if (!m_hasRun || !(properties == m_runProperties)) {
        resolveLoneSurrogate();
        flushRun();
        m_runProperties = properties;
        m_hasRun = true;
    }
    m_blockHasText = true;
    m_blockAlignment = state().alignment;
    m_alignmentClosedWithGroup = false;
}

void ImportPass::appendBytes(std::string_view bytes)
{
    if (state().destination != Destination::Text)
        return;
    beginText();
    resolveLoneSurrogate();
    appendPendingCellTab();
    const int codePage = currentCodePage();
    if (isDoubleByteCodePage(codePage)) {
        if (!m_runBytes.empty() && m_runBytesCodePage != codePage)
            flushBytes();
        m_runBytes.append(bytes);
        m_runBytesCodePage = codePage;
        return;
    }
    flushBytes();
    m_decoder.decode(bytes, codePage, m_runText);
}

void ImportPass::appendUnit(char16_t unit)
{
    const Destination destination = state().destination;
    if (destination == Destination::FontTable) {
        if (m_definingFont >= 0) {
            m_decoder.decode(m_fontNameBytes, codePageOfFont(m_definingFont), m_fontName);
            m_fontNameBytes.clear();
            m_fontName.append(QChar(unit));
        }
        return;
    }
    if (destination != Destination::Text)
        return;
    if (unit == 0x2029) {
        paragraphBreak({}, 0);
        return;
    }
    // Control characters (other than the tab) are not text, and the characters that
    // mark frame boundaries and embedded objects inside a QTextDocument must never
    // enter it as text.
    if (unit < 0x20 && unit != '\t')
        return;
    if (isReservedByTextDocument(unit))
        unit = 0xFFFD;
    beginText();
    flushBytes();
    appendPendingCellTab();
    if (QChar::isHighSurrogate(unit)) {
        resolveLoneSurrogate();
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate != 0) {
            m_runText.append(QChar(m_highSurrogate));
            m_runText.append(QChar(unit));
            m_highSurrogate = 0;
        } else {
            m_runText.append(QChar(0xFFFD));
        }
        return;
    }
    resolveLoneSurrogate();
    m_runText.append(QChar(unit));
}

void ImportPass::appendCodePoint(char32_t codePoint)
{
    appendUnit(QChar::highSurrogate(codePoint));
    appendUnit(QChar::lowSurrogate(codePoint));
}

void ImportPass::appendPendingCellTab()
{
    if (!m_cellTabPending)
        return;
    m_cellTabPending = false;
    flushBytes();
    m_runText.append(QChar(u'\t'));
}

void ImportPass::resolveLoneSurrogate()
{
    // A high surrogate not followed by its low half is shown as the replacement
    // character rather than left to break the text.
    if (m_highSurrogate != 0) {
        m_runText.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
}

void ImportPass::flushBytes()
{
    if (m_runBytes.empty())
        return;
    m_decoder.decode(m_runBytes, m_runBytesCodePage, m_runText);
    m_runBytes.clear();
}

void ImportPass::flushRun()
{
    flushBytes();
    if (m_runText.isEmpty())
        return;
    // UTF-8 bytes may decode to the characters a QTextDocument keeps for itself.
    for (QChar& character : m_runText) {
        const char16_t unit = character.unicode();
        if (isReservedByTextDocument(unit))
            character = QChar(0xFFFD);
        else if (unit == 0x2029)
            character = QChar(0x2028);
    }
    QTextCharFormat format = charFormat(m_runProperties);
    if (m_runProperties.hidden) {
        format.setObjectType(HiddenTextObject);
        format.setProperty(HiddenTextProperty, m_runText);
        m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
    } else {
        m_cursor.insertText(m_runText, format);
    }
    m_runText.clear();
}

void ImportPass::materializeParagraph()
{
    if (!m_paragraphPending)
        return;
    m_paragraphPending = false;
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    ++m_paragraphs;
    m_blockHasText = false;
    m_alignmentClosedWithGroup = false;
}

} // namespace vizode::rtf::reading
