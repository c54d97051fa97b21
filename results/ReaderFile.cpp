// The results file read whole, on every system; the system's calls are in
// ReaderFilePosix.cpp and ReaderFileWindows.cpp.
#include "ReaderFile.h"
#include "ReaderFileSystem.h"

#include <array>

namespace vizode::results::readerfile {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() { system::closeFile(m_descriptor); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

} // namespace

std::string readWholeFile(const std::string& path)
{
    int descriptor = -1;
    if (const int code = system::openForReading(path, descriptor))
        throw InOutError(code);
    const FileDescriptor file(descriptor);

    bool regular = false;
    std::int64_t size = 0;
    if (const int code = system::regularFile(file.get(), regular, size))
        throw InOutError(code);
    // Only a regular file has an end: a device such as /dev/zero would be read until
    // memory runs out. Folders, pipes and devices are refused like an unreadable file.
    if (!regular)
        throw InOutError(AccessDenied);

    std::string content;
    if (size > 0)
        content.reserve(static_cast<std::size_t>(size));
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        std::size_t count = 0;
        if (const int code = system::readSome(file.get(), buffer.data(), buffer.size(), count))
            throw InOutError(code);
        if (count == 0)
            break;
        content.append(buffer.data(), count);
    }
    return content;
}

} // namespace vizode::results::readerfile
