/*
 * Gathers one run as UTF-16 in m_text. Bytes of a double-byte page wait in m_bytes and a high
 * surrogate waits in m_highSurrogate, since either may need what comes next. take() decodes the
 * waiting bytes, replaces reserved characters and hands the text over.
 */
#include "RtfRunText.h"

#include "RtfFormat.h"

namespace vizode::rtf {

void RunText::appendBytes(std::string_view bytes, int codePage)
{
    if (isDoubleByteCodePage(codePage)) {
        // m_bytesCodePage holds for all waiting bytes, so a change of page must decode them first.
        if (!m_bytes.empty() && m_bytesCodePage != codePage)
            flushBytes();
        m_bytes.append(bytes);
        m_bytesCodePage = codePage;
        return;
    }
    flushBytes();
    m_decoder.decode(bytes, codePage, m_text);
}

void RunText::appendUnit(char16_t unit)
{
    if (QChar::isHighSurrogate(unit)) {
        // Of two high halves in a row, the first becomes U+FFFD and the second waits: D83D, D83D,
        // DE00 gives U+FFFD and one pair.
        resolveLoneSurrogate();
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate != 0) {
            m_text.append(QChar(m_highSurrogate));
            m_text.append(QChar(unit));
            m_highSurrogate = 0;
        } else {
            m_text.append(QChar(0xFFFD));
        }
        return;
    }
    resolveLoneSurrogate();
    m_text.append(QChar(unit));
}

void RunText::resolveLoneSurrogate()
{
    if (m_highSurrogate != 0) {
        m_text.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
}

void RunText::flushBytes()
{
    if (m_bytes.empty())
        return;
    m_decoder.decode(m_bytes, m_bytesCodePage, m_text);
    m_bytes.clear();
}

QString RunText::take()
{
    flushBytes();
    // UTF-8 bytes may decode to the characters a QTextDocument keeps for itself.
    for (QChar& character : m_text) {
        const char16_t unit = character.unicode();
        if (isReservedByTextDocument(unit))
            character = QChar(0xFFFD);
        else if (unit == 0x2029)
            character = QChar(0x2028);
    }
    QString text;
    text.swap(m_text);
    return text;
}

} // namespace vizode::rtf
