/*
 * Both tables are filled piecemeal: properties and text arrive for the entry being defined, and a
 * ";" closes it. A font's name bytes are held undecoded, because the code page they need may still
 * be set. Lookups accept any index and fall back to a default, nullptr or an invalid colour.
 */
#include "RtfTables.h"

#include <algorithm>

namespace vizode::rtf {

void FontTable::beginDefinition(int number)
{
    finishDefinition();
    m_definingFont = number;
    m_fonts[number] = FontEntry{};
}

void FontTable::setCharset(int charset)
{
    if (m_definingFont < 0)
        return;
    FontEntry& font = m_fonts[m_definingFont];
    font.codePage = codePageOfCharset(charset);
    font.charset = std::clamp(charset, 0, 255);
}

void FontTable::setCodePage(int codePage)
{
    if (m_definingFont >= 0 && converterNameOfCodePage(codePage) != nullptr)
        m_fonts[m_definingFont].codePage = codePage;
}

void FontTable::text(std::string_view bytes)
{
    // One call may close a name and carry more: "Arial;" appends "Arial", finishes the font, then
    // finds no further ";" in the empty rest and returns. A name without its ";" stays open for
    // the next call.
    for (;;) {
        const std::size_t end = bytes.find(';');
        if (m_definingFont >= 0)
            m_nameBytes.append(bytes.substr(0, end));
        if (end == std::string_view::npos)
            return;
        finishDefinition();
        bytes.remove_prefix(end + 1);
    }
}

void FontTable::nameUnit(char16_t unit)
{
    if (m_definingFont < 0)
        return;
    // The waiting bytes precede this unit, so they are decoded first to keep the name in order.
    m_decoder.decode(m_nameBytes, codePageOfFont(m_definingFont), m_name);
    m_nameBytes.clear();
    m_name.append(QChar(unit));
}

void FontTable::finishDefinition()
{
    if (m_definingFont < 0) {
        // nameByte() stores bytes even when no font is open; dropping them here keeps them out of
        // the next name.
        m_nameBytes.clear();
        m_name.clear();
        return;
    }
    FontEntry& font = m_fonts[m_definingFont];
    m_decoder.decode(m_nameBytes, codePageOfFont(m_definingFont), m_name);
    font.family = m_name.trimmed();
    m_nameBytes.clear();
    m_name.clear();
    m_definingFont = -1;
}

const FontEntry* FontTable::find(int font) const
{
    const auto found = m_fonts.find(font >= 0 ? font : m_defaultFont);
    return found != m_fonts.end() ? &found->second : nullptr;
}

int FontTable::codePageOfText(int font) const
{
    return codePageOfFont(font >= 0 ? font : m_defaultFont);
}

int FontTable::codePageOfFont(int font) const
{
    // A font that is not in the table, or whose page is 0, uses the document's page.
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage != 0)
        return found->second.codePage;
    return m_ansiCodePage;
}

void ColourTable::begin()
{
    m_colours.clear();
    m_given = false;
    m_red = m_green = m_blue = 0;
}

void ColourTable::setComponent(int component, int value)
{
    (component == 0 ? m_red : component == 1 ? m_green : m_blue) = value;
    m_given = true;
}

void ColourTable::text(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (byte != ';')
            continue;
        // Entries without components are stored too, so that later indexes hold: ";" then red 255
        // and ";" gives an invalid colour at 0 and red at 1.
        m_colours.push_back(m_given ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_given = false;
    }
}

QColor ColourTable::at(int index) const
{
    if (index < 0 || std::size_t(index) >= m_colours.size())
        return QColor();
    return m_colours[std::size_t(index)];
}

} // namespace vizode::rtf
