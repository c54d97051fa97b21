/*
 * Creates a uniquely named folder before each test and deletes it afterwards, ignoring cleanup
 * errors so that they cannot fail the test.
 */
#include "TemporaryFolder.h"

#include <cstdlib>
#include <fstream>

namespace vizode::testsupport {

namespace fs = std::filesystem;

void TemporaryFolder::SetUp()
{
    std::string pattern = (fs::temp_directory_path() / "vizode-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
}

void TemporaryFolder::TearDown()
{
    std::error_code ignored;
    // Without these rights the folder's entries could not be listed or deleted.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_folder, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& bytes)
{
    const fs::path path = m_folder / name;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    EXPECT_TRUE(out) << path;
    return path.string();
}

} // namespace vizode::testsupport
