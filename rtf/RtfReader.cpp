#include "RtfReader.h"

#include "CodePages.h"
#include "RtfTokenizer.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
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

// RTF's largest font size is 1638 pt (\fs3276); anything above is junk.
constexpr int MaxHalfPoints = 3276;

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

    bool operator==(const CharacterProperties&) const = default;
};

// Where the text of a group goes.
enum class Destination {
    Text,        // the document
    FontTable,   // font names
    ColourTable, // ";" ends a colour
    Skipped,     // a destination this reader does not show: everything is dropped
};

struct GroupState {
    CharacterProperties character;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1; // \ucN: bytes of fallback that follow each \uN
    Destination destination = Destination::Text;
};

struct FontEntry {
    QString family;
    int codePage = 0; // 0: the document's \ansicpg applies
};

// One reading of one RTF text into one document: the group-state stack, the font and
// colour tables and the run of text waiting to be inserted with its format.
class ReaderSession {
public:
    explicit ReaderSession(QTextDocument* document);
    void run(QByteArrayView data);

    // Control word handlers, reached through the table below; value is the handler's
    // own constant from the table (an alignment, a character, a code page, ...).
    using Handler = void (ReaderSession::*)(const RtfToken& token, int value);
    void skipDestination(const RtfToken&, int);
    void beginFontTable(const RtfToken&, int);
    void beginColourTable(const RtfToken&, int);
    void setBold(const RtfToken& token, int);
    void setItalic(const RtfToken& token, int);
    void setUnderline(const RtfToken& token, int);
    void setUnderlineNone(const RtfToken&, int);
    void setStrikeOut(const RtfToken& token, int);
    void setFontSize(const RtfToken& token, int);
    void setFont(const RtfToken& token, int);
    void setColour(const RtfToken& token, int);
    void resetCharacter(const RtfToken&, int);
    void resetParagraph(const RtfToken&, int);
    void setAlignment(const RtfToken&, int alignment);
    void paragraphBreak(const RtfToken&, int);
    void insertCharacter(const RtfToken&, int unicode);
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
};

struct ControlWordEntry {
    std::string_view word;
    ReaderSession::Handler handler;
    int value;
};

// Sorted by word for the binary search in find().
constexpr std::array ControlWords = {
    ControlWordEntry{"aftncn", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"aftnsep", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"aftnsepc", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"annotation", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"ansi", &ReaderSession::setCharacterSet, 1252},
    ControlWordEntry{"ansicpg", &ReaderSession::setAnsiCodePage, 0},
    ControlWordEntry{"atnauthor", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"atndate", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"atnid", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"atnparent", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"atnref", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"atntime", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"author", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"b", &ReaderSession::setBold, 0},
    ControlWordEntry{"blue", &ReaderSession::setColourComponent, 2},
    ControlWordEntry{"bullet", &ReaderSession::insertCharacter, 0x2022},
    ControlWordEntry{"buptim", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"category", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"cell", &ReaderSession::insertCharacter, '\t'},
    ControlWordEntry{"cf", &ReaderSession::setColour, 0},
    ControlWordEntry{"colorschememapping", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"colortbl", &ReaderSession::beginColourTable, 0},
    ControlWordEntry{"comment", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"company", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"cpg", &ReaderSession::setFontCodePage, 0},
    ControlWordEntry{"creatim", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"datastore", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"deff", &ReaderSession::setDefaultFont, 0},
    ControlWordEntry{"doccomm", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"docvar", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"emdash", &ReaderSession::insertCharacter, 0x2014},
    ControlWordEntry{"emspace", &ReaderSession::insertCharacter, 0x2003},
    ControlWordEntry{"endash", &ReaderSession::insertCharacter, 0x2013},
    ControlWordEntry{"enspace", &ReaderSession::insertCharacter, 0x2002},
    ControlWordEntry{"f", &ReaderSession::setFont, 0},
    ControlWordEntry{"falt", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"fcharset", &ReaderSession::setFontCharset, 0},
    ControlWordEntry{"filetbl", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"fldinst", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"fonttbl", &ReaderSession::beginFontTable, 0},
    ControlWordEntry{"footer", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"footerf", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"footerl", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"footerr", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"footnote", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"fs", &ReaderSession::setFontSize, 0},
    ControlWordEntry{"ftncn", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"ftnsep", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"ftnsepc", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"generator", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"green", &ReaderSession::setColourComponent, 1},
    ControlWordEntry{"header", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"headerf", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"headerl", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"headerr", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"hlinkbase", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"i", &ReaderSession::setItalic, 0},
    ControlWordEntry{"info", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"keywords", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"latentstyles", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"ldblquote", &ReaderSession::insertCharacter, 0x201C},
    ControlWordEntry{"line", &ReaderSession::insertCharacter, 0x2028},
    ControlWordEntry{"listoverridetable", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"listtable", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"lquote", &ReaderSession::insertCharacter, 0x2018},
    ControlWordEntry{"mac", &ReaderSession::setCharacterSet, 10000},
    ControlWordEntry{"manager", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"nestcell", &ReaderSession::insertCharacter, '\t'},
    ControlWordEntry{"nestrow", &ReaderSession::paragraphBreak, 0},
    ControlWordEntry{"nonshppict", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"object", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"operator", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"page", &ReaderSession::paragraphBreak, 0},
    ControlWordEntry{"par", &ReaderSession::paragraphBreak, 0},
    ControlWordEntry{"pard", &ReaderSession::resetParagraph, 0},
    ControlWordEntry{"pc", &ReaderSession::setCharacterSet, 437},
    ControlWordEntry{"pca", &ReaderSession::setCharacterSet, 850},
    ControlWordEntry{"pict", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"plain", &ReaderSession::resetCharacter, 0},
    ControlWordEntry{"pn", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"pntxta", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"pntxtb", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"printim", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"private", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"qc", &ReaderSession::setAlignment, Qt::AlignHCenter},
    ControlWordEntry{"qj", &ReaderSession::setAlignment, Qt::AlignJustify},
    ControlWordEntry{"ql", &ReaderSession::setAlignment, Qt::AlignLeft},
    ControlWordEntry{"qmspace", &ReaderSession::insertCharacter, 0x2005},
    ControlWordEntry{"qr", &ReaderSession::setAlignment, Qt::AlignRight},
    ControlWordEntry{"rdblquote", &ReaderSession::insertCharacter, 0x201D},
    ControlWordEntry{"red", &ReaderSession::setColourComponent, 0},
    ControlWordEntry{"revtbl", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"revtim", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"row", &ReaderSession::paragraphBreak, 0},
    ControlWordEntry{"rquote", &ReaderSession::insertCharacter, 0x2019},
    ControlWordEntry{"rsidtbl", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"rxe", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"sect", &ReaderSession::paragraphBreak, 0},
    ControlWordEntry{"shpinst", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"sn", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"sp", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"strike", &ReaderSession::setStrikeOut, 0},
    ControlWordEntry{"striked", &ReaderSession::setStrikeOut, 0},
    ControlWordEntry{"stylesheet", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"subject", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"sv", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"tab", &ReaderSession::insertCharacter, '\t'},
    ControlWordEntry{"tc", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"template", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"themedata", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"title", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"txe", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"u", &ReaderSession::insertUnicode, 0},
    ControlWordEntry{"uc", &ReaderSession::setUnicodeSkip, 0},
    ControlWordEntry{"ul", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"uld", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"uldash", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"uldashd", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"uldashdd", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"uldb", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulhwave", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulldash", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulnone", &ReaderSession::setUnderlineNone, 0},
    ControlWordEntry{"ulth", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulthd", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulthdash", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulw", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"ulwave", &ReaderSession::setUnderline, 0},
    ControlWordEntry{"userprops", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"xe", &ReaderSession::skipDestination, 0},
    ControlWordEntry{"xmlnstbl", &ReaderSession::skipDestination, 0},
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

ReaderSession::ReaderSession(QTextDocument* document)
    : m_cursor(document)
{
}

void ReaderSession::run(QByteArrayView data)
{
    m_cursor.beginEditBlock();
    m_cursor.select(QTextCursor::Document);
    m_cursor.removeSelectedText();
    m_cursor.setBlockFormat(QTextBlockFormat());
    m_cursor.setBlockCharFormat(QTextCharFormat());
    m_cursor.setCharFormat(QTextCharFormat());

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

void ReaderSession::openGroup()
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

bool ReaderSession::closeGroup()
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
    m_groups.pop_back();
    return false;
}

void ReaderSession::controlWord(const RtfToken& token)
{
    if (const ControlWordEntry* entry = findControlWord(token.text))
        (this->*(entry->handler))(token, entry->value);
}

void ReaderSession::controlSymbol(char symbol)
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

void ReaderSession::text(std::string_view bytes)
{
    switch (state().destination) {
    case Destination::Text: appendBytes(bytes); break;
    case Destination::FontTable: fontTableText(bytes); break;
    case Destination::ColourTable: colourTableText(bytes); break;
    case Destination::Skipped: break;
    }
}

void ReaderSession::hexByte(unsigned char byte)
{
    const char value = static_cast<char>(byte);
    const std::string_view bytes(&value, 1);
    if (state().destination == Destination::FontTable)
        m_fontNameBytes.append(bytes); // a ";" written as \'3b does not end the name
    else if (state().destination == Destination::Text)
        appendBytes(bytes);
}

// --- control word handlers -------------------------------------------------------

void ReaderSession::skipDestination(const RtfToken&, int)
{
    state().destination = Destination::Skipped;
}

void ReaderSession::beginFontTable(const RtfToken&, int)
{
    state().destination = Destination::FontTable;
}

void ReaderSession::beginColourTable(const RtfToken&, int)
{
    state().destination = Destination::ColourTable;
    m_colours.clear();
    m_colourGiven = false;
    m_red = m_green = m_blue = 0;
}

void ReaderSession::setBold(const RtfToken& token, int)
{
    state().character.bold = isOn(token);
}

void ReaderSession::setItalic(const RtfToken& token, int)
{
    state().character.italic = isOn(token);
}

void ReaderSession::setUnderline(const RtfToken& token, int)
{
    // Every underline style (dotted, double, wave, ...) reads as a plain underline.
    state().character.underline = isOn(token);
}

void ReaderSession::setUnderlineNone(const RtfToken&, int)
{
    state().character.underline = false;
}

void ReaderSession::setStrikeOut(const RtfToken& token, int)
{
    state().character.strikeOut = isOn(token);
}

void ReaderSession::setFontSize(const RtfToken& token, int)
{
    // \fs without a number is RTF's default of 12 pt; sizes below 1 pt are junk and
    // leave the size to the document's default font.
    const int halfPoints = token.hasParameter ? token.parameter : 24;
    state().character.halfPoints = halfPoints >= 2 ? std::min(halfPoints, MaxHalfPoints) : 0;
}

void ReaderSession::setFont(const RtfToken& token, int)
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

void ReaderSession::setColour(const RtfToken& token, int)
{
    state().character.colour = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ReaderSession::resetCharacter(const RtfToken&, int)
{
    state().character = CharacterProperties{};
}

void ReaderSession::resetParagraph(const RtfToken&, int)
{
    state().alignment = Qt::AlignLeft;
}

void ReaderSession::setAlignment(const RtfToken&, int alignment)
{
    state().alignment = Qt::Alignment(alignment);
}

void ReaderSession::paragraphBreak(const RtfToken&, int)
{
    if (state().destination != Destination::Text)
        return;
    resolveLoneSurrogate();
    flushRun();
    materializeParagraph();
    // A paragraph takes the paragraph properties in force at its \par.
    QTextBlockFormat format;
    format.setAlignment(state().alignment);
    m_cursor.setBlockFormat(format);
    m_paragraphPending = true;
}

void ReaderSession::insertCharacter(const RtfToken&, int unicode)
{
    appendUnit(char16_t(unicode));
}

void ReaderSession::insertUnicode(const RtfToken& token, int)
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

void ReaderSession::setUnicodeSkip(const RtfToken& token, int)
{
    state().unicodeSkip = token.hasParameter ? std::max(token.parameter, 0) : 1;
}

void ReaderSession::setAnsiCodePage(const RtfToken& token, int)
{
    if (token.hasParameter && converterNameOfCodePage(token.parameter) != nullptr)
        m_ansiCodePage = token.parameter;
}

void ReaderSession::setCharacterSet(const RtfToken&, int codePage)
{
    m_ansiCodePage = codePage;
}

void ReaderSession::setDefaultFont(const RtfToken& token, int)
{
    m_defaultFont = token.hasParameter ? std::max(token.parameter, 0) : 0;
}

void ReaderSession::setFontCharset(const RtfToken& token, int)
{
    if (m_definingFont >= 0 && token.hasParameter)
        m_fonts[m_definingFont].codePage = codePageOfCharset(token.parameter);
}

void ReaderSession::setFontCodePage(const RtfToken& token, int)
{
    // \cpgN names the font's code page outright and wins over its \fcharset.
    if (m_definingFont >= 0 && token.hasParameter
        && converterNameOfCodePage(token.parameter) != nullptr)
        m_fonts[m_definingFont].codePage = token.parameter;
}

void ReaderSession::setColourComponent(const RtfToken& token, int component)
{
    if (state().destination != Destination::ColourTable)
        return;
    const int value = std::clamp(token.hasParameter ? token.parameter : 0, 0, 255);
    (component == 0 ? m_red : component == 1 ? m_green : m_blue) = value;
    m_colourGiven = true;
}

// --- font and colour tables ------------------------------------------------------

void ReaderSession::fontTableText(std::string_view bytes)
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

void ReaderSession::finishFontDefinition()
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

void ReaderSession::colourTableText(std::string_view bytes)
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

int ReaderSession::codePageOfFont(int font) const
{
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && found->second.codePage != 0)
        return found->second.codePage;
    return m_ansiCodePage;
}

int ReaderSession::currentCodePage() const
{
    const int font = m_groups.back().character.font;
    return codePageOfFont(font >= 0 ? font : m_defaultFont);
}

QTextCharFormat ReaderSession::charFormat(const CharacterProperties& properties) const
{
    QTextCharFormat format;
    const int font = properties.font >= 0 ? properties.font : m_defaultFont;
    const auto found = m_fonts.find(font);
    if (found != m_fonts.end() && !found->second.family.isEmpty())
        format.setFontFamilies(QStringList{found->second.family});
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

void ReaderSession::beginText()
{
    materializeParagraph();
    const CharacterProperties& properties = state().character;
    if (!m_hasRun || !(properties == m_runProperties)) {
        resolveLoneSurrogate();
        flushRun();
        m_runProperties = properties;
        m_hasRun = true;
    }
    m_blockHasText = true;
    m_blockAlignment = state().alignment;
}

void ReaderSession::appendBytes(std::string_view bytes)
{
    if (state().destination != Destination::Text)
        return;
    beginText();
    resolveLoneSurrogate();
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

void ReaderSession::appendUnit(char16_t unit)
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
    // Control characters (other than the tab) are not text, and the two characters
    // that mark frame boundaries inside a QTextDocument must never enter it as text.
    if (unit < 0x20 && unit != '\t')
        return;
    if (unit == 0xFDD0 || unit == 0xFDD1)
        unit = 0xFFFD;
    beginText();
    flushBytes();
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

void ReaderSession::appendCodePoint(char32_t codePoint)
{
    appendUnit(QChar::highSurrogate(codePoint));
    appendUnit(QChar::lowSurrogate(codePoint));
}

void ReaderSession::resolveLoneSurrogate()
{
    // A high surrogate not followed by its low half is shown as the replacement
    // character rather than left to break the text.
    if (m_highSurrogate != 0) {
        m_runText.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
}

void ReaderSession::flushBytes()
{
    if (m_runBytes.empty())
        return;
    m_decoder.decode(m_runBytes, m_runBytesCodePage, m_runText);
    m_runBytes.clear();
}

void ReaderSession::flushRun()
{
    flushBytes();
    if (m_runText.isEmpty())
        return;
    // UTF-8 bytes may decode to the characters a QTextDocument keeps for itself.
    for (QChar& character : m_runText) {
        const char16_t unit = character.unicode();
        if (unit == 0xFDD0 || unit == 0xFDD1)
            character = QChar(0xFFFD);
        else if (unit == 0x2029)
            character = QChar(0x2028);
    }
    m_cursor.insertText(m_runText, charFormat(m_runProperties));
    m_runText.clear();
}

void ReaderSession::materializeParagraph()
{
    if (!m_paragraphPending)
        return;
    m_paragraphPending = false;
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_blockHasText = false;
}

void ReaderSession::finish()
{
    if (m_groups.empty())
        return;
    if (state().destination == Destination::FontTable)
        finishFontDefinition();
    resolveLoneSurrogate();
    flushRun();
    if (m_paragraphPending)
        return; // the last \par ended the last paragraph
    QTextBlockFormat format;
    format.setAlignment(m_blockHasText ? m_blockAlignment : state().alignment);
    m_cursor.setBlockFormat(format);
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

bool RtfReader::read(QByteArrayView data, QTextDocument* document)
{
    if (document == nullptr || !looksLikeRtf(data))
        return false;
    ReaderSession session(document);
    session.run(data);
    return true;
}

} // namespace vizode::rtf
