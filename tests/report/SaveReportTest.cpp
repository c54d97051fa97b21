// Save > Report (PDF) driven through the main window: where the item stands and when it
// can be reached, the save dialog's settings, and the PDF written from what the window
// shows at that moment (analysis edits included).

#include "PdfTools.h"
#include "WindowFixture.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vizode::app {
namespace {

using report::testing::havePdfTools;
using report::testing::pdfText;

// The window with the About box answered, so that the commands are on.
class SaveReportTest : public testing::WindowTest {
protected:
    void SetUp() override
    {
        testing::WindowTest::SetUp();
        pressAboutOk();
    }

    void load(const QString& path)
    {
        testing::WindowTest::load(path);
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }
    QString sample(const char* name) const { return QStringLiteral(VIZODE_SAMPLES_DIR "/") + QString::fromLatin1(name); }
    QString path(const QString& name) const { return folder.filePath(name); }
    void saveReport(const std::optional<QString>& answer)
    {
        dialogs.saveAnswers.push_back(answer);
        form->mmSaveReport->trigger();
    }
};

TEST_F(SaveReportTest, FourthItemUnderSaveReachableWithTheOthers)
{
    const QList<QAction*> items = form->mmSave->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3], form->mmSaveReport);
    EXPECT_EQ(form->mmSaveReport->text(), QStringLiteral("Report (PDF)"));
    // Before a load Save itself is off, so none of its items can be reached.
    EXPECT_FALSE(form->mmSave->menuAction()->isEnabled());

    load(sample("subject-1043.txt"));
    EXPECT_TRUE(form->mmSave->menuAction()->isEnabled());
    EXPECT_TRUE(form->mmSaveReport->isEnabled());
    EXPECT_TRUE(form->mmSaveAnalysis->isEnabled());
    // Switching the view leaves it on, like Save > Analysis.
    form->mmChart3->trigger();
    EXPECT_TRUE(form->mmSaveReport->isEnabled());
    form->mmChart12->trigger();
    EXPECT_TRUE(form->mmSaveReport->isEnabled());
}

TEST_F(SaveReportTest, DialogProposesTheSafeStemInResults)
{
    QFile hostile(path(QStringLiteral("hostile.txt")));
    ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
    hostile.write("s\r\n../../etc/passwd\r\n\r\n0\r\n");
    hostile.close();
    load(hostile.fileName());

    saveReport(std::nullopt); // cancelled
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    const dialogs::FileDialogSettings& s = dialogs.saveCalls.back();
    EXPECT_EQ(s.title, QStringLiteral("Запись отчёта в pdf-файл"));
    EXPECT_EQ(s.filter, QStringLiteral("PDF Files (*.pdf)|*.PDF"));
    EXPECT_EQ(s.initialDir, form->ExeDir() + QStringLiteral("Results"));
    EXPECT_TRUE(s.overwritePrompt);
    EXPECT_EQ(s.fileName, form->ExeDir() + QStringLiteral("Results/___.._etc_passwd Vizode.pdf"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).size() == 1); // only the results file
}

TEST_F(SaveReportTest, ReportShowsTheWindowsStateWithUnsavedEdits)
{
    if (!havePdfTools())
        GTEST_SKIP() << "poppler-utils not installed";
    load(sample("subject-1043.txt"));
    QTextCursor cursor(form->meAnalysis->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Дополнение до сохранения"));

    // A name typed without the extension gets ".pdf".
    saveReport(path(QStringLiteral("отчёт")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QString text = pdfText(path(QStringLiteral("отчёт.pdf")));
    for (const QString& wanted :
         {QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), QStringLiteral("subject-1043.txt"),
          QStringLiteral("Задание 1: Т1=47 Nп=1 Ош.Цв.=0 Ош.Посл.=1 Tcp= 1.899 SD= 0.597 V= 31"),
          QStringLiteral("Задание 2: Т2=34"), QStringLiteral("Задание 3: Т3=106"),
          QStringLiteral("Заключение по методике"), QStringLiteral("Дополнение до сохранения"),
          // Task 1's figures: 25 responses, 47479 ms in all.
          QStringLiteral("47479")})
        EXPECT_TRUE(text.contains(wanted)) << wanted.toStdString();
}

TEST_F(SaveReportTest, UnwritableNameShowsTheCreateError)
{
    load(sample("subject-1057.txt"));
    const QString target = path(QStringLiteral("missing/report.pdf"));
    saveReport(target);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Cannot create file ") + target + u'.');
}

TEST_F(SaveReportTest, ChangedExtensionAsksBeforeReplacing)
{
    load(sample("subject-1057.txt"));
    QFile existing(path(QStringLiteral("r.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    dialogs.replaceAnswer = false;
    saveReport(path(QStringLiteral("r.bmp")));
    EXPECT_EQ(dialogs.replaceQuestions, QStringList{path(QStringLiteral("r.pdf"))});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("old"));
}

} // namespace
} // namespace vizode::app
