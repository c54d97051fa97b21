#pragma once
// Code pages of RTF text. A font's \fcharset names a character set; \'xx bytes and raw
// 8-bit text in that font are in the set's Windows code page. CodePageDecoder turns
// byte runs into UTF-16: single-byte pages through a 256-entry table built once per
// page, the East Asian double-byte pages through a stateless converter over the whole
// run (a lead byte and its trail byte may arrive as two separate \'xx).

#include <QString>
#include <QStringDecoder>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vizode::rtf {

inline constexpr int DefaultAnsiCodePage = 1252;
// Text in a symbol font (\fcharset2): code page 1252, except that the bullet of the
// font's glyph table is read as the bullet it shows.
inline constexpr int SymbolCodePage = 42;

// The Windows code page of an RTF \fcharset value, or 0 when the set has none of its
// own (DEFAULT_CHARSET and unknown sets: the document's \ansicpg applies).
int codePageOfCharset(int charset);

// The converter name under which Qt knows a Windows code page, or nullptr when the
// page is not one this program reads.
const char* converterNameOfCodePage(int codePage);

bool isDoubleByteCodePage(int codePage);

class CodePageDecoder {
public:
    // Appends the characters of bytes, read in codePage, to text. Control characters
    // other than the tab are dropped: RTF carries line breaks as control words, and
    // raw control bytes are junk. Undecodable bytes become U+FFFD.
    void decode(std::string_view bytes, int codePage, QString& text);
    // The byte above 0x7F that stands for unit in a single-byte codePage, or 0 when
    // the page has none (or is a double-byte page).
    std::uint8_t byteOf(char16_t unit, int codePage);

private:
    struct Page {
        bool doubleByte = false;
        std::array<char16_t, 256> table{};
        std::unordered_map<char16_t, std::uint8_t> reverse; // built on first use
        QStringDecoder converter;
    };
    Page& page(int codePage);
    static void buildTable(Page& page, int codePage, const char* converterName);

    std::unordered_map<int, std::unique_ptr<Page>> m_pages;
};

} // namespace vizode::rtf
