#pragma once
// Code pages of RTF text. A font's \fcharset names a character set; \'xx bytes and raw
// 8-bit text in that font are in the set's Windows code page. CodePageDecoder turns
// byte runs into UTF-16: single-byte pages through a 256-entry table built once per
// page, the East Asian double-byte pages through a stateless converter over the whole
// run (a lead byte and its trail byte may arrive as two separate \'xx).

#include <QString>
#include <QStringDecoder>

#include <array>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vizode::rtf {

inline constexpr int DefaultAnsiCodePage = 1252;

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

private:
    struct Page {
        bool doubleByte = false;
        std::array<char16_t, 256> table{};
        QStringDecoder converter;
    };
    Page& page(int codePage);
    static void buildTable(Page& page, const char* converterName);

    std::unordered_map<int, std::unique_ptr<Page>> m_pages;
};

} // namespace vizode::rtf
