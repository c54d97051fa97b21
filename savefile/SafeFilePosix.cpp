// The save's system calls on POSIX systems.
#include "SafeFile.h"
#include "SafeFileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vizode::savefile {

namespace fs = std::filesystem;

fs::path nativePath(const std::string& nativeName)
{
    return fs::path(nativeName);
}

bool SafeFile::open()
{
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(SaveStep::Create, EISDIR);
        if (::access(m_target.c_str(), W_OK) != 0)
            return fail(SaveStep::Create, errno);
    }
    TemporaryNames names(m_target.parent_path());
    for (int attempt = 0; attempt < TemporaryNames::Attempts; ++attempt) {
        const fs::path candidate = names.next();
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    // A write may take less than it was given (a signal, a nearly full disk): the rest
    // goes again, until the kernel reports why it takes nothing.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(SaveStep::Write, errno);
        }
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
    // A replaced file keeps its permissions; a new one gets those of any new file.
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(m_fd, existing.st_mode & 07777);
    // Some filesystems (network, delayed allocation) report a full disk only here.
    int result;
    do
        result = ::fsync(m_fd);
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno != EINVAL && errno != EROFS) // EINVAL/EROFS: cannot be synced at all
        return fail(SaveStep::Write, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return fail(SaveStep::Write, errno);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return fail(SaveStep::Publish, errno);
    m_committed = true;
    return true;
}

void SafeFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

} // namespace vizode::savefile
