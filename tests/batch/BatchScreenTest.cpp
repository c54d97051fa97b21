// The batch's chart pictures against the window's: each sample file is opened in the
// main window, which is shown and exported with Save > Chart [1-2] and Save > Chart [3]
// (a copy of the screen); the batch draws the same file off the screen. The pictures
// must agree pixel for pixel, before and after the GIF path.

#include "About.h"
#include "BatchPictures.h"
#include "ChartExport.h"
#include "GifPicture.h"
#include "KLan.h"
#include "ScreenCapture.h"
#include "ScreenTests.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace vizode::batch {
namespace {

using testsupport::missingDisplayReason;

// The GIF file decoded by giflib as colours; a null picture when it cannot be decoded.
QImage decodedGif(const QString& path)
{
    const auto decoded = testsupport::decodeGifFile(path);
    // giflib's failure is turned into a null picture, so callers must check isNull() before they
    // rely on a comparison.
    return decoded.ok ? testsupport::decodedPicture(decoded) : QImage();
}

// The first differing pixel, or (-1, -1).
QPoint firstDifference(const QImage& a, const QImage& b)
{
    // Both pictures are brought to one pixel format, so a palette picture decoded from a GIF can
    // be compared with a true-colour one from the screen.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    // Rows are scanned from the top, each from the left. The bounds come from the first picture
    // alone, so the second must be at least as large; a null first picture has no pixels to scan.
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            if ((left.pixel(x, y) | 0xFF000000u) != (right.pixel(x, y) | 0xFF000000u))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

class BatchScreenTest : public ::testing::TestWithParam<const char*> {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the body can count on a
    // display and a writable folder.
    void SetUp() override
    {
        const QString reason = missingDisplayReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(folder.isValid());
    }
    // Each sample gets a folder of its own, removed with the files in it when the fixture is
    // destroyed.
    QTemporaryDir folder;
};

TEST_P(BatchScreenTest, PicturesAreTheWindowsScreenExport)
{
    const QString sample = QStringLiteral(VIZODE_SAMPLES_DIR "/") + QString::fromLatin1(GetParam());
    vizode::testsupport::ScriptedDialogs dialogs;
    app::TForm1 form(&dialogs);
    app::TAboutBox about;
    form.setAboutBox(&about);
    QStringList messages;
    // Error texts are collected instead of shown, and are checked once both exports are done.
    form.errorDisplay().setMessageBox([&](QWidget*, const QString&, const QString& text) { messages << text; });
    about.OKButton->click();
    // The answer is queued before the action that asks for it; the two saves below keep the same
    // order.
    dialogs.openAnswers.push_back(sample);
    form.mmOpen->trigger();
    form.move(30, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // At a ratio of 2, a widget 100 units wide covers 200 screen pixels, so the sizes could not
    // match.
    if (form.devicePixelRatioF() != 1.0)
        GTEST_SKIP() << "the batch draws at a device pixel ratio of 1";
    // Ten rounds of at least 10 ms each let pending paint events be handled before the screen is
    // copied.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }

    dialogs.saveAnswers.push_back(folder.filePath(QStringLiteral("screen12.gif")));
    form.mmSaveChart12->trigger();
    const QRect rect12 = exporting::charts12CaptureRect(*form.centralWidget());
    // QRect::right() is the last column inside, so 1 is added for the edge past it: left 30 and
    // width 100 give 129, passed as 130.
    const QImage screen12 = exporting::CaptureScreenRect(rect12.left(), rect12.top(), rect12.right() + 1, rect12.bottom() + 1);
    form.mmChart3->trigger();
    exporting::settleScreen();
    dialogs.saveAnswers.push_back(folder.filePath(QStringLiteral("screen3.gif")));
    form.mmSaveChart3->trigger();
    const QRect rect3 = exporting::chart3CaptureRect(*form.ChartSH3);
    const QImage screen3 = exporting::CaptureScreenRect(rect3.left(), rect3.top(), rect3.right() + 1, rect3.bottom() + 1);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // From here on the form is not used: the batch pictures come from the sample file and the
    // stage alone.
    const ChartStage stage;
    const report::Examination examination = report::readExamination(QFile::encodeName(sample).toStdString());
    const auto charts = chartContents(examination, stage);
    const QImage batch12 = charts12Picture(charts, examination, stage);
    const QImage batch3 = chart3Picture(charts, examination, stage);

    // Sizes are settled first, because the pixel scan does not compare them.
    ASSERT_EQ(batch12.size(), screen12.size());
    ASSERT_EQ(batch3.size(), screen3.size());
    const QPoint d12 = firstDifference(batch12, screen12);
    EXPECT_EQ(d12, QPoint(-1, -1)) << "charts 1 and 2 differ first at " << d12.x() << "," << d12.y();
    const QPoint d3 = firstDifference(batch3, screen3);
    EXPECT_EQ(d3, QPoint(-1, -1)) << "chart 3 differs first at " << d3.x() << "," << d3.y();

    // Through the GIF path: the files decode to the same pictures.
    exporting::writeGifFile(batch12, folder.filePath(QStringLiteral("batch12.gif")));
    exporting::writeGifFile(batch3, folder.filePath(QStringLiteral("batch3.gif")));
    const QImage gifScreen12 = decodedGif(folder.filePath(QStringLiteral("screen12.gif")));
    const QImage gifScreen3 = decodedGif(folder.filePath(QStringLiteral("screen3.gif")));
    ASSERT_FALSE(gifScreen12.isNull());
    ASSERT_FALSE(gifScreen3.isNull());
    EXPECT_EQ(firstDifference(decodedGif(folder.filePath(QStringLiteral("batch12.gif"))), gifScreen12), QPoint(-1, -1));
    EXPECT_EQ(firstDifference(decodedGif(folder.filePath(QStringLiteral("batch3.gif"))), gifScreen3), QPoint(-1, -1));
}

INSTANTIATE_TEST_SUITE_P(Samples, BatchScreenTest,
                         ::testing::Values("subject-1043.txt", "subject-1057.txt", "subject-1061.txt"));

} // namespace
} // namespace vizode::batch
