#pragma once
// The control words the RTF reader acts on, each with what it does and the constant
// that goes with it (an alignment, a character, a code page, a colour component). Every
// word not in the table is ignored, and a destination it starts is read as text of the
// group around it unless "\*" marks it as one to skip.

#include <string_view>

namespace vizode::rtf {

enum class ControlAction {
    SkipDestination,     // a destination this reader does not show
    BeginFontTable,      // \fonttbl
    BeginColourTable,    // \colortbl
    Bold,                // \b, \b0
    Italic,              // \i, \i0
    Underline,           // \ul and every other underline style
    UnderlineNone,       // \ulnone
    StrikeOut,           // \strike, \striked
    Hidden,              // \v, \v0
    FontSize,            // \fsN in half points
    Font,                // \fN: a font in the table, or the text's font
    Colour,              // \cfN
    ResetCharacter,      // \plain
    ResetParagraph,      // \pard
    Alignment,           // \ql \qc \qr \qj; value: the Qt::Alignment
    ParagraphBreak,      // \par and the breaks read as one (\sect, \page, \row)
    Character,           // value: the UTF-16 unit the word stands for
    EndCell,             // \cell, \nestcell
    BeginUnicodePair,    // \upr
    EndAnsiAlternative,  // \ud: taken by the reader before the table is looked at
    Unicode,             // \uN
    UnicodeSkip,         // \ucN
    AnsiCodePage,        // \ansicpgN
    CharacterSet,        // \ansi \mac \pc \pca; value: the code page
    DefaultFont,         // \deffN
    FontCharset,         // \fcharsetN
    FontCodePage,        // \cpgN
    ColourComponent,     // \red \green \blue; value: 0, 1, 2
};

struct ControlWord {
    std::string_view word;
    ControlAction action;
    int value;
};

// The entry of word, or nullptr when the reader does not know it.
const ControlWord* findControlWord(std::string_view word);

} // namespace vizode::rtf
