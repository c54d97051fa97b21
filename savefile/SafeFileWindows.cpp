// The save's system calls on Windows. Names go through the wide calls; the data is
// forced to the disk with _commit (FlushFileBuffers) and the complete file moved over
// the target in one step, written through before the call returns.
#include "SafeFile.h"
#include "SafeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace vizode::savefile {

namespace fs = std::filesystem;

namespace {

// The nearest errno of a failed Windows call.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}

} // namespace

fs::path nativePath(const std::string& nativeName)
{
    // UTF-8 whatever the code page of the system; bytes that are not UTF-8 are taken in
    // the system's code page, as the narrow calls would take them.
    if (nativeName.empty())
        return fs::path();
    const int size = static_cast<int>(nativeName.size());
    UINT codePage = CP_UTF8;
    int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, nativeName.data(), size, nullptr, 0);
    if (length <= 0) {
        codePage = CP_ACP;
        length = MultiByteToWideChar(codePage, 0, nativeName.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, nativeName.data(), size, wide.data(), length);
    return fs::path(wide);
}

namespace system {

int checkTarget(const fs::path& target)
{
    std::error_code error;
    const fs::file_status existing = fs::status(target, error);
    if (fs::is_directory(existing))
        return EISDIR;
    // A read-only file would be replaced by the move although it cannot be written.
    if (fs::exists(existing) && _waccess(target.c_str(), 2) != 0)
        return errno;
    return 0;
}

int createExclusive(const fs::path& name, int& fd)
{
    fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    return fd >= 0 ? 0 : errno;
}

int writeSome(int fd, const char* bytes, std::size_t size, std::size_t& count)
{
    const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int written = _write(fd, bytes, part);
    if (written < 0)
        return errno;
    count = static_cast<std::size_t>(written);
    return 0;
}

void keepPermissions(int, const fs::path&)
{
    // Nothing to keep: the one permission a Windows file carries is read-only, and a
    // read-only target is refused before the save begins.
}

int flushToDisk(int fd)
{
    return _commit(fd) == 0 ? 0 : errno;
}

int closeFile(int fd)
{
    return _close(fd) == 0 ? 0 : errno;
}

int replaceTarget(const fs::path& temporary, const fs::path& target)
{
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return errnoOf(GetLastError());
    return 0;
}

void discard(int fd)
{
    _close(fd);
}

void removeFile(const fs::path& name)
{
    _wunlink(name.c_str());
}

} // namespace system

} // namespace vizode::savefile
