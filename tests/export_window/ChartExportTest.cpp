// Save > Chart [1-2] and Save > Chart [3] end to end: the dialog settings, the names, the
// picture (decoded with giflib and compared with the screen), and what a cancel, a
// refusal or a failure leaves behind.

#include "ExportFixture.h"

#include "AnalysisCommands.h"
#include "ScreenCapture.h"

#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <string>
#include <csignal>
#include <sys/resource.h>

namespace vizode::exporting::testing {
namespace {

using gif::testing::DecodedGif;

// Drives the two chart exports through the form and checks the file, the shown messages and the
// recorded dialog calls afterwards. A picture test loads and shows the form, arranges charts or
// covering widgets, settles, saves, then decodes the GIF and compares it with a fresh screen grab
// or with a chart's own rendering. Sizes are written in logical units and go through px before
// they meet decoded pixels. Parameterised tests take the naming and replacing rules from tables.
// The failure tests check that an existing target keeps its old bytes, and the last tests call the
// capture functions without any file.
bool onOffscreenPlatform()
{
    return QGuiApplication::platformName() == QStringLiteral("offscreen");
}

// ---------------------------------------------------------------------------------------
// The pictures

TEST_F(ExportWindowTest, Charts12PictureIsTheScreenRectangleOfBothCharts)
{
    loadAndShow();
    saveCharts12(path(QStringLiteral("charts.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Taken straight after the export, while nothing has moved, so it can stand for what the
    // export read.
    const QImage screen = grab(charts12Rect());

    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("charts.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.signature, "GIF87a");
    EXPECT_EQ(decoded.screenWidth, px(1023));
    EXPECT_EQ(decoded.screenHeight, px(369));
    // The asserts on the image count and size stop the test before the comparisons below work with
    // a picture of the wrong shape.
    ASSERT_EQ(decoded.images.size(), 1u);
    ASSERT_EQ(decoded.width(), px(1023));
    ASSERT_EQ(decoded.height(), px(369));
    // The table has its full 256 entries, however many of them the charts use.
    ASSERT_EQ(decoded.globalColourTable.size(), 256u);

    {
        SCOPED_TRACE("the screen right after the export");
        ASSERT_EQ(screen.size(), px(QSize(1023, 369)));
        expectShows(decoded, screen);
    }
    {
        // The same pixels reduced the same way give the same picture.
        writeGifFile(screen, path(QStringLiteral("again.gif")));
        const DecodedGif again = decodeGifFile(path(QStringLiteral("again.gif")));
        ASSERT_TRUE(again.ok) << again.error;
        // The decoded pixels are compared, not the file bytes. A difference here with a matching
        // screen would point to the export reducing its colours in another way than writeGifFile.
        EXPECT_TRUE(decodedPicture(again) == decodedPicture(decoded));
    }
    {
        // It is the charts: each as it draws itself, at its place in the client area,
        // all but its lowest row (and the task 1 chart's last column, which the task 2
        // chart covers).
        SCOPED_TRACE("task 1 chart");
        // The first chart fills columns 1 to 510 of the picture and rows 1 to 368. The second
        // begins at column 511, so the two compared areas meet without overlapping.
        expectShows(decoded, ownRendering(form->ChartSH1).copy(0, 0, px(510), px(368)), px(QPoint(1, 1)));
    }
    {
        SCOPED_TRACE("task 2 chart");
        // Columns 511 to 1021 are compared here. The picture's outermost columns, 0 and 1022, and
        // its row 0 lie outside both chart comparisons and are covered only by the comparison with
        // the screen.
        expectShows(decoded, ownRendering(form->ChartSH2).copy(0, 0, px(511), px(368)), px(QPoint(511, 1)));
    }
}

TEST_F(ExportWindowTest, Chart3PictureIsTheChartsClientArea)
{
    loadAndShow();
    // The third chart has to be the one on show before it is saved, because the picture is
    // compared with the screen as well as with the chart's own drawing.
    form->mmChart3->trigger();
    settle();
    saveChart3(path(QStringLiteral("chart3.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const QImage screen = grab(chart3Rect());

    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("chart3.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(QSize(decoded.width(), decoded.height()), px(form->ChartSH3->size()));
    // Pins the chart's normal size. The check above only says that picture and chart agree, which
    // would also hold if both were wrong.
    EXPECT_EQ(form->ChartSH3->size(), QSize(1023, 369));
    {
        SCOPED_TRACE("the screen right after the export");
        expectShows(decoded, screen);
    }
    {
        SCOPED_TRACE("task 3 chart");
        // No copy() crop here, unlike the test for the first two charts: the whole chart is
        // expected, including its last row and column.
        expectShows(decoded, ownRendering(form->ChartSH3));
    }
}

TEST_F(ExportWindowTest, Chart3PictureFollowsTheChartsSize)
{
    loadAndShow();
    form->mmChart3->trigger();
    // A size other than the usual 1023 x 369 shows that the export measures the chart when saving
    // and does not rely on a fixed size.
    form->ChartSH3->resize(700, 250);
    settle();
    saveChart3(path(QStringLiteral("small.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("small.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(QSize(decoded.width(), decoded.height()), px(QSize(700, 250)));
    expectShows(decoded, ownRendering(form->ChartSH3));
}

// 256 colours (red 0..255 in cells of 7 x 5 device pixels, the other channels derived from it), painted
// over the charts: a picture the GIF must hold pixel for pixel.
QRgb patternColour(int x, int y)
{
    // Each cell to the right adds 1 and each cell row down adds 13, wrapping at 256. Pixel (1022,
    // 368) is in cell 146 of row 73, so i = (146 + 949) % 256 = 71.
    const int i = (x / 7 + (y / 5) * 13) % 256;
    // Red alone tells the 256 colours apart. For i = 71 the result is (71, 184, 67), as 71 * 37 =
    // 2627 and its low byte is 67.
    return qRgb(i, 255 - i, (i * 37) & 0xFF);
}

// Paints patternColour over its whole area. The test builds its expected picture from the same
// function, so both sides must count in device pixels from the top left corner.
class PatternWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // In device pixels, so that every screen pixel gets its own pattern colour.
        const qreal ratio = devicePixelRatioF();
        // At a ratio of 1.5 a width of 1023 gives 1534.5, which qRound takes up to 1535 device
        // pixels.
        QImage picture(QSize(qRound(width() * ratio), qRound(height() * ratio)), QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, patternColour(x, y));
        // Tells the painter that the picture is already in device pixels. Without it a ratio of 2
        // would draw the picture at twice the widget's size, and scaling would blur or repeat the
        // pattern.
        picture.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(0, 0, picture);
    }
};

TEST_F(ExportWindowTest, PictureOfAtMost256ColoursIsExact)
{
    loadAndShow();
    // A child of the client area, so it moves with the form and covers the charts there. As a
    // local it is destroyed before the fixture's form and takes itself out of its parent, so it is
    // not deleted twice.
    PatternWidget pattern(form->clientArea());
    // The same size as the rectangle of both charts, so no chart pixel remains visible to add
    // further colours.
    pattern.setGeometry(0, 0, 1023, 369);
    pattern.show();
    pattern.raise();
    settle();
    saveCharts12(path(QStringLiteral("pattern.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("pattern.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    QImage expected(px(QSize(1023, 369)), QImage::Format_RGB32);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            expected.setPixel(x, y, patternColour(x, y));
    // Guards the premise of the test: the picture uses exactly as many colours as a GIF table can
    // hold. With fewer, a table with a lost entry could go unnoticed.
    ASSERT_EQ(distinctColours(expected), 256);
    EXPECT_TRUE(decodedPicture(decoded) == expected);
    // The comparison above trusts the formula; this one confirms that the screen really showed the
    // pattern.
    EXPECT_TRUE(decodedPicture(decoded) == grab(charts12Rect()));
}

// The parameter is the position the form is moved to, in screen coordinates.
class MovedWindowTest : public ExportWindowTest, public ::testing::WithParamInterface<QPoint> {};

TEST_P(MovedWindowTest, Charts12PictureStillShowsTheCharts)
{
    loadAndShow();
    // Moved after it was shown: the rectangle is taken where the window stands now.
    form->move(GetParam());
    settle();
    // A window manager may place a window elsewhere than asked. Stopping here keeps such a case
    // from looking like a fault of the capture.
    ASSERT_EQ(form->pos(), GetParam());
    saveCharts12(path(QStringLiteral("moved.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("moved.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width(), px(1023));
    {
        SCOPED_TRACE("task 1 chart");
        // The same places inside the picture as for the unmoved window: the offsets count from the
        // rectangle's corner, not from the screen's.
        expectShows(decoded, ownRendering(form->ChartSH1).copy(0, 0, px(510), px(368)), px(QPoint(1, 1)));
    }
    {
        SCOPED_TRACE("task 2 chart");
        expectShows(decoded, ownRendering(form->ChartSH2).copy(0, 0, px(511), px(368)), px(QPoint(511, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, MovedWindowTest,
                         ::testing::Values(QPoint(0, 0), QPoint(137, 211), QPoint(250, 5)),
                         [](const ::testing::TestParamInfo<QPoint>& info) {
                             // Gives names such as At137x211. Test names may hold only letters,
                             // digits and underscores, so a negative coordinate would need another
                             // spelling, because of its minus sign.
                             return "At" + std::to_string(info.param.x()) + "x" + std::to_string(info.param.y());
                         });

TEST_F(ExportWindowTest, WindowLyingOverTheChartsIsInThePicture)
{
    // A separate top-level window can appear in the picture only if the capture reads the composed
    // screen, so the test is skipped where that cannot happen.
    if (onOffscreenPlatform())
        GTEST_SKIP() << "the offscreen platform reads one window only, not the screen";
    loadAndShow();
    // With an unreadable screen the fallback draws the form alone, and the cover could never be in
    // the result.
    if (!screenShowsTheWindow())
        GTEST_SKIP() << "the screen cannot be read here; the export draws the window itself";
    // Has no parent widget, so it is a window of its own and not part of the form's rendering.
    // Without a frame its geometry is exactly the coloured area.
    QWidget cover(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Makes the widget fill itself with the palette's Window colour, which is set just below.
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(12, 200, 34));
    cover.setPalette(palette);
    const QPoint origin = charts12Rect().topLeft();
    // Placed in screen coordinates, 300 right of and 100 below the charts' corner. The check at
    // the end uses the same offset relative to the picture.
    cover.setGeometry(QRect(origin + QPoint(300, 100), QSize(60, 40)));
    cover.show();
    cover.raise();
    // The cover has to be on the screen before the save, otherwise the picture could be taken
    // without it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    settle();

    saveCharts12(path(QStringLiteral("covered.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const DecodedGif decoded = decodeGifFile(path(QStringLiteral("covered.gif")));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    QImage green(px(QSize(60, 40)), QImage::Format_RGB32);
    green.fill(QColor(12, 200, 34));
    expectShows(decoded, green, px(QPoint(300, 100)));
}

// ---------------------------------------------------------------------------------------
// Dialog settings and proposed names

struct ProposedCase {
    // The case's name, used as the test's suffix.
    const char* name;
    ChartPicture picture;
    // Ends with a slash, because the expected folder is formed by appending Results directly:
    // C:/Test/ gives C:/Test/Results.
    const char* exeDir;
    const char* stem;
    const char* expected;
};

class ProposedNameTest : public ::testing::TestWithParam<ProposedCase> {};

// Calls prepareSaveDialog without a form, so folders that do not exist on the machine can be used.
TEST_P(ProposedNameTest, SaveDialogSettings)
{
    const ProposedCase& c = GetParam();
    dialogs::FileDialogSettings dialog;
    // Stands for what an earlier command left in the dialog. The filter must be replaced, while
    // the two flags set below must survive.
    dialog.filter = QStringLiteral("Rich Text Files (*.rtf)|*.RTF");
    dialog.enableSizing = true;
    dialog.hideReadOnly = true;
    prepareSaveDialog(dialog, c.picture, QString::fromUtf8(c.exeDir), QString::fromUtf8(c.stem));
    EXPECT_EQ(dialog.fileName, QString::fromUtf8(c.expected));
    EXPECT_EQ(dialog.filter, QStringLiteral("GIF Files (*.gif)|*.GIF"));
    EXPECT_EQ(dialog.initialDir, QString::fromUtf8(c.exeDir) + QStringLiteral("Results"));
    EXPECT_EQ(dialog.title, c.picture == ChartPicture::Charts12
                                ? QStringLiteral("Запись графиков выполнения заданий 1 и 2 в gif-файл")
                                : QStringLiteral("Запись графика задания 3 в gif-файл"));
    // The overwrite question is added; what was set stays.
    EXPECT_TRUE(dialog.overwritePrompt);
    EXPECT_TRUE(dialog.enableSizing);
    EXPECT_TRUE(dialog.hideReadOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProposedNameTest,
    ::testing::Values(
        ProposedCase{"Charts12", ChartPicture::Charts12, "C:/Test/", "1234", "C:/Test/Results/1234 Vizode12.gif"},
        ProposedCase{"Chart3", ChartPicture::Chart3, "C:/Test/", "1234", "C:/Test/Results/1234 Vizode3.gif"},
        ProposedCase{"EmptyStem", ChartPicture::Charts12, "/opt/v/", "", "/opt/v/Results/ Vizode12.gif"},
        ProposedCase{"CyrillicStem", ChartPicture::Chart3, "/opt/v/", "Иванов", "/opt/v/Results/Иванов Vizode3.gif"},
        // A stem cannot lead the proposed name out of the Results folder.
        ProposedCase{"SeparatorInStem", ChartPicture::Chart3, "/opt/v/", "../x", "/opt/v/Results/___x Vizode3.gif"}),
    [](const ::testing::TestParamInfo<ProposedCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWindowTest, CommandsShowTheSettingsAndCancelWritesNothing)
{
    loadAndShow();
    // Taken before the commands run, as the Results folder may hold files already; the list at the
    // end must equal this one.
    const QStringList resultsBefore = QDir(form->ExeDir() + QStringLiteral("Results")).entryList(QDir::Files);
    struct Command {
        QAction* action;
        const char* suffix;
        ChartPicture picture;
    };
    // Brings up chart 3 first, so that its save command is the enabled one when the loop starts.
    form->mmChart3->trigger();
    for (const Command& command : {Command{form->mmSaveChart3, " Vizode3.gif", ChartPicture::Chart3},
                                   Command{nullptr, " Vizode12.gif", ChartPicture::Charts12}}) {
        SCOPED_TRACE(command.suffix);
        QAction* action = command.action;
        // A null action marks the case that must first switch back to charts 1 and 2. The switch
        // waits until here so that it does not disturb the chart 3 case.
        if (action == nullptr) {
            form->mmChart12->trigger();
            action = form->mmSaveChart12;
        }
        ASSERT_TRUE(action->isEnabled());
        const std::size_t calls = dialogs.saveCalls.size();
        action->trigger();
        // Exactly one dialog per command, with no second one after the cancel.
        ASSERT_EQ(dialogs.saveCalls.size(), calls + 1);
        const dialogs::FileDialogSettings& shown = dialogs.saveCalls.back();
        EXPECT_EQ(shown.title, exportTitle(command.picture));
        EXPECT_EQ(shown.filter, QStringLiteral("GIF Files (*.gif)|*.GIF"));
        EXPECT_EQ(shown.initialDir, form->ExeDir() + QStringLiteral("Results"));
        EXPECT_EQ(shown.fileName, form->ExeDir() + QStringLiteral("Results/1043") + QString::fromLatin1(command.suffix));
        EXPECT_TRUE(shown.overwritePrompt);
        EXPECT_TRUE(shown.enableSizing);
        // The settings stay in the shared dialog.
        EXPECT_EQ(form->SaveDialog().fileName, shown.fileName);
        // The fixture's record and the form's own dialog must agree, because later commands start
        // from the form's dialog.
        EXPECT_EQ(form->SaveDialog().title, shown.title);
    }
    EXPECT_TRUE(messages.isEmpty());
    // Nothing in the test folder, and further down nothing new in Results, the folder the dialog
    // proposes.
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(QDir(form->ExeDir() + QStringLiteral("Results")).entryList(QDir::Files), resultsBefore);
}

TEST_F(ExportWindowTest, EmptyFileStemProposesANameBeginningWithASpace)
{
    const QString results = path(QStringLiteral("nostem.txt"));
    QFile file(results);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second line is left blank, and the assert below expects an empty stem from this file.
    // Its name, nostem.txt, must therefore not serve as a stem.
    file.write("Subject\r\n\r\nheader\r\n1\r\nTask 1\r\n3 0 0\r\n1000 1 0\r\n1100 2 0\r\n1200 3 1\r\n");
    // Closing writes out the buffered text; the form opens the file by name just afterwards.
    file.close();
    dialogs.openAnswers.push_back(results);
    form->mmOpen->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // Confirms the premise, so that a wrong proposed name further down cannot be blamed on the
    // loading.
    ASSERT_TRUE(form->FileStem().isEmpty());
    form->mmSaveChart12->trigger();
    ASSERT_FALSE(dialogs.saveCalls.empty());
    EXPECT_EQ(dialogs.saveCalls.back().fileName, form->ExeDir() + QStringLiteral("Results/ Vizode12.gif"));
}

TEST_F(ExportWindowTest, SaveAnalysisAfterAnExportFindsTheGifSettings)
{
    loadAndShow();
    saveCharts12(path(QStringLiteral("charts.gif")));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    form->mmSaveAnalysis->trigger();
    // One call came from the export and one from the analysis command.
    ASSERT_EQ(dialogs.saveCalls.size(), 2u);
    const dialogs::FileDialogSettings& shown = dialogs.saveCalls.back();
    EXPECT_EQ(shown.filter, QStringLiteral("GIF Files (*.gif)|*.GIF"));
    EXPECT_EQ(shown.initialDir, form->ExeDir() + QStringLiteral("Results"));
    EXPECT_TRUE(shown.overwritePrompt);
    // The title is the one setting checked here that the analysis command sets for itself; the
    // filter, folder and overwrite question are still those of the export.
    EXPECT_EQ(shown.title, QString::fromUtf16(analysis::SaveAnalysisTitle));
}

// ---------------------------------------------------------------------------------------
// Target names

struct TargetCase {
    const char* name;
    const char* chosen;   // relative to the test folder
    const char* written;  // the one file expected afterwards
    const char* folder;   // a folder to create first, or ""
};

class TargetNameTest : public ExportWindowTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(TargetNameTest, ChosenNameGetsTheGifExtension)
{
    const TargetCase& c = GetParam();
    loadAndShow();
    QString sub = QString::fromUtf8(c.folder);
    if (!sub.isEmpty()) {
        // Has to exist before the save, since the export reports a missing folder as a failure
        // instead of creating it.
        ASSERT_TRUE(QDir(folder.path()).mkpath(sub));
    }
    saveCharts12(path(QString::fromUtf8(c.chosen)));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.replaceQuestions.isEmpty());
    const QString written = QString::fromUtf8(c.written);
    // For v1.2/abc the test folder itself must hold just v1.2, and the GIF is looked for inside
    // it. A name cut at the folder's dot would leave a stray v1.gif here.
    const QStringList expected = sub.isEmpty() ? QStringList{written} : QStringList{sub};
    EXPECT_EQ(entries(), expected);
    if (!sub.isEmpty()) {
        EXPECT_EQ(entries(sub), QStringList{QFileInfo(written).fileName()});
    }
    const DecodedGif decoded = decodeGifFile(path(written));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.width(), px(1023));
    // The dialog keeps the name as chosen.
    EXPECT_EQ(form->SaveDialog().fileName, path(QString::fromUtf8(c.chosen)));
}

// Only the part after the last dot of the file name counts as an extension: abc.tar.bmp becomes
// abc.tar.gif, while v1.2/abc has none and gets one added. An upper-case GIF is rewritten in lower
// case.
INSTANTIATE_TEST_SUITE_P(
    Names, TargetNameTest,
    ::testing::Values(TargetCase{"NoExtension", "abc", "abc.gif", ""},
                      TargetCase{"OtherExtension", "abc.bmp", "abc.gif", ""},
                      TargetCase{"GifExtension", "abc.gif", "abc.gif", ""},
                      TargetCase{"UpperCaseGif", "abc.GIF", "abc.gif", ""},
                      TargetCase{"LastDotOnly", "abc.tar.bmp", "abc.tar.gif", ""},
                      TargetCase{"DotInFolderName", "v1.2/abc", "v1.2/abc.gif", "v1.2"},
                      TargetCase{"DotInFolderAndName", "v1.2/abc.bmp", "v1.2/abc.gif", "v1.2"},
                      TargetCase{"CyrillicName", "графики", "графики.gif", ""},
                      TargetCase{"SpaceFirst", " Vizode12", " Vizode12.gif", ""}),
    [](const ::testing::TestParamInfo<TargetCase>& info) { return std::string(info.param.name); });

// The answer is given even where no question is expected. In those cases it is false, so a
// question asked by mistake would also stop the write.
struct ReplaceCase {
    const char* name;
    const char* chosen;
    bool existing;   // abc.gif is there before
    bool answer;     // the answer to the replace question
    bool asked;      // the question is expected
    bool replaced;   // abc.gif holds the new picture afterwards
};

class ReplaceQuestionTest : public ExportWindowTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceQuestionTest, AChangedNameIsNotReplacedWithoutAsking)
{
    const ReplaceCase& c = GetParam();
    loadAndShow();
    const QByteArray old("old picture");
    const QString target = path(QStringLiteral("abc.gif"));
    if (c.existing) {
        QFile file(target);
        // The file object goes out of scope with this block, which puts the old bytes on disk
        // before the export looks at the target.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    dialogs.replaceAnswer = c.answer;
    saveCharts12(path(QString::fromUtf8(c.chosen)));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The question must name the file that would be lost, abc.gif, and not the name chosen in the
    // dialog, such as abc.bmp.
    EXPECT_EQ(dialogs.replaceQuestions, c.asked ? QStringList{target} : QStringList{});
    // Holds for every row: no file appears under the chosen name, and a refused export leaves
    // nothing beside the old picture.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("abc.gif")});
    if (c.replaced) {
        const DecodedGif decoded = decodeGifFile(target);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_EQ(decoded.width(), px(1023));
    } else {
        EXPECT_EQ(fileBytes(target), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReplaceQuestionTest,
    ::testing::Values(ReplaceCase{"ChangedNameRefused", "abc.bmp", true, false, true, false},
                      ReplaceCase{"ChangedNameAccepted", "abc.bmp", true, true, true, true},
                      ReplaceCase{"NoExtensionRefused", "abc", true, false, true, false},
                      // The dialog itself asked about the name it returned.
                      ReplaceCase{"SameNameNotAskedAgain", "abc.gif", true, false, false, true},
                      ReplaceCase{"NothingToReplace", "abc.bmp", false, false, false, true}),
    [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Failures

TEST_F(ExportWindowTest, MissingFolderShowsCannotCreateFileAndWritesNothing)
{
    loadAndShow();
    // Both spellings must give the same message, which shows that the extension is added before
    // the file is created and that the message names the real target.
    for (const char* chosen : {"missing/x.gif", "missing/x"}) {
        SCOPED_TRACE(chosen);
        // The list collects messages over the whole test, so the second name needs an empty one.
        messages.clear();
        saveCharts12(path(QString::fromLatin1(chosen)));
        EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot create file ") + path(QStringLiteral("missing/x.gif"))
                                        + u'.'});
        EXPECT_TRUE(entries().isEmpty());
    }
}

// The process may write at most limit bytes into any file while it lives.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process, not just for the export, so the object should live
    // only around the write that is meant to fail.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the export can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved values so that the hard limit stays as it was. A process without
        // privileges could not raise a lowered hard limit again in the destructor.
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, so no write in between can
        // end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    // Stays false if the limit could not be set; the test then stops instead of taking a normal
    // save for a failed one.
    bool m_active = false;
};

TEST_F(ExportWindowTest, FailedWriteKeepsTheExistingFile)
{
    loadAndShow();
    const QString target = path(QStringLiteral("kept.gif"));
    const QByteArray old("the picture saved last time");
    {
        // This inner block closes the file, so the old bytes are written before the limit applies.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    {
        // The picture is far above 200 bytes, so its write fails half way.
        FileSizeLimit limit(200);
        ASSERT_TRUE(limit.active());
        saveCharts12(target);
    }
    // Checked after the limit has been lifted, so the test's own output is not cut off as well.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.front(), QStringLiteral("Ошибка записи в файл %1.").arg(target));
    EXPECT_EQ(fileBytes(target), old);
    // No half-written file may remain beside the old one.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kept.gif")});
}

TEST_F(ExportWindowTest, EmptyPictureKeepsTheExistingFile)
{
    loadAndShow();
    form->mmChart3->trigger();
    // Leaves the chart with no area, so there are no pixels to write. The export must notice this
    // before it touches the target.
    form->ChartSH3->resize(0, 0);
    settle();
    const QString target = path(QStringLiteral("kept.gif"));
    const QByteArray old("the picture saved last time");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    saveChart3(target);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Нет данных для записи в формате GIF.")});
    EXPECT_EQ(fileBytes(target), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kept.gif")});
}

// ---------------------------------------------------------------------------------------
// The capture itself

TEST_F(ExportWindowTest, CaptureHasTheRectanglesSize)
{
    loadAndShow();
    // The arguments are the left, top, right and bottom edges: 10 to 10 is zero wide, and 10 to 5
    // in the next line is -5 wide. Both give a null picture.
    EXPECT_TRUE(CaptureScreenRect(10, 10, 10, 50).isNull());
    EXPECT_TRUE(CaptureScreenRect(10, 10, 5, 50).isNull());
    const QRect charts = charts12Rect();
    const QImage picture = grab(charts);
    EXPECT_EQ(picture.size(), px(QSize(1023, 369)));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);

    // Reaching past the screen's right edge: still the rectangle's size, and the part
    // on the screen as the screen shows it.
    QScreen* screen = QGuiApplication::screenAt(charts.topLeft());
    ASSERT_NE(screen, nullptr);
    // The window reaches past that edge, so that the part on the screen shows it (the
    // offscreen platform leaves the screen undefined where no window is).
    form->move(screen->geometry().right() - 500, form->y());
    settle();
    // Starts 99 left of the screen's last column, so 100 of the 200 columns are on the screen and
    // 100 beyond it. With a last column of 1919 it spans 1820 to 2019. The top is asked for again,
    // as the form has moved since charts was taken.
    const QRect edge(QPoint(screen->geometry().right() - 99, charts12Rect().top() + 10), QSize(200, 50));
    const QImage across = grab(edge);
    EXPECT_EQ(across.size(), px(QSize(200, 50)));
    // The left half must match a grab that stays on the screen, so reaching past the edge neither
    // shifts nor scales the visible part.
    EXPECT_TRUE(across.copy(0, 0, px(100), px(50)) == grab(QRect(edge.topLeft(), QSize(100, 50))));
}

TEST_F(ExportWindowTest, RenderedFallbackDrawsTheSameRectangle)
{
    loadAndShow();
    const QRect charts = charts12Rect();
    const QImage screen = grab(charts);
    const QImage rendered = renderWindowRect(form.get(), charts);
    ASSERT_EQ(rendered.size(), px(QSize(1023, 369)));
    // The two ways of getting the picture must agree pixel for pixel, or an export would look
    // different depending on which one was used.
    EXPECT_TRUE(rendered == screen);
    if (screenShowsTheWindow()) {
        // grab may itself have fallen back to the rendering; this compares with a read of the
        // screen alone.
        EXPECT_TRUE(rendered == screenOnly(charts)) << "the screen itself shows the same";
    }

    // Where the window does not reach, the picture is black.
    const QRect wider = charts.adjusted(-20, 0, 0, 0);
    const QRect windowArea(form->mapToGlobal(QPoint(0, 0)), form->size());
    // The number of columns of the wider rectangle left of the window. It is computed because the
    // charts may begin some way inside the window, which makes it less than 20.
    const int outside = windowArea.left() - wider.left();
    ASSERT_GT(outside, 0);
    const QImage partly = renderWindowRect(form.get(), wider);
    ASSERT_EQ(partly.size(), px(wider.size()));
    // Looks at the last column before the window begins, in every 37th row. One column further
    // right would already belong to the window.
    for (int y = 0; y < partly.height(); y += 37)
        EXPECT_EQ(partly.pixel(px(outside) - 1, y), qRgb(0, 0, 0)) << y;
    // Skipping the 20 added columns gives the charts' rectangle again, so the black margin has not
    // moved the drawing.
    EXPECT_TRUE(partly.copy(px(20), 0, px(1023), px(369)) == screen);

    // Without a window there is nothing to draw and no pixel ratio to apply: the result is black
    // and exactly 30 x 20, which is why px is not used in the check.
    const QImage none = renderWindowRect(nullptr, QRect(0, 0, 30, 20));
    EXPECT_EQ(none.size(), QSize(30, 20));
    EXPECT_EQ(distinctColours(none), 1);
    EXPECT_EQ(none.pixel(7, 7), qRgb(0, 0, 0));
}

} // namespace
} // namespace vizode::exporting::testing
