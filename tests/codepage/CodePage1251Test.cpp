// Code page 1251 both ways: every byte that has a character comes back from it, the one
// byte without a character reads as the replacement character and is never written, and
// texts become UTF-8 byte for byte.

#include "CodePage1251.h"

#include <gtest/gtest.h>

namespace vizode::codepage::test {
namespace {

TEST(CodePage1251, EveryByteAndItsCharacter)
{
    for (int byte = 0; byte < 0x100; ++byte) {
        SCOPED_TRACE(byte);
        const char16_t unicode = fromCodePage1251(static_cast<unsigned char>(byte));
        if (byte < 0x80) {
            EXPECT_EQ(unicode, char16_t(byte));
            EXPECT_EQ(toCodePage1251(unicode), 0); // ASCII needs no byte of the upper half
        } else if (byte == 0x98) {
            EXPECT_EQ(unicode, u'\uFFFD');
            EXPECT_EQ(toCodePage1251(unicode), 0);
        } else {
            EXPECT_GE(unicode, 0xA0); // never a control character
            EXPECT_EQ(toCodePage1251(unicode), byte);
        }
    }
    EXPECT_EQ(toCodePage1251(u'é'), 0);
    EXPECT_EQ(toCodePage1251(u'→'), 0);
    EXPECT_EQ(toCodePage1251(0x2200), 0);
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
