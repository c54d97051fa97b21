// The results file's system calls on Windows: names go through the wide calls.
#include "ReaderFile.h"
#include "ReaderFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace vizode::results::readerfile::system {

namespace {

// The name as UTF-16 for the wide calls, so that every letter of it reaches the system;
// nothing when the bytes are not UTF-8.
bool toWide(const std::string& name, std::wstring& wide)
{
    if (name.empty()) {
        wide.clear();
        return true;
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0)
        return false;
    wide.assign(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        wide.data(), length);
    return true;
}

// Either separator; a folder at the root of a drive keeps its separator ("C:\").
std::wstring parentFolder(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    if (slash == std::wstring::npos)
        return L".";
    if (slash == 0 || path[slash - 1] == L':')
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// A name of more than 255 characters, which no Windows file system holds.
bool nameTooLong(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\:");
    return path.size() - (slash == std::wstring::npos ? 0 : slash + 1) > 255;
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

int openForReading(const std::string& path, int& descriptor)
{
    descriptor = -1;
    std::wstring name;
    if (!toWide(path, name))
        return PathNotFound;
    descriptor = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor >= 0)
        return 0;
    const int error = errno;
    // The runtime reports a name the system cannot take (too long, a character a name
    // cannot hold) as a missing file; the system's own error tells them apart.
    const unsigned long systemError = _doserrno;
    if (error == ENOENT
        && (systemError == ERROR_PATH_NOT_FOUND || systemError == ERROR_INVALID_NAME
            || systemError == ERROR_FILENAME_EXCED_RANGE || systemError == ERROR_BAD_PATHNAME
            || nameTooLong(name) || !isFolder(parentFolder(name))))
        return PathNotFound;
    return inOutCode(error);
}

int regularFile(int descriptor, bool& regular, std::int64_t& size)
{
    struct _stat64 status {};
    if (_fstat64(descriptor, &status) != 0)
        return inOutCode(errno);
    // Devices (NUL, CON, COM1) and pipes are not regular files.
    regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    size = status.st_size;
    return 0;
}

int readSome(int descriptor, char* buffer, std::size_t size, std::size_t& count)
{
    const int result = _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (result < 0)
        return inOutCode(errno);
    count = static_cast<std::size_t>(result);
    return 0;
}

void closeFile(int descriptor)
{
    _close(descriptor);
}

} // namespace vizode::results::readerfile::system
