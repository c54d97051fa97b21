// The vizode-gif converter, run as a program on pictures written by the test; giflib
// decodes what it writes.

#include "GifImage.h"
#include "GifPicture.h"
#include "ImageToBitmap.h"
#include "QtFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vizode::exporting {
namespace {

using gif::testing::DecodedGif;
using vizode::testsupport::decodedPixel;
using vizode::testsupport::decodeGifFile;
using vizode::testsupport::globalColours;
using vizode::testsupport::holdsPicture;

// Runs the converter as a separate process and judges it by its exit status, its error output and
// the files it leaves. The conversion tests draw a QImage, save it in the fixture's temporary
// folder and pass both paths to runConverter; they then decode the GIF and compare pixels, or
// compare its bytes with expectedGif, which encodes the same picture inside the test process. The
// failure tests compare the output before and after the run. An exit code of -1 stands for a run
// that did not end normally, so a crash or timeout is not mistaken for a refusal.
struct RunResult {
    int exitCode = -1;
    QString standardError;
};

RunResult runConverter(const QStringList& arguments)
{
    QProcess process;
    // The arguments go as a list with no shell between, so a path with spaces stays one argument.
    process.start(QStringLiteral(VIZODE_GIF_PROGRAM), arguments);
    RunResult result;
    // The wait is at most 60 seconds and also fails if the program could not be started. In these
    // cases, and after a crash, the result keeps -1 and an empty error text; a process still
    // running is killed when the QProcess goes out of scope.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

using testsupport::fileBytes;
using testsupport::writeBytes;

// A chart-like picture of a handful of colours.
QImage fewColours(int width, int height)
{
    static const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0),
                                   qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 0)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x % 11 == 0 || y % 5 == 0) ? colours[1 + (x + y) % 5] : colours[0]);
    return image;
}

// Thousands of colours: the converter has to quantise.
QImage manyColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 5 % 256, y * 3 % 256, (x * y) % 256));
    return image;
}

// The GIF bytes the chart export path gives for a picture.
QByteArray expectedGif(const QImage& picture)
{
    const gif::TBitmap bitmap = bitmapFromImage(picture);
    gif::TGIFImage image;
    image.Assign(&bitmap);
    gif::MemoryStream stream;
    image.SaveToStream(stream);
    // The constructor with a length copies the bytes, so the result outlives the stream, and zero
    // bytes inside the GIF do not end it early.
    return QByteArray(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
}

class ConverterTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    // Runs a conversion that must fail and checks that it says so in one line and
    // leaves the output as it was.
    void expectFailureLeavesOutput(const QStringList& arguments, const QString& output)
    {
        // Existence is recorded apart from the contents, so that an absent output turned into an
        // empty file is noticed.
        const bool existed = QFile::exists(output);
        const QByteArray before = fileBytes(output);
        const RunResult run = runConverter(arguments);
        EXPECT_NE(run.exitCode, 0);
        // -1 is also non-zero, so the check above would accept a crash or a timeout as a proper
        // refusal.
        EXPECT_NE(run.exitCode, -1) << "the converter did not finish normally";
        const QString message = run.standardError.trimmed();
        EXPECT_FALSE(message.isEmpty());
        // Trimming has removed the final line end, so a line break still present means a second
        // line.
        EXPECT_FALSE(message.contains('\n')) << message.toStdString();
        EXPECT_EQ(QFile::exists(output), existed);
        EXPECT_EQ(fileBytes(output), before);
        // Looks for leftovers with .tmp anywhere in their names. Hidden files are asked for
        // explicitly because entryList leaves them out otherwise.
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp"),
                  QStringList());
    }

    // gtest builds a new fixture for each test, so each has its own empty folder, removed with the
    // fixture; tests can reuse file names without meeting each other's files.
    QTemporaryDir m_folder;
};

// Every picture format in, the same pixels out (through the GIF's palette).
TEST_F(ConverterTest, PicturesWithFewColoursComeOutExactly)
{
    for (const char* format : {"png", "bmp", "ppm"}) {
        // The sizes run from a single pixel to a large picture, with odd widths that need row
        // padding in a BMP: at 24 bits, 37 pixels take 111 bytes and are stored as 112. A reader
        // that ignored the padding would shift the rows.
        for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(37, 23), QSize(1023, 369)}) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const QImage picture = fewColours(size.width(), size.height());
            const QString input = path(QStringLiteral("in.") + format);
            // The output name is the same in every pass, so from the second pass on the converter
            // also overwrites the GIF of the pass before.
            const QString output = path("out.gif");
            ASSERT_TRUE(picture.save(input, format));

            const RunResult run = runConverter({input, output});
            ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            EXPECT_TRUE(run.standardError.isEmpty());
            const DecodedGif gif = decodeGifFile(output);
            ASSERT_TRUE(holdsPicture(gif));
            EXPECT_EQ(gif.signature, "GIF87a");
            EXPECT_EQ(gif.images.size(), 1u);
            // The table has the full 256 entries even for these six colours or a single pixel;
            // true-colour input does not get a smaller one.
            EXPECT_EQ(gif.globalColourTable.size(), 256u);
            ASSERT_EQ(gif.width(), size.width());
            ASSERT_EQ(gif.height(), size.height());
            // ASSERT ends the test at the first wrong pixel, since the largest picture could
            // otherwise report 377487 failures. RGB32 pixels read back with alpha 255, so the
            // decoded colour has to be opaque to match.
            for (int y = 0; y < gif.height(); ++y)
                for (int x = 0; x < gif.width(); ++x)
                    ASSERT_EQ(decodedPixel(gif, x, y), picture.pixel(x, y)) << x << "," << y;
        }
    }
}

// A picture of many colours is quantised exactly as the chart export would do it.
TEST_F(ConverterTest, ManyColoursGoTheChartExportPath)
{
    const QImage picture = manyColours(300, 200);
    const QString input = path("many.png");
    const QString output = path("many.gif");
    ASSERT_TRUE(picture.save(input, "png"));
    const RunResult run = runConverter({input, output});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // Comparing whole files covers the palette and the choice of index for each pixel without
    // stating what the quantiser should pick. It relies on the encoder giving the same bytes for
    // the same pixels in both processes, and on PNG being lossless.
    EXPECT_EQ(fileBytes(output), expectedGif(picture));
    const DecodedGif gif = decodeGifFile(output);
    ASSERT_TRUE(holdsPicture(gif));
    EXPECT_EQ(gif.width(), 300);
}

TEST_F(ConverterTest, AlphaIsIgnored)
{
    QImage picture(4, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgba(60 * x, 100 * y, 200, x * 80));
    const QString input = path("alpha.png");
    ASSERT_TRUE(picture.save(input, "png"));
    const RunResult run = runConverter({input, path("alpha.gif")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const DecodedGif gif = decodeGifFile(path("alpha.gif"));
    ASSERT_TRUE(holdsPicture(gif));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(decodedPixel(gif, x, y), qRgb(60 * x, 100 * y, 200)) << x << "," << y;
}

// One-bit and eight-bit pictures with colour tables keep their indices; the GIF table
// is the picture's, padded with black to 2^bits entries.
TEST_F(ConverterTest, IndexedPicturesKeepTheirIndicesAndTable)
{
    struct Case {
        QImage::Format format;
        const char* fileFormat;
        int colours;
        std::size_t gifTableSize;
    };
    for (const Case c : {Case{QImage::Format_Mono, "bmp", 2, 2},
                         Case{QImage::Format_Mono, "png", 2, 2},
                         Case{QImage::Format_Indexed8, "bmp", 256, 256},
                         Case{QImage::Format_Indexed8, "png", 5, 256}}) {
        // The widths 9 and 33 go one past a byte and a 32-bit word of one-bit pixels: 33 pixels
        // need 5 bytes, padded to 8 in a BMP row. Mistakes in unpacking bits or skipping padding
        // show up there.
        for (int width : {1, 9, 33}) {
            SCOPED_TRACE(std::string(c.fileFormat) + ", " + std::to_string(c.colours) +
                         " colours, width " + std::to_string(width));
            QImage picture(width, 4, c.format);
            QList<QRgb> table;
            for (int i = 0; i < c.colours; ++i)
                table.push_back(qRgb(255 - i, (i * 37) % 256, (i * 91) % 256));
            picture.setColorTable(table);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < width; ++x)
                    picture.setPixel(x, y, uint((x * 7 + y * 3) % c.colours));
            const QString input = path(QStringLiteral("indexed.") + c.fileFormat);
            ASSERT_TRUE(picture.save(input, c.fileFormat));
            // The picture is read back through Qt because saving and loading may change its format
            // or table. Table and indices are therefore expected as in the file, not as drawn
            // here.
            const QImage read(input);
            ASSERT_TRUE(read.format() == QImage::Format_Mono ||
                        read.format() == QImage::Format_MonoLSB ||
                        read.format() == QImage::Format_Indexed8)
                << "Qt reads this picture as format " << int(read.format());

            const RunResult run = runConverter({input, path("indexed.gif")});
            ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
            const DecodedGif gif = decodeGifFile(path("indexed.gif"));
            ASSERT_TRUE(holdsPicture(gif));
            // A one-bit picture that Qt loads as Indexed8 is expected to get the 256-entry table,
            // so the format read decides before the size in the case.
            const std::size_t expectedTable =
                read.format() == QImage::Format_Indexed8 ? 256 : c.gifTableSize;
            const std::vector<QRgb> colours = globalColours(gif);
            ASSERT_EQ(colours.size(), expectedTable);
            for (std::size_t i = 0; i < expectedTable; ++i) {
                // The alpha bits are forced on because the GIF colours compare as opaque. If the
                // table read has 5 entries, entries 5 to 255 must be black.
                const QRgb expected =
                    i < std::size_t(read.colorCount()) ? read.color(int(i)) | 0xFF000000 : qRgb(0, 0, 0);
                ASSERT_EQ(colours[i], expected) << i;
            }
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < width; ++x) {
                    // The decoded raster holds one byte per pixel without row padding, so with
                    // width 33 pixel (2, 1) is at 35. The index is checked apart from the colour,
                    // since a reordered table could still show the right colours.
                    ASSERT_EQ(gif.raster()[std::size_t(y) * width + x], read.pixelIndex(x, y));
                    ASSERT_EQ(decodedPixel(gif, x, y), picture.pixel(x, y));
                }
        }
    }
}

TEST_F(ConverterTest, AnExistingOutputIsReplaced)
{
    const QString input = path("in.bmp");
    const QString output = path("out.gif");
    ASSERT_TRUE(fewColours(8, 8).save(input, "bmp"));
    // The old contents are not a GIF, so any remainder of them would break the byte comparison
    // below.
    writeBytes(output, "an older file");
    const RunResult run = runConverter({input, output});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_EQ(fileBytes(output), expectedGif(fewColours(8, 8)));
    // entryList sorts by name, which fixes the order expected here. The full listing also proves
    // that no temporary or backup file of any name stays behind.
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"in.bmp", "out.gif"}));
}

// Inputs that cannot be converted: one line on stderr, a non-zero status, and the
// output neither created nor changed.
TEST_F(ConverterTest, FailuresLeaveTheOutputAlone)
{
    const QImage picture = fewColours(64, 48);
    ASSERT_TRUE(picture.save(path("good.png"), "png"));
    ASSERT_TRUE(picture.save(path("good.bmp"), "bmp"));
    ASSERT_TRUE(picture.save(path("good.ppm"), "ppm"));
    const QByteArray png = fileBytes(path("good.png"));
    const QByteArray bmp = fileBytes(path("good.bmp"));
    const QByteArray ppm = fileBytes(path("good.ppm"));
    writeBytes(path("text.png"), "this is not a picture\n");
    writeBytes(path("empty.bmp"), QByteArray());
    // Half of each file keeps the start, so the format is still recognisable and the data runs out
    // later, unlike text.png, which has no picture header at all.
    writeBytes(path("cut.png"), png.left(png.size() / 2));
    writeBytes(path("cut.bmp"), bmp.left(bmp.size() / 2));
    writeBytes(path("cut.ppm"), ppm.left(ppm.size() / 2));
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP: the size is
    // announced but no pixel row follows.
    writeBytes(path("headeronly.bmp"), bmp.left(54));
    // A folder with a picture's name does exist, so a check for existence alone would let it
    // through.
    QDir(m_folder.path()).mkdir("folder.png");

    const QStringList inputs = {"missing.png", "text.png", "empty.bmp", "cut.png",
                                "cut.bmp",     "cut.ppm",  "headeronly.bmp", "folder.png"};
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        // Over an existing output, and where there is none.
        writeBytes(path("kept.gif"), "the previous picture");
        // kept.gif is written anew for each input, so damage done by one failure cannot hide or
        // cause another.
        expectFailureLeavesOutput({path(name), path("kept.gif")}, path("kept.gif"));
        expectFailureLeavesOutput({path(name), path("none.gif")}, path("none.gif"));
    }

    SCOPED_TRACE("output folder missing");
    // The input is valid here, so the failure can come only from the output side. The message is
    // compared in full and has to name the path as it was passed.
    const RunResult run = runConverter({path("good.png"), path("no/such/folder/out.gif")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.standardError.trimmed(),
              "vizode-gif: Cannot create file " + path("no/such/folder/out.gif"));
}

TEST_F(ConverterTest, WrongArgumentsPrintUsage)
{
    for (const QStringList& arguments :
         {QStringList(), QStringList({"one"}), QStringList({"a", "b", "c"})}) {
        const RunResult run = runConverter(arguments);
        // Too few and too many arguments must both give status 2, whereas a failed conversion is
        // only required to be non-zero.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.standardError.contains("usage")) << run.standardError.toStdString();
    }
}

} // namespace
} // namespace vizode::exporting
