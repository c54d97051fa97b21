#pragma once
// A QTextDocument as RTF: {\rtf1\ansi\ansicpg1251\deff0, a font table with character
// sets, a colour table, paragraphs with alignment and runs with face, size, bold,
// italic, underline, strike-out and colour. Text is ASCII, \'xx for the characters of
// code page 1251 and \uN? for the rest. Knows no widget.

#include <QByteArray>

class QTextDocument;

namespace vizode::rtf {

class RtfWriter {
public:
    QByteArray write(const QTextDocument* document);
};

} // namespace vizode::rtf
