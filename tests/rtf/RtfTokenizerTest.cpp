// The tokenizer alone: the first token of each kind of input, the delimiter space and
// the control symbols.

#include "RtfTokenizer.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <climits>

namespace vizode::rtf::test {
namespace {

// Feeds short byte strings to RtfTokenizer and checks the tokens it returns. The table test takes
// only the first token of each input; the second test calls next() repeatedly on one input, where
// each call goes on from the end of the previous token.
struct TokenCase {
    const char* name;
    QByteArray input;
    RtfTokenType type;
    std::string_view text;
    int parameter;
    bool hasParameter;
};

TEST(RtfTokenizer, FirstTokenOfEachInput)
{
    // After \bin3 and its delimiter space exactly three bytes are taken, even braces and a
    // backslash, which leaves x for the next token. A count larger than the input yields what is
    // there, and a parameter too large for an int stops at its limit instead of wrapping.
    const TokenCase cases[] = {
        {"word", "\\pard x", RtfTokenType::ControlWord, "pard", 0, false},
        {"word with parameter", "\\fs24x", RtfTokenType::ControlWord, "fs", 24, true},
        {"negative parameter", "\\u-10179?", RtfTokenType::ControlWord, "u", -10179, true},
        {"hyphen without digit is not a sign", "\\fs-x", RtfTokenType::ControlWord, "fs", 0, false},
        {"parameter saturates", "\\fs99999999999999999999", RtfTokenType::ControlWord, "fs", INT_MAX, true},
        {"negative parameter saturates", "\\fs-99999999999999999999", RtfTokenType::ControlWord, "fs", INT_MIN, true},
        {"bin takes its bytes", "\\bin3 {}\\x", RtfTokenType::Binary, "{}\\", 0, false},
        {"bin stops at the end", "\\bin300 ab", RtfTokenType::Binary, "ab", 0, false},
        {"text runs to a brace", "abc{", RtfTokenType::Text, "abc", 0, false},
        {"line breaks are skipped", "\r\n\r\nab\r\n", RtfTokenType::Text, "ab", 0, false},
    };
    for (const TokenCase& tokenCase : cases) {
        SCOPED_TRACE(tokenCase.name);
        RtfTokenizer tokenizer(tokenCase.input);
        const RtfToken token = tokenizer.next();
        EXPECT_EQ(token.type, tokenCase.type);
        EXPECT_EQ(token.text, tokenCase.text);
        // For other token types the last two columns of the table are fillers and are not
        // compared.
        if (tokenCase.type == RtfTokenType::ControlWord) {
            EXPECT_EQ(token.parameter, tokenCase.parameter);
            EXPECT_EQ(token.hasParameter, tokenCase.hasParameter);
        }
    }
}

TEST(RtfTokenizer, DelimiterSpaceAndSymbols)
{
    RtfTokenizer tokenizer(QByteArrayView("\\b  x\\'E9\\\n\\~"));
    EXPECT_EQ(tokenizer.next().text, "b");
    const RtfToken text = tokenizer.next();
    EXPECT_EQ(text.type, RtfTokenType::Text);
    EXPECT_EQ(text.text, " x"); // one space delimits the word, the second is text
    const RtfToken hex = tokenizer.next();
    EXPECT_EQ(hex.type, RtfTokenType::HexByte);
    // Holds only if the byte is unsigned; as a signed char it would be -23.
    EXPECT_EQ(hex.byte, 0xE9);
    const RtfToken lineBreak = tokenizer.next();
    // A line break after a backslash is a token, while a bare one is skipped.
    EXPECT_EQ(lineBreak.type, RtfTokenType::ControlSymbol);
    EXPECT_EQ(lineBreak.symbol, '\n');
    EXPECT_EQ(tokenizer.next().symbol, '~');
    EXPECT_EQ(tokenizer.next().type, RtfTokenType::End);
    // Asking again at the end is allowed and keeps giving End.
    EXPECT_EQ(tokenizer.next().type, RtfTokenType::End);
}

} // namespace
} // namespace vizode::rtf::test
