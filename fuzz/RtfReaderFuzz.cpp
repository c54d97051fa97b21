// Any bytes as an analysis file: the RTF reader takes what looks like RTF and gives a
// document, leaves the document alone otherwise, and never crashes or hangs (the runs use
// a short time limit per input). The document it gives must survive the writer: written
// and read again, it keeps its text, paragraph for paragraph.

#include "RtfReader.h"
#include "RtfWriter.h"

#include <QByteArrayView>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using vizode::rtf::RtfReader;
using vizode::rtf::RtfWriter;

namespace {

[[noreturn]] void violated(const char* what)
{
    std::fprintf(stderr, "RTF reader invariant broken: %s\n", what);
    std::abort();
}

void require(bool condition, const char* what)
{
    if (!condition)
        violated(what);
}

QString paragraphsOf(const QTextDocument& document)
{
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        paragraphs.append(block.text());
    return paragraphs.join(u'\n');
}

} // namespace

// QTextDocument resolves fonts, which needs a QGuiApplication; it lives for the whole run.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString previous = QStringLiteral("the text before the read");

    QTextDocument document;
    document.setPlainText(previous);
    const bool read = RtfReader().read(bytes, &document);
    require(read == RtfReader::looksLikeRtf(bytes), "read and looksLikeRtf disagree");
    if (!read) {
        require(document.toPlainText() == previous, "a refused read changed the document");
        return 0;
    }

    const QByteArray written = RtfWriter().write(&document);
    require(RtfReader::looksLikeRtf(written), "the writer wrote something that is not RTF");
    QTextDocument again;
    require(RtfReader().read(written, &again), "the reader refused the writer's RTF");
    require(paragraphsOf(again) == paragraphsOf(document), "the text changed through write and read");
    return 0;
}
