#include "RtfReader.h"

#include "CodePages.h"
#include "RtfFormat.h"
#include "RtfTokenizer.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <QTextBlock>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vizode::rtf {

namespace {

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
    void runPlain(QStringView text);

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
    void appendPlain(QStringView text);
    void beginDocument();
    void appendUnit(char16_t unit);
    void appendCodePoint(char32_t codePoint);
    void appendPendingCellTab();
    void resolveLoneSurrogate();
    void flushBytes();
    void flushRun();
    void startRun(const CharacterProperties& requested);
    void insertShown(const QString& text, QTextCharFormat format);
    void splitBlock();
    void flushParkedHidden();
    void endBlock();
    void applyParagraphFormat(Qt::Alignment alignment);
    void materializeParagraph();
    void separateJoinedParagraph();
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
    CharacterProperties m_runRequested;  // the format the file asks for
    CharacterProperties m_runProperties; // the format the run gets (see the bounds)
    QString m_runText;
    std::string m_runBytes;
    int m_runBytesCodePage = 0;
    char16_t m_highSurrogate = 0;

    // A \par is held back until something follows it: the last \par of a file ends
    // the last paragraph rather than starting an empty one.
    bool m_paragraphPending = false;
    // A \par past the paragraph limit, held back the same way as a line separator.
    bool m_lineBreakPending = false;
    bool m_blockHasText = false;
    Qt::Alignment m_blockAlignment = Qt::AlignLeft;
    // A group closed after the paragraph's last text and took the alignment that text
    // was written under with it: at \par that alignment applies, as other readers do.
    bool m_alignmentClosedWithGroup = false;
    // \cell ends a table cell with a tab, but the row's last cell needs none: the tab
    // waits until text follows it in the same paragraph.
    bool m_cellTabPending = false;
    int m_paragraphs = 1;
    // Short paragraphs share a block (RtfFormat.h): whether the block just ended may
    // take the next paragraph, and whether the paragraph being read was joined to the
    // block before it, after the separator at m_joinPosition.
    bool m_blockHasLineBreak = false;
    bool m_joinable = false;
    Qt::Alignment m_joinAlignment = Qt::AlignLeft;
    int m_joinLength = 0;
    int m_joinRuns = 0;
    bool m_joined = false;
    int m_joinPosition = 0;

    // The bounds on what one block and the whole document hold (RtfFormat.h).
    int m_runBudget = MinDocumentRuns;
    int m_documentRuns = 0;
    int m_blockRuns = 0;
    int m_blockLength = 0;
    int m_wordLength = 0;
    bool m_splitPending = false;
    int m_paragraphStart = 0; // position of the paragraph's first block
    bool m_paragraphSplit = false; // the paragraph has continuation blocks
    // Past the bounds hidden text waits here, to be inserted as one object at the end
    // of its block, and shown text keeps the format of the last shown run.
    bool m_runParked = false;
    CharacterProperties m_parkedProperties;
    QString m_parkedHidden;
    bool m_hasShownRun = false;
    CharacterProperties m_lastShownProperties;
    // The document's height in pixels as estimated for the font sizes bound, and the
    // height of a character without a size of its own.
    double m_estimatedHeight = 0;
    double m_defaultPixels = 16;
};

struct ControlWordEntry {
    std::string_view word;
    ImportPass::Handler handler;
    int value;
};

// Sorted by word for the binary search in find().
constexpr std::array ControlWords = {
    ControlWordEntry{"aftncn", &ImportPass::skipDestination, 0},
    ControlWordEntry{"aftnsep", &ImportPass::skipDestination, 0},
    ControlWordEntry{"aftnsepc", &ImportPass::skipDestination, 0},
    ControlWordEntry{"annotation", &ImportPass::skipDestination, 0},
    ControlWordEntry{"ansi", &ImportPass::setCharacterSet, 1252},
    ControlWordEntry{"ansicpg", &ImportPass::setAnsiCodePage, 0},
    ControlWordEntry{"atnauthor", &ImportPass::skipDestination, 0},
    ControlWordEntry{"atndate", &ImportPass::skipDestination, 0},
    ControlWordEntry{"atnid", &ImportPass::skipDestination, 0},
    ControlWordEntry{"atnparent", &ImportPass::skipDestination, 0},
    ControlWordEntry{"atnref", &ImportPass::skipDestination, 0},
    ControlWordEntry{"atntime", &ImportPass::skipDestination, 0},
    ControlWordEntry{"author", &ImportPass::skipDestination, 0},
    ControlWordEntry{"b", &ImportPass::setBold, 0},
    ControlWordEntry{"blue", &ImportPass::setColourComponent, 2},
    ControlWordEntry{"bullet", &ImportPass::insertCharacter, 0x2022},
    ControlWordEntry{"buptim", &ImportPass::skipDestination, 0},
    ControlWordEntry{"category", &ImportPass::skipDestination, 0},
    ControlWordEntry{"cell", &ImportPass::endCell, 0},
    ControlWordEntry{"cf", &ImportPass::setColour, 0},
    ControlWordEntry{"colorschememapping", &ImportPass::skipDestination, 0},
    ControlWordEntry{"colortbl", &ImportPass::beginColourTable, 0},
    ControlWordEntry{"comment", &ImportPass::skipDestination, 0},
    ControlWordEntry{"company", &ImportPass::skipDestination, 0},
    ControlWordEntry{"cpg", &ImportPass::setFontCodePage, 0},
    ControlWordEntry{"creatim", &ImportPass::skipDestination, 0},
    ControlWordEntry{"datastore", &ImportPass::skipDestination, 0},
    ControlWordEntry{"deff", &ImportPass::setDefaultFont, 0},
    ControlWordEntry{"doccomm", &ImportPass::skipDestination, 0},
    ControlWordEntry{"docvar", &ImportPass::skipDestination, 0},
    ControlWordEntry{"emdash", &ImportPass::insertCharacter, 0x2014},
    ControlWordEntry{"emspace", &ImportPass::insertCharacter, 0x2003},
    ControlWordEntry{"endash", &ImportPass::insertCharacter, 0x2013},
    ControlWordEntry{"enspace", &ImportPass::insertCharacter, 0x2002},
    ControlWordEntry{"f", &ImportPass::setFont, 0},
    ControlWordEntry{"falt", &ImportPass::skipDestination, 0},
    ControlWordEntry{"fcharset", &ImportPass::setFontCharset, 0},
    ControlWordEntry{"filetbl", &ImportPass::skipDestination, 0},
    ControlWordEntry{"fldinst", &ImportPass::skipDestination, 0},
    ControlWordEntry{"fonttbl", &ImportPass::beginFontTable, 0},
    ControlWordEntry{"footer", &ImportPass::skipDestination, 0},
    ControlWordEntry{"footerf", &ImportPass::skipDestination, 0},
    ControlWordEntry{"footerl", &ImportPass::skipDestination, 0},
    ControlWordEntry{"footerr", &ImportPass::skipDestination, 0},
    ControlWordEntry{"footnote", &ImportPass::skipDestination, 0},
    ControlWordEntry{"fs", &ImportPass::setFontSize, 0},
    ControlWordEntry{"ftncn", &ImportPass::skipDestination, 0},
    ControlWordEntry{"ftnsep", &ImportPass::skipDestination, 0},
    ControlWordEntry{"ftnsepc", &ImportPass::skipDestination, 0},
    ControlWordEntry{"generator", &ImportPass::skipDestination, 0},
    ControlWordEntry{"green", &ImportPass::setColourComponent, 1},
    ControlWordEntry{"header", &ImportPass::skipDestination, 0},
    ControlWordEntry{"headerf", &ImportPass::skipDestination, 0},
    ControlWordEntry{"headerl", &ImportPass::skipDestination, 0},
    ControlWordEntry{"headerr", &ImportPass::skipDestination, 0},
    ControlWordEntry{"hlinkbase", &ImportPass::skipDestination, 0},
    ControlWordEntry{"i", &ImportPass::setItalic, 0},
    ControlWordEntry{"info", &ImportPass::skipDestination, 0},
    ControlWordEntry{"keywords", &ImportPass::skipDestination, 0},
    ControlWordEntry{"latentstyles", &ImportPass::skipDestination, 0},
    ControlWordEntry{"ldblquote", &ImportPass::insertCharacter, 0x201C},
    ControlWordEntry{"line", &ImportPass::insertCharacter, 0x2028},
    ControlWordEntry{"listoverridetable", &ImportPass::skipDestination, 0},
    ControlWordEntry{"listtable", &ImportPass::skipDestination, 0},
    ControlWordEntry{"lquote", &ImportPass::insertCharacter, 0x2018},
    ControlWordEntry{"mac", &ImportPass::setCharacterSet, 10000},
    ControlWordEntry{"manager", &ImportPass::skipDestination, 0},
    ControlWordEntry{"nestcell", &ImportPass::endCell, 0},
    ControlWordEntry{"nestrow", &ImportPass::paragraphBreak, 0},
    ControlWordEntry{"nonshppict", &ImportPass::skipDestination, 0},
    ControlWordEntry{"object", &ImportPass::skipDestination, 0},
    ControlWordEntry{"operator", &ImportPass::skipDestination, 0},
    ControlWordEntry{"page", &ImportPass::paragraphBreak, 0},
    ControlWordEntry{"par", &ImportPass::paragraphBreak, 0},
    ControlWordEntry{"pard", &ImportPass::resetParagraph, 0},
    ControlWordEntry{"pc", &ImportPass::setCharacterSet, 437},
    ControlWordEntry{"pca", &ImportPass::setCharacterSet, 850},
    ControlWordEntry{"pict", &ImportPass::skipDestination, 0},
    ControlWordEntry{"plain", &ImportPass::resetCharacter, 0},
    ControlWordEntry{"pn", &ImportPass::skipDestination, 0},
    ControlWordEntry{"pntxta", &ImportPass::skipDestination, 0},
    ControlWordEntry{"pntxtb", &ImportPass::skipDestination, 0},
    ControlWordEntry{"printim", &ImportPass::skipDestination, 0},
    ControlWordEntry{"private", &ImportPass::skipDestination, 0},
    ControlWordEntry{"qc", &ImportPass::setAlignment, Qt::AlignHCenter},
    ControlWordEntry{"qj", &ImportPass::setAlignment, Qt::AlignJustify},
    ControlWordEntry{"ql", &ImportPass::setAlignment, Qt::AlignLeft},
    ControlWordEntry{"qmspace", &ImportPass::insertCharacter, 0x2005},
    ControlWordEntry{"qr", &ImportPass::setAlignment, Qt::AlignRight},
    ControlWordEntry{"rdblquote", &ImportPass::insertCharacter, 0x201D},
    ControlWordEntry{"red", &ImportPass::setColourComponent, 0},
    ControlWordEntry{"revtbl", &ImportPass::skipDestination, 0},
    ControlWordEntry{"revtim", &ImportPass::skipDestination, 0},
    ControlWordEntry{"row", &ImportPass::paragraphBreak, 0},
    ControlWordEntry{"rquote", &ImportPass::insertCharacter, 0x2019},
    ControlWordEntry{"rsidtbl", &ImportPass::skipDestination, 0},
    ControlWordEntry{"rxe", &ImportPass::skipDestination, 0},
    ControlWordEntry{"sect", &ImportPass::paragraphBreak, 0},
    ControlWordEntry{"shpinst", &ImportPass::skipDestination, 0},
    ControlWordEntry{"sn", &ImportPass::skipDestination, 0},
    ControlWordEntry{"sp", &ImportPass::skipDestination, 0},
    ControlWordEntry{"strike", &ImportPass::setStrikeOut, 0},
    ControlWordEntry{"striked", &ImportPass::setStrikeOut, 0},
    ControlWordEntry{"stylesheet", &ImportPass::skipDestination, 0},
    ControlWordEntry{"subject", &ImportPass::skipDestination, 0},
    ControlWordEntry{"sv", &ImportPass::skipDestination, 0},
    ControlWordEntry{"tab", &ImportPass::insertCharacter, '\t'},
    ControlWordEntry{"tc", &ImportPass::skipDestination, 0},
    ControlWordEntry{"template", &ImportPass::skipDestination, 0},
    ControlWordEntry{"themedata", &ImportPass::skipDestination, 0},
    ControlWordEntry{"title", &ImportPass::skipDestination, 0},
    ControlWordEntry{"txe", &ImportPass::skipDestination, 0},
    ControlWordEntry{"u", &ImportPass::insertUnicode, 0},
    ControlWordEntry{"uc", &ImportPass::setUnicodeSkip, 0},
    ControlWordEntry{"ud", nullptr, 0}, // taken in run(): it ends the ANSI half of \upr
    ControlWordEntry{"ul", &ImportPass::setUnderline, 0},
    ControlWordEntry{"uld", &ImportPass::setUnderline, 0},
    ControlWordEntry{"uldash", &ImportPass::setUnderline, 0},
    ControlWordEntry{"uldashd", &ImportPass::setUnderline, 0},
    ControlWordEntry{"uldashdd", &ImportPass::setUnderline, 0},
    ControlWordEntry{"uldb", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulhwave", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulldash", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulnone", &ImportPass::setUnderlineNone, 0},
    ControlWordEntry{"ulth", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulthd", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulthdash", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulw", &ImportPass::setUnderline, 0},
    ControlWordEntry{"ulwave", &ImportPass::setUnderline, 0},
    ControlWordEntry{"upr", &ImportPass::beginUnicodePair, 0},
    ControlWordEntry{"userprops", &ImportPass::skipDestination, 0},
    ControlWordEntry{"v", &ImportPass::setHidden, 0},
    ControlWordEntry{"xe", &ImportPass::skipDestination, 0},
    ControlWordEntry{"xmlnstbl", &ImportPass::skipDestination, 0},
};

static_assert(std::is_sorted(ControlWords.begin(), ControlWords.end(),
                             [](const ControlWordEntry& left, const ControlWordEntry& right) {
                                 return left.word < right.word;
                             }),
              "the control word table must stay sorted");

const ControlWordEntry* findControlWord(std::string_view word)
{
    const auto found = std::lower_bound(
        ControlWords.begin(), ControlWords.end(), word,
        [](const ControlWordEntry& entry, std::string_view key) { return entry.word < key; });
    return (found != ControlWords.end() && found->word == word) ? &*found : nullptr;
}

bool isOn(const RtfToken& token)
{
    // \b and \b1 switch on, \b0 switches off.
    return !token.hasParameter || token.parameter != 0;
}

ImportPass::ImportPass(QTextDocument* document)
    : m_cursor(document)
{
}

void ImportPass::run(QByteArrayView data)
{
    m_runBudget = int(std::clamp<qsizetype>(data.size() / BytesPerDocumentRun, MinDocumentRuns,
                                            std::numeric_limits<int>::max()));
    beginDocument();

    RtfTokenizer tokenizer(data);
    for (RtfToken token = tokenizer.next(); token.type != RtfTokenType::End;
         token = tokenizer.next()) {
        if (token.type == RtfTokenType::GroupStart) {
            m_fallbackLeft = 0; // a group boundary ends the fallback of \uN
            openGroup();
            continue;
        }
        if (token.type == RtfTokenType::GroupEnd) {
            m_fallbackLeft = 0;
            if (closeGroup())
                break; // the outermost group is closed: what follows is not RTF
            continue;
        }
        // Nothing counts before the first "{"; a skipped destination drops everything
        // but its braces.
        if (m_groups.empty() || state().destination == Destination::Skipped)
            continue;
        if (state().destination == Destination::AnsiAlternative) {
            if (token.type == RtfTokenType::ControlWord && token.text == "ud")
                state().destination = state().unicodeDestination;
            continue;
        }

        if (m_fallbackLeft > 0) {
            // The fallback of \uN is counted in bytes of text; a \'xx, a control word
            // or a control symbol counts as one.
            if (token.type == RtfTokenType::Text) {
                const std::size_t dropped =
                    std::min<std::size_t>(std::size_t(m_fallbackLeft), token.text.size());
                m_fallbackLeft -= int(dropped);
                token.text.remove_prefix(dropped);
                if (token.text.empty())
                    continue;
            } else {
                --m_fallbackLeft;
                continue;
            }
        }

        switch (token.type) {
        case RtfTokenType::ControlWord: controlWord(token); break;
        case RtfTokenType::ControlSymbol: controlSymbol(token.symbol); break;
        case RtfTokenType::HexByte: hexByte(token.byte); break;
        case RtfTokenType::Text: text(token.text); break;
        default: break; // \bin data is never shown
        }
    }
    finish();
    m_cursor.endEditBlock();
}

void ImportPass::beginDocument()
{
    const QFont defaultFont = m_cursor.document()->defaultFont();
    if (defaultFont.pixelSize() > 0)
        m_defaultPixels = defaultFont.pixelSize();
    else if (defaultFont.pointSizeF() > 0)
        m_defaultPixels = defaultFont.pointSizeF() * 96.0 / 72.0;
    m_cursor.beginEditBlock();
    m_cursor.select(QTextCursor::Document);
    m_cursor.removeSelectedText();
    m_cursor.setBlockFormat(QTextBlockFormat());
    m_cursor.setBlockCharFormat(QTextCharFormat());
    m_cursor.setCharFormat(QTextCharFormat());
}

void ImportPass::runPlain(QStringView text)
{
    beginDocument();
    m_groups.emplace_back();
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != u'\n')
            continue;
        appendPlain(text.sliced(start, index - start));
        paragraphBreak({}, 0);
        start = index + 1;
    }
    appendPlain(text.sliced(start));
    finish();
    // Plain text keeps every line break: a final one leaves an empty last paragraph
    // (or, past the limit on paragraphs, a final line separator).
    if (m_lineBreakPending) {
        m_lineBreakPending = false;
        appendUnit(0x2028);
        flushRun();
    }
    materializeParagraph();
    m_cursor.endEditBlock();
}

void ImportPass::appendPlain(QStringView text)
{
    if (text.isEmpty())
        return;
    beginText();
    m_runText.append(text);
}

void ImportPass::openGroup()
{
    if (m_groups.size() >= std::size_t(MaxGroupDepth)) {
        ++m_overflowDepth;
        return;
    }
    if (m_groups.empty())
        m_groups.emplace_back();
    else
        m_groups.push_back(m_groups.back());
}

bool ImportPass::closeGroup()
{
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return false;
    }
    if (m_groups.empty())
        return false;
    if (state().destination == Destination::FontTable)
        finishFontDefinition(); // "{\f1 Arial}" without the ";" still names the font
    if (m_groups.size() == 1)
        return true; // the root stays for finish()
    if (m_hasRun && m_runProperties.hidden
        && (!m_runText.isEmpty() || !m_runBytes.empty() || m_highSurrogate != 0)) {
        // Each group of hidden text is one object, so that "{\v a}{\v b}" written for
        // two objects reads back as two, not one; also when its last bytes still wait
        // for the second byte of a double-byte character.
        resolveLoneSurrogate();
        flushRun();
    }
    const Qt::Alignment closing = state().alignment;
    m_groups.pop_back();
    if (m_blockHasText && closing == m_blockAlignment && state().alignment != closing)
        m_alignmentClosedWithGroup = true;
    return false;
}

void ImportPass::controlWord(const RtfToken& token)
{
    const ControlWordEntry* entry = findControlWord(token.text);
    if (entry != nullptr && entry->handler != nullptr)
        (this->*(entry->handler))(token, entry->value);
}

void ImportPass::controlSymbol(char symbol)
{
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        appendUnit(char16_t(symbol));
        break;
    case '~': appendUnit(0x00A0); break; // non-breaking space
    case '-': appendUnit(0x00AD); break; // optional hyphen
    case '_': appendUnit(0x2011); break; // non-breaking hyphen
    case '\n': paragraphBreak({}, 0); break;
    case '*': state().destination = Destination::Skipped; break;
    default: break; // \| \: \' without digits and the like carry no text
    }
}

void ImportPass::text(std::string_view bytes)
{
    switch (state().destination) {
    case Destination::Text: appendBytes(bytes); break;
    case Destination::FontTable: fontTableText(bytes); break;
    case Destination::ColourTable: colourTableText(bytes); break;
    case Destination::Skipped:
    case Destination::AnsiAlternative: break;
    }
}

void ImportPass::hexByte(unsigned char byte)
{
    const char value = static_cast<char>(byte);
    const std::string_view bytes(&value, 1);
    if (state().destination == Destination::FontTable)
        m_fontNameBytes.append(bytes); // a ";" written as \'3b does not end the name
    else if (state().destination == Destination::Text)
        appendBytes(bytes);
}

// --- control word handlers -------------------------------------------------------

void ImportPass::skipDestination(const RtfToken&, int)
{
    state().destination = Destination::Skipped;
}

void ImportPass::beginFontTable(const RtfToken&, int)
{
    state().destination = Destination::FontTable;
}

void ImportPass::beginColourTable(const RtfToken&, int)
{
    state().destination = Destination::ColourTable;
    m_colours.clear();
    m_colourGiven = false;
    m_red = m_green = m_blue = 0;
}

void ImportPass::setBold(const RtfToken& token, int)
{
    state().character.bold = isOn(token);
}

void ImportPass::setItalic(const RtfToken& token, int)
{
    state().character.italic = isOn(token);
}

void ImportPass::setUnderline(const RtfToken& token, int)
{
    // Every underline style (dotted, double, wave, ...) reads as a plain underline.
    state().character.underline = isOn(token);
}

void ImportPass::setUnderlineNone(const RtfToken&, int)
{
    state().character.underline = false;
}

void ImportPass::setStrikeOut(const RtfToken& token, int)
{
    state().character.strikeOut = isOn(token);
}

void ImportPass::setHidden(const RtfToken& token, int)
{
    state().character.hidden = isOn(token);
}

void ImportPass::setFontSize(const RtfToken& token, int)
{
    // \fs without a number is RTF's default of 12 pt; sizes below 1 pt are junk and
    // leave the size to the document's default font.
    const int halfPoints = token.hasParameter ? token.parameter : 24;
    state().character.halfPoints = halfPoints >= 2 ? std::min(halfPoints, MaxHalfPoints) : 0;
}

void ImportPass::setFont(const RtfToken& token, int)
{
    const int number = token.hasParameter ? std::max(token.parameter, 0) : 0;
    if (state().destination == Destination::FontTable) {
        finishFontDefinition();
        m_definingFont = number;
        m_fonts[number] = FontEntry{};
        return;
    }
    state().character.font = number;
}

void ImportPass::setColour(const RtfToken& token, int)
{
    state().character.colour = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ImportPass::resetCharacter(const RtfToken&, int)
{
    state().character = CharacterProperties{};
}

void ImportPass::resetParagraph(const RtfToken&, int)
{
    state().alignment = Qt::AlignLeft;
}

void ImportPass::setAlignment(const RtfToken&, int alignment)
{
    state().alignment = Qt::Alignment(alignment);
}

void ImportPass::paragraphBreak(const RtfToken&, int)
{
    if (state().destination != Destination::Text)
        return;
    if (m_paragraphs + (m_paragraphPending ? 1 : 0) >= MaxParagraphs) {
        // Past the limit a break becomes a line separator in the last paragraph, but
        // only once something follows it: the file's final \par still just ends the
        // last paragraph, so a document at the limit reads back as it was written.
        if (m_lineBreakPending) {
            m_lineBreakPending = false;
            appendUnit(0x2028);
        }
        m_lineBreakPending = true;
        return;
    }
    resolveLoneSurrogate();
    flushRun();
    materializeParagraph();
    flushParkedHidden();
    const int blockLength = m_blockLength;
    const int blockRuns = m_blockRuns;
    endBlock();
    // A paragraph takes the paragraph properties in force at its \par, or those its
    // text was written under when they ended with a group before the \par.
    const Qt::Alignment alignment = m_alignmentClosedWithGroup ? m_blockAlignment : state().alignment;
    applyParagraphFormat(alignment);
    m_joinable = m_paragraphs >= BlocksBeforeJoining && !m_paragraphSplit && !m_blockHasLineBreak && blockLength < MaxJoinedBlockLength
                 && blockRuns < MaxJoinedBlockRuns;
    m_joinAlignment = alignment;
    m_joinLength = blockLength;
    m_joinRuns = blockRuns;
    m_paragraphPending = true;
    m_alignmentClosedWithGroup = false;
    m_cellTabPending = false;
}

void ImportPass::insertCharacter(const RtfToken&, int unicode)
{
    appendUnit(char16_t(unicode));
}

void ImportPass::endCell(const RtfToken&, int)
{
    if (state().destination != Destination::Text)
        return;
    if (m_cellTabPending) {
        // The cell before this one was empty: it still takes its tab.
        m_cellTabPending = false;
        appendUnit(u'\t');
    }
    m_cellTabPending = true;
}

void ImportPass::beginUnicodePair(const RtfToken&, int)
{
    state().unicodeDestination = state().destination;
    state().destination = Destination::AnsiAlternative;
}

void ImportPass::insertUnicode(const RtfToken& token, int)
{
    if (!token.hasParameter)
        return;
    // \uN is a signed 16-bit number: characters above U+7FFF are written negative.
    // Values outside that range are junk, except that a plain code point above
    // U+FFFF is taken as what it obviously means.
    int value = token.parameter;
    if (value < 0 && value >= -32768)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF)
        appendUnit(char16_t(value));
    else if (value > 0xFFFF && value <= 0x10FFFF)
        appendCodePoint(char32_t(value));
    else
        appendUnit(0xFFFD);
    m_fallbackLeft = state().unicodeSkip;
}

void ImportPass::setUnicodeSkip(const RtfToken& token, int)
{
    state().unicodeSkip = token.hasParameter ? std::max(token.parameter, 0) : 1;
}

void ImportPass::setAnsiCodePage(const RtfToken& token, int)
{
    if (token.hasParameter && converterNameOfCodePage(token.parameter) != nullptr)
        m_ansiCodePage = token.parameter;
}

void ImportPass::setCharacterSet(const RtfToken&, int codePage)
{
    m_ansiCodePage = codePage;
}

void ImportPass::setDefaultFont(const RtfToken& token, int)
{
    m_defaultFont = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ImportPass::setFontCharset(const RtfToken& token, int)
{
    if (m_definingFont >= 0 && token.hasParameter) {
        FontEntry& font = m_fonts[m_definingFont];
        font.codePage = codePageOfCharset(token.parameter);
        font.charset = std::clamp(token.parameter, 0, 255);
    }
}

void ImportPass::setFontCodePage(const RtfToken& token, int)
{
    // \cpgN names the font's code page outright and wins over its \fcharset.
    if (m_definingFont >= 0 && token.hasParameter
        && converterNameOfCodePage(token.parameter) != nullptr)
        m_fonts[m_definingFont].codePage = token.parameter;
}

void ImportPass::setColourComponent(const RtfToken& token, int component)
{
    if (state().destination != Destination::ColourTable)
        return;
    const int value = std::clamp(token.hasParameter ? token.parameter : 0, 0, 255);
    (component == 0 ? m_red : component == 1 ? m_green : m_blue) = value;
    m_colourGiven = true;
}

// --- font and colour tables ------------------------------------------------------

void ImportPass::fontTableText(std::string_view bytes)
{
    // A font's name runs up to its ";".
    for (;;) {
        const std::size_t end = bytes.find(';');
        if (m_definingFont >= 0)
            m_fontNameBytes.append(bytes.substr(0, end));
        if (end == std::string_view::npos)
            return;
        finishFontDefinition();
        bytes.remove_prefix(end + 1);
    }
}

void ImportPass::finishFontDefinition()
{
    if (m_definingFont < 0) {
        m_fontNameBytes.clear();
        m_fontName.clear();
        return;
    }
    FontEntry& font = m_fonts[m_definingFont];
    m_decoder.decode(m_fontNameBytes, codePageOfFont(m_definingFont), m_fontName);
    font.family = m_fontName.trimmed();
    m_fontNameBytes.clear();
    m_fontName.clear();
    m_definingFont = -1;
}

void ImportPass::colourTableText(std::string_view bytes)
{
    // Every ";" ends one colour; an entry without components is the automatic colour.
    for (const char byte : bytes) {
        if (byte != ';')
            continue;
        m_colours.push_back(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colourGiven = false;
    }
}

// --- document text ---------------------------------------------------------------

int ImportPass::codePageOfFont(int font) const
{
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage != 0)
        return found->second.codePage;
    return m_ansiCodePage;
}

int ImportPass::currentCodePage() const
{
    const int font = m_groups.back().character.font;
    return codePageOfFont(font >= 0 ? font : m_defaultFont);
}

QTextCharFormat ImportPass::charFormat(const CharacterProperties& properties) const
{
    QTextCharFormat format;
    const int font = properties.font >= 0 ? properties.font : m_defaultFont;
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end()) {
        if (!found->second.family.isEmpty()) {
            format.setFontFamilies(QStringList{found->second.family});
            format.setProperty(FaceKeyProperty, found->second.family);
        }
        if (found->second.charset >= 0)
            format.setProperty(CharsetProperty, found->second.charset);
    }
    if (properties.halfPoints > 0)
        format.setFontPointSize(properties.halfPoints / 2.0);
    if (properties.bold)
        format.setFontWeight(QFont::Bold);
    if (properties.italic)
        format.setFontItalic(true);
    if (properties.underline)
        format.setFontUnderline(true);
    if (properties.strikeOut)
        format.setFontStrikeOut(true);
    if (properties.colour >= 0 && std::size_t(properties.colour) < m_colours.size()
        && m_colours[std::size_t(properties.colour)].isValid())
        format.setForeground(m_colours[std::size_t(properties.colour)]);
    return format;
}

void ImportPass::beginText()
{
    materializeParagraph();
    const CharacterProperties& properties = state().character;
    if (!m_hasRun || !(properties == m_runRequested)) {
        resolveLoneSurrogate();
        flushRun();
        startRun(properties);
    }
    if (m_lineBreakPending) {
        m_lineBreakPending = false;
        flushBytes();
        resolveLoneSurrogate();
        m_runText.append(QChar(0x2028));
    }
    m_blockHasText = true;
    m_blockAlignment = state().alignment;
    m_alignmentClosedWithGroup = false;
}

void ImportPass::appendBytes(std::string_view bytes)
{
    if (state().destination != Destination::Text)
        return;
    beginText();
    resolveLoneSurrogate();
    appendPendingCellTab();
    const int codePage = currentCodePage();
    if (isDoubleByteCodePage(codePage)) {
        if (!m_runBytes.empty() && m_runBytesCodePage != codePage)
            flushBytes();
        m_runBytes.append(bytes);
        m_runBytesCodePage = codePage;
        return;
    }
    flushBytes();
    m_decoder.decode(bytes, codePage, m_runText);
}

void ImportPass::appendUnit(char16_t unit)
{
    const Destination destination = state().destination;
    if (destination == Destination::FontTable) {
        if (m_definingFont >= 0) {
            m_decoder.decode(m_fontNameBytes, codePageOfFont(m_definingFont), m_fontName);
            m_fontNameBytes.clear();
            m_fontName.append(QChar(unit));
        }
        return;
    }
    if (destination != Destination::Text)
        return;
    if (unit == 0x2029) {
        paragraphBreak({}, 0);
        return;
    }
    // Control characters (other than the tab) are not text, and the characters that
    // mark frame boundaries and embedded objects inside a QTextDocument must never
    // enter it as text.
    if (unit < 0x20 && unit != '\t')
        return;
    if (isReservedByTextDocument(unit))
        unit = 0xFFFD;
    beginText();
    flushBytes();
    appendPendingCellTab();
    if (QChar::isHighSurrogate(unit)) {
        resolveLoneSurrogate();
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate != 0) {
            m_runText.append(QChar(m_highSurrogate));
            m_runText.append(QChar(unit));
            m_highSurrogate = 0;
        } else {
            m_runText.append(QChar(0xFFFD));
        }
        return;
    }
    resolveLoneSurrogate();
    m_runText.append(QChar(unit));
}

void ImportPass::appendCodePoint(char32_t codePoint)
{
    appendUnit(QChar::highSurrogate(codePoint));
    appendUnit(QChar::lowSurrogate(codePoint));
}

void ImportPass::appendPendingCellTab()
{
    if (!m_cellTabPending)
        return;
    m_cellTabPending = false;
    flushBytes();
    m_runText.append(QChar(u'\t'));
}

void ImportPass::resolveLoneSurrogate()
{
    // A high surrogate not followed by its low half is shown as the replacement
    // character rather than left to break the text.
    if (m_highSurrogate != 0) {
        m_runText.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
}

void ImportPass::flushBytes()
{
    if (m_runBytes.empty())
        return;
    m_decoder.decode(m_runBytes, m_runBytesCodePage, m_runText);
    m_runBytes.clear();
}

void ImportPass::flushRun()
{
    flushBytes();
    if (m_runText.isEmpty())
        return;
    // UTF-8 bytes may decode to the characters a QTextDocument keeps for itself.
    for (QChar& character : m_runText) {
        const char16_t unit = character.unicode();
        if (isReservedByTextDocument(unit))
            character = QChar(0xFFFD);
        else if (unit == 0x2029)
            character = QChar(0x2028);
    }
    if (m_runProperties.hidden && !m_runParked
        && (m_blockRuns >= MaxRunsPerBlock || m_documentRuns >= m_runBudget)) {
        // A further group of hidden text in the same format, past the bounds.
        if (m_parkedHidden.isEmpty())
            m_parkedProperties = m_runProperties;
        m_runParked = true;
    }
    if (m_runParked) {
        m_parkedHidden += m_runText;
        m_runText.clear();
        return;
    }
    QTextCharFormat format = charFormat(m_runProperties);
    if (m_runProperties.hidden) {
        // The object character, drawn as nothing, stays with the text before it: a
        // split waits for the next shown character, so that the same text read again
        // is split at the same places.
        format.setObjectType(HiddenTextObject);
        format.setProperty(HiddenTextProperty, m_runText);
        m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
        if (++m_blockLength >= MaxBlockLength)
            m_splitPending = true;
    } else {
        insertShown(m_runText, format);
        m_lastShownProperties = m_runProperties;
        m_hasShownRun = true;
    }
    ++m_blockRuns;
    ++m_documentRuns;
    m_runText.clear();
}

void ImportPass::startRun(const CharacterProperties& requested)
{
    m_runRequested = requested;
    m_runProperties = requested;
    m_runParked = false;
    m_hasRun = true;
    if (m_estimatedHeight > MaxEstimatedHeight)
        m_runProperties.halfPoints = 0;
    if (m_blockRuns < MaxRunsPerBlock && m_documentRuns < m_runBudget)
        return;
    // Past the bounds no new format begins: hidden text waits for the end of the
    // block, shown text goes on in the format of the last shown run.
    if (requested.hidden) {
        if (m_parkedHidden.isEmpty())
            m_parkedProperties = requested;
        m_runParked = true;
    } else if (m_hasShownRun) {
        m_runProperties = m_lastShownProperties;
    }
}

void ImportPass::insertShown(const QString& text, QTextCharFormat format)
{
    // A character adds its share of a line of the area's width, a line separator a
    // whole line; past MaxEstimatedHeight the rest is shown in the default size, and
    // line separators become marks in a format that says so.
    double pixels = m_runProperties.halfPoints > 0 ? m_runProperties.halfPoints * 2.0 / 3.0 : m_defaultPixels;
    // A block ends after MaxBlockLength characters, or after MaxWordLength characters
    // without a space; the paragraph goes on in a continuation block. The split waits
    // for the next character, so that no empty block is left at a paragraph's end, and
    // never falls between the halves of a surrogate pair.
    QString pending;
    const auto insertPending = [&] {
        if (!pending.isEmpty())
            m_cursor.insertText(pending, format);
        pending.clear();
    };
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (m_splitPending && !QChar::isLowSurrogate(unit)) {
            insertPending();
            splitBlock();
        }
        if (unit == 0x2028) {
            // In a block of joined paragraphs a line separator ends a paragraph, so a
            // paragraph with a line break of its own takes a block of its own.
            if (m_joined) {
                insertPending();
                separateJoinedParagraph();
            }
            m_blockHasLineBreak = true;
        }
        const bool pastHeight = m_estimatedHeight > MaxEstimatedHeight;
        if (pastHeight && !format.boolProperty(LineBreakMarkProperty) && !QChar::isLowSurrogate(unit)) {
            insertPending();
            m_runProperties.halfPoints = 0;
            format = charFormat(m_runProperties);
            format.setProperty(LineBreakMarkProperty, true);
            pixels = m_defaultPixels;
        }
        if (pastHeight && unit == LineBreakMark) {
            // A zero-width space of the text itself is not a mark: it keeps a format
            // of its own.
            insertPending();
            QTextCharFormat plain = format;
            plain.clearProperty(LineBreakMarkProperty);
            m_cursor.insertText(QString(character), plain);
        } else {
            pending.append(pastHeight && unit == 0x2028 ? QChar(LineBreakMark) : character);
        }
        if (pastHeight && unit == 0x2028) {
            // The mark takes no line, and is a letter of a word for the bounds.
            ++m_wordLength;
        } else {
            m_wordLength = (unit == u' ' || unit == u'\t' || unit == 0x2028 || unit == 0x3000) ? 0 : m_wordLength + 1;
            m_estimatedHeight += unit == 0x2028 ? pixels * EstimatedLineSpacing
                                                : pixels * pixels * EstimatedLineSpacing / EstimatedLineWidth;
        }
        ++m_blockLength;
        if (m_wordLength >= MaxWordLength || m_blockLength >= MaxBlockLength)
            m_splitPending = true;
    }
    insertPending();
}

void ImportPass::splitBlock()
{
    flushParkedHidden();
    QTextBlockFormat format = m_cursor.blockFormat();
    format.clearProperty(JoinedParagraphsProperty);
    m_cursor.insertBlock(format, QTextCharFormat());
    m_cursor.block().setUserState(ContinuationBlockState);
    m_paragraphSplit = true;
    m_estimatedHeight += m_defaultPixels * EstimatedLineSpacing;
    m_splitPending = false;
    m_blockLength = 0;
    m_wordLength = 0;
    m_blockRuns = 0;
}

void ImportPass::flushParkedHidden()
{
    if (m_parkedHidden.isEmpty())
        return;
    QTextCharFormat format = charFormat(m_parkedProperties);
    format.setObjectType(HiddenTextObject);
    format.setProperty(HiddenTextProperty, m_parkedHidden);
    m_cursor.insertText(QString(QChar(QChar::ObjectReplacementCharacter)), format);
    m_parkedHidden.clear();
    ++m_blockLength;
}

void ImportPass::endBlock()
{
    flushParkedHidden();
    m_splitPending = false;
    m_blockLength = 0;
    m_wordLength = 0;
    m_blockRuns = 0;
}

void ImportPass::applyParagraphFormat(Qt::Alignment alignment)
{
    // The paragraph may have been split into continuation blocks: each of them takes
    // the paragraph's format.
    if (m_joined) {
        if (alignment == m_joinAlignment)
            return; // the block, and any continuation block, has it already
        separateJoinedParagraph();
    }
    QTextBlockFormat format;
    format.setAlignment(alignment);
    if (!m_paragraphSplit) {
        m_cursor.setBlockFormat(format);
        return;
    }
    QTextCursor paragraph(m_cursor);
    paragraph.setPosition(m_paragraphStart);
    paragraph.setPosition(m_cursor.position(), QTextCursor::KeepAnchor);
    paragraph.setBlockFormat(format);
}

void ImportPass::materializeParagraph()
{
    if (!m_paragraphPending)
        return;
    m_paragraphPending = false;
    if (m_joinable) {
        // The separator takes the format of the text before it, so that the block
        // stays one fragment where its paragraphs share a format.
        QTextCharFormat separator = m_cursor.charFormat();
        if (separator.objectType() == HiddenTextObject)
            separator = QTextCharFormat();
        m_joinPosition = m_cursor.position();
        m_cursor.insertText(QString(QChar(0x2028)), separator);
        QTextBlockFormat block = m_cursor.blockFormat();
        if (!block.boolProperty(JoinedParagraphsProperty)) {
            block.setProperty(JoinedParagraphsProperty, true);
            m_cursor.setBlockFormat(block);
        }
        m_joined = true;
        m_blockLength = m_joinLength + 1;
        m_blockRuns = m_joinRuns;
    } else {
        m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        m_joined = false;
        m_blockHasLineBreak = false;
    }
    m_joinable = false;
    m_paragraphStart = m_cursor.position();
    m_paragraphSplit = false;
    m_estimatedHeight += m_defaultPixels * EstimatedLineSpacing;
    ++m_paragraphs;
    m_blockHasText = false;
    m_alignmentClosedWithGroup = false;
}

void ImportPass::separateJoinedParagraph()
{
    // The separator becomes a block boundary: no position after it moves.
    QTextCursor cursor(m_cursor.document());
    cursor.setPosition(m_joinPosition);
    QTextBlockFormat format = cursor.blockFormat();
    cursor.deleteChar();
    format.clearProperty(JoinedParagraphsProperty);
    cursor.insertBlock(format, QTextCharFormat());
    m_joined = false;
    m_blockHasLineBreak = false;
    if (!m_paragraphSplit) {
        m_blockLength -= m_joinLength + 1;
        m_blockRuns -= m_joinRuns;
    }
}

void ImportPass::finish()
{
    if (m_groups.empty())
        return;
    if (state().destination == Destination::FontTable)
        finishFontDefinition();
    resolveLoneSurrogate();
    flushRun();
    if (m_paragraphPending)
        return; // the last \par ended the last paragraph
    endBlock();
    applyParagraphFormat(m_blockHasText ? m_blockAlignment : state().alignment);
}

} // namespace

bool RtfReader::looksLikeRtf(QByteArrayView data)
{
    qsizetype start = 0;
    while (start < data.size()
           && (data[start] == ' ' || data[start] == '\t' || data[start] == '\r'
               || data[start] == '\n'))
        ++start;
    return data.sliced(start).startsWith("{\\rtf");
}

void RtfReader::readPlainText(QStringView text, QTextDocument* document)
{
    if (document == nullptr)
        return;
    ImportPass pass(document);
    pass.runPlain(text);
}

bool RtfReader::read(QByteArrayView data, QTextDocument* document)
{
    if (document == nullptr || !looksLikeRtf(data))
        return false;
    ImportPass pass(document);
    pass.run(data);
    return true;
}

} // namespace vizode::rtf
