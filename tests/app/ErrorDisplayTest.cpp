// The one place where errors escaping a command are shown.

#include "AnalysisErrors.h"
#include "ErrorDisplay.h"
#include "GifErrors.h"
#include "ResultsReader.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vizode::app {
namespace {

// Checks what text an escaping error leads to and which exceptions reach a message box at all. The
// first tests feed displayedMessage pairs of raw and shown text. The others give ErrorDisplay a
// recording function in place of a real box, pass run a lambda that throws or returns, and compare
// whole lists, so a box shown twice fails too. The Qt message handler and the override cursor
// belong to the whole process, so a test that sets one has to put it back.
struct FullStopCase {
    const char* message;
    const char* shown;
};

class FullStopRuleTest : public ::testing::TestWithParam<FullStopCase> {};

// The last character's code is compared with that of the full stop, 0x2E. "File not found" ends in
// d, 0x64, and gains a stop; "(code 5)" ends in 0x29 and stays as it is. An empty message has no
// last character and stays empty.
TEST_P(FullStopRuleTest, AppendsAFullStopAfterCharactersAboveTheFullStop)
{
    EXPECT_EQ(displayedMessage(QString::fromUtf8(GetParam().message)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Messages, FullStopRuleTest,
                         ::testing::ValuesIn(std::vector<FullStopCase>{
                             {"File not found", "File not found."},
                             {"Invalid numeric input", "Invalid numeric input."},
                             {"I/O error 32", "I/O error 32."},
                             {"Cannot create file /x/y.gif", "Cannot create file /x/y.gif."},
                             {"Нет данных для записи в формате GIF", "Нет данных для записи в формате GIF."},
                             {"Already ends.", "Already ends."},
                             {"Ends in a bracket (code 5)", "Ends in a bracket (code 5)"},
                             // "-" and "," sort before ".", "/" after it.
                             {"dash -", "dash -"},
                             {"comma ,", "comma ,"},
                             {"folder /", "folder /."},
                             {"", ""},
                         }),
                         [](const ::testing::TestParamInfo<FullStopCase>& info) {
                             // The index names the case because the messages hold spaces and
                             // punctuation, which test names may not contain.
                             return "Case" + std::to_string(info.index);
                         });

class ErrorDisplayRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each box adds one entry to both lists, so equal positions in captions and texts belong
        // to the same box.
        display.setMessageBox([this](QWidget*, const QString& caption, const QString& text) {
            captions << caption;
            texts << text;
        });
    }
    ErrorDisplay display;
    QStringList captions;
    QStringList texts;
};

TEST_F(ErrorDisplayRunTest, ShowsTheMessageOfAnEscapingErrorOnceUnderTheApplicationTitle)
{
    // Stays false because the throw leaves the lambda at once; reaching the checks below shows
    // that run caught the exception.
    bool after = false;
    display.run([&] {
        throw analysis::EFOpenError(QStringLiteral("/tmp/Иванов.rtf"));
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(captions, QStringList{QStringLiteral("ZUNT.Vizode.An")});
    EXPECT_EQ(texts, QStringList{QStringLiteral("Cannot open file /tmp/Иванов.rtf.")});
}

TEST_F(ErrorDisplayRunTest, ACommandThatSucceedsOrIsCancelledShowsNothing)
{
    int runs = 0;
    display.run([&] { ++runs; });
    // EAbort stands for a cancelled command, the one exception here that must end without a box.
    display.run([] { throw gif::EAbort(); });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(texts.isEmpty());
}

TEST_F(ErrorDisplayRunTest, UserErrorsOfEveryModuleAreShownWithTheirOwnText)
{
    display.run([] { throw gif::EInvalidGraphic("Bitmap image is not valid"); });
    display.run([] { throw results::InOutError(2); });
    display.run([] { throw results::ResultsFormatError("Заданий в файле больше трёх: 4"); });
    display.run([] { throw analysis::EStreamError::saveFailed(); });
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Bitmap image is not valid."), QStringLiteral("File not found."),
                                  QStringLiteral("Заданий в файле больше трёх: 4."),
                                  QStringLiteral("Failed to Save Stream.")}));
}

namespace {
QStringList loggedMessages;
// Qt takes a plain function pointer as handler, so it cannot capture the fixture and writes to a
// list outside it.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    loggedMessages << message;
}
} // namespace

TEST_F(ErrorDisplayRunTest, OtherExceptionsAreShownInRussianAsAnUnexpectedFailureAndLogged)
{
    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    display.run([] { throw std::out_of_range("task index"); });
    // An int has no what() text, so only the general sentence can be shown, without the details
    // line.
    display.run([] { throw 42; });
    // Restored before the assertions: a failing ASSERT returns from the test and would leave the
    // recorder installed for later ones.
    qInstallMessageHandler(previous);

    ASSERT_EQ(texts.size(), 2);
    const QString expected = QStringLiteral("Команда не выполнена: непредвиденная ошибка в программе.");
    EXPECT_EQ(texts.at(0), expected + QStringLiteral("\nСведения для сообщения об ошибке: task index."));
    EXPECT_EQ(texts.at(1), expected);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("ZUNT.Vizode.An"), QStringLiteral("ZUNT.Vizode.An")}));
    ASSERT_EQ(loggedMessages.size(), 2);
    EXPECT_TRUE(loggedMessages.at(0).contains(QStringLiteral("task index")));
}

TEST_F(ErrorDisplayRunTest, AFailedCommandDoesNotLeaveTheBusyCursor)
{
    display.run([] {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        throw results::InOutError(101);
    });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Disk full.")});
}

TEST_F(ErrorDisplayRunTest, ASuccessfulCommandKeepsTheCursorItSet)
{
    display.run([] { QGuiApplication::setOverrideCursor(Qt::CrossCursor); });
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes the test's own cursor off the application-wide stack, or later tests would find it
    // there.
    QGuiApplication::restoreOverrideCursor();
}

} // namespace
} // namespace vizode::app
