// Documents written as RTF and read back must come out with the same text, the same
// look of every character and the same paragraph alignment.

#include "DocumentLook.h"
#include "RtfFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TestName.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>


namespace vizode::rtf::test {
namespace {

// Sends documents through RtfWriter and RtfReader and compares what comes back. The table cases
// describe a document as paragraphs of formatted runs: build() fills a document from them, the
// writer turns it into bytes and the reader restores those bytes into a second, fresh document.
// Then either the two documents are compared, or the second is written again and the bytes are
// compared. The separate tests after the table cover fonts, character sets and hidden text; some
// of them start from RTF source, and they also search the written bytes for exact pieces.
struct RoundTripCase {
    const char* name;
    std::vector<ParagraphSpec> paragraphs;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// RoundTripCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const RoundTripCase& roundTrip, std::ostream* out)
{
    *out << roundTrip.name;
}

const QColor Red(255, 0, 0);
const QColor Navy(0, 0, 128);
// Close to black but not equal to it, so a colour rounded or folded into the default text colour
// would show up as a difference.
const QColor NearlyBlack(1, 2, 3);

std::vector<RoundTripCase> roundTripCases()
{
    std::vector<RoundTripCase> cases;
    // No paragraph specs at all, while the next case has one paragraph spec without runs.
    cases.push_back({"empty document", {}});
    cases.push_back({"one empty paragraph", {{Qt::AlignLeft, {}}}});
    cases.push_back({"plain ASCII in the default font", {{Qt::AlignLeft, {{"Hello, world", {}}}}}});
    cases.push_back({"Cyrillic in the default font",
                     {{Qt::AlignLeft, {{QStringLiteral("Привет, мир! Ёё Ґґ Її №5"), {}}}}}});
    cases.push_back({"symbols outside code page 1251",
                     {{Qt::AlignLeft, {{QStringLiteral("€→😀 ✓ 中文 α"), {}}}}}});
    // Characters with a 1251 byte (the letters, €, the quotes, the dash, the ellipsis) alternate
    // with ones that have none. The doubled emoji puts four UTF-16 surrogates in a row, which must
    // pair up again in the same order.
    cases.push_back({"Cyrillic next to symbols outside 1251",
                     {{Qt::AlignLeft, {{QStringLiteral("Цена 5€ → 😀😀, «ок» — да…"), {}}}}}});
    // The "all" run fills the format by position: face, points, bold, italic, underline,
    // strike-out, colour. Reordering the fields of the format struct would silently change what
    // this run tests.
    cases.push_back({"every attribute",
                     {{Qt::AlignLeft,
                       {{"bold ", {.bold = true}},
                        {"italic ", {.italic = true}},
                        {"underline ", {.underline = true}},
                        {"strike ", {.strikeOut = true}},
                        {"red ", {.colour = Red}},
                        {"all ", {"Arial", 20, true, true, true, true, Navy}},
                        {"nearly black", {.colour = NearlyBlack}}}}}});
    // RTF sizes count half points, so 7.5 points is written as 15 and survives exactly; a size
    // kept in whole points would not.
    cases.push_back({"faces and sizes",
                     {{Qt::AlignLeft,
                       {{"Arial 10 ", {.family = "Arial", .points = 10}},
                        {QStringLiteral("Times кириллица "), {.family = "Times New Roman"}},
                        {"half points ", {.points = 7.5}},
                        {"large", {.family = "Liberation Serif", .points = 72}},
                        {QStringLiteral("Текст"), {.family = "Liberation Serif"}}}}}});
    cases.push_back({"all alignments",
                     {{Qt::AlignLeft, {{"left", {}}}},
                      {Qt::AlignHCenter, {{"centre", {}}}},
                      {Qt::AlignRight, {{"right", {}}}},
                      {Qt::AlignJustify, {{"justified", {}}}}}});
    // An empty paragraph has no run to carry its look, so its alignment has to travel with the
    // paragraph itself: the first is centred and the fourth is right-aligned.
    cases.push_back({"empty paragraphs first, between and last",
                     {{Qt::AlignHCenter, {}},
                      {Qt::AlignLeft, {{"a", {}}}},
                      {Qt::AlignLeft, {}},
                      {Qt::AlignRight, {}},
                      {Qt::AlignLeft, {{"b", {.bold = true}}}},
                      {Qt::AlignLeft, {}},
                      {Qt::AlignLeft, {}}}});
    cases.push_back({"characters RTF must escape",
                     {{Qt::AlignLeft,
                       {{"back\\slash {braces} \\par \\'41 \\u65?", {}},
                        {QStringLiteral("tab\there line\u2028break"), {.italic = true}}}}}});
    // A control word swallows one space after it and takes digits directly after it as its
    // parameter. The run " 12 " therefore needs a delimiter space besides its own, and a tab
    // before 5 must not become \tab5.
    cases.push_back({"spaces and digits after control words",
                     {{Qt::AlignLeft,
                       {{" 12 ", {.bold = true}}, {"  34", {}}, {"\t5", {}},
                        {QStringLiteral("\u2028 6"), {.underline = true}}}}}});
    cases.push_back({"Cyrillic symbols of 1251 in a face without Cyrillic letters",
                     {{Qt::AlignLeft,
                       {{"quote ", {.family = "Arial"}},
                        {QStringLiteral("«€ №1 ± µ ¶\u00a0\u00ad»"), {.family = "Arial"}},
                        {QStringLiteral("ASCII → only"), {.family = "Times New Roman"}}}}}});
    // Consecutive runs always differ in size, since index % 9 changes at every step, so Qt cannot
    // merge neighbours into one fragment. The other attributes cycle at different periods: run 30
    // is 11 points, bold, italic and red at once. An invalid QColor() leaves the colour unset.
    std::vector<RunSpec> manyRuns;
    for (int index = 0; index < 200; ++index) {
        manyRuns.push_back({QStringLiteral("слово%1 ").arg(index),
                            {.points = double(8 + index % 9),
                             .bold = index % 2 == 0,
                             .italic = index % 3 == 0,
                             .colour = index % 5 == 0 ? Red : QColor()}});
    }
    cases.push_back({"a long paragraph of many runs", {{Qt::AlignJustify, manyRuns}}});
    return cases;
}

class RtfRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTrip, KeepsTextLookAndAlignment)
{
    auto original = analysisDocument();
    build(*original, GetParam().paragraphs);

    const QByteArray rtf = RtfWriter().write(original.get());
    // On a failure gtest prints the RTF in between, which shows whether the writer or the reader
    // lost something.
    SCOPED_TRACE(rtf.toStdString());
    auto restored = analysisDocument();
    ASSERT_TRUE(RtfReader().read(rtf, restored.get()));

    EXPECT_EQ(rawText(*restored), rawText(*original));
    EXPECT_EQ(describe(*restored), describe(*original));
    EXPECT_EQ(restored->blockCount(), original->blockCount());
}

// Catches what a comparison of looks can miss: reading must restore enough that the font table,
// the colour table and the grouping of runs come out in the same order, byte for byte.
TEST_P(RtfRoundTrip, SecondWritingIsIdentical)
{
    auto original = analysisDocument();
    build(*original, GetParam().paragraphs);
    const QByteArray first = RtfWriter().write(original.get());
    auto restored = analysisDocument();
    // Asserted rather than expected, because after a failed read the second writing would say
    // nothing about the writer.
    ASSERT_TRUE(RtfReader().read(first, restored.get()));
    EXPECT_EQ(RtfWriter().write(restored.get()).toStdString(), first.toStdString());
}

// gtest wants unique test names made of letters, digits and underscores, so a new case needs a
// name that stays distinct once it is turned into one.
INSTANTIATE_TEST_SUITE_P(Documents, RtfRoundTrip, testing::ValuesIn(roundTripCases()),
                         testsupport::CaseName());

TEST(RtfRoundTripDefaultFont, FragmentsWithoutFormatGetTheDefaultFontInTheFile)
{
    auto original = analysisDocument();
    build(*original, {{Qt::AlignLeft, {{"x", {}}}}});
    const QByteArray rtf = RtfWriter().write(original.get());
    EXPECT_NE(rtf.indexOf("{\\f0\\fnil\\fcharset0 Courier New;}"), -1) << rtf.toStdString();
    // 16 pixels at 96 dpi are 12 points, \fs24.
    EXPECT_NE(rtf.indexOf("{\\f0\\fs24 x"), -1) << rtf.toStdString();

    // Read into a document with another default font, the text keeps the face and
    // size it was shown with.
    QTextDocument other;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(30);
    other.setDefaultFont(font);
    ASSERT_TRUE(RtfReader().read(rtf, &other));
    // Looks at the properties stored on the first fragment of the first block, not at the resolved
    // font. Had the reader left them out, the family list would be empty and the size 0, and the
    // text would be shown in Arial 30.
    const QTextCharFormat format = other.begin().begin().fragment().charFormat();
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
    EXPECT_EQ(format.fontPointSize(), 12.0);
}

TEST(RtfRoundTripDefaultFont, PixelSizedFragmentsAreWrittenInPoints)
{
    auto original = analysisDocument();
    QTextCursor cursor(original.get());
    QTextCharFormat format;
    QFont font(QStringLiteral("Arial"));
    // A font sized in pixels has no point size to write, so the size must be converted: 20 pixels
    // at 96 dpi are 15 points, \fs30.
    font.setPixelSize(20);
    format.setFont(font);
    cursor.insertText(QStringLiteral("twenty pixels"), format);

    const QByteArray rtf = RtfWriter().write(original.get());
    EXPECT_NE(rtf.indexOf("\\fs30 twenty pixels"), -1) << rtf.toStdString();
}

// Every run's face and character set, and its text, as "face charset: text" lines.
std::vector<std::string> facesAndCharsets(const QTextDocument& document)
{
    std::vector<std::string> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt gives one fragment per stretch of equal format, so the result has an entry wherever
        // the format changes, even between runs of the same face.
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            runs.push_back(format.fontFamilies().toStringList().join(u',').toStdString() + " "
                           + (format.hasProperty(CharsetProperty)
                                  ? std::to_string(format.intProperty(CharsetProperty))
                                  : std::string("-"))
                           + ": " + fragment.fragment().text().toStdString());
        }
    }
    return runs;
}

TEST(RtfRoundTripCharsets, EveryRunKeepsItsFaceAndCharacterSet)
{
    // Three entries share the face Arial and differ only in their set, which decides what a byte
    // means: e1 is the Cyrillic б under 204 and the Greek α under 161. The space after \f1 only
    // ends the control word, while the one after \'e1 is text, hence the trailing space in "Аб ".
    const QByteArray source = R"({\rtf1{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset0 Arial;}{\f2\fcharset161 Arial;}{\f3\fcharset2 Symbol;}})"
                              R"(\f0 \'c0\'e1 \f1 caf\'e9 \f2 \'e1\f3\'b7})";
    const std::vector<std::string> expected = {
        "Arial 204: Аб ", "Arial 0: café ", "Arial 161: α", "Symbol 2: •"};
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(source, document.get()));
    ASSERT_EQ(facesAndCharsets(*document), expected);

    const QByteArray written = RtfWriter().write(document.get());
    SCOPED_TRACE(written.toStdString());
    // One entry per face and set, as the source had, each run's fallback byte in its
    // own set's code page.
    for (const char* part : {"\\fcharset204 Arial;", "\\fcharset0 Arial;", "\\fcharset161 Arial;",
                             "\\fcharset2 Symbol;", "\\u945\\'e1", "\\u233\\'e9", "\\u1040\\'c0",
                             "\\u8226\\'b7"})
        EXPECT_NE(written.indexOf(part), -1) << part;
    auto again = analysisDocument();
    ASSERT_TRUE(RtfReader().read(written, again.get()));
    EXPECT_EQ(facesAndCharsets(*again), expected);
    EXPECT_EQ(RtfWriter().write(again.get()).toStdString(), written.toStdString());
}

TEST(RtfRoundTripCharsets, TypedTextGetsTheSetItsCharactersNeed)
{
    // A run read with a set keeps it; text typed without one is declared in the set its
    // face's Cyrillic needs, in its own font-table entry.
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(QByteArrayView(R"({\rtf1{\fonttbl{\f0\fcharset161 Arial;}}\f0 \'e1})"),
                                 document.get()));
    QTextCursor cursor(document.get());
    cursor.movePosition(QTextCursor::End);
    // This format names a face but no character set, unlike the α before it, so the writer has to
    // choose one from the letters.
    cursor.insertText(QStringLiteral(" Жук"), toFormat({.family = "Arial"}));
    const QByteArray written = RtfWriter().write(document.get());
    SCOPED_TRACE(written.toStdString());
    // Numbering starts at 1 here because entry 0 belongs to the document's default face.
    EXPECT_NE(written.indexOf("{\\f1\\fnil\\fcharset161 Arial;}{\\f2\\fnil\\fcharset204 Arial;}"), -1);
    // Two spaces: the first ends \fs24, the second is the text's own.
    EXPECT_NE(written.indexOf("\\f2\\fs24  \\u1046\\'c6"), -1);
}

TEST(RtfRoundTripHidden, HiddenTextStaysHiddenAndIsWrittenBack)
{
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(QByteArrayView(R"({\rtf1\ansicpg1251 shown{\v\b \'f1\'ea\'f0\'fb\'f2\'ee}end})"),
                                 document.get()));
    // Not in view: the line is as wide as the shown text alone (within a pixel of
    // rounding), where the six letters shown would add some 60 pixels.
    auto shownOnly = analysisDocument();
    ASSERT_TRUE(RtfReader().read(QByteArrayView(R"({\rtf1 shownend})"), shownOnly.get()));
    EXPECT_NEAR(document->idealWidth(), shownOnly->idealWidth(), 1.0);

    const QByteArray written = RtfWriter().write(document.get());
    SCOPED_TRACE(written.toStdString());
    // The attributes come out in the writer's own order, \b before \v, although the source had
    // them the other way round.
    EXPECT_NE(written.indexOf("{\\f0\\fs24\\b\\v \\u1089\\'f1\\u1082\\'ea\\u1088\\'f0\\u1099\\'fb\\u1090\\'f2\\u1086\\'ee}"), -1);
    auto again = analysisDocument();
    ASSERT_TRUE(RtfReader().read(written, again.get()));
    EXPECT_EQ(describe(*again), describe(*document));
    EXPECT_EQ(RtfWriter().write(again.get()).toStdString(), written.toStdString());

    // Text typed right after the hidden text is ordinary text.
    QTextCursor cursor(again.get());
    // The hidden run takes up a single position in the document, as one object character, whatever
    // its length. After the five letters of "shown" it sits at position 5, so 6 is directly behind
    // it.
    cursor.setPosition(6);
    cursor.insertText(QStringLiteral("!"));
    EXPECT_EQ(rawText(*again), QStringLiteral("shown\uFFFC!end"));
    // The typed character takes over the bold of the hidden run but not its \v, and so gets a
    // group of its own.
    EXPECT_NE(RtfWriter().write(again.get()).indexOf("\\'ee}{\\f0\\fs24\\b !}{\\f0\\fs24 end}"), -1);
}

} // namespace
} // namespace vizode::rtf::test
