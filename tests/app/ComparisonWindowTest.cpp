// Сравнить… in the Показатели window: the second file is chosen in Data's dialog, the
// comparison window shows both examinations, says when they are two people, keeps what
// it showed when a file cannot be read, and saves its PDF under the proposed name.

#include "WindowFixture.h"

#include "ComparisonWindow.h"
#include "IndicesWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableWidget>

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport;

class ComparisonWindowTest : public WindowTest {
protected:
    // The base set-up comes first because pressAboutOk() works on the windows of the fixture. The
    // press is needed since Data stays disabled until the About box is acknowledged.
    void SetUp() override
    {
        WindowTest::SetUp();
        pressAboutOk();
    }

    // The code goes in front of the subject's name, as in "1043 Иванов И.И.", and identifies the
    // person; the stem is separate and may differ between two files of one person. Response times
    // start at base and rise by 100 ms, so ten responses from 1000 run to 1900. The third task has
    // twenty responses, the third of them wrong.
    QString file(const QString& name, const std::string& code, const std::string& stem, int base)
    {
        return writeFile(name, resultsBytes(code + " " + SubjectCp1251, stem,
                                            {Task{"1", {attempt(10, base)}}, Task{"2", {attempt(10, base)}},
                                             Task{"3", {attempt(20, base, {3})}}}));
    }

    // Loads A, opens Показатели and compares with the file the dialog answers.
    void compareWith(const std::optional<QString>& path)
    {
        // Queued before the click, since the dialog is asked while click() runs. The Показатели
        // window must already exist.
        dialogs.openAnswers.push_back(path);
        form->indicesWindow()->compareButton()->click();
    }

    // The file is loaded first because comparing is enabled only with a loaded file, which then
    // serves as examination A.
    void openIndicesAfterLoading(const QString& a)
    {
        load(a);
        form->mmIndices->trigger();
        ASSERT_NE(form->indicesWindow(), nullptr);
    }

    // The five cells are the name, A, B, the difference B - A and that difference as a percentage
    // of A. For times of 1000 to 1900 ms against 900 to 1800 ms the sums are 14.5 s and 13.5 s, so
    // the row ends in -1.0 and -1.0 / 14.5 = -6.9 %. The comparison window must exist before this
    // is called.
    QStringList tableRow(int row)
    {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << form->comparisonWindow()->table()->item(row, c)->text();
        return cells;
    }
};

TEST_F(ComparisonWindowTest, ShowsBothExaminationsSideBySide)
{
    openIndicesAfterLoading(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    // Counted after the load, which opened a dialog of its own, so that the comparison must add
    // exactly one call.
    const std::size_t openBefore = dialogs.openCalls.size();
    compareWith(file(QStringLiteral("b.txt"), "1043", "1043 retest", 900));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

    // The dialog of Data, starting in Data/.
    ASSERT_EQ(dialogs.openCalls.size(), openBefore + 1);
    EXPECT_EQ(dialogs.openCalls.back().title, dialogs.openCalls.front().title);
    EXPECT_EQ(dialogs.openCalls.back().initialDir, form->ExeDir() + QStringLiteral("Data"));

    ComparisonWindow* window = form->comparisonWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->subjectText(),
              QStringLiteral("A: 1043 Иванов И.И. (a.txt)\nB: 1043 Иванов И.И. (b.txt)"));
    // The stems differ here ("1043" and "1043 retest") but the codes agree, so no warning about
    // two people may appear.
    EXPECT_EQ(window->noteText(), QString());
    ASSERT_EQ(window->charts().size(), 3u);
    EXPECT_EQ(window->charts()[2]->chart().a->times.size(), 20u);
    // T1: 1000..1900 ms against 900..1800 ms.
    EXPECT_EQ(tableRow(0), (QStringList{"T1, с", "14.5", "13.5", "-1.0", "-6.9"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ComparisonWindowTest, SaysWhenTwoPeopleAreCompared)
{
    openIndicesAfterLoading(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    // Same times but another code: the note must come from the code, while the differences in the
    // table are zero.
    compareWith(file(QStringLiteral("b.txt"), "1057", "1057", 1000));
    ASSERT_NE(form->comparisonWindow(), nullptr);
    EXPECT_EQ(form->comparisonWindow()->noteText(),
              QStringLiteral("Внимание: сравниваются разные испытуемые («1043» и «1057»)."));
    EXPECT_EQ(tableRow(0), (QStringList{"T1, с", "14.5", "14.5", "0.0", "0.0"}));
}

TEST_F(ComparisonWindowTest, AnUnreadableFileGivesDataMessageAndLeavesTheWindow)
{
    openIndicesAfterLoading(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    compareWith(file(QStringLiteral("b.txt"), "1043", "1043 b", 900));
    ASSERT_NE(form->comparisonWindow(), nullptr);
    // Taken from a successful comparison, so the failed ones below have something to destroy if
    // they touch the window too early.
    const QString subjects = form->comparisonWindow()->subjectText();
    const QStringList row = tableRow(0);

    std::string broken = resultsBytes("x", "x", {Task{"1", {attempt(3, 300)}}});
    // attempt(3, 300) gives times 300, 400 and 500, so "400 2 0" is the second response; its last
    // field becomes a letter. If the text were not found, replace() would throw on the npos
    // position, so an intact file cannot slip through as the broken one.
    broken.replace(broken.find("400 2 0"), 7, "400 2 z");
    struct Case {
        QString path;
    };
    const Case cases[] = {{writeFile(QStringLiteral("broken.txt"), broken)},
                          {folder.filePath(QStringLiteral("missing.txt"))}};
    for (const Case& c : cases) {
        messages.clear();
        compareWith(c.path);
        // Copied before the list is cleared, so the message from comparing can be set against the
        // one Data gives for the same path.
        const QStringList compareMessages = messages;
        EXPECT_EQ(form->comparisonWindow()->subjectText(), subjects);
        EXPECT_EQ(tableRow(0), row);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Data shows the same message for the same file.
        messages.clear();
        load(c.path);
        EXPECT_EQ(compareMessages.size(), 1);
        EXPECT_EQ(compareMessages, messages) << c.path.toStdString();
        // The failed load has disabled the compare button, and click() on a disabled button does
        // nothing. Without this reload the next case would never reach the dialog.
        load(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    }
}

TEST_F(ComparisonWindowTest, CompareWaitsForALoadedFile)
{
    openIndicesAfterLoading(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    EXPECT_TRUE(form->indicesWindow()->compareButton()->isEnabled());
    // A failed load takes the button's permission away even though an earlier file had been read;
    // the next good load gives it back.
    load(folder.filePath(QStringLiteral("missing.txt")));
    EXPECT_FALSE(form->indicesWindow()->compareButton()->isEnabled());
    load(file(QStringLiteral("a.txt"), "1043", "1043", 1000));
    EXPECT_TRUE(form->indicesWindow()->compareButton()->isEnabled());
}

TEST_F(ComparisonWindowTest, SavesThePdfUnderTheProposedName)
{
    openIndicesAfterLoading(file(QStringLiteral("a.txt"), "1043", "1043 first", 1000));
    // The second stem tries to climb out of the folder. The checks below look at the folder, the
    // beginning and the end of the proposed name, and leave open which characters replace the
    // "../".
    compareWith(file(QStringLiteral("b.txt"), "1043", "../1043 second", 900));
    ASSERT_NE(form->comparisonWindow(), nullptr);

    // Given without an extension on purpose, to see it added.
    const QString target = folder.filePath(QStringLiteral("saved"));
    dialogs.saveAnswers.push_back(target);
    form->comparisonWindow()->saveButton()->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    ASSERT_FALSE(dialogs.saveCalls.empty());
    // Both stems, each made safe: the name stays in Results/.
    const QString proposed = dialogs.saveCalls.back().fileName;
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(form->ExeDir() + QStringLiteral("Results")).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QStringLiteral("1043 first - ")));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("1043 second Vizode.pdf")));
    // The .pdf extension is added.
    QFile pdf(target + QStringLiteral(".pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    // A folder that does not exist: the report's message, nothing written.
    dialogs.saveAnswers.push_back(folder.filePath(QStringLiteral("none/x.pdf")));
    // The first save left the message list empty, so the comparison below also proves that exactly
    // one message was shown.
    form->comparisonWindow()->saveButton()->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot create file ") + folder.filePath(QStringLiteral("none/x.pdf")) + u'.'});
}

} // namespace
} // namespace vizode::app
