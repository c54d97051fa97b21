// Pictures the chart export never makes, given to vizode-gif: empty, too large for GIF,
// cut short, lying about their size, unreadable. Each must end in one line on stderr, a
// failure status and an output left exactly as it was; the largest size GIF can hold
// still converts.

#include "GifPicture.h"
#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace vizode::exporting {
namespace {

using vizode::testsupport::decodedPixel;
using vizode::testsupport::decodeGifFile;
using vizode::testsupport::holdsPicture;

const QString TooLargeMessage = QString::fromUtf8(
    "vizode-gif: Изображение не помещается в формат GIF: ширина и высота не могут превышать 65535 точек");

struct ConversionRun {
    int exitCode = -1; // -1: did not finish normally within the time limit
    QString standardError;
};

// Unprivileged: as a user the file permissions bind (nobody, when the run is root).
ConversionRun convert(const QString& input, const QString& output, bool unprivileged = false)
{
    QStringList command;
    if (unprivileged) {
        for (const std::string& word : testsupport::unprivilegedCommandPrefix())
            command << QString::fromStdString(word);
    }
    command << QStringLiteral(VIZODE_GIF_PROGRAM) << input << output;
    QProcess process;
    process.start(command.takeFirst(), command);
    ConversionRun run;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.standardError = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray littleEndian(quint32 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// An uncompressed 24-bit BMP file whose headers give the size; the rows that follow are
// only as many bytes as pixelBytes says.
QByteArray bmpFile(qint32 width, qint32 height, qsizetype pixelBytes)
{
    QByteArray file = "BM" + littleEndian(quint32(54 + pixelBytes), 4) + littleEndian(0, 4)
        + littleEndian(54, 4);
    file += littleEndian(40, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(height), 4)
        + littleEndian(1, 2) + littleEndian(24, 2) + littleEndian(0, 4) + littleEndian(0, 4)
        + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(0, 4) + littleEndian(0, 4);
    return file + QByteArray(pixelBytes, '\x7f');
}

// A PNG file whose header announces width x height 8-bit grey pixels, followed by a tiny
// data chunk: the decoder must refuse it before it allocates the picture.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        const QByteArray typed = type + data;
        quint32 crc = 0xFFFFFFFFu;
        for (const char byte : typed) {
            crc ^= quint8(byte);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        QByteArray out(4, '\0');
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crcBytes(4, '\0');
        qToBigEndian(crc, crcBytes.data());
        return out + typed + crcBytes;
    };
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // grey
    // A zlib stream of a few zero bytes: far fewer rows than announced.
    const QByteArray data = qCompress(QByteArray(64, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data)
        + chunk("IEND", QByteArray());
}

class HostilePictureTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The conversion fails with one line (the given one, when not empty), and the output,
    // present before or not, is exactly as it was; no temporary file stays behind.
    void expectRefused(const QString& input, const QString& message = QString(), bool unprivileged = false)
    {
        for (const bool outputExists : {true, false}) {
            SCOPED_TRACE(outputExists ? "over an existing output" : "without an output");
            const QString output = path("out.gif");
            QFile::remove(output);
            if (outputExists)
                write("out.gif", "the previous picture");
            const QByteArray before = bytesOf(output);
            const ConversionRun run = convert(input, output, unprivileged);
            EXPECT_GT(run.exitCode, 0) << "the converter crashed or hung";
            EXPECT_FALSE(run.standardError.isEmpty());
            EXPECT_FALSE(run.standardError.contains('\n')) << run.standardError.toStdString();
            if (!message.isEmpty()) {
                EXPECT_EQ(run.standardError, message);
            }
            EXPECT_EQ(QFile::exists(output), outputExists);
            EXPECT_EQ(bytesOf(output), before);
            EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".tmp"),
                      QStringList());
        }
    }

    QTemporaryDir m_folder;
};

TEST_F(HostilePictureTest, SizesBeyondGifAreRefusedWithTheClearMessage)
{
    for (const QSize size : {QSize(1, 65536), QSize(65536, 1)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        ASSERT_TRUE(picture.save(path("big.png"), "png"));
        expectRefused(path("big.png"), TooLargeMessage);
    }
}

TEST_F(HostilePictureTest, TheLargestSizesConvert)
{
    for (const QSize size : {QSize(1, 65535), QSize(65535, 1)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(qRgb(255, 0, 0));
        picture.setPixel(0, 0, qRgb(0, 0, 255));
        ASSERT_TRUE(picture.save(path("edge.png"), "png"));
        const ConversionRun run = convert(path("edge.png"), path("edge.gif"));
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const auto gif = decodeGifFile(path("edge.gif"));
        ASSERT_TRUE(holdsPicture(gif));
        EXPECT_EQ(gif.width(), size.width());
        EXPECT_EQ(gif.height(), size.height());
        EXPECT_EQ(decodedPixel(gif, 0, 0), qRgb(0, 0, 255));
        EXPECT_EQ(decodedPixel(gif, size.width() - 1, size.height() - 1), qRgb(255, 0, 0));
    }
}

TEST_F(HostilePictureTest, BrokenPicturesAreRefused)
{
    const QByteArray bmp = bmpFile(4, 3, 3 * 12);
    const std::vector<std::pair<QString, QByteArray>> rows = {
        {"empty.png", QByteArray()},
        {"zero by zero.bmp", bmpFile(0, 0, 0)},
        {"zero width.bmp", bmpFile(0, 5, 0)},
        {"zero height.bmp", bmpFile(5, 0, 0)},
        {"negative width.bmp", bmpFile(-4, 3, 3 * 12)},
        {"header cut.bmp", bmp.left(30)},
        {"one row missing.bmp", bmp.left(bmp.size() - 12)},
        {"huge with one row.bmp", bmpFile(100000, 100000, 300000)},
        {"huge announced.png", pngClaiming(60000, 60000)},
        {"beyond gif announced.png", pngClaiming(70000, 1)},
        {"a png of zero size.png", pngClaiming(0, 0)},
        {"signature alone.png", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"random bytes.bmp", QByteArray("BM\x01\x02\x03\x04 random bytes after the signature", 40)},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name.toStdString());
        write(name, bytes);
        expectRefused(path(name));
    }
}

TEST_F(HostilePictureTest, FoldersDevicesAndMissingFilesAreRefused)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("folder.png"));
    expectRefused(path("folder.png"));
    expectRefused(path("missing.png"));
    expectRefused("/dev/null");
    expectRefused("/dev/zero");
}

// Run as a user the permissions bind; the same picture readable by all converts, which
// shows that the refusal comes from the permission alone.
TEST_F(HostilePictureTest, APictureWithoutReadPermissionIsRefused)
{
    ASSERT_TRUE(QFile::setPermissions(m_folder.path(), QFileDevice::Permissions(0x7777)));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(path("open.png"), "png"));
    ASSERT_TRUE(QFile::setPermissions(path("open.png"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const ConversionRun control = convert(path("open.png"), path("open.gif"), true);
    EXPECT_EQ(control.exitCode, 0) << control.standardError.toStdString();
    EXPECT_TRUE(QFile::exists(path("open.gif")));

    ASSERT_TRUE(picture.save(path("locked.png"), "png"));
    ASSERT_TRUE(QFile::setPermissions(path("locked.png"), QFileDevice::Permissions()));
    expectRefused(path("locked.png"), QString(), true);
}

} // namespace
} // namespace vizode::exporting
