#include "AnalysisDocument.h"

#include "AnalysisErrors.h"

#include <CodePage1251.h>
#include <RtfFormat.h>
#include <RtfReader.h>
#include <RtfWriter.h>
#include <SafeFile.h>

#include <QFile>
#include <QIODevice>
#include <QTextDocument>

#include <algorithm>

namespace vizode::analysis {

namespace {

// Undo is switched off while the content is replaced: switching it back on starts an
// empty history, so the first UnDo cannot bring back the previous person's document.
class UndoPause {
public:
    explicit UndoPause(QTextDocument* document)
        : m_document(document)
    {
        m_document->setUndoRedoEnabled(false);
    }
    ~UndoPause()
    {
        m_document->setUndoRedoEnabled(true);
        m_document->setModified(false);
    }
    UndoPause(const UndoPause&) = delete;
    UndoPause& operator=(const UndoPause&) = delete;

private:
    QTextDocument* m_document;
};

} // namespace

QFont analysisDefaultFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New")});
    // A height of 16 pixels (12 points at 96 dpi), kept in pixels like the rest of the
    // window's fixed pixel layout.
    font.setPixelSize(16);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

namespace {

AnalysisError tooLarge()
{
    return AnalysisError(QStringLiteral("Файл анализа больше %1 МБ и не может быть загружен")
                             .arg(MaxAnalysisBytes / (1024 * 1024)));
}

} // namespace

QByteArray readAnalysisBytes(QIODevice& device)
{
    // A file's size is known before reading: it is refused at once when too large, and
    // otherwise read into a buffer of its size rather than one grown step by step.
    const qint64 expected = device.isSequential() ? 0 : std::max<qint64>(device.size() - device.pos(), 0);
    if (expected > MaxAnalysisBytes)
        throw tooLarge();
    QByteArray bytes;
    bytes.reserve(qsizetype(expected));
    char chunk[64 * 1024];
    for (;;) {
        const qint64 count = device.read(chunk, sizeof chunk);
        if (count < 0)
            throw EStreamError::loadFailed();
        if (count == 0)
            break;
        if (bytes.size() + count > MaxAnalysisBytes)
            throw tooLarge(); // a device of unknown size, or a file that grew
        bytes.append(chunk, count);
    }
    return bytes;
}

QString decodeAnalysisText(const QByteArray& bytes)
{
    // QTextDocument ends a paragraph at "\n" only; CR LF and a lone CR (old Mac files)
    // end one as well. Every paragraph costs the document far more than its bytes, so
    // past the limit a line break is kept as a line separator within the last one.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    int paragraphs = 1;
    for (qsizetype index = 0; index < bytes.size(); ++index) {
        const auto byte = static_cast<unsigned char>(bytes[index]);
        if (byte == '\r' || byte == '\n') {
            if (byte == '\r' && index + 1 < bytes.size() && bytes[index + 1] == '\n')
                ++index;
            *out++ = paragraphs < rtf::MaxParagraphs ? QChar(u'\n') : QChar(0x2028);
            ++paragraphs;
            continue;
        }
        *out++ = QChar(codepage::fromCodePage1251(byte));
    }
    text.truncate(out - text.constData());
    return text;
}

void setAnalysisContent(QTextDocument* document, const QByteArray& bytes)
{
    // Decode before touching the document, so that a failure leaves it as it was.
    const bool isRtf = rtf::RtfReader::looksLikeRtf(bytes);
    const QString plainText = isRtf ? QString() : decodeAnalysisText(bytes);

    UndoPause pause(document);
    // Plain text and text without a font of its own are shown in the area's font, also
    // after an RTF document that set another default.
    document->setDefaultFont(analysisDefaultFont());
    if (isRtf && rtf::RtfReader().read(bytes, document))
        return;
    // Not accepted as RTF: the same bytes read again from their start as plain text.
    document->setPlainText(isRtf ? decodeAnalysisText(bytes) : plainText);
}

void clearAnalysisContent(QTextDocument* document)
{
    UndoPause pause(document);
    document->setDefaultFont(analysisDefaultFont());
    document->clear();
}

void writeAnalysisFile(const QTextDocument* document, const QString& fileName)
{
    const QByteArray rtf = rtf::RtfWriter().write(document);
    savefile::SafeFile file(QFile::encodeName(fileName).toStdString());
    if (!file.open())
        throw EFCreateError(fileName);
    if (!file.write(rtf.constData(), std::size_t(rtf.size())) || !file.commit())
        throw EStreamError::saveFailed();
}

} // namespace vizode::analysis
