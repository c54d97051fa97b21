// The font and colour tables, and the code pages they and the document declare.

#include "RtfImportPass.h"

#include <algorithm>

namespace vizode::rtf::reading {

void ImportPass::setAnsiCodePage(const RtfToken& token, int)
{
    // A page the decoder has no converter for is ignored, so the previous m_ansiCodePage stays in
    // force.
    if (token.hasParameter && converterNameOfCodePage(token.parameter) != nullptr)
        m_ansiCodePage = token.parameter;
}

void ImportPass::setCharacterSet(const RtfToken&, int codePage)
{
    m_ansiCodePage = codePage;
}

void ImportPass::setDefaultFont(const RtfToken& token, int)
{
    // Clamped at 0 because a negative font number means "none chosen" in the character properties.
    m_defaultFont = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ImportPass::setFontCharset(const RtfToken& token, int)
{
    if (m_definingFont >= 0 && token.hasParameter) {
        FontEntry& font = m_fonts[m_definingFont];
        // A codePage of 0 leaves the choice to codePageOfFont, which then falls back to
        // m_ansiCodePage.
        font.codePage = codePageOfCharset(token.parameter);
        font.charset = std::clamp(token.parameter, 0, 255);
    }
}

void ImportPass::setFontCodePage(const RtfToken& token, int)
{
    // \cpgN names the font's code page outright and wins over its \fcharset.
    if (m_definingFont >= 0 && token.hasParameter
        && converterNameOfCodePage(token.parameter) != nullptr)
        m_fonts[m_definingFont].codePage = token.parameter;
}

void ImportPass::setColourComponent(const RtfToken& token, int component)
{
    if (state().destination != Destination::ColourTable)
        return;
    // A missing parameter counts as 0, and 300 becomes 255.
    const int value = std::clamp(token.hasParameter ? token.parameter : 0, 0, 255);
    (component == 0 ? m_red : component == 1 ? m_green : m_blue) = value;
    // Tells explicit black, whose components are all 0, from an entry that gave no components.
    m_colourGiven = true;
}

// --- font and colour tables ------------------------------------------------------

void ImportPass::fontTableText(std::string_view bytes)
{
    // A font's name runs up to its ";".
    for (;;) {
        const std::size_t end = bytes.find(';');
        // Without a ";" end is npos and the whole rest is kept, so a name split over several calls
        // is joined here.
        if (m_definingFont >= 0)
            m_fontNameBytes.append(bytes.substr(0, end));
        if (end == std::string_view::npos)
            return;
        finishFontDefinition();
        bytes.remove_prefix(end + 1);
    }
}

void ImportPass::finishFontDefinition()
{
    if (m_definingFont < 0) {
        m_fontNameBytes.clear();
        m_fontName.clear();
        return;
    }
    FontEntry& font = m_fonts[m_definingFont];
    // Decoding waits for the whole name so that a multi-byte character split between calls stays
    // intact. The result is appended to what appendUnit already put in m_fontName.
    m_decoder.decode(m_fontNameBytes, codePageOfFont(m_definingFont), m_fontName);
    font.family = m_fontName.trimmed();
    m_fontNameBytes.clear();
    m_fontName.clear();
    m_definingFont = -1;
}

void ImportPass::colourTableText(std::string_view bytes)
{
    // Every ";" ends one colour; an entry without components is the automatic colour.
    for (const char byte : bytes) {
        if (byte != ';')
            continue;
        // The automatic colour still takes a slot, which keeps later indices right: ";" and then
        // red 255 with ";" give an invalid colour at 0 and red at 1. charFormat sets no foreground
        // for an invalid one.
        m_colours.push_back(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colourGiven = false;
    }
}

int ImportPass::codePageOfFont(int font) const
{
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage != 0)
        return found->second.codePage;
    return m_ansiCodePage;
}

int ImportPass::currentCodePage() const
{
    const int font = m_groups.back().character.font;
    // Text before any font choice is decoded with the default font's page.
    return codePageOfFont(font >= 0 ? font : m_defaultFont);
}

} // namespace vizode::rtf::reading
