// The writer's byte layout: header, font and colour tables, paragraphs and the
// encoding of every kind of character.

#include "DocumentLook.h"
#include "RtfWriter.h"
#include "TestName.h"

#include <gtest/gtest.h>

namespace vizode::rtf::test {
namespace {

// Builds documents from paragraph specs, writes them with RtfWriter and compares the result as
// text. The layout tests compare the whole output, so any change to the header, the tables or the
// line ends shows there. The encoding table looks only for the character set declared for the
// default face and for the body of the single run.
std::string written(const std::vector<ParagraphSpec>& paragraphs)
{
    auto document = analysisDocument();
    build(*document, paragraphs);
    return RtfWriter().write(document.get()).toStdString();
}

TEST(RtfWriterLayout, CyrillicParagraphInTheDefaultFont)
{
    EXPECT_EQ(written({{Qt::AlignHCenter, {{QStringLiteral("Привет"), {}}}}}),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n"
              "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n"
              "{\\colortbl ;}\r\n"
              "\\pard\\qc {\\f0\\fs24 \\u1055\\'cf\\u1088\\'f0\\u1080\\'e8\\u1074\\'e2\\u1077\\'e5\\u1090\\'f2}\\par\r\n"
              "}\r\n");
}

TEST(RtfWriterLayout, FacesColoursAndRunsWithTheirAttributes)
{
    // The default face holds entry 0 although the Arial run comes first. Colours are numbered from
    // 1 in order of first use, after the empty entry, and red is reused by the last run as \cf1.
    // The size 9.5 becomes \fs19. The emoji is written as its two surrogates, each as a signed
    // 16-bit number: 0xD83D is 55357, and 55357 - 65536 = -10179.
    EXPECT_EQ(written({{Qt::AlignRight,
                        {{"a{b}", {.family = "Arial", .bold = true, .colour = QColor(255, 0, 0)}},
                         {QStringLiteral("€😀"), {}}}},
                       {Qt::AlignJustify,
                        {{"x", {.points = 9.5, .italic = true, .underline = true, .strikeOut = true,
                                .colour = QColor(0, 0, 255)}},
                         {"y", {.family = "Arial", .bold = true, .colour = QColor(255, 0, 0)}}}}}),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n"
              "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
              "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
              "\\pard\\qr {\\f1\\fs24\\b\\cf1 a\\{b\\}}{\\f0\\fs24 \\u8364\\'88\\u-10179\\'3f\\u-8704\\'3f}\\par\r\n"
              "\\pard\\qj {\\f0\\fs19\\i\\ul\\strike\\cf2 x}{\\f1\\fs24\\b\\cf1 y}\\par\r\n"
              "}\r\n");
}

TEST(RtfWriterLayout, EmptyDocumentIsOneEmptyParagraph)
{
    // Without text the default face is still declared, with set 0, and the paragraph has no group.
    EXPECT_EQ(written({}),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\r\n"
              "{\\fonttbl{\\f0\\fnil\\fcharset0 Courier New;}}\r\n"
              "{\\colortbl ;}\r\n"
              "\\pard\\ql \\par\r\n"
              "}\r\n");
}

struct EncodingCase {
    const char* name;
    QString text;
    const char* charset; // of the default face, "0" or "204"
    const char* body;    // what the paragraph's group holds after "{\f0\fs24 "
};

void PrintTo(const EncodingCase& encoding, std::ostream* out)
{
    *out << encoding.name;
}

class RtfWriterEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(RtfWriterEncoding, WritesTheCharacter)
{
    const std::string rtf = written({{Qt::AlignLeft, {{GetParam().text, {}}}}});
    EXPECT_NE(rtf.find(std::string("\\fcharset") + GetParam().charset + " Courier New;"),
              std::string::npos)
        << rtf;
    // The closing brace and \par belong to the searched piece, so extra output after the expected
    // body fails too.
    EXPECT_NE(rtf.find(std::string("{\\f0\\fs24 ") + GetParam().body + "}\\par\r\n"),
              std::string::npos)
        << rtf;
}

// The set is chosen for the face as a whole and decides the fallback byte: é alone gets e9 under
// set 0, but next to Я the set is 204, which has no é, and the fallback becomes 3f, a question
// mark. A real question mark after such a character must still be written. U+FF01 is 65281, so it
// is written as 65281 - 65536 = -255.
const EncodingCase EncodingCases[] = {
    {"ascii", QStringLiteral("Az09 !~"), "0", "Az09 !~"},
    {"backslash and braces", QStringLiteral("\\{}"), "0", "\\\\\\{\\}"},
    {"tab", QStringLiteral("a\tb"), "0", "a\\tab b"},
    {"line separator", QStringLiteral("a\u2028b"), "0", "a\\line b"},
    {"Cyrillic letters", QStringLiteral("ЯяЁё"), "204", "\\u1071\\'df\\u1103\\'ff\\u1025\\'a8\\u1105\\'b8"},
    {"1251 symbols", QStringLiteral("€№«»"), "204", "\\u8364\\'88\\u8470\\'b9\\u171\\'ab\\u187\\'bb"},
    {"Latin outside 1251 in a Cyrillic face", QStringLiteral("Яé"), "204", "\\u1071\\'df\\u233\\'3f"},
    {"Latin-1 letter in a face without Cyrillic", QStringLiteral("é"), "0", "\\u233\\'e9"},
    {"arrow outside 1251", QStringLiteral("→"), "0", "\\u8594\\'3f"},
    {"question mark after a character without a byte", QStringLiteral("→?"), "0", "\\u8594\\'3f?"},
    {"above U+7FFF is negative", QStringLiteral("\uFF01"), "0", "\\u-255\\'3f"},
    {"outside the BMP as two surrogates", QStringLiteral("😀"), "0", "\\u-10179\\'3f\\u-8704\\'3f"},
    {"control characters and object marks are dropped", QStringLiteral("a\u0001\uFFFCb"), "0",
     "ab"},
};

INSTANTIATE_TEST_SUITE_P(Characters, RtfWriterEncoding, testing::ValuesIn(EncodingCases),
                         testsupport::CaseName());

} // namespace
} // namespace vizode::rtf::test
