#pragma once
// A QTextDocument as RTF: {\rtf1\ansi\ansicpg1251\deff0, a font table with an entry
// per face and character set, a colour table, paragraphs with alignment and runs with
// face, size, bold, italic, underline, strike-out, colour and hidden text (\v), each
// stretch of one format a group that states its whole format ({\f1\fs24\b ...}). A run
// keeps the character set it was read with; other runs get \fcharset204 where their
// face carries Cyrillic, else \fcharset0. Text is ASCII, and \uN for every other
// character, followed by its byte in the face's code page as \'xx (\'3f where the page
// has none) for readers that do not know \uN. Knows no widget.

#include <QByteArray>

class QTextDocument;

namespace vizode::rtf {

class RtfWriter {
public:
    QByteArray write(const QTextDocument* document);
};

} // namespace vizode::rtf
