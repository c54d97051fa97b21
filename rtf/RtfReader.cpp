#include "RtfReader.h"

#include "RtfControlWords.h"
#include "RtfDocumentBuilder.h"
#include "RtfFormat.h"
#include "RtfTables.h"
#include "RtfTokenizer.h"

#include <QTextDocument>

#include <algorithm>
#include <string_view>
#include <vector>

// The reader's syntax side: the stack of group states, where each group's text goes
// (the document, the font or colour table, nowhere), the fallback of \uN and the
// control words. The document itself is built by DocumentBuilder, the text decoded by
// RunText, the tables kept in FontTable and ColourTable.

namespace vizode::rtf {

namespace {

// Groups nested deeper than this are still counted, so that braces stay balanced, but
// share the state of the deepest level: a file of a million "{" must not allocate a
// million states.
constexpr int MaxGroupDepth = 1000;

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
    TextStyle style;
    int unicodeSkip = 1; // \ucN: bytes of fallback that follow each \uN
    Destination destination = Destination::Text;
    Destination unicodeDestination = Destination::Text; // where \ud goes back to
};

bool isOn(const RtfToken& token)
{
    // \b and \b1 switch on, \b0 switches off.
    return !token.hasParameter || token.parameter != 0;
}

// One reading of one RTF text into one document.
class ImportPass {
public:
    explicit ImportPass(QTextDocument* document);
    void run(QByteArrayView data);
    void runPlain(QStringView text);

private:
    GroupState& state() { return m_groups.back(); }
    void openGroup();
    bool closeGroup();
    void controlWord(const RtfToken& token);
    void controlSymbol(char symbol);
    void text(std::string_view bytes);
    void hexByte(unsigned char byte);
    void appendUnit(char16_t unit);
    void paragraphBreak();
    void endCell();
    void insertUnicode(const RtfToken& token);
    void finish();

    FontTable m_fonts;
    ColourTable m_colours;
    DocumentBuilder m_builder;

    std::vector<GroupState> m_groups;
    int m_overflowDepth = 0;
    int m_fallbackLeft = 0; // bytes or tokens still to skip after \uN
};

ImportPass::ImportPass(QTextDocument* document)
    : m_builder(document, m_fonts, m_colours)
{
}

void ImportPass::run(QByteArrayView data)
{
    m_builder.beginDocument(data.size());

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
    m_builder.endDocument();
}

void ImportPass::runPlain(QStringView text)
{
    m_builder.beginDocument(0);
    m_groups.emplace_back();
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != u'\n')
            continue;
        m_builder.appendPlain(text.sliced(start, index - start), state().style);
        paragraphBreak();
        start = index + 1;
    }
    m_builder.appendPlain(text.sliced(start), state().style);
    finish();
    m_builder.keepFinalBreak(state().style);
    m_builder.endDocument();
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
        m_fonts.finishDefinition(); // "{\f1 Arial}" without the ";" still names the font
    if (m_groups.size() == 1)
        return true; // the root stays for finish()
    m_builder.endHiddenGroup();
    const Qt::Alignment closing = state().style.alignment;
    m_groups.pop_back();
    m_builder.groupClosed(closing, state().style.alignment);
    return false;
}

void ImportPass::controlWord(const RtfToken& token)
{
    const ControlWord* entry = findControlWord(token.text);
    if (entry == nullptr)
        return;
    GroupState& group = state();
    CharacterProperties& character = group.style.character;
    const bool inFontTable = group.destination == Destination::FontTable;
    switch (entry->action) {
    case ControlAction::SkipDestination: group.destination = Destination::Skipped; break;
    case ControlAction::BeginFontTable: group.destination = Destination::FontTable; break;
    case ControlAction::BeginColourTable:
        group.destination = Destination::ColourTable;
        m_colours.begin();
        break;
    case ControlAction::Bold: character.bold = isOn(token); break;
    case ControlAction::Italic: character.italic = isOn(token); break;
    // Every underline style (dotted, double, wave, ...) reads as a plain underline.
    case ControlAction::Underline: character.underline = isOn(token); break;
    case ControlAction::UnderlineNone: character.underline = false; break;
    case ControlAction::StrikeOut: character.strikeOut = isOn(token); break;
    case ControlAction::Hidden: character.hidden = isOn(token); break;
    case ControlAction::FontSize: {
        // \fs without a number is RTF's default of 12 pt; sizes below 1 pt are junk and
        // leave the size to the document's default font.
        const int halfPoints = token.hasParameter ? token.parameter : 24;
        character.halfPoints = halfPoints >= 2 ? std::min(halfPoints, MaxHalfPoints) : 0;
        break;
    }
    case ControlAction::Font: {
        const int number = token.hasParameter ? std::max(token.parameter, 0) : 0;
        if (inFontTable)
            m_fonts.beginDefinition(number);
        else
            character.font = number;
        break;
    }
    case ControlAction::Colour:
        character.colour = token.hasParameter ? std::max(token.parameter, 0) : 0;
        break;
    case ControlAction::ResetCharacter: character = CharacterProperties{}; break;
    case ControlAction::ResetParagraph: group.style.alignment = Qt::AlignLeft; break;
    case ControlAction::Alignment: group.style.alignment = Qt::Alignment(entry->value); break;
    case ControlAction::ParagraphBreak: paragraphBreak(); break;
    case ControlAction::Character: appendUnit(char16_t(entry->value)); break;
    case ControlAction::EndCell: endCell(); break;
    case ControlAction::BeginUnicodePair:
        group.unicodeDestination = group.destination;
        group.destination = Destination::AnsiAlternative;
        break;
    case ControlAction::EndAnsiAlternative: break; // taken in run()
    case ControlAction::Unicode: insertUnicode(token); break;
    case ControlAction::UnicodeSkip:
        group.unicodeSkip = token.hasParameter ? std::max(token.parameter, 0) : 1;
        break;
    case ControlAction::AnsiCodePage:
        if (token.hasParameter && converterNameOfCodePage(token.parameter) != nullptr)
            m_fonts.setAnsiCodePage(token.parameter);
        break;
    case ControlAction::CharacterSet: m_fonts.setAnsiCodePage(entry->value); break;
    case ControlAction::DefaultFont:
        m_fonts.setDefaultFont(token.hasParameter ? std::max(token.parameter, 0) : 0);
        break;
    case ControlAction::FontCharset:
        if (token.hasParameter)
            m_fonts.setCharset(token.parameter);
        break;
    case ControlAction::FontCodePage:
        if (token.hasParameter)
            m_fonts.setCodePage(token.parameter);
        break;
    case ControlAction::ColourComponent:
        if (group.destination == Destination::ColourTable)
            m_colours.setComponent(entry->value,
                                   std::clamp(token.hasParameter ? token.parameter : 0, 0, 255));
        break;
    }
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
    case '\n': paragraphBreak(); break;
    case '*': state().destination = Destination::Skipped; break;
    default: break; // \| \: \' without digits and the like carry no text
    }
}

void ImportPass::text(std::string_view bytes)
{
    switch (state().destination) {
    case Destination::Text:
        m_builder.appendBytes(bytes, m_fonts.codePageOfText(state().style.character.font),
                              state().style);
        break;
    case Destination::FontTable: m_fonts.text(bytes); break;
    case Destination::ColourTable: m_colours.text(bytes); break;
    case Destination::Skipped:
    case Destination::AnsiAlternative: break;
    }
}

void ImportPass::hexByte(unsigned char byte)
{
    if (state().destination == Destination::FontTable) {
        m_fonts.nameByte(static_cast<char>(byte)); // a ";" written as \'3b does not end the name
    } else if (state().destination == Destination::Text) {
        const char value = static_cast<char>(byte);
        m_builder.appendBytes(std::string_view(&value, 1),
                              m_fonts.codePageOfText(state().style.character.font), state().style);
    }
}

void ImportPass::appendUnit(char16_t unit)
{
    const Destination destination = state().destination;
    if (destination == Destination::FontTable) {
        m_fonts.nameUnit(unit);
        return;
    }
    if (destination != Destination::Text)
        return;
    if (unit == 0x2029) {
        paragraphBreak();
        return;
    }
    // Control characters (other than the tab) are not text, and the characters that
    // mark frame boundaries and embedded objects inside a QTextDocument must never
    // enter it as text.
    if (isControlCharacter(unit))
        return;
    if (isReservedByTextDocument(unit))
        unit = 0xFFFD;
    m_builder.appendUnit(unit, state().style);
}

void ImportPass::paragraphBreak()
{
    if (state().destination == Destination::Text)
        m_builder.paragraphBreak(state().style);
}

void ImportPass::endCell()
{
    if (state().destination == Destination::Text)
        m_builder.endCell(state().style);
}

void ImportPass::insertUnicode(const RtfToken& token)
{
    if (!token.hasParameter)
        return;
    // \uN is a signed 16-bit number: characters above U+7FFF are written negative.
    // Values outside that range are junk, except that a plain code point above
    // U+FFFF is taken as what it obviously means.
    int value = token.parameter;
    if (value < 0 && value >= -32768)
        value += 65536;
    if (value >= 0 && value <= 0xFFFF) {
        appendUnit(char16_t(value));
    } else if (value > 0xFFFF && value <= 0x10FFFF) {
        appendUnit(QChar::highSurrogate(char32_t(value)));
        appendUnit(QChar::lowSurrogate(char32_t(value)));
    } else {
        appendUnit(0xFFFD);
    }
    m_fallbackLeft = state().unicodeSkip;
}

void ImportPass::finish()
{
    if (m_groups.empty())
        return;
    if (state().destination == Destination::FontTable)
        m_fonts.finishDefinition();
    m_builder.finish(state().style);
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
