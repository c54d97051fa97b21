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

namespace system {

int checkTarget(const fs::path& target)
{
    struct stat existing {};
    // stat follows links, so the file behind one is judged. When it fails, as for a missing
    // target, the answer is 0 and a real obstacle is left for the later calls to report.
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return EISDIR;
        if (::access(target.c_str(), W_OK) != 0)
            return errno;
    }
    return 0;
}

int createExclusive(const fs::path& name, int& fd)
{
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile; the umask reduces 0666,
    // for example 022 gives 0644.
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0 ? 0 : errno;
}

int writeSome(int fd, const char* bytes, std::size_t size, std::size_t& count)
{
    ssize_t written;
    do
        written = ::write(fd, bytes, size);
    while (written < 0 && errno == EINTR);
    if (written < 0)
        return errno;
    // Converted only after the check for a negative result, as -1 would become a huge count.
    count = static_cast<std::size_t>(written);
    return 0;
}

void keepPermissions(int fd, const fs::path& target)
{
    // A new file gets those of any new file.
    struct stat existing {};
    // The mask drops the file type and keeps the mode bits: 0100644 becomes 0644. fchmod, unlike
    // the create, is not subject to the umask.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
}

int flushToDisk(int fd)
{
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    if (result != 0 && errno != EINVAL && errno != EROFS) // EINVAL/EROFS: cannot be synced at all
        return errno;
    return 0;
}

int closeFile(int fd)
{
    // An interrupted close is not repeated: on Linux the descriptor is already released, and its
    // number may belong to another file.
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int replaceTarget(const fs::path& temporary, const fs::path& target)
{
    // rename replaces an existing target atomically, but only within one filesystem.
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

void discard(int fd)
{
    ::close(fd);
}

void removeFile(const fs::path& name)
{
    ::unlink(name.c_str());
}

} // namespace system

} // namespace vizode::savefile
