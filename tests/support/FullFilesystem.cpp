/*
 * Gives each test a fresh 1 MiB tmpfs and controls how many of its pages stay free. SetUp mounts
 * it and records the folder and filler path that the other methods build on; where it skips, the
 * test body does not run. A scenario writes its earlier files first, then calls leaveRoom, runs
 * the save and inspects the result through read and entries. clear empties the mount, so several
 * scenarios can share one test.
 */
#include "FullFilesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <vector>
#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace vizode::testsupport {

namespace fs = std::filesystem;

namespace {
const char* const FillerName = ".filler";
}

#ifdef _WIN32
// Windows has no small filesystem a test could mount: the cases are skipped there.
void FullFilesystem::SetUp()
{
    GTEST_SKIP() << "a small filesystem of its own needs a tmpfs mount, which Windows does not have";
}

void FullFilesystem::TearDown() {}

void FullFilesystem::leaveRoom(std::size_t) {}
#else
void FullFilesystem::SetUp()
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small filesystem needs the superuser";
    // mkdtemp replaces the XXXXXX in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "vizode-full-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_mount = pattern;
    const std::string options = "size=" + std::to_string(Size) + ",mode=0755";
    if (::mount("tmpfs", m_mount.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        fs::remove(m_mount);
        // TearDown runs after a skip too; the empty path tells it that no folder is left to
        // remove.
        m_mount.clear();
        GTEST_SKIP() << "cannot mount a tmpfs here: " << reason;
    }
    m_mounted = true;
    m_filler = m_mount / FillerName;
}

void FullFilesystem::TearDown()
{
    // The unmount must come before the folder is removed, as a mount point cannot be deleted;
    // MNT_DETACH lets it succeed even with a file still open there.
    if (m_mounted)
        ::umount2(m_mount.c_str(), MNT_DETACH);
    m_mounted = false;
    if (!m_mount.empty()) {
        std::error_code ignored;
        fs::remove(m_mount, ignored);
    }
}

void FullFilesystem::leaveRoom(std::size_t room)
{
    const int fd = ::open(m_filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::vector<char> page(Page, 'f');
    std::size_t filled = 0;
    for (;;) {
        const ssize_t n = ::write(fd, page.data(), page.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    // Kept at once, since later calls may overwrite errno; ENOSPC shows that the loop ended
    // because the filesystem was full.
    const int error = errno;
    // A page cut short counts as taken.
    filled -= filled % Page;
    // For example, a room of 5000 gives 9095 / 4096 = 2 pages, so 8192 bytes are freed.
    const std::size_t freed = (room + Page - 1) / Page * Page;
    ASSERT_EQ(error, ENOSPC);
    ASSERT_GE(filled, freed);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(filled - freed)), 0);
    ::close(fd);
}
#endif

void FullFilesystem::clear()
{
    for (const auto& entry : fs::directory_iterator(m_mount))
        fs::remove_all(entry.path());
}

std::string FullFilesystem::write(const std::string& name, const std::string& bytes)
{
    const fs::path path = m_mount / name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so a write that fails only then still shows in the check below.
    out.close();
    EXPECT_TRUE(out) << path;
    return path.string();
}

std::string FullFilesystem::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(m_mount / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FullFilesystem::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_mount))
        if (entry.path().filename() != FillerName)
            names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vizode::testsupport
