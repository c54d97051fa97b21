#pragma once
// The few system calls a save is made of. SafeFile.cpp holds what a save does on every
// system; SafeFilePosix.cpp and SafeFileWindows.cpp hold only these calls. Every call
// that can fail returns 0 or the errno (or its nearest value) of its failure.

#include <cstddef>
#include <filesystem>

namespace vizode::savefile {

namespace system {

// Whether the target may be replaced: a folder (EISDIR) or an existing file the user may
// not write is refused, since the rename goes through the folder and would otherwise
// replace a file that could not be written in place. A missing target may be made.
int checkTarget(const std::filesystem::path& target);
// Creates name for writing only when nothing of that name exists (EEXIST otherwise).
int createExclusive(const std::filesystem::path& name, int& fd);
// Writes some of the bytes, count telling how many; a count of 0 means the file takes no
// more. An interrupted write is not a failure.
int writeSome(int fd, const char* bytes, std::size_t size, std::size_t& count);
// A replaced file keeps its permissions, where the system has them to keep.
void keepPermissions(int fd, const std::filesystem::path& target);
// Forces the data to the disk: some filesystems (network, delayed allocation) report a
// full disk only here.
int flushToDisk(int fd);
int closeFile(int fd);
// Puts the complete temporary file in the target's place in one step.
int replaceTarget(const std::filesystem::path& temporary, const std::filesystem::path& target);
// The way out of a save that is not published: neither result matters.
void discard(int fd);
void removeFile(const std::filesystem::path& name);

} // namespace system

} // namespace vizode::savefile
