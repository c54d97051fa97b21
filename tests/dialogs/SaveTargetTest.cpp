// The file a save with a fixed extension writes, and when the user is asked first.

#include "SaveTarget.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vizode::dialogs::test {

namespace {

struct TargetCase {
    const char* chosen;   // the name the save dialog returned, in the folder
    bool existing;        // a file "a.gif" lies in the folder
    bool answer;          // the answer to the replace question
    const char* expected; // the target, or nullptr for none
    bool asked;           // the question about "a.gif" is expected (afterYes runs on a yes)
};

const TargetCase targetCases[] = {
    {"a.gif", true, false, "a.gif", false},  // the dialog itself asked about this name
    {"a.GIF", false, false, "a.gif", false}, // nothing to replace
    {"a", false, false, "a.gif", false},
    {"a.png", true, true, "a.gif", true},
    {"a.png", true, false, nullptr, true},
    {"a", true, false, nullptr, true},
};

} // namespace

TEST(SaveTarget, TheFormatsExtensionAndNoChangedNameReplacedWithoutAsking)
{
    for (const TargetCase& c : targetCases) {
        SCOPED_TRACE(std::string(c.chosen) + (c.existing ? " over a.gif" : "") + (c.answer ? ", yes" : ", no"));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        if (c.existing) {
            QFile file(folder.filePath(QStringLiteral("a.gif")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        testsupport::ScriptedDialogs dialogs;
        dialogs.replaceAnswer = c.answer;
        int afterYes = 0;
        const std::optional<QString> target = saveTarget(dialogs, nullptr, folder.filePath(QString::fromUtf8(c.chosen)),
                                                         QStringLiteral(".gif"), [&] { ++afterYes; });
        EXPECT_EQ(target, c.expected ? std::optional(folder.filePath(QString::fromUtf8(c.expected))) : std::nullopt);
        EXPECT_EQ(dialogs.replaceQuestions,
                  c.asked ? QStringList{folder.filePath(QStringLiteral("a.gif"))} : QStringList{});
        EXPECT_EQ(afterYes, c.asked && c.answer ? 1 : 0);
    }
}

} // namespace vizode::dialogs::test
