#pragma once
// Shared by the save's sources: the names of the temporary files beside a target.

#include <filesystem>
#include <random>

namespace vizode::savefile {

// ".~vizode-<16 hex digits>.tmp" in the target's folder, drawn at random; a name that is
// taken is drawn again, at most Attempts times.
class TemporaryNames {
public:
    static constexpr int Attempts = 100;
    explicit TemporaryNames(const std::filesystem::path& folder);
    std::filesystem::path next();

private:
    std::filesystem::path m_folder;
    std::mt19937_64 m_generator;
};

} // namespace vizode::savefile
