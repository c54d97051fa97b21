#pragma once
// A scripted stand-in for the program's dialogs, shared by the window-level tests: file
// dialogs answer from queues and record the settings they were shown with; the replace
// question records the name and gives a fixed answer; the font dialog is always cancelled.

#include "Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace vizode::testing {

class ScriptedDialogs : public analysis::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const analysis::FileDialogSettings& settings) override
    {
        openCalls.push_back(settings);
        return next(openAnswers);
    }
    std::optional<QString> saveFile(QWidget*, const analysis::FileDialogSettings& settings) override
    {
        saveCalls.push_back(settings);
        return next(saveAnswers);
    }
    std::optional<analysis::FontChoice> chooseFont(QWidget*, const analysis::FontChoice&) override
    {
        return std::nullopt;
    }
    bool confirmReplace(QWidget*, const QString& fileName) override
    {
        replaceQuestions << fileName;
        return replaceAnswer;
    }

    // Answers in order; a null text, or an exhausted script, cancels.
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    bool replaceAnswer = true;
    std::vector<analysis::FileDialogSettings> openCalls;
    std::vector<analysis::FileDialogSettings> saveCalls;
    QStringList replaceQuestions;

private:
    static std::optional<QString> next(std::deque<QString>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
};

} // namespace vizode::testing
