#include "TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#ifdef _WIN32
#include <random>
#endif

namespace vizode::testsupport {

namespace fs = std::filesystem;

void TemporaryFolder::SetUp()
{
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if the folder could be made.
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && m_folder.empty(); ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("vizode-test-" + std::to_string(entropy()));
        if (fs::create_directory(candidate))
            m_folder = candidate;
    }
    ASSERT_FALSE(m_folder.empty());
#else
    std::string pattern = (fs::temp_directory_path() / "vizode-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
#endif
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
    // Names and the path returned are UTF-8, the program's narrow names on every system.
    const fs::path path = m_folder / fs::path(std::u8string(name.begin(), name.end()));
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    EXPECT_TRUE(out) << path;
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

} // namespace vizode::testsupport
