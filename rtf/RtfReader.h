#pragma once
// RTF into a QTextDocument: tokenizer -> reader with a stack of group states and one
// table from control word to handler -> QTextCursor inside one edit block. Reads text,
// fonts with their character sets, colours, sizes, bold, italic, underline, strike-out,
// hidden text and paragraph alignment (see RtfFormat.h for what it leaves in the
// formats); skips every destination it does not know. Any input gives a
// document: unbalanced or truncated input reads as much as is there, and depth and work
// per byte are bounded. Knows no widget.

#include <QByteArrayView>
#include <QStringView>

class QTextDocument;

namespace vizode::rtf {

class RtfReader {
public:
    // True when data starts like RTF ("{\rtf", after leading blanks).
    static bool looksLikeRtf(QByteArrayView data);
    // Replaces the whole content of document by the RTF in data. Returns false, leaving
    // the document untouched, when data does not look like RTF.
    bool read(QByteArrayView data, QTextDocument* document);
    // Replaces the whole content of document by text, whose "\n" each end a paragraph,
    // within the same bounds as RTF (RtfFormat.h), in the document's default font.
    static void readPlainText(QStringView text, QTextDocument* document);
};

} // namespace vizode::rtf
