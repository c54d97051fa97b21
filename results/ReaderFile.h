#pragma once
// The reader's one contact with the system: a results file read whole into memory
// (ReaderFile.cpp), over a few system calls in one source per system (ReaderFilePosix.cpp,
// ReaderFileWindows.cpp); the failures are the runtime's input/output codes that
// InOutError shows.

#include "ResultsReader.h"

#include <cerrno>
#include <string>

namespace vizode::results::readerfile {

inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
// A device that cannot be read; errno's EIO has the value 5, which would otherwise be
// shown as "File access denied".
inline constexpr int ReadFault = 30;

// errno of a failed open or read to the runtime's input/output error code.
inline int inOutCode(int error)
{
    switch (error) {
    case ENOENT: return FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return AccessDenied;
    case EIO: return ReadFault;
    default: return error;
    }
}

// The whole regular file at path, the name as the system takes it (on Windows UTF-8,
// opened through the wide calls). A missing file whose folder is missing as well is an
// invalid name rather than a missing file, as the user typed a folder that is not there;
// folders, pipes and devices are refused like an unreadable file. Throws InOutError.
std::string readWholeFile(const std::string& path);

} // namespace vizode::results::readerfile
