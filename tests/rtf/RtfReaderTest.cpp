// The reader on RTF in the styles real writers produce, and on the corners of the
// syntax: destinations, \uN fallbacks, code pages, escapes and paragraph breaks.

#include "DocumentLook.h"
#include "RtfReader.h"
#include "TestName.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>


namespace vizode::rtf::test {
namespace {

// One row of the tables below. It holds bare pointers to string literals, which live as long as
// the program, so GoogleTest can copy rows freely and a failure can still print them.
struct ReadCase {
    // Becomes part of the test's name through caseName. GoogleTest rejects duplicate names within
    // one instantiation, so two rows of the same table must not share a name.
    const char* name;
    // Handed to the reader as a C string, so its length ends at the first NUL. An input with a NUL
    // inside needs a QByteArray with an explicit length, as in the refusal test further down.
    const char* rtf;
    // One line per paragraph: a letter for the alignment, a bar, then the runs, each opened by its
    // family, size, switches and colour in angle brackets. Neighbouring text of equal format
    // shares one run, and an empty paragraph is the letter and bar alone: two final \par after "a"
    // give "L|<Courier New 12>a\nL|".
    const char* expected; // describe() of the document read, UTF-8
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ReadCase. Without it a failing row would be printed as the raw bytes of its pointers.
void PrintTo(const ReadCase& readCase, std::ostream* out)
{
    *out << readCase.name;
}

// Whole files in the manner of three writers: a word processor with its long header,
// a simple editor and an old rich-edit control.
const ReadCase WriterStyleCases[] = {
    {"word processor",
     R"({\rtf1\adeflang1025\ansi\ansicpg1251\uc1\adeff0\deff0\stshfdbch0\stshfloch0\stshfhich0\stshfbi0\deflang1049\deflangfe1049\themelang1049\themelangfe0\themelangcs0{\fonttbl{\f0\fbidi \froman\fcharset204\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f1\fbidi \fswiss\fcharset204\fprq2{\*\panose 020b0604020202020204}Arial;}
{\f39\fbidi \froman\fcharset0\fprq2 Times New Roman{\*\falt Times};}}{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red255\green0\blue0;}{\*\defchp \fs24\lang1049\langfe1033\langfenp1033 }{\stylesheet{\ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs24\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 \snext0 \sqformat \spriority0 Normal;}{\*\cs10 \additive \ssemihidden Default Paragraph Font;}}
{\*\rsidtbl \rsid1596766\rsid5462270}{\*\mmathPr\mmathFont34\mbrkBin0}{\info{\title Test}{\author User}{\operator User}{\creatim\yr2024\mo1\dy1\hr10\min0}{\version1}{\edmins0}{\nofpages1}{\nofwords3}{\nofchars20}}{\*\xmlnstbl {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}
\paperw11906\paperh16838\margl1701\margr850\margt1134\margb1134\gutter0\ltrsect 
\widowctrl\ftnbj\aenddoc\trackmoves0\trackrevisions0\viewkind1\viewscale100 \fet0\sectd \ltrsect\linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\qc \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs24\alang1025 \ltrch\fcs0 \fs24\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\rtlch\fcs1 \af1 \ltrch\fcs0 \b\f1\cf3\insrsid5462270 \'cf\'f0\'e8\'e2\'e5\'f2}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid5462270 , world}{\rtlch\fcs1 \af0 \ltrch\fcs0 \insrsid1596766 \par }
\pard \ltrpar\qr {\fs20\i\strike\cf2 right}{\par }})",
     "C|<Arial 12 b #ff0000>Привет<Times New Roman 12>, world\n"
     "R|<Times New Roman 10 i s #0000ff>right"},
    {"simple editor",
     "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}{\\f1\\fnil\\fcharset0 Courier New;}}\r\n"
     "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
     "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
     "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang1049\\'d2\\'e5\\'f1\\'f2 \\b\\'e6\\'e8\\'f0\\b0  \\i\\'ea\\'f3\\'f0\\'f1\\'e8\\'e2\\i0\\par\r\n"
     "\\pard\\sa200\\sl276\\slmult1\\qr\\cf1\\ul\\f1\\lang1033 right\\ulnone\\cf0\\par\r\n"
     "}\r\n",
     "L|<Calibri 11>Тест <Calibri 11 b>жир<Calibri 11> <Calibri 11 i>курсив\n"
     "R|<Courier New 11 u #ff0000>right"},
    {"old rich-edit control",
     "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fmodern\\fcharset204 Courier New;}}\r\n"
     "{\\colortbl\\red0\\green0\\blue0;}\r\n"
     "\\deflang1049\\pard\\plain\\f2\\fs24 \\'c0\\'ed\\'e0\\'eb\\'e8\\'e7\r\n"
     "\\par \\plain\\f2\\fs24\\b Bold\r\n"
     "\\par }",
     "L|<Courier New 12>Анализ\nL|<Courier New 12 b>Bold"},
};

const ReadCase SyntaxCases[] = {
    {"nested groups scope the formatting", R"({\rtf1 a{\b b{\i c}d}e})",
     "L|<Courier New 12>a<Courier New 12 b>b<Courier New 12 b i>c<Courier New 12 b>d"
     "<Courier New 12>e"},
    {"skipped destinations",
     R"({\rtf1 {\*\unknown hidden}{\info{\title T}}{\header H}{\footer F}{\pict\pngblip 89504e47}{\object{\objdata 0102}}{\*\generator Gen;}{\stylesheet{Normal;}}shown})",
     "L|<Courier New 12>shown"},
    {"bin data with braces inside a picture", "{\\rtf1 a{\\pict\\bin5 }{\\x}}b}",
     "L|<Courier New 12>ab"},
    {"bin data in the text", "{\\rtf1 a\\bin3 {{{b}", "L|<Courier New 12>ab"},
    {"escaped characters", R"({\rtf1 a\\b\{c\}d\~e\-f\_g})",
     "L|<Courier New 12>a\\b{c}d\u00a0e\u00adf\u2011g"},
    {"backslash before a line break is a paragraph", "{\\rtf1 a\\\nb\\\r\nc}",
     "L|<Courier New 12>a\nL|<Courier New 12>b\nL|<Courier New 12>c"},
    {"line breaks in the file are not text", "{\\rtf1 a\r\nb\nc\rd}", "L|<Courier New 12>abcd"},
    {"line and tab", R"({\rtf1 a\line b\tab c})", "L|<Courier New 12>a\u2028b\tc"},
    {"typographic control words", R"({\rtf1 \lquote a\rquote  \ldblquote b\rdblquote \emdash\endash\bullet})",
     "L|<Courier New 12>‘a’ “b”—–•"},
    {"unicode with one fallback byte", R"({\rtf1 \u1055?\u1088?})", "L|<Courier New 12>Пр"},
    {"unicode with two fallback bytes as hex", R"({\rtf1\uc2 \u8364\'80\'80x})", "L|<Courier New 12>€x"},
    {"unicode without fallback", R"({\rtf1\uc0 \u8364 x})", "L|<Courier New 12>€x"},
    {"negative unicode and surrogate pairs", R"({\rtf1 \u-10179?\u-8704? \u8594?})",
     "L|<Courier New 12>😀 →"},
    {"a group ends the fallback", R"({\rtf1 \u8364{x}})", "L|<Courier New 12>€x"},
    {"fallback count is scoped by groups", R"({\rtf1{\uc2 \u1055 ab}\u1056 cd})",
     "L|<Courier New 12>ПРd"},
    {"control words count as fallback", R"({\rtf1 \u1055\'3f\u1056\bullet x})", "L|<Courier New 12>ПРx"},
    {"lone surrogates become replacement characters", R"({\rtf1 \u-10179?a\u-8704?b})",
     "L|<Courier New 12>\ufffda\ufffdb"},
    {"alignments and \\pard", R"({\rtf1\pard\qc a\par\pard\qr b\par\qj c\par\pard d})",
     "C|<Courier New 12>a\nR|<Courier New 12>b\nJ|<Courier New 12>c\nL|<Courier New 12>d"},
    {"paragraph alignment taken at its \\par", R"({\rtf1 a\qr\par b})",
     "R|<Courier New 12>a\nR|<Courier New 12>b"},
    {"a final \\par ends the last paragraph", R"({\rtf1 a\par})", "L|<Courier New 12>a"},
    {"two final \\par leave one empty paragraph", R"({\rtf1 a\par\par})",
     "L|<Courier New 12>a\nL|"},
    {"\\plain returns to the default font",
     R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}}\deff0\f1\b\fs40 x\plain y})",
     "L|<Times New Roman 20 b>x<Arial 12>y"},
    {"colours and the automatic colour",
     R"({\rtf1{\colortbl;\red0\green128\blue0;}\cf1 g\cf0 n\cf7 x})",
     "L|<Courier New 12 #008000>g<Courier New 12>nx"},
    {"colour table without an automatic entry",
     R"({\rtf1{\colortbl\red0\green0\blue255;\red1\green2\blue3;}a\cf0 b\cf1 c})",
     "L|<Courier New 12>a<Courier New 12 #0000ff>b<Courier New 12 #010203>c"},
    {"underline and strike-out switches",
     R"({\rtf1 \ul a\ul0 b\uldb c\ulnone d\strike e\strike0 f\striked1 g})",
     "L|<Courier New 12 u>a<Courier New 12>b<Courier New 12 u>c<Courier New 12>d"
     "<Courier New 12 s>e<Courier New 12>f<Courier New 12 s>g"},
    {"bold and italic switches", R"({\rtf1 \b a\b0 b\i1 c\i0 d\b2 e})",
     "L|<Courier New 12 b>a<Courier New 12>b<Courier New 12 i>c<Courier New 12>d"
     "<Courier New 12 b>e"},
    {"font size in half points", R"({\rtf1 \fs17 a\fs b\fs0 c})",
     "L|<Courier New 8.5>a<Courier New 12>bc"},
    {"font name in code page 1251", R"({\rtf1{\fonttbl{\f0\fcharset204 \'cc\'ee\'e9;}}\f0 x})",
     "L|<Мой 12>x"},
    {"font table without groups",
     R"({\rtf1{\fonttbl\f0\fswiss Arial;\f1\froman Times New Roman;}\f1 a\f0 b})",
     "L|<Times New Roman 12>a<Arial 12>b"},
    {"font name without a semicolon", R"({\rtf1{\fonttbl{\f0 Arial}}\f0 a})", "L|<Arial 12>a"},
    {"field result shown, instruction skipped",
     R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "L|<Courier New 12>link"},
    {"list text shown, numbering definition skipped",
     R"({\rtf1{\*\pn\pnlvlblt{\pntxtb B}}{\pntext 1.\tab}item})", "L|<Courier New 12>1.\titem"},
    {"text after the outermost group is not read", R"({\rtf1 a}b{c})", "L|<Courier New 12>a"},
    {"unknown control words are ignored", R"({\rtf1 \foo12 a\bar-3 b\qzz c})",
     "L|<Courier New 12>abc"},
    {"leading blanks before the group", " \r\n\t{\\rtf1 x}", "L|<Courier New 12>x"},
    {"alignment of a group closed before \\par", R"({\rtf1{\pard\qc centred}\par{\qr right}})",
     "C|<Courier New 12>centred\nR|<Courier New 12>right"},
    {"alignment at \\par after text outside the group", R"({\rtf1{\qc a}b\par c})",
     "L|<Courier New 12>ab\nL|<Courier New 12>c"},
    {"hidden text is one invisible object", R"({\rtf1 a{\v hidden}b\v c\v0 d})",
     "L|<Courier New 12>a\ufffcb\ufffcd"},
    {"each group of hidden text is an object", R"({\rtf1 a{\v b}{\v c}d})",
     "L|<Courier New 12>a\ufffc\ufffcd"},
    {"table cells without a trailing tab",
     R"({\rtf1\trowd\cellx100\cellx200\cellx300 a\cell\cell c\cell\row\trowd d\cell\row})",
     "L|<Courier New 12>a\t\tc\nL|<Courier New 12>d"},
    {"unicode half of \\upr", R"({\rtf1 a{\upr{\'cf}{\*\ud{\u1055?}}}b})",
     "L|<Courier New 12>aПb"},
    {"unicode half of \\upr in the font table",
     R"({\rtf1{\fonttbl{\upr{\f0 Ansi;}{\*\ud{\f0 \u1052?\u1086?\u1081?;}}}}\f0 x})",
     "L|<Мой 12>x"},
};

// \'xx in each font character set decodes in that set's code page.
const ReadCase CodePageCases[] = {
    {"no code page reads as 1252", R"({\rtf1 \'e9\'80})", "L|<Courier New 12>é€"},
    {"ansicpg 1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'e8})", "L|<Courier New 12>Пи"},
    {"raw 8-bit text in the code page", "{\\rtf1\\ansicpg1251 \xcf\xe8}", "L|<Courier New 12>Пи"},
    {"font charset wins over ansicpg",
     R"({\rtf1\ansicpg1252{\fonttbl{\f0\fcharset204 Arial;}{\f1\fcharset0 Arial;}}\f0 \'e0\f1 \'e0})",
     "L|<Arial 12>аà"},
    {"charset 0", R"({\rtf1\ansicpg1251{\fonttbl{\f0\fcharset0 A;}}\f0 \'e9})", "L|<A 12>é"},
    {"charset 238 central European", R"({\rtf1{\fonttbl{\f0\fcharset238 A;}}\f0 \'b9\'9a})", "L|<A 12>ąš"},
    {"charset 161 Greek", R"({\rtf1{\fonttbl{\f0\fcharset161 A;}}\f0 \'e1\'e2})", "L|<A 12>αβ"},
    {"charset 162 Turkish", R"({\rtf1{\fonttbl{\f0\fcharset162 A;}}\f0 \'fd\'f0})", "L|<A 12>ığ"},
    {"charset 186 Baltic", R"({\rtf1{\fonttbl{\f0\fcharset186 A;}}\f0 \'e0\'e8})", "L|<A 12>ąč"},
    {"charset 177 Hebrew", R"({\rtf1{\fonttbl{\f0\fcharset177 A;}}\f0 \'e0\'e1})", "L|<A 12>אב"},
    {"charset 178 Arabic", R"({\rtf1{\fonttbl{\f0\fcharset178 A;}}\f0 \'c7\'e1})", "L|<A 12>ال"},
    {"charset 204 Cyrillic", R"({\rtf1{\fonttbl{\f0\fcharset204 A;}}\f0 \'b9\'a8\'b8})", "L|<A 12>№Ёё"},
    {"charset 128 Japanese", R"({\rtf1{\fonttbl{\f0\fcharset128 A;}}\f0 \'93\'fa\'96\'7b})", "L|<A 12>日本"},
    {"Japanese trail byte as plain text", R"({\rtf1{\fonttbl{\f0\fcharset128 A;}}\f0 \'83A\'83C})", "L|<A 12>アイ"},
    {"charset 129 Korean", R"({\rtf1{\fonttbl{\f0\fcharset129 A;}}\f0 \'b0\'a1})", "L|<A 12>가"},
    {"charset 134 simplified Chinese", R"({\rtf1{\fonttbl{\f0\fcharset134 A;}}\f0 \'c4\'e3})", "L|<A 12>你"},
    {"charset 136 traditional Chinese", R"({\rtf1{\fonttbl{\f0\fcharset136 A;}}\f0 \'a4\'a4})", "L|<A 12>中"},
    {"a truncated double-byte character is dropped", R"({\rtf1{\fonttbl{\f0\fcharset128 A;}}\f0 x\'93})", "L|<A 12>x"},
    {"the default font's charset applies without \\f",
     R"({\rtf1\deff1{\fonttbl{\f0\fcharset0 A;}{\f1\fcharset204 B;}}\'e0})", "L|<B 12>а"},
    {"cpg overrides the charset", R"({\rtf1{\fonttbl{\f0\fcharset0\cpg1251 A;}}\f0 \'e0})", "L|<A 12>а"},
    {"bullet of a symbol font", R"({\rtf1{\fonttbl{\f0\fcharset2 Symbol;}{\f1 A;}}\f0\'b7\f1\'b7})",
     "L|<Symbol 12>•<A 12>·"},
    {"byte 0x98 of code page 1251", R"({\rtf1\ansicpg1251 a\'98b})", "L|<Courier New 12>a�b"},
};

// The fixture is empty because a row needs no shared state. It exists so that one test body can
// serve the three tables, each instantiated under its own prefix.
class RtfReaderTable : public testing::TestWithParam<ReadCase> {};

// Runs once per row: the RTF is read into a new document, which is then flattened to text by
// describe(). One string comparison thus covers characters, paragraph breaks, alignment and run
// formats together.
TEST_P(RtfReaderTable, ReadsTheDocument)
{
    // A new document for each row, so no format or alignment can carry over from the row before.
    auto document = analysisDocument();
    // An ASSERT, since after a refusal the document would still be empty and the comparison below
    // would only add a misleading second failure. The view does not own the bytes, which is fine
    // for literals.
    ASSERT_TRUE(RtfReader().read(QByteArrayView(GetParam().rtf), document.get()));
    EXPECT_EQ(describe(*document), GetParam().expected);
}

// Turns a row into its test name. The row names contain blanks and backslashes, which GoogleTest
// does not accept in test names, so the three instantiations cannot do without it.
const testsupport::CaseName caseName;

INSTANTIATE_TEST_SUITE_P(WriterStyles, RtfReaderTable, testing::ValuesIn(WriterStyleCases), caseName);
INSTANTIATE_TEST_SUITE_P(Syntax, RtfReaderTable, testing::ValuesIn(SyntaxCases), caseName);
// These rows depend on which code page wins. Byte E0 is a Cyrillic letter under charset 204 and
// "à" under charset 0, so the row that switches from \f0 to \f1 shows the decoder following the
// font, not \ansicpg. In a double-byte set the second byte may be a plain letter: \'83 followed by
// "A" is one Japanese character.
INSTANTIATE_TEST_SUITE_P(CodePages, RtfReaderTable, testing::ValuesIn(CodePageCases), caseName);

// Analysis files that are not RTF at all: the reader must say so and leave the document
// exactly as it was, so that the caller can fall back to plain text.
TEST(RtfReader, RefusesWhatIsNotRtfAndLeavesTheDocumentAlone)
{
    // Near misses as well as plain text. "{\rt" stops one letter short, capitals do not count, and
    // only blanks may precede the brace: the syntax table accepts those, while a letter, a NUL or
    // a byte order mark is refused here. The values are QByteArray so that the NUL row can state
    // its length of 10, without which it would be empty.
    const std::pair<const char*, QByteArray> notRtf[] = {
        {"zero bytes", QByteArray()},
        {"blanks only", QByteArray(" \r\n\t ")},
        {"a brace alone", QByteArray("{")},
        {"the header cut before its last letter", QByteArray("{\\rt")},
        {"ASCII text", QByteArray("Hello")},
        {"code page 1251 text", QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2\r\n")},
        {"UTF-8 text", QByteArray("Иванов: анализ")},
        {"the header in capitals", QByteArray("{\\RTF1 x}")},
        {"a letter before the header", QByteArray("x{\\rtf1 x}")},
        {"a NUL byte before the header", QByteArray("\0{\\rtf1 x}", 10)},
        {"a UTF-8 byte order mark before the header", QByteArray("\xef\xbb\xbf{\\rtf1 x}")},
    };
    for (const auto& [name, data] : notRtf) {
        // The loop runs inside one test, so without the trace a failure would not tell which input
        // caused it.
        SCOPED_TRACE(name);
        auto document = analysisDocument();
        // Bold, centred text differs from an empty document in content, alignment and format, so a
        // reader that cleared or reset anything before refusing would be noticed.
        build(*document, {{Qt::AlignHCenter, {{"keep", {.bold = true}}}}});
        const std::string before = describe(*document);
        // The static check and read() have to agree: a caller may ask first or simply try to read.
        EXPECT_FALSE(RtfReader::looksLikeRtf(data));
        EXPECT_FALSE(RtfReader().read(data, document.get()));
        // The refusal has to come before the first change to the document, because the caller
        // still owns what was in it.
        EXPECT_EQ(describe(*document), before);
    }
}

TEST(RtfReader, ReplacesTheWholeContentInOneUndoStep)
{
    auto document = analysisDocument();
    // Two paragraphs with different alignments and run formats, so that undo must bring back the
    // paragraph break and both kinds of format, not just the words.
    build(*document, {{Qt::AlignRight, {{"old ", {.family = "Arial", .bold = true}}}},
                      {Qt::AlignHCenter, {{"text", {.italic = true}}}}});
    // Building the content may itself have left undo steps. With the stacks emptied, the reading
    // is the only thing left to undo.
    document->clearUndoRedoStacks();
    const std::string before = describe(*document);

    ASSERT_TRUE(RtfReader().read(QByteArrayView("{\\rtf1 new\\par second}"), document.get()));
    // The old right alignment and bold Arial must not leak into the new text either.
    EXPECT_EQ(describe(*document), "L|<Courier New 12>new\nL|<Courier New 12>second");

    // One undo takes the whole reading back.
    document->undo();
    EXPECT_EQ(describe(*document), before);
    // Shows that the reading was exactly one step. Had clearing and inserting been separate steps,
    // the first undo would have left another one available.
    EXPECT_FALSE(document->isUndoAvailable());
}

// Looks at the stored properties themselves, because describe() reports "Courier New 12" for text
// that has no font of its own, and so cannot tell an inherited font from one written into the run.
TEST(RtfReader, TextWithoutFormatKeepsTheDocumentDefaultFont)
{
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(QByteArrayView("{\\rtf1\\ansi plain}"), document.get()));
    // The first fragment of the first paragraph. The input must contain some text, since an empty
    // paragraph has no fragment to take a format from.
    const QTextCharFormat format = document->begin().begin().fragment().charFormat();
    EXPECT_TRUE(format.fontFamilies().toStringList().isEmpty());
    // An absent property is what lets the text follow the document's default font; a stored size
    // would pin it, even at the same value.
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontPointSize));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight));
    // No brush means no colour was set, so the text is drawn in the default text colour rather
    // than in a fixed black.
    EXPECT_EQ(format.foreground().style(), Qt::NoBrush);
}

TEST(RtfReader, AlignmentOfAnEmptyDocumentIsReset)
{
    auto document = analysisDocument();
    // Right alignment is set up first because a text document keeps one paragraph even when all
    // text is removed, and that paragraph can retain its old alignment.
    build(*document, {{Qt::AlignRight, {{"x", {}}}}});
    // A header with nothing after it is still valid RTF, so this counts as a successful read of an
    // empty document, unlike the refusals above.
    ASSERT_TRUE(RtfReader().read(QByteArrayView("{\\rtf1}"), document.get()));
    EXPECT_EQ(describe(*document), "L|");
    // One is the smallest count a text document can have; a second block would mean the reader had
    // added a paragraph for no text.
    EXPECT_EQ(document->blockCount(), 1);
}

} // namespace
} // namespace vizode::rtf::test
