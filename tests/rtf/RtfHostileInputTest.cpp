// Inputs no writer would produce: each must give a document, without a crash or a
// hang, and the document must still be writable.

#include "DocumentLook.h"
#include "RtfFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TestName.h"

#include <QElapsedTimer>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace vizode::rtf::test {
namespace {

struct HostileCase {
    const char* name;
    std::function<QByteArray()> make;
    // The text expected, or nullptr when any text will do.
    const char* text;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

QByteArray repeated(const char* piece, int count, const char* prefix = "{\\rtf1 ",
                    const char* suffix = "")
{
    QByteArray data(prefix);
    const QByteArray unit(piece);
    data.reserve(data.size() + unit.size() * count + qsizetype(strlen(suffix)));
    for (int index = 0; index < count; ++index)
        data += unit;
    return data + suffix;
}

QByteArray randomBytes(unsigned seed, int size, std::string_view alphabet)
{
    std::mt19937 generator(seed);
    QByteArray data("{\\rtf1 ");
    for (int index = 0; index < size; ++index) {
        if (alphabet.empty())
            data += char(generator() & 0xFF);
        else
            data += alphabet[generator() % alphabet.size()];
    }
    return data;
}

const std::vector<HostileCase>& hostileCases()
{
    static const std::vector<HostileCase> cases = {
        {"rtf header alone", [] { return QByteArray("{\\rtf1"); }, ""},
        {"rtf header with a backslash at the end", [] { return QByteArray("{\\rtf1 a\\"); }, "a"},
        {"hex escape at the end", [] { return QByteArray("{\\rtf1 a\\'"); }, "a"},
        {"hex escape with one digit at the end", [] { return QByteArray("{\\rtf1 a\\'4"); }, "a"},
        {"hex escape without digits", [] { return QByteArray("{\\rtf1 a\\'zz}"); }, "azz"},
        {"100 000 opening braces", [] { return repeated("{", 100000); }, ""},
        {"1 000 000 opening braces", [] { return repeated("{", 1000000); }, ""},
        {"deep nesting closed again with text",
         [] { return repeated("{", 5000, "{\\rtf1 ") + "x" + repeated("}", 5000, "") + "y}"; },
         "xy"},
        {"100 000 closing braces", [] { return repeated("}", 100000, "{\\rtf1 a"); }, "a"},
        {"bin beyond the end", [] { return QByteArray("{\\rtf1 a\\bin99999 {}\\par b"); }, "a"},
        {"bin with the largest number", [] { return QByteArray("{\\rtf1 a\\bin99999999999999999999 x}"); }, "a"},
        {"bin with a negative length", [] { return QByteArray("{\\rtf1 a\\bin-5 b}"); }, "ab"},
        {"unicode huge", [] { return QByteArray("{\\rtf1 \\u99999999999999999999?x}"); }, "\ufffdx"},
        {"unicode very negative", [] { return QByteArray("{\\rtf1 \\u-99999999?x}"); }, "\ufffdx"},
        {"unicode control characters", [] { return QByteArray("{\\rtf1 a\\u0?\\u13?\\u8233?b\\u64976?}"); }, "a\nb\ufffd"},
        {"unicode fallback count huge", [] { return QByteArray("{\\rtf1\\uc2147483647 \\u65 abc}"); }, "A"},
        {"unicode at the end", [] { return QByteArray("{\\rtf1 \\u-10179"); }, "\ufffd"},
        {"huge font size and numbers",
         [] { return QByteArray("{\\rtf1\\fs99999999999 a\\f-2147483648 b\\cf99999999999 c\\ansicpg-1 d}"); },
         "abcd"},
        {"control word of 100 000 letters", [] { return repeated("a", 100000, "{\\rtf1 \\"); }, ""},
        {"parameter of 100 000 digits", [] { return repeated("9", 100000, "{\\rtf1 \\fs", " x}"); }, "x"},
        {"font table of 100 000 fonts",
         [] {
             QByteArray data("{\\rtf1{\\fonttbl");
             for (int index = 0; index < 100000; ++index)
                 data += "{\\f" + QByteArray::number(index) + "\\fcharset204 Font"
                     + QByteArray::number(index) + ";}";
             return data + "}\\f99999 x}";
         },
         "x"},
        {"colour table of 100 000 colours",
         [] { return repeated("\\red1\\green2\\blue3;", 100000, "{\\rtf1{\\colortbl", "}\\cf99999 x}"); },
         "x"},
        {"100 000 paragraphs", [] { return repeated("\\par ", 100000); }, nullptr},
        {"unterminated font table", [] { return QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'93"); }, ""},
        {"unterminated skipped destination", [] { return QByteArray("{\\rtf1 a{\\*\\x b"); }, "a"},
        {"nul bytes in text", [] { return QByteArray("{\\rtf1 a\0b}", 11); }, "ab"},
        {"frame marks as unicode", [] { return QByteArray("{\\rtf1 a\\u-560?\\u-559?b}"); }, "a\ufffd\ufffdb"},
        {"utf-8 code page with a paragraph separator",
         [] { return QByteArray("{\\rtf1\\ansicpg65001 a\xe2\x80\xa9" "b\xef\xb7\x90}"); }, "a\u2028b\ufffd"},
    };
    return cases;
}

class RtfHostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(RtfHostileInput, GivesADocument)
{
    const QByteArray data = GetParam().make();
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(data, document.get()));
    if (GetParam().text != nullptr) {
        EXPECT_EQ(rawText(*document).toStdString(), GetParam().text);
    }
    EXPECT_FALSE(RtfWriter().write(document.get()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, RtfHostileInput, testing::ValuesIn(hostileCases()),
                         testsupport::CaseName());

// 50 000 faces, each used once: a text document compares a new format with every
// earlier one that has the same hash, and formats that differ only in their face all
// had one hash, so this took minutes. The reader keeps the work per run independent of
// the number of faces; the limit only catches a return of the quadratic time, with room
// for a loaded machine (it reads in well under a second). Each face has a paragraph of
// its own, so that only the document's bound on runs stops new faces: past it the text
// goes on in the last face.
TEST(RtfManyFonts, ReadInBoundedTime)
{
    constexpr int FontCount = 50000;
    QByteArray data("{\\rtf1{\\fonttbl");
    for (int index = 0; index < FontCount; ++index)
        data += "{\\f" + QByteArray::number(index) + "\\fcharset0 Face" + QByteArray::number(index) + ";}";
    data += "}";
    for (int index = 0; index < FontCount; ++index)
        data += "\\f" + QByteArray::number(index) + " x\\par ";
    data += "}";
    const int runsAllowed = std::max<int>(MinDocumentRuns, int(data.size() / BytesPerDocumentRun));
    ASSERT_LT(runsAllowed, FontCount);

    auto document = analysisDocument();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(RtfReader().read(data, document.get()));
    const qint64 readMs = timer.elapsed();
    EXPECT_EQ(rawText(*document), QStringLiteral("x\n").repeated(FontCount - 1) + u'x');
    const QByteArray written = RtfWriter().write(document.get());
    EXPECT_LT(timer.elapsed(), 20000) << "reading took " << readMs << " ms";
    EXPECT_NE(written.indexOf("Face" + QByteArray::number(runsAllowed - 1) + ";"), -1);
    EXPECT_EQ(written.indexOf("Face" + QByteArray::number(runsAllowed) + ";"), -1);
}

TEST(RtfManyParagraphs, AreKeptAsLineSeparatorsPastTheLimit)
{
    // Each paragraph costs a text document hundreds of bytes: past the limit the breaks
    // stay in the last paragraph as line separators, and no text is lost.
    const QByteArray data = repeated("a\\par ", MaxParagraphs + 5000);
    auto document = analysisDocument();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(RtfReader().read(data, document.get()));
    EXPECT_LT(timer.elapsed(), 30000);
    const QStringList paragraphs = savedParagraphs(*document);
    EXPECT_EQ(paragraphs.size(), MaxParagraphs);
    // The file's final \par ends the last paragraph, past the limit as well.
    EXPECT_EQ(paragraphs.last(), QStringLiteral("a\u2028").repeated(5000) + u'a');
}

TEST(RtfManyParagraphs, DocumentsAtTheLimitAreStableThroughSaveAndLoad)
{
    // A file ends its last paragraph with \par: at the limit that \par must still end the
    // paragraph, not become a line separator that every save and load adds again.
    for (const int count : {MaxParagraphs - 1, MaxParagraphs, MaxParagraphs + 1}) {
        SCOPED_TRACE(count);
        auto document = analysisDocument();
        QStringList lines;
        for (int index = 0; index < count; ++index)
            lines.append(QString::number(index));
        document->setPlainText(lines.join(u'\n'));

        // The texts are compared whole, and their ends shown where they differ.
        const auto ending = [](const QString& text) { return text.right(24).toStdString(); };
        auto once = analysisDocument();
        ASSERT_TRUE(RtfReader().read(RtfWriter().write(document.get()), once.get()));
        if (count <= MaxParagraphs) {
            EXPECT_EQ(ending(savedText(*once)), ending(savedText(*document)));
            EXPECT_TRUE(savedText(*once) == savedText(*document));
        } else {
            EXPECT_EQ(savedText(*once).right(18).toStdString(), "99998\n99999\u2028" "100000");
        }
        auto twice = analysisDocument();
        ASSERT_TRUE(RtfReader().read(RtfWriter().write(once.get()), twice.get()));
        EXPECT_EQ(ending(savedText(*twice)), ending(savedText(*once)));
        EXPECT_TRUE(savedText(*twice) == savedText(*once));
    }
}

TEST(RtfRandomInput, RandomBytesGiveADocument)
{
    // Pure noise, and noise drawn from RTF's own syntax characters, which reaches far
    // more of the reader's states.
    const std::string_view alphabets[] = {
        "",
        "{}\\\\\\'*;0123456789-abfilpqrsu \r\n\xcf",
        "{}\\'ubinfcharsetfonttblcolortbl0123456789;-?",
    };
    for (unsigned seed = 1; seed <= 30; ++seed) {
        for (const std::string_view alphabet : alphabets) {
            SCOPED_TRACE(seed);
            const QByteArray data = randomBytes(seed, 50000, alphabet);
            auto document = analysisDocument();
            ASSERT_TRUE(RtfReader().read(data, document.get()));
            const QByteArray rewritten = RtfWriter().write(document.get());
            auto again = analysisDocument();
            ASSERT_TRUE(RtfReader().read(rewritten, again.get()));
            EXPECT_EQ(rawText(*again), rawText(*document));
        }
    }
}

} // namespace
} // namespace vizode::rtf::test
