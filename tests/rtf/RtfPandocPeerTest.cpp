// Our saves as another program reads them: pandoc, a common way to turn an RTF into
// other formats, must see the same characters. pandoc ignores \ansicpg and \fcharset, and
// drops a literal character after \uN, so this fails unless every character outside
// ASCII is written as \uN with a \'xx fallback. Skipped where pandoc is not installed.

#include "DocumentLook.h"
#include "RtfWriter.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace vizode::rtf::test {
namespace {

// The plain text pandoc reads from rtf: paragraphs separated by an empty line.
QString readByPandoc(const QByteArray& rtf)
{
    QProcess pandoc;
    pandoc.start(QStringLiteral("pandoc"),
                 {QStringLiteral("--from=rtf"), QStringLiteral("--to=plain"), QStringLiteral("--wrap=none")});
    if (!pandoc.waitForStarted(30000))
        return QStringLiteral("<pandoc did not start>");
    pandoc.write(rtf);
    pandoc.closeWriteChannel();
    if (!pandoc.waitForFinished(60000) || pandoc.exitCode() != 0)
        return QStringLiteral("<pandoc failed: %1>").arg(QString::fromUtf8(pandoc.readAllStandardError()));
    return QString::fromUtf8(pandoc.readAllStandardOutput());
}

TEST(RtfPandocPeer, ReadsEveryCharacterOfOurSaves)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pandoc")).isEmpty())
        GTEST_SKIP() << "pandoc is not installed";

    // Cyrillic in a Cyrillic face, symbols of code page 1251, Latin and Greek letters
    // without a byte in it, and a literal "?" right after such a character. (pandoc reads
    // a character outside the BMP as two replacement characters whatever the file says,
    // so none is used here.)
    const std::vector<ParagraphSpec> paragraphs = {
        {Qt::AlignLeft, {{QStringLiteral("Анализ: внимание ёЁ №5 «ок» — да… €"), {}}}},
        {Qt::AlignHCenter,
         {{QStringLiteral("Жирный "), {.family = "Arial", .bold = true}},
          {QStringLiteral("café α→? ok"), {.family = "Times New Roman"}}}},
        {Qt::AlignRight, {{QStringLiteral("Иванов И.И. 12?34 Ωμέγα"), {.italic = true}}}},
    };
    auto document = analysisDocument();
    build(*document, paragraphs);
    const QByteArray rtf = RtfWriter().write(document.get());
    SCOPED_TRACE(rtf.toStdString());

    QStringList expected;
    for (const ParagraphSpec& paragraph : paragraphs) {
        QString text;
        for (const RunSpec& run : paragraph.runs)
            text += run.text;
        expected.append(text);
    }
    EXPECT_EQ(readByPandoc(rtf).toStdString(), (expected.join(QStringLiteral("\n\n")) + u'\n').toStdString());
}

} // namespace
} // namespace vizode::rtf::test
