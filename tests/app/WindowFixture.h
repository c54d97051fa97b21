#pragma once
// The main window with a scripted dialog stand-in, an About box, an error box that
// records instead of showing, and results files written into a temporary folder.

#include "About.h"
#include "KLan.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vizode::app::testing {

using vizode::testing::ScriptedDialogs;

// One response line per entry: time, picked number, error flag.
struct Response {
    int time;
    int picked;
    int error;
};

struct Task {
    std::string title;
    std::vector<std::vector<Response>> attempts;
};

inline std::string resultsBytes(const std::string& subject, const std::string& stem, const std::vector<Task>& tasks)
{
    std::string bytes = subject + "\r\n" + stem + "\r\nheader\r\n" + std::to_string(tasks.size()) + "\r\n";
    for (const Task& task : tasks) {
        bytes += task.title + "\r\n";
        for (std::size_t a = 0; a < 3; ++a)
            bytes += std::to_string(a < task.attempts.size() ? task.attempts[a].size() : 0) + (a < 2 ? " " : "\r\n");
        for (const auto& attempt : task.attempts)
            for (const Response& r : attempt)
                bytes += std::to_string(r.time) + " " + std::to_string(r.picked) + " " + std::to_string(r.error)
                       + "\r\n";
    }
    return bytes;
}

// n correct responses from base ms up in 100 ms steps, picked numbers 1..n, with the
// responses listed in wrong marked as errors.
inline std::vector<Response> attempt(int n, int base, std::vector<int> wrong = {})
{
    std::vector<Response> list;
    for (int i = 1; i <= n; ++i) {
        const bool isWrong = std::find(wrong.begin(), wrong.end(), i) != wrong.end();
        list.push_back({base + 100 * (i - 1), i, isWrong ? 1 : 0});
    }
    return list;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<TForm1>(&dialogs);
        about = std::make_unique<TAboutBox>();
        form->setAboutBox(about.get());
        form->errorDisplay().setMessageBox([this](QWidget*, const QString& caption, const QString& text) {
            captions << caption;
            messages << text;
        });
    }

    QString writeFile(const QString& name, const std::string& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    void pressAboutOk() { about->OKButton->click(); }
    void chooseAbout() { form->mmAbout->trigger(); }

    // The Data command with the dialog answering path (or cancelling).
    void load(const std::optional<QString>& path)
    {
        dialogs.openAnswers.push_back(path.value_or(QString()));
        form->mmOpen->trigger();
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAboutBox> about;
    QStringList captions;
    QStringList messages;
};

} // namespace vizode::app::testing
