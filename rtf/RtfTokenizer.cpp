#include "RtfTokenizer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace vizode::rtf {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfTokenizer::RtfTokenizer(QByteArrayView data)
    : m_position(data.data())
    , m_end(data.data() + data.size())
{
}

RtfToken RtfTokenizer::next()
{
    // Line breaks in RTF are layout of the file, not text.
    while (m_position != m_end && (*m_position == '\r' || *m_position == '\n'))
        ++m_position;
    if (m_position == m_end)
        return {};

    RtfToken token;
    switch (*m_position) {
    case '{':
        ++m_position;
        token.type = RtfTokenType::GroupStart;
        return token;
    case '}':
        ++m_position;
        token.type = RtfTokenType::GroupEnd;
        return token;
    case '\\':
        ++m_position;
        if (m_position == m_end)
            return {}; // a lone backslash at the very end says nothing
        if (isLetter(*m_position))
            return controlWord();
        if (*m_position == '\'') {
            ++m_position;
            return hexByte();
        }
        token.type = RtfTokenType::ControlSymbol;
        // A backslash before a line break is an old way of writing \par.
        token.symbol = (*m_position == '\r') ? '\n' : *m_position;
        ++m_position;
        return token;
    default:
        break;
    }

    const char* start = m_position;
    while (m_position != m_end) {
        const char c = *m_position;
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
            break;
        ++m_position;
    }
    token.type = RtfTokenType::Text;
    token.text = std::string_view(start, std::size_t(m_position - start));
    return token;
}

RtfToken RtfTokenizer::controlWord()
{
    RtfToken token;
    token.type = RtfTokenType::ControlWord;
    const char* start = m_position;
    while (m_position != m_end && isLetter(*m_position))
        ++m_position;
    token.text = std::string_view(start, std::size_t(m_position - start));

    bool negative = false;
    if (m_position != m_end && *m_position == '-' && m_position + 1 != m_end
        && isDigit(m_position[1])) {
        negative = true;
        ++m_position;
    }
    if (m_position != m_end && isDigit(*m_position)) {
        // Saturate instead of overflowing: a parameter of a thousand digits is read
        // to its end (so it is not taken for text) and counts as the largest int.
        std::int64_t value = 0;
        while (m_position != m_end && isDigit(*m_position)) {
            value = value * 10 + (*m_position - '0');
            if (value > INT_MAX)
                value = std::int64_t(INT_MAX) + 1;
            ++m_position;
        }
        if (negative)
            value = -value;
        token.parameter = int(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
        token.hasParameter = true;
    }
    // One space after a control word is its delimiter, not text.
    if (m_position != m_end && *m_position == ' ')
        ++m_position;

    if (token.text == "bin" && token.hasParameter && token.parameter > 0) {
        // The data of \binN may hold any byte; when N runs past the end, the data is
        // what is left and the input ends with it.
        const std::size_t available = std::size_t(m_end - m_position);
        const std::size_t length = std::min<std::size_t>(std::size_t(token.parameter), available);
        token.type = RtfTokenType::Binary;
        token.text = std::string_view(m_position, length);
        m_position += length;
    }
    return token;
}

RtfToken RtfTokenizer::hexByte()
{
    // \' takes two hex digits; with fewer (a truncated or broken file) it takes the
    // digits that are there, and with none it is an unknown symbol that means nothing.
    int value = 0;
    int digits = 0;
    while (digits < 2 && m_position != m_end && hexValue(*m_position) >= 0) {
        value = value * 16 + hexValue(*m_position);
        ++m_position;
        ++digits;
    }
    RtfToken token;
    if (digits == 0) {
        token.type = RtfTokenType::ControlSymbol;
        token.symbol = '\'';
        return token;
    }
    token.type = RtfTokenType::HexByte;
    token.byte = static_cast<unsigned char>(value);
    return token;
}

} // namespace vizode::rtf
