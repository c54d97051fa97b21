#pragma once
// A window holding the analysis area and one other focusable control, the commands
// over it, and a scripted stand-in for the dialogs that records what it was shown.

#include "AnalysisCommands.h"
#include "AnalysisEdit.h"
#include "Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace vizode::analysis::test {

class ScriptedDialogs : public dialogs::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const dialogs::FileDialogSettings& settings) override
    {
        openCalls.push_back(settings);
        return nextAnswer(fileAnswers);
    }
    std::optional<QString> saveFile(QWidget*, const dialogs::FileDialogSettings& settings) override
    {
        saveCalls.push_back(settings);
        return nextAnswer(fileAnswers);
    }
    std::optional<dialogs::FontChoice> chooseFont(QWidget*, const dialogs::FontChoice& initial) override
    {
        fontCalls.push_back(initial);
        return nextAnswer(fontAnswers);
    }
    bool confirmReplace(QWidget*, const QString& fileName) override
    {
        replaceCalls.push_back(fileName);
        return true;
    }

    // Answers in the order the dialogs are shown; nothing scripted means "cancelled".
    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<dialogs::FontChoice>> fontAnswers;

    std::vector<dialogs::FileDialogSettings> openCalls;
    std::vector<dialogs::FileDialogSettings> saveCalls;
    std::vector<dialogs::FontChoice> fontCalls;
    std::vector<QString> replaceCalls;

private:
    template <typename T>
    static std::optional<T> nextAnswer(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<T> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class AreaFixture : public ::testing::Test {
protected:
    AreaFixture()
        : area(new AnalysisEdit(&window))
        , other(new QLineEdit(&window))
        , commands(area, dialogs, saveDialog, &window)
    {
        saveDialog.overwritePrompt = true;
        area->setGeometry(0, 0, 400, 300);
        other->setGeometry(0, 310, 100, 20);
        window.resize(400, 340);
    }

    QTextDocument* document() const { return area->document(); }

    // Shows the window with the focus on the other control, so that a command's focus
    // change can be seen.
    void showWithFocusElsewhere()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(other->hasFocus());
    }

    QString path(const QString& name) const { return directory.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& fullName) const
    {
        QFile file(fullName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Content with an undo history and the modified flag set, as after some editing.
    void typeSomething(const QString& text = QStringLiteral("previous document"))
    {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        ASSERT_TRUE(document()->isUndoAvailable());
        ASSERT_TRUE(document()->isModified());
    }

    QTemporaryDir directory;
    QWidget window;
    AnalysisEdit* area;
    QLineEdit* other;
    ScriptedDialogs dialogs;
    dialogs::FileDialogSettings saveDialog;
    AnalysisCommands commands;
};

} // namespace vizode::analysis::test
