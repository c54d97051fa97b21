// One program run as a day of work: the main window loads the samples and other results
// files again and again, shows the picked numbers, switches views, exports the charts and
// saves the analysis. Resident memory and open file descriptors at the end must be
// within 10% of what they were after the first 100 steps (once caches and fonts have
// settled). Short form by default; VIZODE_SOAK=1 runs the full day (1000 loads, 100
// exports, 100 analysis saves).

#include "About.h"
#include "ScriptedDialogs.h"
#include "KLan.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vizode::soak {
namespace {

struct Usage {
    long residentKiB = 0;
    long openFiles = 0;
};

Usage currentUsage()
{
    // Qt converts and scales large pictures on the threads of its global pool, as many at
    // once as the machine has cores and the moment asks for; each holds a wake-up file
    // until it has been idle for half a minute. Those come and go with the load, not with
    // the work: the pool is emptied before each count, so that what is counted is what the
    // work keeps.
    QThreadPool::globalInstance()->waitForDone();
    Usage usage;
    // statm: size resident shared ... in pages.
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    usage.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++usage.openFiles;
    return usage;
}

void writeFile(const QString& name, const std::string& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

// A results file with three tasks of three attempts of n responses each.
std::string largeResults(int n)
{
    std::string bytes = "Петров П.П., 34 года\r\nsoak-large\r\nheader\r\n3\r\n";
    for (int task = 1; task <= 3; ++task) {
        bytes += "Задание " + std::to_string(task) + "\r\n";
        bytes += std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(n) + "\r\n";
        for (int a = 0; a < 3; ++a)
            for (int i = 1; i <= n; ++i)
                bytes += std::to_string(800 + 37 * ((i * 7 + a) % 29)) + " " + std::to_string(i) + " "
                       + std::to_string(i % 11 == 0 ? 1 : 0) + "\r\n";
    }
    return bytes;
}

bool fullSoak()
{
    return qEnvironmentVariableIntValue("VIZODE_SOAK") > 0;
}

TEST(Soak, ADayOfWorkDoesNotGrowMemoryOrOpenFiles)
{
    const int steps = fullSoak() ? 1000 : 200;
    const int saveEvery = 10; // 100 chart exports and 100 analysis saves in the full run
    const int settleSteps = 100;

    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    std::vector<QString> files;
    for (const QString& name : QDir(QStringLiteral(VIZODE_SAMPLES_DIR)).entryList({QStringLiteral("*.txt")}))
        files.push_back(QStringLiteral(VIZODE_SAMPLES_DIR "/") + name);
    ASSERT_FALSE(files.empty());
    const QString large = directory.filePath(QStringLiteral("large.txt"));
    writeFile(large, largeResults(120));
    writeFile(directory.filePath(QStringLiteral("large.rtf")), "plain companion text\r\nsecond line\r\n");
    files.push_back(large);
    // A file the reader refuses: every load of it ends in an error box.
    const QString broken = directory.filePath(QStringLiteral("broken.txt"));
    writeFile(broken, "subject\r\nstem\r\nheader\r\nnot a number\r\n");
    files.push_back(broken);

    testsupport::ScriptedDialogs dialogs;
    app::TForm1 form(&dialogs);
    app::TAboutBox about;
    form.setAboutBox(&about);
    QStringList errors;
    form.errorDisplay().setMessageBox(
        [&errors](QWidget*, const QString&, const QString& text) { errors << text; });
    form.show();
    QApplication::processEvents();

    // As from the menu: through the window's error display.
    const auto command = [&form](void (app::TForm1::*handler)()) { form.runCommand([&form, handler] { (form.*handler)(); }); };

    Usage settled;
    int loads = 0;
    int exports = 0;
    int analysisSaves = 0;
    int refusedLoads = 0;
    for (int step = 0; step < steps; ++step) {
        const QString file = files[std::size_t(step) % files.size()];
        dialogs.openAnswers.push_back(file);
        command(&app::TForm1::mmOpenClick);
        ++loads;
        if (file == broken) {
            ++refusedLoads;
        } else {
            // Every attempt button with data, twice: marks on and off again.
            for (QToolButton* button : form.paWork->findChildren<QToolButton*>()) {
                if (!button->isEnabled())
                    continue;
                button->click();
                button->click();
            }
            command(&app::TForm1::mmChart3Click);
            if (step % (2 * saveEvery) == 0) {
                dialogs.saveAnswers.push_back(directory.filePath(QStringLiteral("chart3")));
                command(&app::TForm1::mmSaveChart3Click);
                ++exports;
            }
            command(&app::TForm1::mmChart12Click);
            if (step % (2 * saveEvery) == saveEvery) {
                dialogs.saveAnswers.push_back(directory.filePath(QStringLiteral("chart12")));
                command(&app::TForm1::btSaveClick);
                ++exports;
            }
            if (step % saveEvery == saveEvery / 2) {
                dialogs.saveAnswers.push_back(directory.filePath(QStringLiteral("analysis.rtf")));
                command(&app::TForm1::mmSaveAnalysisClick);
                ++analysisSaves;
            }
        }
        // Every scripted answer was taken by its command.
        ASSERT_TRUE(dialogs.openAnswers.empty() && dialogs.saveAnswers.empty()) << "step " << step;
        // The stand-in records every dialog shown; a day of work keeps no such list.
        dialogs.openCalls.clear();
        dialogs.saveCalls.clear();
        dialogs.replaceQuestions.clear();
        QApplication::processEvents();
        if (step + 1 == settleSteps)
            settled = currentUsage();
    }
    QApplication::processEvents();
    const Usage end = currentUsage();

    std::printf("soak: %d loads, %d exports, %d analysis saves; resident %ld KiB after %d steps, %ld KiB at "
                "the end; open files %ld, then %ld\n",
                loads, exports, analysisSaves, settled.residentKiB, settleSteps, end.residentKiB,
                settled.openFiles, end.openFiles);
    // Only the refused file raised errors, one per load of it.
    EXPECT_EQ(errors.size(), refusedLoads);
    EXPECT_TRUE(QFileInfo::exists(directory.filePath(QStringLiteral("chart12.gif"))));
    EXPECT_TRUE(QFileInfo::exists(directory.filePath(QStringLiteral("chart3.gif"))));
    EXPECT_TRUE(QFileInfo::exists(directory.filePath(QStringLiteral("analysis.rtf"))));
    EXPECT_LE(end.residentKiB, settled.residentKiB * 11 / 10);
    EXPECT_LE(end.openFiles, settled.openFiles + settled.openFiles / 10);
}

} // namespace
} // namespace vizode::soak
