#pragma once
// The main window with a scripted dialog stand-in, an About box, an error box that
// records instead of showing, and results files written into a temporary folder
// (their bytes from ResultsFile.h).

#include "About.h"
#include "KLan.h"
#include "ResultsFile.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vizode::app::testing {

using vizode::testsupport::ScriptedDialogs;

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
        dialogs.openAnswers.push_back(path);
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
