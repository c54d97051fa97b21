#pragma once
// A scripted stand-in for the program's dialogs, shared by every test that drives a
// command through them. Each dialog answers from its own queue, in the order the
// dialogs are shown, and records what it was shown with.
//
// The cancel rule: a dialog whose queue is empty, or whose next answer is std::nullopt,
// is cancelled; any other answer is returned as it is, an empty or null file name
// included, so that a test can hand a command the odd answers a real dialog might give.
// The replace question records the name and gives replaceAnswer (yes by default).

#include "Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace vizode::testsupport {

class ScriptedDialogs : public dialogs::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const dialogs::FileDialogSettings& settings) override
    {
        openCalls.push_back(settings);
        return next(openAnswers);
    }
    std::optional<QString> saveFile(QWidget*, const dialogs::FileDialogSettings& settings) override
    {
        saveCalls.push_back(settings);
        return next(saveAnswers);
    }
    std::optional<dialogs::FontChoice> chooseFont(QWidget*, const dialogs::FontChoice& initial) override
    {
        fontCalls.push_back(initial);
        return next(fontAnswers);
    }
    bool confirmReplace(QWidget*, const QString& fileName) override
    {
        replaceQuestions << fileName;
        return replaceAnswer;
    }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<dialogs::FontChoice>> fontAnswers;
    bool replaceAnswer = true;

    std::vector<dialogs::FileDialogSettings> openCalls;
    std::vector<dialogs::FileDialogSettings> saveCalls;
    std::vector<dialogs::FontChoice> fontCalls;
    QStringList replaceQuestions;

private:
    template <typename T>
    static std::optional<T> next(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        const bool given = answers.front().has_value();
        T value = given ? std::move(*answers.front()) : T();
        answers.pop_front();
        if (!given)
            return std::nullopt;
        return value;
    }
};

} // namespace vizode::testsupport
