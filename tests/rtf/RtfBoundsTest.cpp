// Documents built to make the analysis area lay out one huge block: each is read within
// the bounds of RtfFormat.h (runs per block and per document, block length, word
// length), keeps all its text, shown and hidden, and is written back with its own
// paragraphs. Judged by the shape of the result, not by time.

#include "DocumentLook.h"
#include "RtfFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TestName.h"

#include <QTextBlock>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vizode::rtf::test {
namespace {

struct BoundsCase {
    const char* name;
    std::function<QByteArray()> make;
    std::function<QString()> shown;  // the paragraphs' shown text, joined with '\n'
    std::function<QString()> hidden; // every piece of hidden text, in order
};

void PrintTo(const BoundsCase& bounds, std::ostream* out)
{
    *out << bounds.name;
}

QByteArray repeated(const QByteArray& piece, int count, const QByteArray& prefix = "{\\rtf1 ")
{
    QByteArray data = prefix;
    for (int index = 0; index < count; ++index)
        data += piece;
    return data + '}';
}

QString numbers(int count)
{
    QString text;
    for (int index = 0; index < count; ++index)
        text += QString::number(index);
    return text;
}

const std::vector<BoundsCase>& boundsCases()
{
    static const std::vector<BoundsCase> cases = {
        {"one paragraph of 40 000 runs", [] { return repeated("{\\b ab }{\\i cd }", 20000); },
         [] { return QStringLiteral("ab cd ").repeated(20000); }, [] { return QString(); }},
        {"100 000 runs of different sizes",
         [] {
             QByteArray data("{\\rtf1 ");
             for (int index = 0; index < 100000; ++index)
                 data += "\\fs" + QByteArray::number(2 + index % 3275) + " x";
             return data + '}';
         },
         [] { return QString(100000, u'x'); }, [] { return QString(); }},
        {"4 000 paragraphs at the largest size", [] { return repeated("x\\par ", 4000, "{\\rtf1\\fs3276 "); },
         [] {
             QStringList paragraphs(4000, QStringLiteral("x"));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"100 000 letters at the largest size", [] { return repeated("x ", 50000, "{\\rtf1\\fs3276 "); },
         [] { return QStringLiteral("x ").repeated(50000); }, [] { return QString(); }},
        {"400 000 line breaks", [] { return repeated("a\\line ", 400000); },
         [] { return QStringLiteral("a\u2028").repeated(400000); }, [] { return QString(); }},
        {"one word of 1 MB", [] { return repeated("abcdefghij", 100000); },
         [] { return QStringLiteral("abcdefghij").repeated(100000); }, [] { return QString(); }},
        {"one paragraph of 100 000 words", [] { return repeated("word ", 100000); },
         [] { return QStringLiteral("word ").repeated(100000); }, [] { return QString(); }},
        {"200 000 hidden-text groups",
         [] {
             QByteArray data("{\\rtf1 ");
             for (int index = 0; index < 200000; ++index)
                 data += "{\\v " + QByteArray::number(index) + '}';
             return data + '}';
         },
         [] { return QString(); }, [] { return numbers(200000); }},
        {"hidden and shown text alternating", [] { return repeated("{\\v h}s", 100000); },
         [] { return QString(100000, u's'); }, [] { return QString(100000, u'h'); }},
        {"6 000 paragraphs of 20 runs", [] { return repeated(QByteArray("{\\b a}{\\i b}").repeated(10) + "\\par ", 6000); },
         [] {
             QStringList paragraphs(6000, QStringLiteral("ab").repeated(10));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"100 000 paragraphs of one letter", [] { return repeated("a\\par ", 100000); },
         [] {
             QStringList paragraphs(100000, QStringLiteral("a"));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"the text's own zero-width space and word joiner past the height",
         [] { return repeated("x\\par ", 4000, "{\\rtf1\\fs3276 ").chopped(1) + "a\\u8203?b\\u8288?c\\line d}"; },
         [] {
             QStringList paragraphs(4000, QStringLiteral("x"));
             paragraphs.append(QStringLiteral("a\u200Bb\u2060c\u2028d"));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"100 000 paragraphs of two alternating alignments", [] { return repeated("\\qc a\\par\\ql b\\par ", 50000); },
         [] {
             QStringList paragraphs;
             for (int index = 0; index < 50000; ++index)
                 paragraphs << QStringLiteral("a") << QStringLiteral("b");
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"100 000 paragraphs with a line break each", [] { return repeated("a\\line b\\par ", 100000); },
         [] {
             QStringList paragraphs(100000, QStringLiteral("a\u2028b"));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
        {"50 000 paragraphs of one bold letter", [] { return repeated("{\\b a}\\par ", 50000); },
         [] {
             QStringList paragraphs(50000, QStringLiteral("a"));
             return paragraphs.join(u'\n');
         },
         [] { return QString(); }},
    };
    return cases;
}

// The paragraphs' shown text, continuation blocks joined to the block before them and
// the marks of line breaks past the height bound read as the line breaks they stand for.
QString shownParagraphs(const QTextDocument& document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin() && block.userState() != ContinuationBlockState)
            text += u'\n';
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.objectType() == HiddenTextObject)
                continue;
            QString piece = fragment.fragment().text();
            if (block.blockFormat().boolProperty(JoinedParagraphsProperty))
                piece.replace(QChar(0x2028), u'\n');
            if (format.boolProperty(LineBreakMarkProperty)) {
                piece.replace(QChar(ParagraphMark), u'\n');
                piece.replace(QChar(LineBreakMark), QChar(0x2028));
            }
            text += piece;
        }
    }
    return text;
}

QString hiddenText(const QTextDocument& document)
{
    QString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.objectType() == HiddenTextObject)
                text += format.stringProperty(HiddenTextProperty).repeated(fragment.fragment().length());
        }
    }
    return text;
}

struct Shape {
    int mostFragmentsInABlock = 0;
    qsizetype fragments = 0;
    int longestBlock = 0;
    int longestWord = 0;
    int blocks = 0;
    // Characters times their height squared: a line's worth of characters, 1 000 pixels
    // wide, counts about a thousand times its height.
    double sizedArea = 0;
    // Lines the area must give room to whatever its width: blocks and line separators.
    qsizetype lines = 0;
};

Shape shapeOf(const QTextDocument& document)
{
    Shape shape;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        ++shape.blocks;
        int fragments = 0;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            ++fragments;
        shape.fragments += fragments;
        shape.mostFragmentsInABlock = std::max(shape.mostFragmentsInABlock, fragments);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const double points = fragment.fragment().charFormat().fontPointSize();
            const double pixels = points > 0 ? points * 96 / 72 : 16;
            shape.sizedArea += pixels * pixels * fragment.fragment().length();
        }
        const QString text = block.text();
        shape.lines += 1 + text.count(QChar(0x2028));
        shape.longestBlock = std::max(shape.longestBlock, int(text.size()));
        int word = 0;
        for (const QChar character : text) {
            word = (character == u' ' || character == u'\t' || character == QChar(0x2028)) ? 0 : word + 1;
            shape.longestWord = std::max(shape.longestWord, word);
        }
    }
    return shape;
}

class RtfBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(RtfBounds, HostileDocumentStaysWithinTheBoundsWithAllItsText)
{
    const QByteArray data = GetParam().make();
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(data, document.get()));

    // What the area lays out at once, fixed here rather than taken from RtfFormat.h, so
    // that a bound raised there far enough to freeze the window fails this test: a block
    // of 20 000 formats took seconds, a word of 1 MB forty.
    constexpr int MostFragmentsInABlock = 1000;
    constexpr int LongestBlock = 20000;
    constexpr int LongestWord = 2000;
    const Shape shape = shapeOf(*document);
    const qsizetype mostFragments = std::max<qsizetype>(40000, data.size() / 32) + 2 * shape.blocks;
    EXPECT_LE(shape.mostFragmentsInABlock, MostFragmentsInABlock);
    EXPECT_LE(shape.fragments, mostFragments);
    EXPECT_LE(shape.longestBlock, LongestBlock);
    EXPECT_LE(shape.longestWord, LongestWord);
    // The layout hangs past 8 388 607 pixels of height; 4 000 lines at the largest
    // size reach it. The characters' share of wrapped lines must stay well below.
    EXPECT_LE(shape.sizedArea / 1000, 4000000.0);
    EXPECT_LE(shape.lines * 20, 4000000);
    // A block costs the area some 600 bytes: past a first thousand, no more than one
    // per 60 bytes of file keeps a file of short paragraphs under ten times its size.
    EXPECT_LE(shape.blocks, 2000 + data.size() / 60);
    // What the area's layout costs, at some 600 bytes a block and 60 a line: within a
    // fixed 2 MB and 6 times the file, so that with the text, its fragments and the
    // fonts the whole area stays under ten times it.
    const qsizetype layoutBytes = 600 * qsizetype(shape.blocks) + 60 * shape.lines;
    EXPECT_LE(layoutBytes, 2 * 1024 * 1024 + 6 * data.size())
        << shape.blocks << " blocks and " << shape.lines << " lines for " << data.size() << " bytes";

    const auto first = [](const QString& text) { return text.left(40).toStdString(); };
    EXPECT_EQ(first(shownParagraphs(*document)), first(GetParam().shown()));
    EXPECT_TRUE(shownParagraphs(*document) == GetParam().shown());
    EXPECT_EQ(first(hiddenText(*document)), first(GetParam().hidden()));
    EXPECT_TRUE(hiddenText(*document) == GetParam().hidden());

    // Written and read again: the same paragraphs, no break added where a block was split.
    auto again = analysisDocument();
    ASSERT_TRUE(RtfReader().read(RtfWriter().write(document.get()), again.get()));
    EXPECT_TRUE(shownParagraphs(*again) == GetParam().shown());
    EXPECT_TRUE(hiddenText(*again) == GetParam().hidden());
}

INSTANTIATE_TEST_SUITE_P(Documents, RtfBounds, testing::ValuesIn(boundsCases()), testsupport::CaseName());

TEST(RtfBoundsContinuation, EnterInAContinuationBlockIsAParagraphBreakOfItsOwn)
{
    // A word of 2 500 letters: blocks of 1 000, 1 000 and 500, written as one paragraph.
    // Enter typed in the middle block is the user's break and is written as one.
    const QString word = QString(2500, u'a');
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read("{\\rtf1\\qc " + word.toLatin1() + "\\par}", document.get()));
    ASSERT_EQ(document->blockCount(), 3);
    EXPECT_EQ(document->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(document->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Position 1 501 is letter 1 500: each block boundary takes a position.
    QTextCursor cursor(document.get());
    cursor.setPosition(1501);
    cursor.insertBlock();
    auto again = analysisDocument();
    ASSERT_TRUE(RtfReader().read(RtfWriter().write(document.get()), again.get()));
    const QStringList paragraphs = shownParagraphs(*again).split(u'\n');
    ASSERT_EQ(paragraphs.size(), 2);
    EXPECT_EQ(paragraphs[0].size(), 1500);
    EXPECT_EQ(paragraphs[1].size(), 1000);
}

TEST(RtfBoundsJoinedParagraphs, EnterAndEditingInAJoinedBlockKeepEveryParagraph)
{
    // Paragraphs past the first thousand share blocks. Enter typed inside one of them
    // splits it as in any other block, text typed over a paragraph end joins two, and
    // every other paragraph comes back through save and load as it was.
    QStringList paragraphs;
    for (int index = 0; index < 3000; ++index)
        paragraphs.append(QStringLiteral("p") + QString::number(index));
    QByteArray data("{\\rtf1 ");
    for (const QString& paragraph : paragraphs)
        data += paragraph.toLatin1() + "\\par ";
    auto document = analysisDocument();
    ASSERT_TRUE(RtfReader().read(data + '}', document.get()));
    ASSERT_LT(document->blockCount(), 1200);

    const auto startOf = [&](int paragraph) {
        const QTextCursor found = document->find(QStringLiteral("p") + QString::number(paragraph) + QChar(0x2028));
        EXPECT_FALSE(found.isNull());
        return found.selectionStart();
    };
    QTextCursor cursor(document.get());
    cursor.setPosition(startOf(2500) + 2);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("x"));
    cursor.setPosition(startOf(2700) + 5);
    cursor.setPosition(startOf(2701), QTextCursor::KeepAnchor); // the paragraph's end
    cursor.insertText(QStringLiteral("y"));

    QStringList expected = paragraphs;
    expected[2700] = QStringLiteral("p2700y") + expected[2701];
    expected.removeAt(2701);
    expected[2500] = QStringLiteral("p2");
    expected.insert(2501, QStringLiteral("x500"));
    auto again = analysisDocument();
    ASSERT_TRUE(RtfReader().read(RtfWriter().write(document.get()), again.get()));
    EXPECT_TRUE(savedParagraphs(*again) == expected);
    EXPECT_EQ(savedParagraphs(*again).mid(2495, 10), expected.mid(2495, 10));
}

} // namespace
} // namespace vizode::rtf::test
