/*
 * Drives the command that saves the analysis text as RTF and checks the resulting file, the
 * settings the dialog was shown with, and the state of the text area. The fixture's constructor
 * fills the document and selects a range; a test then queues an answer for the dialog, runs the
 * command, and compares the file with what RtfWriter gives for the same document. A successful
 * save empties the undo history, while a cancelled or failed one must leave the text, history and
 * selection as they were. The last two tests call the function that proposes the file name
 * directly, without a document or a dialog.
 */
#include "AnalysisErrors.h"
#include "AreaFixture.h"

#include <RtfReader.h>
#include <RtfWriter.h>

#include <QDir>
#include <QFileInfo>
#include <QTextBlock>

namespace vizode::analysis::test {

class SaveAnalysis : public AreaFixture {
protected:
    SaveAnalysis()
    {
        // The trailing slash matters: the tests and the command build paths by appending names
        // such as "Results/old.rtf" straight to this string.
        exeDir = directory.path() + u'/';
        QDir(directory.path()).mkdir(QStringLiteral("Results"));
        QTextCursor cursor(document());
        cursor.insertText(QStringLiteral("Заключение: "));
        // The bold run gives the round-trip test some formatting to look for: "Заключение: " takes
        // positions 0 to 12, so the bold word spans 12 to 17.
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("норма"), bold);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("second line"));
        select(3, 8);
        // Checks the starting condition. Without a history to lose, the later checks that a save
        // empties or keeps it would prove nothing.
        EXPECT_TRUE(document()->isUndoAvailable());
    }

    // The anchor goes to the start and the cursor to the end, so start must not exceed end if
    // typing is to continue from the right-hand side. The area takes the selection only at
    // setTextCursor(); moving the local cursor alone does not show in it.
    void select(int start, int end)
    {
        QTextCursor cursor(document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
    }

    // The caller must take the HTML before running the command. The fixed 3 and 8 match the
    // selection made in the constructor, so a test that selects something else cannot use this
    // helper.
    void expectAreaUntouched(const QString& html)
    {
        EXPECT_EQ(document()->toHtml(), html);
        EXPECT_TRUE(document()->isUndoAvailable());
        EXPECT_EQ(area->textCursor().selectionStart(), 3);
        EXPECT_EQ(area->textCursor().selectionEnd(), 8);
    }

    // The answer has to be queued before the click, because the command asks the dialog while it
    // runs. The chosen name is handed back so that the caller can read the file in the same
    // expression.
    QString saveTo(const QString& chosen, const QString& stem = QStringLiteral("1234"))
    {
        dialogs.saveAnswers.push_back(chosen);
        commands.mmSaveAnalysisClick(exeDir, stem);
        return chosen;
    }

    QString exeDir;
};

TEST_F(SaveAnalysis, SetsOnlyTitleAndNameOfTheSharedDialog)
{
    // As a chart export leaves the dialog.
    saveDialog.filter = QStringLiteral("GIF Files (*.gif)|*.GIF");
    saveDialog.initialDir = exeDir + QStringLiteral("Results");
    saveDialog.enableSizing = true;
    saveDialog.hideReadOnly = true;
    // No answer is queued, so the dialog counts as cancelled; the settings it was shown with are
    // recorded all the same.
    commands.mmSaveAnalysisClick(exeDir, QStringLiteral("1234"));

    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    const dialogs::FileDialogSettings& shown = dialogs.saveCalls.front();
    EXPECT_EQ(shown.title, QStringLiteral("Запись результатов выполнения методики Шульте-Горбова в rtf.файл"));
    EXPECT_EQ(shown.fileName, exeDir + QStringLiteral("Results/1234 Vizode.rtf"));
    EXPECT_EQ(shown.filter, QStringLiteral("GIF Files (*.gif)|*.GIF"));
    EXPECT_EQ(shown.initialDir, exeDir + QStringLiteral("Results"));
    EXPECT_TRUE(shown.overwritePrompt);
    EXPECT_TRUE(shown.enableSizing);
    EXPECT_TRUE(shown.hideReadOnly);
}

TEST_F(SaveAnalysis, CancelledWritesNothingAndKeepsTheHistory)
{
    const QString html = document()->toHtml();
    commands.mmSaveAnalysisClick(exeDir, QStringLiteral("1234"));
    EXPECT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_TRUE(QDir(exeDir + QStringLiteral("Results")).isEmpty());
    expectAreaUntouched(html);
}

TEST_F(SaveAnalysis, WritesRtfThatReadsBackAndEmptiesTheHistory)
{
    // Runs with both values of the modified flag, because saving must leave the flag as it found
    // it. Typing again in the second pass rebuilds the history that the first save emptied.
    for (bool modified : {true, false}) {
        SCOPED_TRACE(modified);
        typeSomething(QStringLiteral("."));
        // Set after the typing, which itself marks the document as modified; the selection is
        // likewise renewed last because typing moves the cursor.
        document()->setModified(modified);
        select(3, 8);
        const QString text = document()->toPlainText();
        const QString name = saveTo(exeDir + QStringLiteral("Results/1234 Vizode.rtf"));

        const QByteArray written = readFile(name);
        EXPECT_EQ(written, rtf::RtfWriter().write(document()));
        QTextDocument reread;
        ASSERT_TRUE(rtf::RtfReader().read(written, &reread));
        EXPECT_EQ(reread.toPlainText(), text);
        QTextCursor bold(&reread);
        // charFormat() describes the character before the cursor, so position 14 looks at
        // character 13, inside the bold word that starts at 12.
        bold.setPosition(14);
        EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);

        EXPECT_FALSE(document()->isUndoAvailable());
        // With the history empty, undo must change nothing, so the text still equals the copy
        // taken before the save.
        commands.miUnDoClick();
        EXPECT_EQ(document()->toPlainText(), text);
        EXPECT_EQ(document()->isModified(), modified);
        EXPECT_EQ(area->textCursor().selectionStart(), 3);
        EXPECT_EQ(area->textCursor().selectionEnd(), 8);
    }
    // The chosen name stays in the shared dialog for its next user.
    EXPECT_EQ(saveDialog.fileName, exeDir + QStringLiteral("Results/1234 Vizode.rtf"));
}

TEST_F(SaveAnalysis, NameIsUsedExactlyAsReturned)
{
    // Covers a name without an extension, one with a foreign extension and one with a leading
    // space: neither completion nor trimming may alter what the dialog returned.
    for (const QString& chosen : {QStringLiteral("abc"), QStringLiteral("abc.txt"), QStringLiteral(" Vizode.rtf")}) {
        SCOPED_TRACE(chosen.toStdString());
        saveTo(exeDir + chosen, QString());
        EXPECT_TRUE(QFileInfo(exeDir + chosen).isFile());
    }
    EXPECT_FALSE(QFileInfo::exists(exeDir + QStringLiteral("abc.rtf")));
    EXPECT_EQ(dialogs.saveCalls.back().fileName, exeDir + QStringLiteral("Results/ Vizode.rtf"));
}

TEST_F(SaveAnalysis, ReplacesAnExistingFileCompletely)
{
    const QString name = exeDir + QStringLiteral("Results/old.rtf");
    // Longer than the new contents, so writing over it without truncating would leave a tail of x
    // behind.
    writeFile(QStringLiteral("Results/old.rtf"), QByteArray(100000, 'x'));
    saveTo(name);
    const QByteArray written = readFile(name);
    EXPECT_EQ(written, rtf::RtfWriter().write(document()));
    EXPECT_FALSE(written.contains("xxxx"));
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(QDir(exeDir + QStringLiteral("Results")).entryList(QDir::Files),
              QStringList{QStringLiteral("old.rtf")});
}

TEST_F(SaveAnalysis, UncreatableFileIsReportedAndChangesNothing)
{
    writeFile(QStringLiteral("Results/keep.rtf"), "kept");
    QDir(directory.path()).mkdir(QStringLiteral("folder.rtf"));
    const QString html = document()->toHtml();
    // Three different reasons why the file cannot be created, which must all end in the same error
    // type and message.
    const QString cases[] = {
        exeDir + QStringLiteral("Missing/1234 Vizode.rtf"), // folder missing
        exeDir + QStringLiteral("folder.rtf"),              // a folder of that name
        exeDir + QStringLiteral("Results/keep.rtf/x.rtf"),  // a file where a folder should be
    };
    for (const QString& name : cases) {
        SCOPED_TRACE(name.toStdString());
        try {
            saveTo(name);
            // FAIL() returns from the test at once, so the remaining names are not tried after a
            // save that wrongly succeeded.
            FAIL() << "no error";
        } catch (const EFCreateError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Cannot create file ") + name);
        }
        expectAreaUntouched(html);
    }
    EXPECT_EQ(readFile(exeDir + QStringLiteral("Results/keep.rtf")), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(exeDir + QStringLiteral("Missing")));
}

TEST(ProposedAnalysisName, IsResultsFolderStemAndSuffix)
{
    struct Case {
        const char* stem;
        const char* expected;
    };
    // Slashes of both kinds become underscores, and so do leading dots, while dots further in
    // stay. "../x" therefore turns into "___x": two dots and one slash give three underscores.
    // "Иванов И.И." passes unchanged.
    const Case cases[] = {
        {"1234", "/test/Results/1234 Vizode.rtf"},
        {"", "/test/Results/ Vizode.rtf"},
        {"Иванов И.И.", "/test/Results/Иванов И.И. Vizode.rtf"},
        {"../x", "/test/Results/___x Vizode.rtf"},
        {".hidden", "/test/Results/_hidden Vizode.rtf"},
        {"a/b\\c", "/test/Results/a_b_c Vizode.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString name = AnalysisCommands::proposedAnalysisName(QStringLiteral("/test/"),
                                                                    QString::fromUtf8(c.stem));
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
        // Whatever the stem, the name stays in the Results folder.
        EXPECT_EQ(QFileInfo(name).absolutePath(), QStringLiteral("/test/Results"));
    }
}

TEST(ProposedAnalysisName, EmptyStemGivesAFileNameBeginningWithASpace)
{
    // A null QString must behave like the empty stem in the table above.
    const QString name = AnalysisCommands::proposedAnalysisName(QStringLiteral("/test/"), QString());
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral(" Vizode.rtf"));
}

} // namespace vizode::analysis::test
