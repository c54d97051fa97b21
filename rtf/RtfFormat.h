#pragma once
// What the RTF reader and writer agree on beyond RTF itself: the largest font size, the
// characters a QTextDocument keeps for itself, and the properties the reader leaves in a
// document's formats for the writer to find again.

#include <QTextFormat>

namespace vizode::rtf {

// RTF's largest font size is 1638 pt (\fs3276); anything above is junk.
inline constexpr int MaxHalfPoints = 3276;

// The most paragraphs a document read here holds. Each costs a QTextDocument some
// hundreds of bytes, so a file of nothing but line breaks would take a hundred times its
// size; past the limit a paragraph break is kept as a line separator in the last one.
inline constexpr int MaxParagraphs = 100000;

// The characters that mark frame boundaries and embedded objects inside a QTextDocument:
// never text of their own.
constexpr bool isReservedByTextDocument(char16_t unit)
{
    return unit == 0xFDD0 || unit == 0xFDD1 || unit == 0xFFFC;
}

// An int property of a character format: the RTF character set (\fcharsetN) its text was
// read in. The writer declares the run's face with that set again; a run without it
// (typed or pasted text) gets the set its characters need.
inline constexpr int CharsetProperty = QTextFormat::UserProperty + 0x5201;

// Hidden text (\v) is one object character of this type that takes no room and draws
// nothing (no handler is registered for it); its text is the string property
// HiddenTextProperty of the character's format, which the writer writes back as \v text.
inline constexpr int HiddenTextObject = QTextFormat::UserObject + 0x5201;
inline constexpr int HiddenTextProperty = QTextFormat::UserProperty + 0x5202;

// A string property holding the run's face name. A QTextDocument hashes a format's
// family list by its type alone, so that formats differing only in their face all fall
// into one hash bucket and every new one is compared with all the others: this property
// gives each face its own hash, keeping the work per run independent of the number of
// faces in a file.
inline constexpr int FaceKeyProperty = QTextFormat::UserProperty + 0x5203;

} // namespace vizode::rtf
