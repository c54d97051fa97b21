#include "AnalysisDocument.h"
#include "AnalysisErrors.h"
#include "AreaFixture.h"

#include <CodePage1251.h>
#include <RtfFormat.h>
#include <RtfWriter.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextBlock>

#include <cstring>

#include <unistd.h>

namespace vizode::analysis::test {

namespace {

const QByteArray formattedRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}"
    "\\f0\\fs24 \\b Bold\\b0  \\cf1 red\\cf0  \\'cf\\'f0\\par Second\\par}";

// "Привет" and "мир" in code page 1251.
const QByteArray privet = "\xcf\xf0\xe8\xe2\xe5\xf2";
const QByteArray mir = "\xec\xe8\xf0";

QStringList paragraphs(const QTextDocument* document)
{
    QStringList texts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        texts.append(block.text());
    return texts;
}

QTextCharFormat formatAt(const QTextDocument* document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(document));
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

QFont shownFont(const QTextDocument* document, int position)
{
    return formatAt(document, position).font().resolve(document->defaultFont());
}

// A device that delivers some bytes and then fails, like a disk error in mid-file.
class FailingDevice : public QIODevice {
public:
    FailingDevice() { open(QIODevice::ReadOnly); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_delivered)
            return -1;
        m_delivered = true;
        const qint64 count = std::min<qint64>(maxSize, 5);
        std::memcpy(data, "{\\rtf", count);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool m_delivered = false;
};

} // namespace

class CompanionLoad : public AreaFixture {
protected:
    // Loads for the results file X.txt in the test folder, after some editing.
    void loadAfterEditing(const QString& resultsName = QStringLiteral("X.txt"))
    {
        typeSomething();
        commands.loadCompanion(path(resultsName));
    }

    void expectFreshDocument()
    {
        EXPECT_FALSE(document()->isUndoAvailable());
        EXPECT_FALSE(document()->isRedoAvailable());
        EXPECT_FALSE(document()->isModified());
        EXPECT_EQ(area->textCursor().position(), 0);
    }
};

TEST_F(CompanionLoad, RtfCompanionReplacesTheDocument)
{
    writeFile(QStringLiteral("X.txt"), "results");
    writeFile(QStringLiteral("X.rtf"), formattedRtf);
    loadAfterEditing();

    const QStringList texts = paragraphs(document());
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.at(0), QStringLiteral("Bold red Пр"));
    EXPECT_EQ(texts.at(1), QStringLiteral("Second"));
    EXPECT_FALSE(document()->toPlainText().contains(QStringLiteral("previous")));
    EXPECT_EQ(formatAt(document(), 0).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(document(), 5).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(document(), 5).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(shownFont(document(), 0).family(), QStringLiteral("Arial"));
    expectFreshDocument();
}

TEST_F(CompanionLoad, PlainTextCompanionIsCodePage1251ParagraphsInTheAreaFont)
{
    // Every line-break convention ends a paragraph; a blank line stays an empty paragraph.
    writeFile(QStringLiteral("X.rtf"),
              privet + "\r\n" + mir + "\rthird\nfourth\r\n\r\nlast");
    // A format left at the caret must not colour the loaded text.
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    area->setCurrentCharFormat(bold);
    loadAfterEditing();

    EXPECT_EQ(paragraphs(document()),
              (QStringList{QStringLiteral("Привет"), QStringLiteral("мир"), QStringLiteral("third"),
                           QStringLiteral("fourth"), QString(), QStringLiteral("last")}));
    for (int position : {0, 8, 20}) {
        SCOPED_TRACE(position);
        const QFont font = shownFont(document(), position);
        EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
        EXPECT_EQ(font.pixelSize(), 16);
        EXPECT_NE(font.weight(), QFont::Bold);
        EXPECT_FALSE(font.italic());
    }
    expectFreshDocument();
}

TEST_F(CompanionLoad, EmptyCompanionGivesAnEmptyDocument)
{
    writeFile(QStringLiteral("X.rtf"), QByteArray());
    loadAfterEditing();
    EXPECT_TRUE(document()->isEmpty());
    expectFreshDocument();
}

TEST_F(CompanionLoad, MissingCompanionEmptiesTheArea)
{
    writeFile(QStringLiteral("X.txt"), "results");
    loadAfterEditing();
    EXPECT_TRUE(document()->isEmpty());
    expectFreshDocument();
}

TEST_F(CompanionLoad, FolderNamedLikeTheCompanionIsNoCompanion)
{
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("X.rtf")));
    loadAfterEditing();
    EXPECT_TRUE(document()->isEmpty());
    expectFreshDocument();
}

TEST_F(CompanionLoad, DotInTheFolderIsNoExtension)
{
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("a.b")));
    writeFile(QStringLiteral("a.b/X.rtf"), "plain " + mir);
    writeFile(QStringLiteral("a.rtf"), "wrong file");
    loadAfterEditing(QStringLiteral("a.b/X"));
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("plain мир"));
}

TEST_F(CompanionLoad, EachLoadReplacesTheWholeDocument)
{
    writeFile(QStringLiteral("A.rtf"), "first");
    writeFile(QStringLiteral("B.rtf"), formattedRtf);
    commands.loadCompanion(path(QStringLiteral("A.txt")));
    commands.loadCompanion(path(QStringLiteral("B.txt")));
    commands.loadCompanion(path(QStringLiteral("A.txt")));
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("first"));
    // Plain text after an RTF document still shows in the area's own font.
    EXPECT_EQ(shownFont(document(), 0).family(), QStringLiteral("Courier New"));
    EXPECT_EQ(shownFont(document(), 0).pixelSize(), 16);
    expectFreshDocument();
}

TEST_F(CompanionLoad, UnreadableCompanionKeepsThePreviousDocument)
{
    if (geteuid() != 0) {
        writeFile(QStringLiteral("X.rtf"), "secret");
        QFile::setPermissions(path(QStringLiteral("X.rtf")), QFileDevice::Permissions());
    } else {
        // File permissions do not stop the superuser, but a write-only kernel attribute
        // refuses every reader.
        const QString writeOnly = QStringLiteral("/sys/bus/pci/rescan");
        if (!QFileInfo(writeOnly).isFile())
            GTEST_SKIP() << "no file here that the superuser cannot read";
        ASSERT_TRUE(QFile::link(writeOnly, path(QStringLiteral("X.rtf"))));
    }
    typeSomething();
    try {
        commands.loadCompanion(path(QStringLiteral("X.txt")));
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  QStringLiteral("Cannot open file ") + path(QStringLiteral("X.rtf")));
    }
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("previous document"));
    EXPECT_TRUE(document()->isUndoAvailable());
}

TEST(AnalysisBytes, ReadErrorInMidFileIsFailedToLoadStream)
{
    FailingDevice device;
    try {
        readAnalysisBytes(device);
        FAIL() << "no error";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "Failed to Load Stream");
    }
}

// Every byte decodes through the program's one code-page table.
TEST(AnalysisBytes, DecodesEveryByteOfCodePage1251)
{
    QByteArray all;
    QString expected;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        all.append(char(byte));
        expected.append(QChar(codepage::fromCodePage1251(static_cast<unsigned char>(byte))));
    }
    EXPECT_EQ(decodeAnalysisText(all), expected);
}

TEST(AnalysisBytes, ByteWithoutACharacterIsTheReplacementCharacter)
{
    EXPECT_EQ(decodeAnalysisText("a\x98" "b"), QStringLiteral("a\uFFFDb"));
}

TEST_F(CompanionLoad, CompanionAboveTheLimitIsRefusedBeforeReading)
{
    // A sparse file: its size is all that is looked at.
    writeFile(QStringLiteral("X.rtf"), "{\\rtf1 big}");
    {
        QFile file(path(QStringLiteral("X.rtf")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(MaxAnalysisBytes + 1));
    }
    typeSomething();
    QElapsedTimer timer;
    timer.start();
    try {
        commands.loadCompanion(path(QStringLiteral("X.txt")));
        FAIL() << "no error";
    } catch (const AnalysisError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Файл анализа больше 64 МБ и не может быть загружен"));
    }
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("previous document"));
    EXPECT_TRUE(document()->isUndoAvailable());
    EXPECT_TRUE(document()->isModified());
}

TEST(AnalysisBytes, DeviceOfUnknownSizeIsCutOffAtTheLimit)
{
    // A sequential device says nothing of its size: the limit is checked as it is read.
    class EndlessDevice : public QIODevice {
    public:
        EndlessDevice() { open(QIODevice::ReadOnly); }
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char* data, qint64 maxSize) override
        {
            std::memset(data, 'a', std::size_t(maxSize));
            return maxSize;
        }
        qint64 writeData(const char*, qint64) override { return -1; }
    } device;
    EXPECT_THROW(readAnalysisBytes(device), AnalysisError);
}

TEST_F(CompanionLoad, CompanionOfManyShortLinesLoadsInBoundedTimeAndParagraphs)
{
    // 4 million empty lines: each paragraph costs a text document hundreds of bytes and
    // builds in quadratic time at this count, so past the limit on paragraphs the line
    // breaks become line separators. The time limit only catches a return of the old
    // cost (minutes), with room for a loaded machine.
    constexpr int LineCount = 4000000;
    writeFile(QStringLiteral("X.rtf"), "text" + QByteArray(LineCount, '\n'));
    QElapsedTimer timer;
    timer.start();
    commands.loadCompanion(path(QStringLiteral("X.txt")));
    EXPECT_LT(timer.elapsed(), 60000);
    // The last paragraph's line separators go on in continuation blocks, which are not
    // paragraphs of their own, and short paragraphs share blocks, in which a line
    // separator or paragraph mark ends a paragraph; every line break is kept.
    int paragraphCount = 0;
    qsizetype characters = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.userState() != rtf::ContinuationBlockState)
            ++paragraphCount;
        characters += block.length() - 1;
        if (block.blockFormat().boolProperty(rtf::JoinedParagraphsProperty)) {
            const qsizetype ends = block.text().count(QChar(0x2028));
            paragraphCount += int(ends);
            characters -= ends;
        }
        // Past the height bound a joined paragraph begins after a mark instead (the file
        // has no word joiner of its own).
        const qsizetype marks = block.text().count(QChar(rtf::ParagraphMark));
        paragraphCount += int(marks);
        characters -= marks;
    }
    EXPECT_EQ(paragraphCount, rtf::MaxParagraphs);
    EXPECT_EQ(characters + paragraphCount - 1, 4 + LineCount);
    EXPECT_EQ(document()->begin().text(), QStringLiteral("text"));
}

TEST_F(CompanionLoad, PlainTextCompanionIsGivenToTheAreaInBoundedBlocks)
{
    // A word of a million letters took the area 30 s to lay out as one block; a plain-text
    // companion is split into blocks as an RTF one is, and keeps its text.
    const QByteArray word(1000000, 'a');
    const QByteArray words = QByteArray("word ").repeated(100000);
    writeFile(QStringLiteral("X.rtf"), word + "\r\n" + words);
    commands.loadCompanion(path(QStringLiteral("X.txt")));

    QStringList joined;
    int longestBlock = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        longestBlock = std::max(longestBlock, block.length() - 1);
        if (block.userState() == rtf::ContinuationBlockState && !joined.isEmpty())
            joined.last() += block.text();
        else
            joined.append(block.text());
    }
    // Fixed here rather than taken from the bounds: what the area lays out at once.
    EXPECT_LE(longestBlock, 20000);
    EXPECT_LE(document()->begin().length() - 1, 2000);
    ASSERT_EQ(joined.size(), 2);
    EXPECT_TRUE(joined[0] == QString::fromLatin1(word));
    EXPECT_TRUE(joined[1] == QString::fromLatin1(words));
}

TEST_F(AreaFixture, ClearAtStartUpLeavesAnEmptyUnmodifiedAreaWithoutHistory)
{
    area->setPlainText(QStringLiteral("meAnalysis"));
    typeSomething();
    commands.clearAtStartUp();
    EXPECT_TRUE(document()->isEmpty());
    EXPECT_FALSE(document()->isModified());
    EXPECT_FALSE(document()->isUndoAvailable());
}

TEST_F(AreaFixture, AreaSettings)
{
    EXPECT_EQ(area->objectName(), QStringLiteral("meAnalysis"));
    EXPECT_EQ(document()->defaultFont().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(document()->defaultFont().pixelSize(), 16);
    EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(area->lineWrapMode(), QTextEdit::WidgetWidth);
    EXPECT_TRUE(area->acceptRichText());
    EXPECT_EQ(area->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(CompanionLoad, LineBreakTypedAmongJoinedShortParagraphsIsSavedAsALineBreak)
{
    // Past the first thousand, short paragraphs share blocks in which a line separator
    // ends a paragraph; Shift+Enter typed there is still a line break of its paragraph,
    // and Enter a paragraph break.
    QByteArray data("{\\rtf1 ");
    for (int index = 0; index < 1200; ++index)
        data += "p" + QByteArray::number(index) + "\\par ";
    writeFile(QStringLiteral("X.rtf"), data + '}');
    commands.loadCompanion(path(QStringLiteral("X.txt")));
    ASSERT_LT(document()->blockCount(), 1200);

    struct Typed {
        const char* paragraph;
        Qt::KeyboardModifiers modifiers;
        const char* written;
    };
    const Typed cases[] = {{"p1100", Qt::ShiftModifier, "p11\\line 00"},
                           {"p1150", Qt::NoModifier, nullptr},
                           {"p1199", Qt::ShiftModifier, "p11\\line 99"}};
    for (const Typed& typed : cases) {
        SCOPED_TRACE(typed.paragraph);
        const QTextCursor found = document()->find(QString::fromLatin1(typed.paragraph));
        ASSERT_FALSE(found.isNull());
        QTextCursor cursor(document());
        cursor.setPosition(found.selectionStart() + 3);
        area->setTextCursor(cursor);
        QTest::keyClick(area, Qt::Key_Return, typed.modifiers);
    }
    const QByteArray written = rtf::RtfWriter().write(document());
    for (const Typed& typed : cases) {
        if (typed.written != nullptr) {
            EXPECT_TRUE(written.contains(typed.written)) << typed.written;
        }
    }
    // The file's paragraphs: the 1 200 read and the one Enter began.
    EXPECT_EQ(written.count("\\par\r\n"), 1201);
}

} // namespace vizode::analysis::test
