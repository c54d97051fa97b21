// Code page 1251 both ways, the one table of the program checked against glibc's converter:
// every byte that has a character comes back from it, the one byte without a character
// reads as the replacement character and is never written, and texts become UTF-8 byte
// for byte. The readers and the writer that use the table check only that they use it.

#include "CodePage1251.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <string>

namespace vizode::codepage::test {
namespace {

// The UTF-8 of one byte by the system's converter, or nothing where it has no character.
std::optional<std::string> systemUtf8(unsigned char byte)
{
    iconv_t converter = ::iconv_open("UTF-8", "CP1251");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char input[1] = {static_cast<char>(byte)};
    char output[8] = {};
    char* in = input;
    char* out = output;
    std::size_t inLeft = 1, outLeft = sizeof output;
    const std::size_t converted = ::iconv(converter, &in, &inLeft, &out, &outLeft);
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1))
        return std::nullopt;
    return std::string(output, out);
}

std::string utf8Of(char16_t unicode)
{
    std::string text;
    if (unicode < 0x80) {
        text += char(unicode);
    } else if (unicode < 0x800) {
        text += char(0xC0 | (unicode >> 6));
        text += char(0x80 | (unicode & 0x3F));
    } else {
        text += char(0xE0 | (unicode >> 12));
        text += char(0x80 | ((unicode >> 6) & 0x3F));
        text += char(0x80 | (unicode & 0x3F));
    }
    return text;
}

TEST(CodePage1251, EveryByteAgreesWithTheSystemConverter)
{
    ASSERT_TRUE(systemUtf8('A')) << "no CP1251 in iconv";
    for (int byte = 0; byte < 0x100; ++byte) {
        SCOPED_TRACE(byte);
        const unsigned char single = static_cast<unsigned char>(byte);
        const char16_t unicode = fromCodePage1251(single);
        const std::string utf8 = codePage1251ToUtf8(std::string(1, char(single)));
        EXPECT_EQ(utf8, utf8Of(unicode));
        if (byte == 0x98) {
            // The one unused byte: a visible mark, never written back.
            EXPECT_EQ(unicode, u'\uFFFD');
            EXPECT_EQ(toCodePage1251(unicode), 0);
        } else if (byte < 0x80) {
            EXPECT_EQ(unicode, char16_t(byte));
            EXPECT_EQ(toCodePage1251(unicode), 0); // ASCII needs no byte of the upper half
        } else {
            EXPECT_EQ(std::optional<std::string>(utf8), systemUtf8(single));
            EXPECT_GE(unicode, 0xA0); // never a control character
            EXPECT_EQ(toCodePage1251(unicode), byte);
        }
    }
    for (const char16_t outside : {u'é', u'→', char16_t(0x2200), char16_t(0xFFFD)}) {
        SCOPED_TRACE(int(outside));
        EXPECT_EQ(toCodePage1251(outside), 0);
    }
}

TEST(CodePage1251, TextsAsUtf8)
{
    EXPECT_EQ(codePage1251ToUtf8(""), "");
    EXPECT_EQ(codePage1251ToUtf8(std::string("a\0\r\nb", 5)), std::string("a\0\r\nb", 5));
    EXPECT_EQ(codePage1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8\xB9\x88\x96\x85"), "Привет Ёё№€–…");
    EXPECT_EQ(codePage1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

} // namespace
} // namespace vizode::codepage::test
