/*
 * Runs the popup menu's commands on a real text area, with scripted dialogs in place of the font
 * dialog. A test selects text, may queue a font answer, calls the command, then reads back
 * formats, text, focus and undo state. With no answer queued the dialog counts as cancelled, yet
 * the call is still recorded with the font it was opened with. Several tests first put the focus
 * on the other control, because the font dialog and Paste move it to the area while alignment,
 * Select All and Cut leave it alone.
 */
#include "AreaFixture.h"

#include <RtfWriter.h>

#include <QClipboard>
#include <QTextBlock>

#include <utility>

namespace vizode::analysis::test {

namespace {

QTextCharFormat formatAt(QTextDocument* document, int position)
{
    // A cursor reports the format of the character before it, hence the step past the one asked
    // about: position 6 puts the cursor at 7 and reads the "R".
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

} // namespace

class PopupCommands : public AreaFixture {
protected:
    // "plain RED big" where "RED" is red bold Arial 20 pt and "big" is 30 pixels high.
    void fillSample()
    {
        // The offsets the tests rely on: "plain " is 0 to 5, "RED" 6 to 8, the space 9 and "big"
        // 10 to 12, 13 characters in all.
        QTextCursor cursor(document());
        cursor.insertText(QStringLiteral("plain "));
        QTextCharFormat red;
        red.setForeground(QColor(255, 0, 0));
        red.setFontWeight(QFont::Bold);
        red.setFontFamilies({QStringLiteral("Arial")});
        red.setFontPointSize(20);
        cursor.insertText(QStringLiteral("RED"), red);
        // The empty format is passed explicitly; without it the space would take on the red bold
        // format before it.
        cursor.insertText(QStringLiteral(" "), QTextCharFormat());
        QTextCharFormat big;
        // QTextCharFormat has no setter for a size in pixels, so the property is set directly.
        big.setProperty(QTextFormat::FontPixelSize, 30);
        cursor.insertText(QStringLiteral("big"), big);
        // With the history emptied, undo being available later means that the command under test
        // changed the document.
        document()->clearUndoRedoStacks();
    }

    void select(int start, int end)
    {
        // The anchor goes to start and the caret to end, so equal values give a bare caret. The
        // area sees the selection only once the cursor is handed to it.
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }

    // Differs from the sample in family, size, colour and style, and is not bold, so a stretch
    // that kept its old format shows up.
    static dialogs::FontChoice italicBlueTimes()
    {
        QFont font(QStringLiteral("Times New Roman"));
        font.setPointSizeF(14);
        font.setItalic(true);
        font.setUnderline(true);
        font.setStrikeOut(true);
        return {font, QColor(0, 0, 255)};
    }
};

TEST_F(PopupCommands, FontOfSelectWithNothingSelectedDoesNothing)
{
    fillSample();
    showWithFocusElsewhere();
    select(2, 2);
    // This answer would change the text if the dialog opened; the empty call list shows that it
    // never did.
    dialogs.fontAnswers.push_back(italicBlueTimes());
    commands.miFontClick();
    EXPECT_TRUE(dialogs.fontCalls.empty());
    EXPECT_TRUE(other->hasFocus());
    EXPECT_FALSE(document()->isUndoAvailable());
}

TEST_F(PopupCommands, FontOfSelectShowsTheSelectionsAttributes)
{
    fillSample();
    struct Case {
        int start;
        const char* family;
        bool bold;
        qreal pointSize;
        int pixelSize;
        QColor colour;
    };
    const QColor windowText = area->palette().color(QPalette::Text);
    // QFont gives -1 for the size unit that is not in use: the 20 point word has pixel size -1,
    // and text sized in pixels has point size -1.
    const Case cases[] = {
        {0, "Courier New", false, -1, 16, windowText}, // no format of its own: the area's font
        {6, "Arial", true, 20, -1, QColor(255, 0, 0)},
        {10, "Courier New", false, -1, 30, windowText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        select(c.start, c.start + 2);
        // No answer is queued, so each call is a cancel that leaves the sample intact for the next
        // case.
        commands.miFontClick();
        ASSERT_FALSE(dialogs.fontCalls.empty());
        const dialogs::FontChoice shown = dialogs.fontCalls.back();
        EXPECT_EQ(shown.font.family(), QString::fromUtf8(c.family));
        EXPECT_EQ(shown.font.bold(), c.bold);
        EXPECT_EQ(shown.font.pointSizeF(), c.pointSize);
        EXPECT_EQ(shown.font.pixelSize(), c.pixelSize);
        EXPECT_EQ(shown.colour, c.colour);
    }
}

TEST_F(PopupCommands, FontOfSelectCancelledChangesNothingButTheFocus)
{
    fillSample();
    showWithFocusElsewhere();
    const QString htmlBefore = document()->toHtml();
    select(3, 9);
    commands.miFontClick();
    EXPECT_EQ(dialogs.fontCalls.size(), 1u);
    EXPECT_EQ(document()->toHtml(), htmlBefore);
    EXPECT_FALSE(document()->isUndoAvailable());
    EXPECT_TRUE(area->hasFocus());
}

TEST_F(PopupCommands, FontOfSelectConfirmedUnchangedLeavesTheDocumentAsItWas)
{
    fillSample();
    // Plain text, a bold red word, and a selection across three different stretches.
    for (const auto& [start, end] : {std::pair{0, 5}, std::pair{6, 9}, std::pair{3, 12}}) {
        SCOPED_TRACE(start);
        const QByteArray before = rtf::RtfWriter().write(document());
        select(start, end);
        commands.miFontClick(); // cancelled: records what the dialog was opened with
        ASSERT_FALSE(dialogs.fontCalls.empty());
        // Hands the dialog's opening values back as the user's choice. Over 3 to 12 the text mixes
        // three formats, so applying that single font to all of it would flatten them and alter
        // the written RTF.
        dialogs.fontAnswers.push_back(dialogs.fontCalls.back());
        commands.miFontClick(); // OK with nothing touched
        EXPECT_EQ(rtf::RtfWriter().write(document()), before);
        EXPECT_FALSE(document()->isUndoAvailable());
    }
}

TEST_F(PopupCommands, FontOfSelectConfirmedAppliesToTheSelectionOnly)
{
    fillSample();
    showWithFocusElsewhere();
    // From inside "plain" to inside "big": three differently formatted stretches.
    select(3, 12);
    dialogs.fontAnswers.push_back(italicBlueTimes());
    commands.miFontClick();
    EXPECT_TRUE(area->hasFocus());

    for (int position = 0; position < 13; ++position) {
        SCOPED_TRACE(position);
        const QTextCharFormat format = formatAt(document(), position);
        // The end is exclusive: 3 to 11 must change, while 12, the "g" of "big", keeps its 30
        // pixels.
        const bool selected = position >= 3 && position < 12;
        EXPECT_EQ(format.fontItalic(), selected);
        EXPECT_EQ(format.fontUnderline(), selected);
        EXPECT_EQ(format.fontStrikeOut(), selected);
        if (!selected)
            continue;
        EXPECT_EQ(format.fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
        EXPECT_EQ(format.fontPointSize(), 14);
        // The old size in pixels is gone, so the text is drawn and written at 14 points.
        EXPECT_FALSE(format.hasProperty(QTextFormat::FontPixelSize));
        // The chosen font has normal weight, so "RED" has to lose its bold as well as gain the new
        // attributes.
        EXPECT_NE(format.fontWeight(), QFont::Bold);
        EXPECT_EQ(format.foreground().color(), QColor(0, 0, 255));
    }
    EXPECT_EQ(formatAt(document(), 12).property(QTextFormat::FontPixelSize).toInt(), 30);
    // The selection stays, and one UnDo takes the whole change back.
    EXPECT_EQ(area->textCursor().selectionStart(), 3);
    EXPECT_EQ(area->textCursor().selectionEnd(), 12);
    commands.miUnDoClick();
    EXPECT_FALSE(formatAt(document(), 6).fontItalic());
    EXPECT_EQ(formatAt(document(), 6).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatAt(document(), 10).property(QTextFormat::FontPixelSize).toInt(), 30);
}

TEST_F(PopupCommands, AlignmentCoversEveryParagraphTheSelectionTouches)
{
    struct Case {
        void (AnalysisCommands::*command)();
        Qt::Alignment expected;
    };
    // Left comes last because it is also the default: run after Right, it has to undo a visible
    // alignment to pass.
    const Case cases[] = {
        {&AnalysisCommands::miCenterClick, Qt::AlignHCenter},
        {&AnalysisCommands::miRightClick, Qt::AlignRight},
        {&AnalysisCommands::miLeftClick, Qt::AlignLeft},
    };
    // Paragraphs start at 0, 4, 8 and 14, so 5 to 10 touches only the second and third, and the
    // caret at 16 lies in the fourth.
    area->setPlainText(QStringLiteral("one\ntwo\nthree\nfour"));
    showWithFocusElsewhere();
    Qt::Alignment untouched = document()->findBlockByNumber(3).blockFormat().alignment();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.expected));
        // From inside "two" to inside "three".
        select(5, 10);
        (commands.*c.command)();
        EXPECT_EQ(document()->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignLeft);
        EXPECT_EQ(document()->findBlockByNumber(1).blockFormat().alignment(), c.expected);
        EXPECT_EQ(document()->findBlockByNumber(2).blockFormat().alignment(), c.expected);
        EXPECT_EQ(document()->findBlockByNumber(3).blockFormat().alignment(), untouched);
        EXPECT_EQ(document()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
        EXPECT_TRUE(other->hasFocus());
    }
    // With only the caret, its own paragraph.
    select(16, 16);
    commands.miRightClick();
    EXPECT_EQ(document()->findBlockByNumber(3).blockFormat().alignment(), Qt::AlignRight);
}

TEST_F(PopupCommands, ClipboardCommandsAndSelectAll)
{
    area->setPlainText(QStringLiteral("abc def"));
    showWithFocusElsewhere();
    // Emptied first, so text left from earlier cannot pass for the result of Copy.
    QApplication::clipboard()->clear();

    commands.miSelectAllClick();
    EXPECT_EQ(area->textCursor().selectedText(), QStringLiteral("abc def"));
    EXPECT_TRUE(other->hasFocus());

    select(0, 3);
    commands.miCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("abc def"));

    select(3, 7);
    commands.miCutClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" def"));
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("abc"));
    EXPECT_TRUE(other->hasFocus());

    // A bare caret at the start, so Paste inserts the " def" just cut before "abc" and replaces
    // nothing.
    select(0, 0);
    commands.miPasteClick();
    EXPECT_EQ(document()->toPlainText(), QStringLiteral(" defabc"));
    EXPECT_TRUE(area->hasFocus());

    // Paste and Cut are separate undo steps, taken back newest first: one call removes the pasted
    // text, the next restores what was cut.
    commands.miUnDoClick();
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("abc"));
    commands.miUnDoClick();
    EXPECT_EQ(document()->toPlainText(), QStringLiteral("abc def"));
}

} // namespace vizode::analysis::test
