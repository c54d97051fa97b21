#pragma once
// Windows code page 1251 (Cyrillic) as a fixed table, the one definition of the page in
// the program: the results files' texts, the analysis documents' plain text and RTF all
// decode through it, and the RTF writer chooses each character's byte with it. The lower
// half is ASCII. Standard library only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vizode::codepage {

// Unicode of the bytes 0x80..0xFF. 0x98 has no character in this code page; it decodes
// to U+FFFD, the replacement character, so that a damaged byte shows as a visible mark
// instead of an invisible control character.
inline constexpr std::array<char16_t, 128> CodePage1251UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // 0xF8
};

// The character of one byte.
constexpr char16_t fromCodePage1251(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : CodePage1251UpperHalf[byte - 0x80];
}

// Every character of the upper half lies below U+2200, so the reverse table is one
// byte per UTF-16 unit up to there: 0 means "not in code page 1251".
inline constexpr char16_t CodePage1251ReverseLimit = 0x2200;

inline constexpr std::array<std::uint8_t, CodePage1251ReverseLimit> CodePage1251Reverse = [] {
    std::array<std::uint8_t, CodePage1251ReverseLimit> reverse{};
    for (int index = 0; index < 128; ++index) {
        const char16_t unicode = CodePage1251UpperHalf[index];
        if (unicode < CodePage1251ReverseLimit)
            reverse[unicode] = static_cast<std::uint8_t>(0x80 + index);
    }
    return reverse;
}();

// The byte of code page 1251 for a UTF-16 unit of the upper half, or 0 when the
// character is ASCII or not in the code page.
constexpr std::uint8_t toCodePage1251(char16_t unicode)
{
    return unicode < CodePage1251ReverseLimit ? CodePage1251Reverse[unicode] : 0;
}

// Code page 1251 bytes as UTF-8. Every byte gives one character; control bytes and NUL
// are kept as they are.
std::string codePage1251ToUtf8(std::string_view bytes);

} // namespace vizode::codepage
