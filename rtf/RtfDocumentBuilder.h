#pragma once
// The document side of the RTF reader: text of the current character format goes into
// runs, runs into blocks and paragraphs into blocks, all inside one edit block of a
// QTextCursor and within the bounds of RtfFormat.h (runs per block and per document,
// block and word length, short paragraphs sharing a block, the estimated height, the
// paragraph limit). It knows nothing of RTF's syntax: the reader says what text comes
// in which format and alignment, and where paragraphs and table cells end.

#include "RtfRunText.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <optional>
#include <string_view>

class QTextDocument;

namespace vizode::rtf {

class ColourTable;
class FontTable;

// The character formatting of a group. font and colour are indexes into the font and
// colour tables; -1 means "none given" (the default font and the automatic colour).
// halfPoints 0 means "no size given": the document's default font applies.
struct CharacterProperties {
    int font = -1;
    int halfPoints = 0;
    int colour = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hidden = false;

    bool operator==(const CharacterProperties&) const = default;
};

// What the text being read is written under.
struct TextStyle {
    CharacterProperties character;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class DocumentBuilder {
public:
    // The tables stay the reader's: formats are made from them as runs are inserted.
    DocumentBuilder(QTextDocument* document, const FontTable& fonts, const ColourTable& colours);

    // Clears the document and opens the edit block. fileSize sets the document's run
    // budget (0: the least one).
    void beginDocument(qsizetype fileSize);
    // Closes the edit block.
    void endDocument();

    // Text in style: bytes in codePage, one UTF-16 unit (not a control character), or
    // plain text without line breaks.
    void appendBytes(std::string_view bytes, int codePage, const TextStyle& style);
    void appendUnit(char16_t unit, const TextStyle& style);
    void appendPlain(QStringView text, const TextStyle& style);
    // A paragraph ends under style's alignment (past MaxParagraphs a line separator
    // takes its place).
    void paragraphBreak(const TextStyle& style);
    // A table cell ends: a tab, once text follows in the same paragraph.
    void endCell(const TextStyle& style);
    // A group of hidden text ends: its text is one object of its own.
    void endHiddenGroup();
    // A group ends whose alignment was closing, leaving after in force.
    void groupClosed(Qt::Alignment closing, Qt::Alignment after);
    // The input ends under style.
    void finish(const TextStyle& style);
    // Plain text keeps a final line break: an empty last paragraph (or, past the limit
    // on paragraphs, a final line separator).
    void keepFinalBreak(const TextStyle& style);

private:
    // The run being gathered: the format the file asks for, and the one it gets within
    // the bounds. A parked run is hidden text past the bounds, gathered into one piece
    // at the end of its block.
    struct Run {
        CharacterProperties requested;
        CharacterProperties properties;
        bool parked = false;
    };
    // How far the current block is filled, for the bounds on blocks and words.
    struct BlockFill {
        int length = 0;
        int runs = 0;
        int wordLength = 0;
        bool splitPending = false; // the block ends before the next shown character
        // The format of the block's last shown run, while nothing else follows it.
        std::optional<CharacterProperties> lastShown;
        // That format where a paragraph was just joined to the block: its first run,
        // if in the same format, begins no new stretch.
        std::optional<CharacterProperties> joinedAfter;
    };
    // The block just ended, when the next paragraph may join it.
    struct JoinableBlock {
        Qt::Alignment alignment;
        int length = 0;
        int runs = 0;
        std::optional<CharacterProperties> lastShown;
    };
    // The paragraph being read when it joined the block before it, after the line
    // separator at separatorPosition.
    struct JoinedParagraph {
        int separatorPosition = 0;
        JoinableBlock before;
    };
    // The alignment the paragraph's text was written under, once it has text; when a
    // group closed after that text and took the alignment with it, that alignment
    // still applies at \par, as other readers do.
    struct WrittenAlignment {
        Qt::Alignment alignment;
        bool closedWithGroup = false;
    };

    void beginText(const TextStyle& style);
    void appendPendingCellTab();
    void flushRun();
    void startRun(const CharacterProperties& requested);
    void insertShown(const QString& text, QTextCharFormat format);
    void splitBlock();
    void flushParkedHidden();
    void endBlock();
    Qt::Alignment applyParagraphFormat(Qt::Alignment alignment);
    bool blocksSpent() const { return m_blocks >= m_blockBudget; }
    void materializeParagraph();
    void separateJoinedParagraph();
    QTextCharFormat charFormat(const CharacterProperties& properties) const;

    QTextCursor m_cursor;
    const FontTable& m_fonts;
    const ColourTable& m_colours;

    std::optional<Run> m_run;
    RunText m_text;
    // Past the bounds hidden text waits here, to be inserted as one object at the end
    // of its block, and shown text keeps the format of the last shown run.
    CharacterProperties m_parkedProperties;
    QString m_parkedHidden;
    std::optional<CharacterProperties> m_lastShown;

    // A \par is held back until something follows it: the last \par of a file ends
    // the last paragraph rather than starting an empty one.
    bool m_paragraphPending = false;
    // A \par past the paragraph limit, held back the same way as a line separator.
    bool m_lineBreakPending = false;
    // \cell ends a table cell with a tab, but the row's last cell needs none: the tab
    // waits until text follows it in the same paragraph.
    bool m_cellTabPending = false;
    int m_paragraphs = 1;
    std::optional<WrittenAlignment> m_written;
    int m_paragraphStart = 0;      // position of the paragraph's first block
    bool m_paragraphSplit = false; // the paragraph has continuation blocks

    // Short paragraphs share a block (RtfFormat.h).
    bool m_blockHasLineBreak = false;
    std::optional<JoinableBlock> m_joinable;
    std::optional<JoinedParagraph> m_joined;

    // The bounds on what one block and the whole document hold (RtfFormat.h).
    int m_runBudget = 0;
    int m_documentRuns = 0;
    int m_blockBudget = 0;
    int m_blocks = 1;
    BlockFill m_block;
    // The document's height in pixels as estimated for the font sizes bound, and the
    // height of a character without a size of its own.
    double m_estimatedHeight = 0;
    double m_defaultPixels = 16;
};

} // namespace vizode::rtf
