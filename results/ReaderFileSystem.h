#pragma once
// The few system calls that readWholeFile (ReaderFile.cpp) is made of, one source per
// system (ReaderFilePosix.cpp, ReaderFileWindows.cpp). Each call that can fail returns 0
// or the runtime's input/output code of its failure (ReaderFile.h), by the system's own
// rules.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vizode::results::readerfile::system {

// Opens the file for reading without waiting for a writer (a named pipe). A missing file
// in a missing folder is an invalid name (PathNotFound), not a missing file.
int openForReading(const std::string& path, int& descriptor);
// Whether the open file is a regular one, the only kind that has an end, and its size
// when the system knows it.
int regularFile(int descriptor, bool& regular, std::int64_t& size);
// Reads some bytes into buffer, count telling how many; a count of 0 is the end of the
// file. An interrupted read is not a failure.
int readSome(int descriptor, char* buffer, std::size_t size, std::size_t& count);
void closeFile(int descriptor);

} // namespace vizode::results::readerfile::system
