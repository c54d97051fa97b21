#include "CodePages.h"

#include "RtfFormat.h"

#include <CodePage1251.h>

namespace vizode::rtf {

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;     // ANSI_CHARSET
    case 2: return SymbolCodePage; // SYMBOL_CHARSET: the bytes index the font's glyphs
    case 77: return 10000;   // MAC_CHARSET
    case 128: return 932;    // SHIFTJIS_CHARSET
    case 129: return 949;    // HANGUL_CHARSET
    case 134: return 936;    // GB2312_CHARSET
    case 136: return 950;    // CHINESEBIG5_CHARSET
    case 161: return 1253;   // GREEK_CHARSET
    case 162: return 1254;   // TURKISH_CHARSET
    case 163: return 1258;   // VIETNAMESE_CHARSET
    case 177: return 1255;   // HEBREW_CHARSET
    case 178: return 1256;   // ARABIC_CHARSET
    case 186: return 1257;   // BALTIC_CHARSET
    case 204: return 1251;   // RUSSIAN_CHARSET
    case 222: return 874;    // THAI_CHARSET
    case 238: return 1250;   // EASTEUROPE_CHARSET
    case 255: return 437;    // OEM_CHARSET
    default: return 0;       // DEFAULT_CHARSET (1) and anything unknown
    }
}

const char* converterNameOfCodePage(int codePage)
{
    switch (codePage) {
    case SymbolCodePage: return "windows-1252";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "windows-31j";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 20866: return "KOI8-R";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

bool isDoubleByteCodePage(int codePage)
{
    // UTF-8 is not double-byte, but like the East Asian pages one character may span
    // several bytes, so it takes the same path.
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950
        || codePage == 65001;
}

void CodePageDecoder::buildTable(Page& page, int codePage, const char* converterName)
{
    // Control characters other than the tab are never text.
    for (int byte = 0; byte < 0x80; ++byte)
        page.table[byte] = isControlCharacter(char16_t(byte)) ? char16_t(0) : static_cast<char16_t>(byte);

    QStringDecoder converter(converterName, QStringConverter::Flag::Stateless);
    const bool known = converter.isValid();
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char16_t unicode = static_cast<char16_t>(byte); // Latin-1, the last resort
        if (codePage == 1251) {
            unicode = codepage::fromCodePage1251(static_cast<unsigned char>(byte));
        } else if (known) {
            const char single = static_cast<char>(byte);
            const QString decoded = converter.decode(QByteArrayView(&single, 1));
            unicode = decoded.size() == 1 ? decoded.at(0).unicode() : char16_t(0xFFFD);
        }
        // C1 controls that a page maps its unused bytes to are junk as well.
        page.table[byte] = (unicode >= 0x80 && unicode < 0xA0) ? char16_t(0xFFFD) : unicode;
    }
    // The symbol font's bullet sits where code page 1252 has the middle dot.
    if (codePage == SymbolCodePage)
        page.table[0xB7] = 0x2022;
}

CodePageDecoder::Page& CodePageDecoder::page(int codePage)
{
    // Unknown pages read as 1252, so the cache never holds more than the known pages.
    if (converterNameOfCodePage(codePage) == nullptr)
        codePage = DefaultAnsiCodePage;
    auto found = m_pages.find(codePage);
    if (found != m_pages.end())
        return *found->second;

    auto created = std::make_unique<Page>();
    const char* name = converterNameOfCodePage(codePage);
    if (isDoubleByteCodePage(codePage)) {
        created->converter = QStringDecoder(name, QStringConverter::Flag::Stateless);
        created->doubleByte = created->converter.isValid();
    }
    if (!created->doubleByte) {
        if (isDoubleByteCodePage(codePage))
            buildTable(*created, DefaultAnsiCodePage, converterNameOfCodePage(DefaultAnsiCodePage));
        else
            buildTable(*created, codePage, name);
    }
    return *m_pages.emplace(codePage, std::move(created)).first->second;
}

std::uint8_t CodePageDecoder::byteOf(char16_t unit, int codePage)
{
    if (codePage == 1251)
        return codepage::toCodePage1251(unit);
    Page& target = page(codePage);
    if (target.doubleByte)
        return 0;
    if (target.reverse.empty()) {
        // Where two bytes give one character, the later one wins: the symbol font's
        // bullet is 0xB7 rather than code page 1252's 0x95.
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const char16_t unicode = target.table[byte];
            if (unicode != 0 && unicode != 0xFFFD)
                target.reverse[unicode] = static_cast<std::uint8_t>(byte);
        }
    }
    const auto found = target.reverse.find(unit);
    return found == target.reverse.end() ? 0 : found->second;
}

void CodePageDecoder::decode(std::string_view bytes, int codePage, QString& text)
{
    Page& target = page(codePage);
    if (!target.doubleByte) {
        const qsizetype start = text.size();
        text.resize(start + qsizetype(bytes.size()));
        QChar* out = text.data() + start;
        for (const char byte : bytes) {
            const char16_t unicode = target.table[static_cast<unsigned char>(byte)];
            if (unicode != 0)
                *out++ = QChar(unicode);
        }
        text.resize(out - text.constData());
        return;
    }
    // Drop control bytes first: they are never part of a double-byte character (trail
    // bytes start at 0x40, and none is DEL), and the converter would otherwise keep
    // them, or stand in for DEL with SUB.
    QByteArray cleaned;
    cleaned.reserve(qsizetype(bytes.size()));
    for (const char byte : bytes) {
        if (!isControlCharacter(static_cast<unsigned char>(byte)))
            cleaned.append(byte);
    }
    // Some converters stand in for an undecodable byte with SUB (U+001A) rather than
    // U+FFFD; no control byte is left to decode, so every control character out of the
    // converter is such a stand-in.
    QString decoded = target.converter.decode(cleaned);
    for (QChar& character : decoded) {
        if (isControlCharacter(character.unicode()))
            character = QChar(0xFFFD);
    }
    text.append(decoded);
}

} // namespace vizode::rtf
