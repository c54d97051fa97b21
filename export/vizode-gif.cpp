// vizode-gif INPUT OUTPUT.gif
//
// Converts a picture that Qt can read (BMP, PNG, PPM, ...) into a GIF with exactly the
// path the chart export takes: the picture becomes a bitmap, the bitmap is assigned to
// a new GIF image and the image is saved. On failure it prints one line on stderr,
// exits with a non-zero status and leaves OUTPUT as it was.

#include "ChartExport.h"
#include "Dib.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void fail(const std::string& message)
{
    std::fprintf(stderr, "vizode-gif: %s\n", message.c_str());
}

// Qt's image plug-ins report problems through the message handler, and libpng writes
// "libpng error: ..." straight to stderr; while a picture is decoded both are silenced
// so that the converter's own line is the only one.
void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

class QuietDecoding {
public:
    QuietDecoding() : m_previousHandler(qInstallMessageHandler(dropQtMessages))
    {
#ifdef Q_OS_UNIX
        std::fflush(stderr);
        m_savedStderr = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (m_savedStderr >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
#endif
    }
    ~QuietDecoding()
    {
#ifdef Q_OS_UNIX
        if (m_savedStderr >= 0) {
            std::fflush(stderr);
            ::dup2(m_savedStderr, STDERR_FILENO);
            ::close(m_savedStderr);
        }
#endif
        qInstallMessageHandler(m_previousHandler);
    }
    QuietDecoding(const QuietDecoding&) = delete;
    QuietDecoding& operator=(const QuietDecoding&) = delete;

private:
    QtMessageHandler m_previousHandler;
    int m_savedStderr = -1;
};

uint32_t littleEndian32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes.at(at + i));
    return value;
}

// Qt's BMP reader accepts a file whose pixel rows stop early and fills the rest with
// black; an uncompressed BMP must hold every row its headers announce.
bool bmpRowsComplete(const QByteArray& bytes)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return true; // not a BMP file: the reader decides
    const uint32_t pixelOffset = littleEndian32(bytes, 10);
    const uint32_t infoSize = littleEndian32(bytes, 14);
    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    uint32_t compression = 0;
    if (infoSize == 12) {
        width = uint16_t(littleEndian32(bytes, 18));
        height = uint16_t(littleEndian32(bytes, 20));
        bits = uint16_t(littleEndian32(bytes, 24));
    } else if (infoSize >= 40 && bytes.size() >= 54) {
        width = int32_t(littleEndian32(bytes, 18));
        height = int32_t(littleEndian32(bytes, 22));
        bits = uint16_t(littleEndian32(bytes, 28));
        compression = littleEndian32(bytes, 30);
    } else {
        return true;
    }
    // Run-length coded rows (compression 1 and 2) have no fixed size.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    const int64_t rows = height < 0 ? -height : height;
    const int64_t needed =
        int64_t(pixelOffset) + int64_t(vizode::gif::RowStride(width, bits)) * rows;
    return width >= 0 && bytes.size() >= needed;
}

// Reads the picture, or explains in one line why it cannot be read.
bool readPicture(const QString& path, QImage& image, std::string& error)
{
    const std::string name = path.toStdString();
    const QFileInfo info(path);
    if (!info.exists()) {
        error = "cannot read " + name + ": no such file";
        return false;
    }
    if (!info.isFile()) {
        error = "cannot read " + name + ": not a file";
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + name + ": " + file.errorString().toStdString();
        return false;
    }
    // The whole file is read once, so the checks and the decoder see the same bytes.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = "cannot read " + name + ": " + file.errorString().toStdString();
        return false;
    }
    if (!bmpRowsComplete(bytes)) {
        error = "cannot read " + name + ": the file ends before its last pixel row";
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    bool read = false;
    {
        const QuietDecoding quiet;
        read = reader.read(&image);
    }
    if (!read) {
        error = "cannot read " + name + ": " + reader.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        fail("usage: vizode-gif INPUT OUTPUT.gif");
        return ExitUsage;
    }

    QImage picture;
    std::string error;
    // File names are taken as the bytes the system gave, decoded the way Qt decodes
    // file names.
    if (!readPicture(QFile::decodeName(argv[1]), picture, error)) {
        fail(error);
        return ExitFailure;
    }

    try {
        vizode::exporting::writeGifFile(picture, std::string(argv[2]));
    } catch (const std::bad_alloc&) {
        fail("out of memory");
        return ExitFailure;
    } catch (const std::exception& exception) {
        fail(exception.what());
        return ExitFailure;
    }
    return 0;
}
