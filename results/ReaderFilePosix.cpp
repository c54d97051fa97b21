#include "ReaderFile.h"

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vizode::results::readerfile {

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

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() { ::close(m_descriptor); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

std::string readWholeFile(const std::string& path)
{
    // Without O_NONBLOCK the open of a named pipe would wait for a writer; for a
    // regular file the flag changes nothing.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT && !isFolder(parentFolder(path)))
            throw InOutError(PathNotFound);
        throw InOutError(inOutCode(error));
    }
    const FileDescriptor file(descriptor);

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        throw InOutError(inOutCode(errno));
    // Only a regular file has an end: a device such as /dev/zero would be read until
    // memory runs out. Folders, pipes and devices are refused like an unreadable file.
    if (!S_ISREG(status.st_mode))
        throw InOutError(AccessDenied);

    std::string content;
    if (status.st_size > 0)
        content.reserve(static_cast<std::size_t>(status.st_size));
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw InOutError(inOutCode(errno));
        }
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return content;
}

} // namespace vizode::results::readerfile
