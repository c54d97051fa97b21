#include "AnalysisDocument.h"

#include "AnalysisErrors.h"

#include <RtfReader.h>
#include <RtfWriter.h>

#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextDocument>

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

QByteArray readAnalysisBytes(QIODevice& device)
{
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 count = device.read(chunk, sizeof chunk);
        if (count < 0)
            throw EStreamError::loadFailed();
        if (count == 0)
            break;
        bytes.append(chunk, count);
    }
    return bytes;
}

QString decodeAnalysisText(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        throw EStreamError::loadFailed();
    QString text = decoder.decode(bytes);
    // QTextDocument ends a paragraph at "\n" only; a lone CR (old Mac files) ends one as well.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName);
    if (file.write(rtf) != rtf.size()) {
        file.cancelWriting();
        throw EStreamError::saveFailed();
    }
    if (!file.commit())
        throw EStreamError::saveFailed();
}

} // namespace vizode::analysis
