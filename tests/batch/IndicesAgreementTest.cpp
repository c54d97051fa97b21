// The window and the table of one row per person give the same figures for the same
// file: each sample is opened in the main window with Показатели, and its row of the
// table is composed from the same file read again.

#include "About.h"
#include "IndicesWindow.h"
#include "KLan.h"
#include "PersonTable.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vizode::batch {
namespace {

// The fields of one CSV row; the samples' fields hold no comma, so none is quoted.
QStringList fieldsOf(const std::string& row)
{
    QString text = QString::fromStdString(row);
    text.chop(2); // CR LF
    return text.split(u',');
}

QString oneDecimal(const QString& seconds)
{
    // "47.479" -> 47479 ms -> "47.5": the window's rounding of the same milliseconds.
    const qint64 ms = qRound64(seconds.toDouble() * 1000);
    return QString::fromStdString(report::formatSeconds(ms, 1));
}

class IndicesAgreementTest : public ::testing::TestWithParam<const char*> {};

TEST_P(IndicesAgreementTest, WindowAndTableAgree)
{
    const QString sample = QStringLiteral(VIZODE_SAMPLES_DIR "/") + QString::fromLatin1(GetParam());
    testsupport::ScriptedDialogs dialogs;
    app::TForm1 form(&dialogs);
    app::TAboutBox about;
    form.setAboutBox(&about);
    QStringList messages;
    form.errorDisplay().setMessageBox([&](QWidget*, const QString&, const QString& text) { messages << text; });
    about.OKButton->click();
    dialogs.openAnswers.push_back(sample);
    form.mmOpen->trigger();
    form.mmIndices->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    const app::IndicesWindow* window = form.indicesWindow();
    ASSERT_NE(window, nullptr);

    const report::Examination examination = report::readExamination(QFile::encodeName(sample).toStdString());
    const QStringList row = fieldsOf(personTableRow("f", examination, "ok", {}, CsvForm{}));
    ASSERT_EQ(row.size(), 25);

    const app::IndicesTable& times = window->tables().at(1);
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(times.rows.at(t - 1).at(1), oneDecimal(row[3 + t]));
        // The counting attempt's row of the first table.
        QStringList counted;
        for (const QStringList& r : window->tables().at(0).rows)
            if (r.at(0) == QString::number(t) && r.at(2) == QStringLiteral("да"))
                counted = r;
        ASSERT_FALSE(counted.isEmpty());
        EXPECT_EQ(counted.at(4), row[7 + t]);      // wrong responses
        EXPECT_EQ(counted.at(5), row[9 + 2 * t]);  // colour errors
        EXPECT_EQ(counted.at(6), row[10 + 2 * t]); // sequence errors
        EXPECT_EQ(counted.at(11), row[19 + t]);    // V, %
        if (t == 3) {
            EXPECT_EQ(counted.at(14), row[23]); // pace change, %
        }
    }
    EXPECT_EQ(times.rows.at(3).at(1), oneDecimal(row[7]));
}

INSTANTIATE_TEST_SUITE_P(Samples, IndicesAgreementTest,
                         ::testing::Values("subject-1043.txt", "subject-1057.txt", "subject-1061.txt"));

} // namespace
} // namespace vizode::batch
