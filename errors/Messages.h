#pragma once
// The texts of the failures that every save and every command share, composed once for
// the window, the chart exports, the report and vizode-batch. UTF-8, standard library
// only, like the errors that carry them.

#include <string>
#include <string_view>

namespace vizode::errors {

// "<text><file name>", the shape of the messages about one file. Reserved and appended
// rather than concatenated: GCC 12 at -O3 reports a false -Wrestrict for the inlined
// operator+ and replace of such strings.
inline std::string withFileName(std::string_view text, std::string_view fileName)
{
    std::string message;
    message.reserve(text.size() + fileName.size());
    message.append(text).append(fileName);
    return message;
}

// A file chosen for saving cannot be created: "Cannot create file <name>".
inline std::string cannotCreateFile(std::string_view fileName)
{
    return withFileName("Cannot create file ", fileName);
}

// A file that exists cannot be opened for reading: "Cannot open file <name>".
inline std::string cannotOpenFile(std::string_view fileName)
{
    return withFileName("Cannot open file ", fileName);
}

// A file was created but its bytes could not all be written, flushed or put in place.
inline constexpr std::string_view FailedToSaveStream = "Failed to Save Stream";

// The message as shown to the user: a full stop is appended when the last character's
// code is greater than that of "." ("File not found" -> "File not found."; a message
// ending in "." or ")" stays as it is). In UTF-8 every byte of a character beyond ASCII
// is greater than ".", so the last byte decides.
inline std::string displayed(std::string_view message)
{
    std::string shown(message);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.'))
        shown += '.';
    return shown;
}

// The text shown for an exception that is no user error, a fault of the program; its
// own technical text, if any, follows for a bug report.
inline std::string unexpectedError(std::string_view technicalText)
{
    std::string message = "Команда не выполнена: непредвиденная ошибка в программе.";
    if (!technicalText.empty()) {
        message += "\nСведения для сообщения об ошибке: ";
        message += technicalText;
    }
    return message;
}

} // namespace vizode::errors
