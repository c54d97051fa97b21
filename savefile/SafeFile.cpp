// What a save does on every system; the system's calls are in SafeFilePosix.cpp and
// SafeFileWindows.cpp.
#include "SafeFile.h"
#include "SafeFileSystem.h"

#include <cstdint>
#include <cstdio>

namespace vizode::savefile {

namespace fs = std::filesystem;

SafeFile::SafeFile(const fs::path& target) : m_target(target)
{
    std::error_code error;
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
    if (m_failed == SaveStep::None) {
        m_failed = step;
        m_error = error;
    }
    cancel();
    return false;
}

TemporaryNames::TemporaryNames(const fs::path& folder) : m_folder(folder)
{
    std::random_device entropy;
    m_generator.seed((uint64_t(entropy()) << 32) ^ entropy());
}

fs::path TemporaryNames::next()
{
    char name[32];
    std::snprintf(name, sizeof name, ".~vizode-%016llx.tmp", static_cast<unsigned long long>(m_generator()));
    return m_folder / name;
}

SaveStep saveWholeFile(const fs::path& target, const void* data, std::size_t size)
{
    SafeFile file(target);
    if (file.open() && file.write(data, size))
        file.commit();
    return file.failedStep();
}

} // namespace vizode::savefile
