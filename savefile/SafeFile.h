#pragma once
// A save that either puts the whole new file in the target's place or leaves the target
// exactly as it was. The bytes go to a temporary file beside the target (exclusive
// create, so nothing already there is touched), every write is checked, the data is
// forced to the disk and the descriptor closed with their results checked, and only then
// is the file renamed over the target in one step. A write the disk cannot take (no
// space, quota, an I/O error) fails the save; the temporary file is removed on every way
// out that does not publish it.
//
// No buffering of its own: a library buffer that holds bytes back until a flush whose
// result can be lost would report success for a file that never reached the disk.
// Standard library and the system's file calls only, in one source per system
// (SafeFilePosix.cpp, SafeFileWindows.cpp); each caller turns a failure into its own
// message.

#include <cstddef>
#include <filesystem>
#include <string>

namespace vizode::savefile {

// Which step of a save failed.
enum class SaveStep {
    None,    // no failure
    Create,  // the temporary file could not be made, or the target cannot be replaced
    Write,   // a write, the flush to the disk or the close failed
    Publish, // the complete file could not be renamed over the target
};

class SafeFile {
public:
    // A link is written through: the file it points at is the one replaced.
    explicit SafeFile(const std::filesystem::path& target);
    // The target's name as the system takes it: its bytes on POSIX, UTF-8 on Windows
    // (where the file is made through the wide calls, so that every letter is kept).
    explicit SafeFile(const std::string& nativeName);
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    // Removes the temporary file unless it has been committed.
    ~SafeFile();

    // Creates the temporary file. Refused (Create) when the target is a folder or an
    // existing file the user may not write: renaming goes through the folder and would
    // otherwise replace a file that could not be written in place.
    bool open();
    // Appends bytes; false once any write has failed (and for every call after it).
    bool write(const void* data, std::size_t size);
    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    // Forces the data to the disk, closes, keeps an earlier file's permissions and renames
    // over the target. False leaves the target untouched and no temporary file.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    SaveStep failedStep() const { return m_failed; }
    int error() const { return m_error; } // errno (or its nearest value) of the failure
    const std::filesystem::path& target() const { return m_target; }

private:
    bool fail(SaveStep step, int error);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_committed = false;
    SaveStep m_failed = SaveStep::None;
    int m_error = 0;
};

// The path of a native name (see SafeFile's constructor).
std::filesystem::path nativePath(const std::string& nativeName);

// The whole file in one call: SaveStep::None on success.
SaveStep saveWholeFile(const std::filesystem::path& target, const void* data, std::size_t size);

} // namespace vizode::savefile
