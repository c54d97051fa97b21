#pragma once
// The first stage of reading RTF: bytes into tokens (group start and end, control
// words with their optional numeric parameter, control symbols, \'xx bytes, runs of
// text and the data of \binN). It knows the syntax only, not what a word means, with
// one exception: \binN is followed by N raw bytes that may contain braces and
// backslashes, so the tokenizer has to take them as one token.
//
// Every call consumes at least one byte (or returns End), so the work per byte is
// bounded whatever the input.

#include <QByteArrayView>

#include <string_view>

namespace vizode::rtf {

enum class RtfTokenType {
    GroupStart,    // {
    GroupEnd,      // }
    ControlWord,   // \word or \wordN
    ControlSymbol, // \ followed by one character that is not a letter
    HexByte,       // \'xx
    Text,          // a run of plain bytes
    Binary,        // the data of \binN
    End,
};

struct RtfToken {
    RtfTokenType type = RtfTokenType::End;
    // ControlWord: the word without the backslash; Text and Binary: the bytes.
    std::string_view text;
    // ControlWord: the parameter, clamped to the range of int (RTF's own range is
    // that of a 16-bit or 32-bit signed number; larger values are junk).
    int parameter = 0;
    bool hasParameter = false;
    // ControlSymbol: the character after the backslash (a line break is given as '\n').
    char symbol = 0;
    // HexByte: the byte's value.
    unsigned char byte = 0;
};

class RtfTokenizer {
public:
    explicit RtfTokenizer(QByteArrayView data);

    RtfToken next();

private:
    RtfToken controlWord();
    RtfToken hexByte();

    const char* m_position;
    const char* m_end;
};

} // namespace vizode::rtf
