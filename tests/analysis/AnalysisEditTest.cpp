// Editing across the edge of a block of joined short paragraphs (past the first thousand
// paragraphs of a file): whatever the key, every paragraph end stays a paragraph end and
// every line break a line break, judged by the RTF saved afterwards.

#include "AnalysisCommands.h"
#include "AnalysisDocument.h"
#include "AnalysisEdit.h"
#include "ScriptedDialogs.h"
#include "TestName.h"

#include <RtfFormat.h>
#include <RtfReader.h>
#include <RtfWriter.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace vizode::analysis::test {
namespace {

// 1 500 paragraphs "pN" (the last 500 joined into shared blocks), then one paragraph with
// a line break of its own, "x\line y", which takes a block of its own, then 100 paragraphs
// "qN", joined again after the first of them.
QByteArray mixedDocument()
{
    QByteArray data("{\\rtf1 ");
    for (int index = 0; index < 1500; ++index)
        data += "p" + QByteArray::number(index) + "\\par ";
    data += "x\\line y\\par ";
    for (int index = 0; index < 100; ++index)
        data += "q" + QByteArray::number(index) + "\\par ";
    return data + '}';
}

qsizetype count(const QByteArray& rtf, const QByteArray& word)
{
    // A control word ends at a space or any other non-letter.
    qsizetype found = 0;
    for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
        const qsizetype after = at + word.size();
        if (after >= rtf.size() || !std::isalpha(static_cast<unsigned char>(rtf[after])))
            ++found;
    }
    return found;
}

struct EditCase {
    const char* name;
    // Sets the area's cursor (and selection) and presses the keys; lineBlock is the block
    // that holds "x\ly", the only line break of the file.
    std::function<void(AnalysisEdit&, const QTextBlock& lineBlock)> edit;
    int paragraphsRemoved; // paragraph ends the edit removes
    int lineBreaks;        // \line left in the file
};

void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

void place(AnalysisEdit& area, int position, int anchor = -1)
{
    QTextCursor cursor(area.document());
    cursor.setPosition(anchor >= 0 ? anchor : position);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    area.setTextCursor(cursor);
}

// A command of the area's popup menu, as the window gives it.
void fromMenu(AnalysisEdit& area, void (AnalysisCommands::*command)())
{
    testsupport::ScriptedDialogs dialogs;
    dialogs::FileDialogSettings saveDialog;
    AnalysisCommands commands(&area, dialogs, saveDialog, &area);
    (commands.*command)();
}

const std::vector<EditCase>& editCases()
{
    static const std::vector<EditCase> cases = {
        {"Backspace joins the line break's block to the shared block before it",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.position());
             QTest::keyClick(&area, Qt::Key_Backspace);
         },
         1, 1},
        {"Delete joins the line break's block to the shared block before it",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.position() - 1);
             QTest::keyClick(&area, Qt::Key_Delete);
         },
         1, 1},
        {"Backspace joins the shared block after it to the line break's block",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.next().position());
             QTest::keyClick(&area, Qt::Key_Backspace);
         },
         1, 1},
        {"Delete joins the shared block after it to the line break's block",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.next().position() - 1);
             QTest::keyClick(&area, Qt::Key_Delete);
         },
         1, 1},
        {"a letter typed over a selection from the line break's block into the next",
         [](AnalysisEdit& area, const QTextBlock& line) {
             // From after "x" (its line break included) to after the "q" of "q0".
             place(area, line.next().position() + 1, line.position() + 1);
             QTest::keyClick(&area, Qt::Key_Z);
         },
         1, 0},
        {"a selection from the shared block into the line break's block pasted over",
         [](AnalysisEdit& area, const QTextBlock& line) {
             QApplication::clipboard()->setText(QStringLiteral("P"));
             place(area, line.position() + 1, line.position() - 2);
             area.paste();
         },
         1, 1},
        {"Ctrl+X over a selection from the line break's block into the next",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.next().position() + 1, line.position() + 1);
             QTest::keyClick(&area, Qt::Key_X, Qt::ControlModifier);
         },
         1, 0},
        {"the menu's Cut over a selection from the line break's block into the next",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.next().position() + 1, line.position() + 1);
             fromMenu(area, &AnalysisCommands::miCutClick);
         },
         1, 0},
        {"the menu's Cut over a selection from the shared block into the line break's block",
         [](AnalysisEdit& area, const QTextBlock& line) {
             place(area, line.position() + 1, line.position() - 2);
             fromMenu(area, &AnalysisCommands::miCutClick);
         },
         1, 1},
        {"the menu's Paste over a selection from the shared block into the line break's block",
         [](AnalysisEdit& area, const QTextBlock& line) {
             QApplication::clipboard()->setText(QStringLiteral("P"));
             place(area, line.position() + 1, line.position() - 2);
             fromMenu(area, &AnalysisCommands::miPasteClick);
         },
         1, 1},
    };
    return cases;
}

class AnalysisEditAcrossSharedBlocks : public testing::TestWithParam<EditCase> {};

TEST_P(AnalysisEditAcrossSharedBlocks, KeepsParagraphEndsAndLineBreaks)
{
    AnalysisEdit area;
    area.resize(400, 300);
    ASSERT_TRUE(rtf::RtfReader().read(mixedDocument(), area.document()));
    const QByteArray before = rtf::RtfWriter().write(area.document());
    ASSERT_EQ(count(before, "\\line"), 1);
    QTextBlock line = area.document()->begin();
    while (line.isValid() && line.text() != QStringLiteral("x\u2028y"))
        line = line.next();
    ASSERT_TRUE(line.isValid());
    ASSERT_FALSE(line.blockFormat().boolProperty(rtf::JoinedParagraphsProperty));
    ASSERT_TRUE(line.previous().blockFormat().boolProperty(rtf::JoinedParagraphsProperty));
    ASSERT_TRUE(line.next().blockFormat().boolProperty(rtf::JoinedParagraphsProperty));

    GetParam().edit(area, line);

    const QByteArray after = rtf::RtfWriter().write(area.document());
    EXPECT_EQ(count(after, "\\line"), GetParam().lineBreaks);
    EXPECT_EQ(count(after, "\\par"), count(before, "\\par") - GetParam().paragraphsRemoved);
}

INSTANTIATE_TEST_SUITE_P(Edits, AnalysisEditAcrossSharedBlocks, testing::ValuesIn(editCases()),
                         testsupport::CaseName());

} // namespace
} // namespace vizode::analysis::test
