// The save dialog that Save > Analysis shares with the chart pictures: it opens with
// what the last picture left (filter, folder, options), and the report, which has a
// dialog of its own, changes none of it. Every dialog is cancelled here; the settings
// are what each dialog was shown with.

#include "WindowFixture.h"

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport; // results files: resultsBytes, Task, attempt

enum class Save { Analysis, Chart12, Chart3, Report };

struct SaveSequence {
    const char* name;
    std::vector<Save> before; // the saves chosen before Save > Analysis
    QString analysisFilter;   // the filter the analysis dialog then shows
};

void PrintTo(const SaveSequence& sequence, std::ostream* out) { *out << sequence.name; }

class SharedSaveDialogTest : public WindowTest, public ::testing::WithParamInterface<SaveSequence> {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        pressAboutOk();
        load(writeFile(QStringLiteral("k.txt"),
                       resultsBytes("subject", "k", {Task{"t1", {attempt(5, 900, {2})}}, Task{"t2", {}},
                                                     Task{"t3", {attempt(4, 700, {})}}})));
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }

    void choose(Save save)
    {
        switch (save) {
        case Save::Analysis:
            form->mmSaveAnalysis->trigger();
            break;
        case Save::Chart12:
            form->mmChart12->trigger();
            form->mmSaveChart12->trigger();
            break;
        case Save::Chart3:
            form->mmChart3->trigger();
            form->mmSaveChart3->trigger();
            break;
        case Save::Report:
            form->mmSaveReport->trigger();
            break;
        }
    }
};

const QString GifFilter = QStringLiteral("GIF Files (*.gif)|*.GIF");

TEST_P(SharedSaveDialogTest, AnalysisDialogShowsWhatTheChartPicturesLeft)
{
    const SaveSequence& sequence = GetParam();
    for (Save save : sequence.before)
        choose(save);
    const std::size_t before = dialogs.saveCalls.size();
    choose(Save::Analysis);
    ASSERT_EQ(dialogs.saveCalls.size(), before + 1);
    const dialogs::FileDialogSettings& shown = dialogs.saveCalls.back();
    EXPECT_EQ(shown.filter, sequence.analysisFilter);
    EXPECT_EQ(shown.fileName, form->ExeDir() + QStringLiteral("Results/k Vizode.rtf"));
    EXPECT_TRUE(shown.overwritePrompt);
    const QString leftFolder =
        sequence.analysisFilter.isEmpty() ? QString() : form->ExeDir() + QStringLiteral("Results");
    EXPECT_EQ(shown.initialDir, leftFolder);

    // The report, whenever it came, was offered as a PDF all the same.
    for (const dialogs::FileDialogSettings& call : dialogs.saveCalls) {
        if (call.fileName.endsWith(QStringLiteral(".pdf"))) {
            EXPECT_EQ(call.filter, QStringLiteral("PDF Files (*.pdf)|*.PDF"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SharedSaveDialogTest,
    ::testing::Values(SaveSequence{"ReportFirst", {Save::Report}, QString()},
                      SaveSequence{"ChartThenReport", {Save::Chart12, Save::Report}, GifFilter},
                      SaveSequence{"Chart3ThenTwoReports", {Save::Chart3, Save::Report, Save::Report}, GifFilter},
                      SaveSequence{"ReportThenChart", {Save::Report, Save::Chart3}, GifFilter},
                      SaveSequence{"AnalysisReportAnalysis", {Save::Analysis, Save::Report, Save::Analysis},
                                   QString()}),
    [](const ::testing::TestParamInfo<SaveSequence>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vizode::app
