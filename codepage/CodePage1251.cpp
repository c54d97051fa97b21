#include "CodePage1251.h"

namespace vizode::codepage {

namespace {

void appendUtf8(std::string& out, char16_t codePoint)
{
    // Every character of the page lies in the BMP and none is a surrogate.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string codePage1251ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        appendUtf8(out, fromCodePage1251(static_cast<unsigned char>(byte)));
    return out;
}

} // namespace vizode::codepage
