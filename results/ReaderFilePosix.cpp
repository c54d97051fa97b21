// The results file's system calls on POSIX systems.
#include "ReaderFile.h"
#include "ReaderFileSystem.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vizode::results::readerfile::system {

namespace {

std::string parentFolder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

int openForReading(const std::string& path, int& descriptor)
{
    // Without O_NONBLOCK the open of a named pipe would wait for a writer; for a
    // regular file the flag changes nothing.
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor >= 0)
        return 0;
    const int error = errno;
    if (error == ENOENT && !isFolder(parentFolder(path)))
        return PathNotFound;
    return inOutCode(error);
}

int regularFile(int descriptor, bool& regular, std::int64_t& size)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return inOutCode(errno);
    regular = S_ISREG(status.st_mode);
    size = status.st_size;
    return 0;
}

int readSome(int descriptor, char* buffer, std::size_t size, std::size_t& count)
{
    ssize_t result;
    do
        result = ::read(descriptor, buffer, size);
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return inOutCode(errno);
    count = static_cast<std::size_t>(result);
    return 0;
}

void closeFile(int descriptor)
{
    ::close(descriptor);
}

} // namespace vizode::results::readerfile::system
