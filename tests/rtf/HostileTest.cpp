// Inputs that once broke the reader: each gives its text, which survives the writer.

#include "RtfFormat.h"
#include "RtfReader.h"
#include "RtfWriter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace vizode::rtf::test {
namespace {

// The paragraphs' text with each piece of hidden text shown as "[its text]", so that
// two pieces merged into one read differently from two kept apart.
QString paragraphs(const QTextDocument& document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.charFormat().objectType() != HiddenTextObject) {
                text += piece.text();
                continue;
            }
            const QString hidden = piece.charFormat().stringProperty(HiddenTextProperty);
            for (qsizetype count = piece.length(); count > 0; --count)
                text += u'[' + hidden + u']';
        }
        texts.append(text);
    }
    return texts.join(u'\n');
}

TEST(RtfFoundInputs, GiveTheirTextAndSurviveTheWriter)
{
    const std::vector<std::tuple<std::string, QByteArray, QString>> rows = {
        // The Shift-JIS converter stood in for an undecodable byte with the control
        // character SUB, which the writer then dropped.
        {"undecodable byte in a Shift-JIS font",
         QByteArray("{\\rtf{\\fonttbl{\\f1\\fcharset128}}\\f1\xff"), QString(QChar(0xFFFD))},
        {"undecodable bytes among letters in a Shift-JIS font",
         QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset128 x;}}\\f1 a\xff\x80\xa0 b}"),
         QString::fromUtf16(u"a\uFFFD\uFFFD\uFFFD b")},
        // \u-4 is U+FFFC, the mark a QTextDocument keeps for an embedded object; the
        // writer leaves such marks out, so the reader must not let one in as text.
        {"object mark as unicode", QByteArray("{\\rtf\\u-4"), QString(QChar(0xFFFD))},
        {"object mark as UTF-8 among letters",
         QByteArray("{\\rtf1\\ansicpg65001 a\xef\xbf\xbc" "b}"), QString::fromUtf16(u"a\uFFFDb")},
        // The bytes of a double-byte font wait for the character's second byte; the
        // first group of hidden text ended with its bytes still waiting, and the second
        // group's text joined them as one piece.
        {"two hidden groups side by side in a double-byte font",
         QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1\\fcharset204 Arial;}}"
                    "\\f0 x{\\v , }{\\v Y}z\\par}"),
         QStringLiteral("x[, ][Y]z")},
        // DEL read in a font not yet defined was kept as text; written as the byte it
        // is under the font's later Shift-JIS set, the converter stood in for it with
        // SUB, read as U+FFFD. Like the other control characters it is not text.
        {"DEL before its font turns out Shift-JIS",
         QByteArray("{\\rtf\\f\x7f\\fonttbl\\f\\fcharset128"), QString()},
        {"DEL among letters, as a byte and as \\u127, in Shift-JIS and ANSI fonts",
         QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset128 J;}}"
                    "a\x7f" "b\\u127?c\\f1 d\x7f" "e\\u127?f}"),
         QStringLiteral("abcdef")},
        // Hidden text past the bound on runs in a block waits for the block's end; the
        // next paragraph's first hidden group in the same format went on waiting too, and
        // was moved to the end of its own block.
        {"hidden text past a block's bound on runs, then a paragraph of its own",
         QByteArray("{\\rtf1 ") + QByteArray("{\\v h}").repeated(MaxRunsPerBlock + 100)
             + "\\par {\\v a}x{\\v b}}",
         QStringLiteral("[h]").repeated(MaxRunsPerBlock) + u'[' + QString(100, u'h') + QStringLiteral("]\n[a]x[b]")},
    };
    for (const auto& [name, bytes, text] : rows) {
        SCOPED_TRACE(name);
        QTextDocument document;
        ASSERT_TRUE(RtfReader().read(bytes, &document));
        EXPECT_EQ(paragraphs(document).toStdString(), text.toStdString());
        QTextDocument again;
        ASSERT_TRUE(RtfReader().read(RtfWriter().write(&document), &again));
        EXPECT_EQ(paragraphs(again).toStdString(), text.toStdString());
    }
}

} // namespace
} // namespace vizode::rtf::test
