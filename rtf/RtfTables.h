#pragma once
// The font and colour tables of an RTF document as the reader fills them: the fonts
// with their faces, character sets and code pages (and so the code page of text in each
// font), and the colours in their order.

#include "CodePages.h"

#include <QColor>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vizode::rtf {

struct FontEntry {
    QString family;
    int codePage = 0; // 0: the document's \ansicpg applies
    int charset = -1; // the \fcharset given, -1 when none
};

class FontTable {
public:
    void setAnsiCodePage(int codePage) { m_ansiCodePage = codePage; }
    void setDefaultFont(int font) { m_defaultFont = font; }

    // \fN inside the table: the definition before it ends, and font number begins
    // afresh.
    void beginDefinition(int number);
    // \fcharsetN and \cpgN of the font being defined (\cpg wins over \fcharset).
    void setCharset(int charset);
    void setCodePage(int codePage);
    // Text of the table: a font's name runs up to its ";".
    void text(std::string_view bytes);
    // A byte given as \'xx: part of the name, even a ";".
    void nameByte(char byte) { m_nameBytes.push_back(byte); }
    // A character given as \uN or a symbol.
    void nameUnit(char16_t unit);
    // Ends the font being defined, also without its ";".
    void finishDefinition();

    // The font of text in font (-1: none given, the default font applies), or nullptr.
    const FontEntry* find(int font) const;
    // The code page of text in font (-1: none given, the default font applies).
    int codePageOfText(int font) const;

private:
    int codePageOfFont(int font) const;

    CodePageDecoder m_decoder;
    int m_ansiCodePage = DefaultAnsiCodePage;
    int m_defaultFont = -1;
    std::unordered_map<int, FontEntry> m_fonts;
    int m_definingFont = -1;
    std::string m_nameBytes;
    QString m_name;
};

class ColourTable {
public:
    // \colortbl: the table starts afresh.
    void begin();
    // \redN, \greenN, \blueN of the colour being defined (component 0, 1, 2).
    void setComponent(int component, int value);
    // Every ";" ends one colour; an entry without components is the automatic colour.
    void text(std::string_view bytes);
    // The colour of \cfN, or an invalid colour for the automatic one or none.
    QColor at(int index) const;

private:
    std::vector<QColor> m_colours;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_given = false;
};

} // namespace vizode::rtf
