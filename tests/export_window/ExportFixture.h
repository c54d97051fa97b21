#pragma once
// The main window with a sample results file loaded, a scripted dialog stand-in, an error
// box that records instead of showing, a temporary folder for the pictures, and the
// oracle: GIF files decoded with giflib (GifPicture.h) and compared with screen pixels
// through the GIF's own palette.

#include "About.h"
#include "ChartExport.h"
#include "GifPicture.h"
#include "KLan.h"
#include "ScreenCapture.h"
#include "ScreenTests.h"
#include "ScriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vizode::exporting::testing {

using vizode::testsupport::missingDisplayReason;
using vizode::testsupport::decodedPicture;
using vizode::testsupport::decodeGifFile;
using vizode::testsupport::ScriptedDialogs;

inline QString samplePath(const char* name)
{
    return QStringLiteral(VIZODE_SAMPLES_DIR "/") + QString::fromLatin1(name);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x] | 0xFF000000u);
    }
    return int(colours.size());
}

// Compares expected (screen pixels) with the decoded GIF picture at offset. A pixel whose
// colour the GIF's palette holds must come out as exactly that colour; a picture of at
// most 256 colours must therefore come out unchanged. With more colours the others are
// mapped to near ones, so they are only counted.
struct PaletteComparison {
    int mismatched = 0;      // colour in the palette, but another one written
    int outsidePalette = 0;  // colour not in the palette
    int colours = 0;         // distinct colours of expected
    QPoint firstMismatch{-1, -1};
};

inline PaletteComparison compareThroughPalette(const gif::testing::DecodedGif& decoded, const QImage& expected,
                                               QPoint offset = QPoint(0, 0))
{
    PaletteComparison result;
    QSet<QRgb> palette;
    for (const gif::testing::GifRgb& c : decoded.globalColourTable)
        palette.insert(qRgb(c.red, c.green, c.blue));
    const QImage picture = decodedPicture(decoded);
    const QImage rgb = expected.convertToFormat(QImage::Format_RGB32);
    result.colours = distinctColours(rgb);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb want = rgb.pixel(x, y) | 0xFF000000u;
            if (!palette.contains(want)) {
                ++result.outsidePalette;
                continue;
            }
            if (picture.pixel(x + offset.x(), y + offset.y()) != want) {
                if (result.mismatched++ == 0)
                    result.firstMismatch = QPoint(x, y);
            }
        }
    }
    return result;
}

// Asserts what compareThroughPalette finds: nothing mismatched, and nothing outside the
// palette when the expected pixels have at most 256 colours.
inline void expectShows(const gif::testing::DecodedGif& decoded, const QImage& expected, QPoint offset = QPoint(0, 0))
{
    const PaletteComparison c = compareThroughPalette(decoded, expected, offset);
    EXPECT_EQ(c.mismatched, 0) << "first at " << c.firstMismatch.x() << "," << c.firstMismatch.y();
    if (c.colours <= 256)
        EXPECT_EQ(c.outsidePalette, 0) << c.colours << " colours";
    else
        EXPECT_LT(c.outsidePalette, expected.width() * expected.height() / 20) << c.colours << " colours";
}

class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = missingDisplayReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_TRUE(folder.isValid());
        form = std::make_unique<app::TForm1>(&dialogs);
        about = std::make_unique<app::TAboutBox>();
        form->setAboutBox(about.get());
        form->errorDisplay().setMessageBox(
            [this](QWidget*, const QString&, const QString& text) { messages << text; });
        about->OKButton->click();
    }

    void TearDown() override
    {
        about.reset();
        form.reset();
    }

    // Loads a sample through the Data command and shows the window at position.
    void loadAndShow(const char* sample = "subject-1043.txt", QPoint position = QPoint(40, 30))
    {
        dialogs.openAnswers.push_back(samplePath(sample));
        form->mmOpen->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        form->move(position);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        settle();
    }

    // Lets the window reach the screen: events, then a short wait for the server.
    static void settle()
    {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
    }

    // Save > Chart [1-2] or Chart [3] with the dialog answering name.
    void saveCharts12(const QString& name)
    {
        dialogs.saveAnswers.push_back(name);
        form->mmSaveChart12->trigger();
    }
    void saveChart3(const QString& name)
    {
        dialogs.saveAnswers.push_back(name);
        form->mmSaveChart3->trigger();
    }

    // Logical sizes in the screen's device pixels: a picture holds the screen's own
    // pixels, twice as many each way on a screen with a device pixel ratio of 2.
    int px(int logical) const { return qRound(logical * form->devicePixelRatioF()); }
    QSize px(QSize logical) const { return QSize(px(logical.width()), px(logical.height())); }
    QPoint px(QPoint logical) const { return QPoint(px(logical.x()), px(logical.y())); }

    QRect charts12Rect() const { return charts12CaptureRect(*form->clientArea()); }
    QRect chart3Rect() const { return chart3CaptureRect(*form->ChartSH3); }
    // The rectangle as the export reads it: the screen, or the window's own rendering
    // where the screen does not show the window.
    QImage grab(const QRect& rect) const
    {
        return CaptureScreenRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, form.get());
    }
    // The screen alone, whatever it gives.
    static QImage screenOnly(const QRect& rect)
    {
        return CaptureScreenRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    }
    // A control as the export's own rendering draws it (a widget's grab() is black on
    // some platforms).
    QImage ownRendering(const QWidget* control) const
    {
        return renderWindowRect(form.get(), QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
    }
    // Whether reading the screen gives what the window shows (not on Wayland, nor on an
    // X server of a Wayland desktop).
    bool screenShowsTheWindow() const
    {
        const QRect rect = charts12Rect();
        const QImage screen = screenOnly(rect);
        const QImage own = renderWindowRect(form.get(), rect);
        return screen.size() == own.size() && screenReadShowsWindow(screen, own, own.rect());
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    // Every entry of the folder (hidden ones included), sorted, relative to it.
    QStringList entries(const QString& sub = QString()) const
    {
        QDir dir(sub.isEmpty() ? folder.path() : path(sub));
        return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<app::TForm1> form;
    std::unique_ptr<app::TAboutBox> about;
    QStringList messages;
};

} // namespace vizode::exporting::testing
