// The control words that set character and paragraph formatting.

#include "RtfImportPass.h"

namespace vizode::rtf::reading {

void ImportPass::setBold(const RtfToken& token, int)
{
    state().character.bold = isOn(token);
}

void ImportPass::setItalic(const RtfToken& token, int)
{
    state().character.italic = isOn(token);
}

void ImportPass::setUnderline(const RtfToken& token, int)
{
    // Every underline style (dotted, double, wave, ...) reads as a plain underline.
    state().character.underline = isOn(token);
}

void ImportPass::setUnderlineNone(const RtfToken&, int)
{
    state().character.underline = false;
}

void ImportPass::setStrikeOut(const RtfToken& token, int)
{
    state().character.strikeOut = isOn(token);
}

void ImportPass::setHidden(const RtfToken& token, int)
{
    state().character.hidden = isOn(token);
}

void ImportPass::setFontSize(const RtfToken& token, int)
{
    // \fs without a number is RTF's default of 12 pt; sizes below 1 pt are junk and
    // leave the size to the document's default font.
    const int halfPoints = token.hasParameter ? token.parameter : 24;
    state().character.halfPoints = halfPoints >= 2 ? std::min(halfPoints, MaxHalfPoints) : 0;
}

void ImportPass::setFont(const RtfToken& token, int)
{
    const int number = token.hasParameter ? std::max(token.parameter, 0) : 0;
    if (state().destination == Destination::FontTable) {
        finishFontDefinition();
        m_definingFont = number;
        m_fonts[number] = FontEntry{};
        return;
    }
    state().character.font = number;
}

void ImportPass::setColour(const RtfToken& token, int)
{
    state().character.colour = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ImportPass::resetCharacter(const RtfToken&, int)
{
    state().character = CharacterProperties{};
}

void ImportPass::resetParagraph(const RtfToken&, int)
{
    state().alignment = Qt::AlignLeft;
}

void ImportPass::setAlignment(const RtfToken&, int alignment)
{
    state().alignment = Qt::Alignment(alignment);
}

} // namespace vizode::rtf::reading
