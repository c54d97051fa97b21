#include "ReaderFile.h"

#include <array>
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace vizode::results::readerfile {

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

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() { _close(m_descriptor); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

std::string readWholeFile(const std::string& path)
{
    std::wstring name;
    if (!toWide(path, name))
        throw InOutError(PathNotFound);
    const int descriptor = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        const int error = errno;
        // The runtime reports a name the system cannot take (too long, a character a name
        // cannot hold) as a missing file; the system's own error tells them apart.
        const unsigned long systemError = _doserrno;
        if (error == ENOENT
            && (systemError == ERROR_PATH_NOT_FOUND || systemError == ERROR_INVALID_NAME
                || systemError == ERROR_FILENAME_EXCED_RANGE || systemError == ERROR_BAD_PATHNAME
                || nameTooLong(name) || !isFolder(parentFolder(name))))
            throw InOutError(PathNotFound);
        throw InOutError(inOutCode(error));
    }
    const FileDescriptor file(descriptor);

    struct _stat64 status {};
    if (_fstat64(file.get(), &status) != 0)
        throw InOutError(inOutCode(errno));
    // Only a regular file has an end; devices (NUL, CON, COM1) and pipes are refused like
    // an unreadable file.
    if ((status.st_mode & _S_IFMT) != _S_IFREG)
        throw InOutError(AccessDenied);

    std::string content;
    if (status.st_size > 0)
        content.reserve(static_cast<std::size_t>(status.st_size));
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const int count = _read(file.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (count == 0)
            break;
        if (count < 0)
            throw InOutError(inOutCode(errno));
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return content;
}

} // namespace vizode::results::readerfile
