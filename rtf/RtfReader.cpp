#include "RtfReader.h"

#include "RtfImportPass.h"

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

namespace reading {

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

ImportPass::ImportPass(QTextDocument* document)
    : m_cursor(document)
{
}

void ImportPass::run(QByteArrayView data)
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
    if (m_hasRun && m_runProperties.hidden && !m_runText.isEmpty()) {
        // Each group of hidden text is one object, so that "{\v a}{\v b}" written for
        // two objects reads back as two, not one.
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
    QTextBlockFormat format;
    format.setAlignment(m_blockHasText ? m_blockAlignment : state().alignment);
    m_cursor.setBlockFormat(format);
}

} // namespace reading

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
    reading::ImportPass pass(document);
    pass.run(data);
    return true;
}

} // namespace vizode::rtf