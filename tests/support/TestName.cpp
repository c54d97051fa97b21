/*
 * Maps a description byte by byte, keeping its length: "8 bit, odd" becomes "8_bit__odd".
 */
#include "TestName.h"

#include <cctype>

namespace vizode::testsupport {

std::string testName(std::string_view description)
{
    std::string name;
    name.reserve(description.size());
    // The cast matters because std::isalnum is undefined for negative char values.
    for (const char c : description)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace vizode::testsupport
