#pragma once
// The analysis document's bytes: reading them from a device, putting them into a
// QTextDocument (RTF, or code page 1251 text when they are not RTF) and writing the
// document as RTF to a file that is replaced only once it is complete. Knows no widget
// and no dialog; the commands decide when each step runs.

#include <QByteArray>
#include <QFont>
#include <QString>

class QIODevice;
class QTextDocument;

namespace vizode::analysis {

// The font of text that has no font of its own: Courier New, 16 pixels, no style.
QFont analysisDefaultFont();

// An analysis is a few kilobytes. A companion above this size is refused before a byte
// of it is read: its document would take minutes and gigabytes to build.
inline constexpr qint64 MaxAnalysisBytes = 64 * 1024 * 1024;

// Every byte of an open device. A read error throws EStreamError "Failed to Load Stream":
// a document cut short is not shown as if it were complete. A device holding more than
// MaxAnalysisBytes throws AnalysisError with a message saying so, before reading when
// its size is known, else once the limit is passed.
QByteArray readAnalysisBytes(QIODevice& device);

// Replaces the whole content of document by bytes: as RTF when they are RTF, otherwise
// as code page 1251 text whose line breaks (CR LF, CR or LF) end paragraphs; both within
// the bounds the RTF reader keeps for the area (rtf/RtfFormat.h). The undo history starts
// empty and the modified flag is cleared.
void setAnalysisContent(QTextDocument* document, const QByteArray& bytes);

// Empties document as at start-up: no text, no undo history, modified flag cleared.
void clearAnalysisContent(QTextDocument* document);

// Writes document as RTF to fileName through a temporary file in the same folder that
// replaces the target only when everything has been written, so that a failed save
// leaves the file that was there. Throws EFCreateError when the file cannot be created
// and EStreamError "Failed to Save Stream" when writing or the final replace fails.
void writeAnalysisFile(const QTextDocument* document, const QString& fileName);

// Code page 1251 text as the document's paragraphs: CR LF, CR and LF each end one, up to
// the document's limit on paragraphs (rtf::MaxParagraphs); the line breaks after that
// become line separators, so that no text is lost.
QString decodeAnalysisText(const QByteArray& bytes);

} // namespace vizode::analysis
