#pragma once
// The reading of one RTF text into one document, shared by the reader's files: the
// group states, the font and colour tables and the run of text waiting to be inserted.
// RtfReader.cpp drives the pass (tokens, groups, the control word table),
// RtfFormatting.cpp sets character and paragraph formatting, RtfTables.cpp reads the
// font and colour tables and the code pages, RtfText.cpp builds the document's text.
// Only the reader's files include it.

#include "CodePages.h"
#include "RtfFormat.h"
#include "RtfTokenizer.h"

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextDocument;

namespace vizode::rtf::reading {

// Groups nested deeper than this are still counted, so that braces stay balanced, but
// share the state of the deepest level: a file of a million "{" must not allocate a
// million states.
constexpr int MaxGroupDepth = 1000;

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

// Where the text of a group goes.
enum class Destination {
    Text,        // the document
    FontTable,   // font names
    ColourTable, // ";" ends a colour
    Skipped,     // a destination this reader does not show: everything is dropped
    // The ANSI half of \upr: dropped, except that its \ud half goes back to the
    // destination the \upr stood in.
    AnsiAlternative,
};

struct GroupState {
    CharacterProperties character;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1; // \ucN: bytes of fallback that follow each \uN
    Destination destination = Destination::Text;
    Destination unicodeDestination = Destination::Text; // where \ud goes back to
};

struct FontEntry {
    QString family;
    int codePage = 0; // 0: the document's \ansicpg applies
    int charset = -1; // the \fcharset given, -1 when none
};

// One reading of one RTF text into one document: the group-state stack, the font and
// colour tables and the run of text waiting to be inserted with its format.
class ImportPass {
public:
    explicit ImportPass(QTextDocument* document);
    void run(QByteArrayView data);

    // Control word handlers, reached through the table below; value is the handler's
    // own constant from the table (an alignment, a character, a code page, ...).
    using Handler = void (ImportPass::*)(const RtfToken& token, int value);
    void skipDestination(const RtfToken&, int);
    void beginFontTable(const RtfToken&, int);
    void beginColourTable(const RtfToken&, int);
    void setBold(const RtfToken& token, int);
    void setItalic(const RtfToken& token, int);
    void setUnderline(const RtfToken& token, int);
    void setUnderlineNone(const RtfToken&, int);
    void setStrikeOut(const RtfToken& token, int);
    void setHidden(const RtfToken& token, int);
    void setFontSize(const RtfToken& token, int);
    void setFont(const RtfToken& token, int);
    void setColour(const RtfToken& token, int);
    void resetCharacter(const RtfToken&, int);
    void resetParagraph(const RtfToken&, int);
    void setAlignment(const RtfToken&, int alignment);
    void paragraphBreak(const RtfToken&, int);
    void insertCharacter(const RtfToken&, int unicode);
    void endCell(const RtfToken&, int);
    void beginUnicodePair(const RtfToken&, int);
    void insertUnicode(const RtfToken& token, int);
    void setUnicodeSkip(const RtfToken& token, int);
    void setAnsiCodePage(const RtfToken& token, int);
    void setCharacterSet(const RtfToken&, int codePage);
    void setDefaultFont(const RtfToken& token, int);
    void setFontCharset(const RtfToken& token, int);
    void setFontCodePage(const RtfToken& token, int);
    void setColourComponent(const RtfToken& token, int component);

private:
    GroupState& state() { return m_groups.back(); }
    void openGroup();
    bool closeGroup();
    void controlWord(const RtfToken& token);
    void controlSymbol(char symbol);
    void text(std::string_view bytes);
    void hexByte(unsigned char byte);

    // Document text
    void beginText();
    void appendBytes(std::string_view bytes);
    void appendUnit(char16_t unit);
    void appendCodePoint(char32_t codePoint);
    void appendPendingCellTab();
    void resolveLoneSurrogate();
    void flushBytes();
    void flushRun();
    void materializeParagraph();
    void finish();
    int codePageOfFont(int font) const;
    int currentCodePage() const;
    QTextCharFormat charFormat(const CharacterProperties& properties) const;

    // Font and colour tables
    void fontTableText(std::string_view bytes);
    void finishFontDefinition();
    void colourTableText(std::string_view bytes);

    QTextCursor m_cursor;
    CodePageDecoder m_decoder;

    std::vector<GroupState> m_groups;
    int m_overflowDepth = 0;
    int m_fallbackLeft = 0; // bytes or tokens still to skip after \uN

    int m_ansiCodePage = DefaultAnsiCodePage;
    int m_defaultFont = -1;
    std::unordered_map<int, FontEntry> m_fonts;
    int m_definingFont = -1;
    std::string m_fontNameBytes;
    QString m_fontName;
    std::vector<QColor> m_colours;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colourGiven = false;

    // The run: text with one format that has not been inserted yet. Bytes of a
    // double-byte code page wait in m_runBytes until the character is complete.
    bool m_hasRun = false;
    CharacterProperties m_runProperties;
    QString m_runText;
    std::string m_runBytes;
    int m_runBytesCodePage = 0;
    char16_t m_highSurrogate = 0;

    // A \par is held back until something follows it: the last \par of a file ends
    // the last paragraph rather than starting an empty one.
    bool m_paragraphPending = false;
    bool m_blockHasText = false;
    Qt::Alignment m_blockAlignment = Qt::AlignLeft;
    // A group closed after the paragraph's last text and took the alignment that text
    // was written under with it: at \par that alignment applies, as other readers do.
    bool m_alignmentClosedWithGroup = false;
    // \cell ends a table cell with a tab, but the row's last cell needs none: the tab
    // waits until text follows it in the same paragraph.
    bool m_cellTabPending = false;
    int m_paragraphs = 1;
};

// \b and \b1 switch on, \b0 switches off.
inline bool isOn(const RtfToken& token)
{
    return !token.hasParameter || token.parameter != 0;
}

} // namespace vizode::rtf::reading
