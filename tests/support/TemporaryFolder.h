#pragma once
// A fixture with a folder of its own under the system's temporary folder, removed with
// all it holds after the test (its permissions given back first, for tests that take
// them away). Standard library only.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vizode::testsupport {

class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes to the file name (UTF-8) in the folder; returns its path (UTF-8).
    std::string write(const std::string& name, const std::string& bytes);

    std::filesystem::path m_folder;
};

} // namespace vizode::testsupport
