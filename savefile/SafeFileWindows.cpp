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

bool SafeFile::open()
{
    std::error_code error;
    const fs::file_status existing = fs::status(m_target, error);
    if (fs::is_directory(existing))
        return fail(SaveStep::Create, EISDIR);
    // A read-only file would be replaced by the move although it cannot be written.
    if (fs::exists(existing) && _waccess(m_target.c_str(), 2) != 0)
        return fail(SaveStep::Create, errno);
    TemporaryNames names(m_target.parent_path());
    for (int attempt = 0; attempt < TemporaryNames::Attempts; ++attempt) {
        const fs::path candidate = names.next();
        const int fd = _wopen(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            m_fd = fd;
            m_temporary = candidate;
            return true;
        }
        if (errno != EEXIST)
            return fail(SaveStep::Create, errno);
    }
    return fail(SaveStep::Create, EEXIST);
}

bool SafeFile::write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        return m_failed == SaveStep::None ? fail(SaveStep::Write, EBADF) : false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = _write(m_fd, bytes, part);
        if (written < 0)
            return fail(SaveStep::Write, errno);
        if (written == 0)
            return fail(SaveStep::Write, ENOSPC);
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SafeFile::commit()
{
    if (m_fd < 0)
        return m_failed == SaveStep::None ? fail(SaveStep::Write, EBADF) : false;
    // The disk may report that it is full only when the data is flushed.
    if (_commit(m_fd) != 0)
        return fail(SaveStep::Write, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (_close(fd) != 0)
        return fail(SaveStep::Write, errno);
    if (!MoveFileExW(m_temporary.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(SaveStep::Publish, errnoOf(GetLastError()));
    m_committed = true;
    return true;
}

void SafeFile::cancel()
{
    if (m_fd >= 0) {
        _close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temporary.empty()) {
        _wunlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

} // namespace vizode::savefile
