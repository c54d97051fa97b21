#pragma once
// What the RTF reader and writer agree on beyond RTF itself: the largest font size, the
// bounds on what a document read here holds, the characters a QTextDocument keeps for
// itself, and the properties the reader leaves in a document's formats and blocks for
// the writer to find again.

#include <QTextFormat>

namespace vizode::rtf {

// RTF's largest font size is 1638 pt (\fs3276); anything above is junk.
inline constexpr int MaxHalfPoints = 3276;

// The most paragraphs a document read here holds. Each costs a QTextDocument some
// hundreds of bytes, so a file of nothing but line breaks would take a hundred times its
// size; past the limit a paragraph break is kept as a line separator in the last one.
inline constexpr int MaxParagraphs = 100000;

// What the analysis area is given, so that any document is shown and editable at once
// and takes a bounded multiple of its file's size in memory. The area lays a block out
// as a whole, in a time that grows with the square of its formats and, within a word
// wider than the area, of the word's length; and every run costs the document a fragment
// and often a format of its own. The text is never cut: only formatting and the layout
// into blocks give way.
//
// A block holds at most MaxBlockLength characters, and no word (shown characters
// without a space, tab or line separator between them) of more than MaxWordLength: the
// paragraph goes on in a continuation block, shown from a new line. (Hidden text, drawn
// as nothing, stays with the text before it, and may take a block one character past.)
// The block has the user state ContinuationBlockState; the writer joins it to the block
// before it, so the file keeps its paragraphs. A paragraph split by typing Enter inside a
// continuation block keeps that break: the new block has no such state.
inline constexpr int MaxBlockLength = 16384;
inline constexpr int MaxWordLength = 1000;
inline constexpr int ContinuationBlockState = 0x5201;

// Short paragraphs share a block: each QTextBlock costs the area some 600 bytes, so a
// file of many short paragraphs would take 30 to 45 times its size. A paragraph with
// the alignment of the block before it joins that block, after a line separator, while
// the block holds fewer than MaxJoinedBlockLength characters and MaxJoinedBlockRuns runs
// and neither has a line break of its own nor goes on in a continuation block. The block
// has the bool block property JoinedParagraphsProperty, and in it every line separator
// ends a paragraph: the writer writes it as \par. Typing Enter splits the block into
// two that both keep the property; a paragraph that turns out to differ in alignment or
// to hold a line break is given a block of its own again as it is read. The first
// BlocksBeforeJoining paragraphs keep a block each: a real analysis of a few hundred
// lines is shown and edited paragraph by paragraph as ever. A joined paragraph that goes
// on in the format of the shown text before it (its separator takes that format too)
// begins no new run: it adds no fragment to the block.
inline constexpr int BlocksBeforeJoining = 1000;
inline constexpr int MaxJoinedBlockLength = 1024;
inline constexpr int MaxJoinedBlockRuns = 64;
inline constexpr int JoinedParagraphsProperty = QTextFormat::UserProperty + 0x5205;

// The document takes at most one block per BytesPerDocumentBlock bytes of its file,
// and never fewer than MinDocumentBlocks in all: a file of short paragraphs that
// alternate their alignment, or that each hold a line break, would otherwise take a
// block each. Past the bound a paragraph joins the block before it whatever its
// alignment (it is shown, and saved, in the block's), and a line break of its own is a
// mark that takes no line (see LineBreakMark below). Blocks that end at
// MaxJoinedBlockLength characters or MaxJoinedBlockRuns runs still begin anew.
// A real analysis of a few hundred lines stays far below.
inline constexpr int BytesPerDocumentBlock = 256;
inline constexpr int MinDocumentBlocks = 2000;

// A block takes at most MaxRunsPerBlock runs (stretches of one format, each piece of
// hidden text counted as one), and the document at most one run per
// BytesPerDocumentRun bytes of its file, but never fewer than MinDocumentRuns in all.
// Past either bound no new format begins: shown text goes on in the format of the
// block's last shown run, and hidden text is gathered into one piece of hidden text at
// the end of its block.
inline constexpr int MaxRunsPerBlock = 500;
inline constexpr int BytesPerDocumentRun = 64;
inline constexpr int MinDocumentRuns = 20000;

// The area's layout stops making progress once a document grows taller than 8 388 607
// pixels (the largest page it knows): 4 000 lines at the largest size hang it. The
// reader estimates the height as it goes, each character taking its font's pixel size
// squared times EstimatedLineSpacing over EstimatedLineWidth (its share of a wrapped
// line, as if as wide as it is high) and each break a line of the default size; past
// MaxEstimatedHeight the text is shown in the document's default size. A real analysis
// of a few hundred lines stays far below.
//
// Past it a line break (\line, or a paragraph break past MaxParagraphs) takes no line
// either: shown text takes a format with the bool property LineBreakMarkProperty, in
// which a line break is the zero-width space LineBreakMark, written as \line again (a
// zero-width space of the text itself keeps a format without the property). The same
// holds past the bound on blocks (BytesPerDocumentBlock). Past the height a paragraph
// joined to the block before it takes no line either: it begins after ParagraphMark, the
// word joiner, in such a format, written as \par again. Each line costs the area some
// 60 bytes, so a file of one-letter paragraphs would otherwise take over ten times its
// size in lines alone; the height bound keeps them to some 25 000 lines of the default
// size.
inline constexpr double MaxEstimatedHeight = 500000;
inline constexpr double EstimatedLineSpacing = 1.25;
inline constexpr double EstimatedLineWidth = 1000;
inline constexpr char16_t LineBreakMark = 0x200B;
inline constexpr char16_t ParagraphMark = 0x2060;
inline constexpr int LineBreakMarkProperty = QTextFormat::UserProperty + 0x5204;

// Control characters, C0 and DEL, other than the tab: never text, in any code page (no
// double-byte page uses one as a trail byte) and in \uN alike.
constexpr bool isControlCharacter(char16_t unit)
{
    return (unit < 0x20 && unit != u'\t') || unit == 0x7F;
}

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
