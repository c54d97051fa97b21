#pragma once
// A small filesystem of its own (a tmpfs mounted on a fresh folder) that a test fills to
// the last page and then frees exactly the room a scenario needs, so that a save meets a
// real "no space left" from the kernel. Mounting needs the superuser; elsewhere the test
// is skipped with the reason. Standard library and POSIX only.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace vizode::testsupport {

// One save scenario on the full filesystem: whether a file of the target's name is there
// before, how much room is left, and whether the new file fits in it.
struct FullDiskCase {
    bool earlierFile;
    std::size_t room;
    bool fits;
};

class FullFilesystem : public ::testing::Test {
protected:
    // The size of the filesystem; a save scenario needs far less.
    static constexpr std::size_t Size = 1024 * 1024;
    static constexpr std::size_t Page = 4096;

    void SetUp() override;
    void TearDown() override;

    // Takes every free page with a filler file, then gives back `room` bytes (rounded up
    // to whole pages): a file larger than that cannot be written in full.
    void leaveRoom(std::size_t room);

    // Removes every file, the filler too: the next scenario starts on an empty filesystem.
    void clear();
    // Writes bytes to the file name on the filesystem (before leaveRoom); returns its path.
    std::string write(const std::string& name, const std::string& bytes);
    std::string read(const std::string& name) const;
    // The names in the filesystem's root, sorted, without the filler.
    std::vector<std::string> entries() const;

    std::filesystem::path m_mount;

private:
    std::filesystem::path m_filler;
    bool m_mounted = false;
};

} // namespace vizode::testsupport
