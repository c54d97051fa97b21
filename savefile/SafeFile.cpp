// What a save does on every system; the system's calls are in SafeFilePosix.cpp and
// SafeFileWindows.cpp.
#include "SafeFile.h"
#include "SafeFileSystem.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace vizode::savefile {

namespace {

// ".~vizode-<16 hex digits>.tmp" in the target's folder, drawn at random; a name that is
// taken is drawn again, at most Attempts times.
class TemporaryNames {
public:
    static constexpr int Attempts = 100;
    explicit TemporaryNames(const std::filesystem::path& folder) : m_folder(folder)
    {
        // Two draws of 32 bits fill the 64-bit seed, the first shifted into the upper half.
        std::random_device entropy;
        m_generator.seed((uint64_t(entropy()) << 32) ^ entropy());
    }
    std::filesystem::path next()
    {
        // The zero-padded number keeps the length fixed: 9 + 16 + 4 = 29 characters and the
        // terminating zero, which fits in 32.
        char name[32];
        std::snprintf(name, sizeof name, ".~vizode-%016llx.tmp", static_cast<unsigned long long>(m_generator()));
        return m_folder / name;
    }

private:
    std::filesystem::path m_folder;
    std::mt19937_64 m_generator;
};

} // namespace

namespace fs = std::filesystem;

SafeFile::SafeFile(const fs::path& target) : m_target(target)
{
    std::error_code error;
    // symlink_status looks at the link itself, not at what it points to. Without this step the
    // rename would replace the link and leave the file behind it unchanged. If the link cannot be
    // resolved, the name stays as given.
    if (fs::is_symlink(fs::symlink_status(m_target, error))) {
        const fs::path resolved = fs::weakly_canonical(m_target, error);
        if (!error)
            m_target = resolved;
    }
}

SafeFile::SafeFile(const std::string& nativeName) : SafeFile(nativePath(nativeName))
{
}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::fail(SaveStep step, int error)
{
    // Only the first failure is kept, so a later call on the same object cannot hide the original
    // cause. The constant false lets callers return fail(...) directly.
    if (m_failed == SaveStep::None) {
        m_failed = step;
        m_error = error;
    }
    cancel();
    return false;
}

bool SafeFile::open()
{
    if (const int error = system::checkTarget(m_target))
        return fail(SaveStep::Create, error);
    // The same folder means the same filesystem in the usual case, which a rename needs. For a
    // bare name such as "a.txt" the folder is empty and the candidate is relative to the current
    // directory too.
    TemporaryNames names(m_target.parent_path());
    for (int attempt = 0; attempt < TemporaryNames::Attempts; ++attempt) {
        const fs::path candidate = names.next();
        int fd = -1;
        const int error = system::createExclusive(candidate, fd);
        if (error == 0) {
            m_fd = fd;
            m_temporary = candidate;
            return true;
        }
        // Only a taken name is worth another draw; another error would most likely repeat for each
        // name.
        if (error != EEXIST)
            return fail(SaveStep::Create, error);
    }
    return fail(SaveStep::Create, EEXIST);
}

bool SafeFile::write(const void* data, std::size_t size)
{
    // No descriptor means open() has not succeeded or the file is already closed. That is recorded
    // as EBADF, unless an earlier failure is there to stand.
    if (m_fd < 0)
        return m_failed == SaveStep::None ? fail(SaveStep::Write, EBADF) : false;
    const char* bytes = static_cast<const char*>(data);
    // A write may take less than it was given (a signal, a nearly full disk): the rest
    // goes again, until the system reports why it takes nothing.
    while (size > 0) {
        std::size_t written = 0;
        if (const int error = system::writeSome(m_fd, bytes, size, written))
            return fail(SaveStep::Write, error);
        // A count of 0 without an error would keep this loop running forever, so it is reported as
        // a full disk.
        if (written == 0)
            return fail(SaveStep::Write, ENOSPC);
        // If 4096 of 10000 bytes were taken, the next turn starts at byte 4096 with 5904 left.
        bytes += written;
        size -= written;
    }
    return true;
}

bool SafeFile::commit()
{
    if (m_fd < 0)
        return m_failed == SaveStep::None ? fail(SaveStep::Write, EBADF) : false;
    // This needs the open descriptor, so it has to come before the close.
    system::keepPermissions(m_fd, m_target);
    if (const int error = system::flushToDisk(m_fd))
        return fail(SaveStep::Write, error);
    const int fd = m_fd;
    // The member is cleared before the close: otherwise a failed close would lead through fail()
    // and cancel() to closing the same number twice, by then perhaps another file's.
    m_fd = -1;
    if (const int error = system::closeFile(fd))
        return fail(SaveStep::Write, error);
    if (const int error = system::replaceTarget(m_temporary, m_target))
        return fail(SaveStep::Publish, error);
    // From here on cancel(), which the destructor also calls, leaves the temporary name alone.
    m_committed = true;
    return true;
}

// May run repeatedly: the descriptor and the name are reset once dealt with. The close comes
// first, since some systems do not remove an open file.
void SafeFile::cancel()
{
    if (m_fd >= 0) {
        system::discard(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temporary.empty()) {
        system::removeFile(m_temporary);
        m_temporary.clear();
    }
}

SaveStep saveWholeFile(const fs::path& target, const void* data, std::size_t size)
{
    SafeFile file(target);
    // The result of commit() can be dropped, because a failure in any of the three calls is kept
    // in failedStep().
    if (file.open() && file.write(data, size))
        file.commit();
    return file.failedStep();
}

} // namespace vizode::savefile
