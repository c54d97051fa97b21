#pragma once
// The results-file reader: reads one person's results file in a single pass under the
// text-file reading rules of the format (CR or CR LF line ends, Ctrl-Z ends the data,
// reading past the end gives empty lines and zeros, blank-separated numbers with sign or
// hexadecimal prefix, per-line error reporting) and hands what it reads, in file order,
// to a ResultsSink. It knows nothing of charts or windows. Standard library only.
//
// Texts are handed over as the file's bytes (code page 1251); decodeCp1251 turns them
// into UTF-8. A text line is read to its end whatever its length, but at most
// MaxTextLength characters of it are kept (see below).

#include "UserError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vizode::results {

// The most characters of a text line (subject line, file stem, task title) that the
// reader hands over. A longer line keeps its first MaxTextLength - 1 characters followed
// by "…" (code page 1251 byte 0x85), so that titles, feet, proposed names, reports and
// tables stay readable and memory stays bounded whatever the file holds; the rest of
// the line is still read and passed over.
inline constexpr std::size_t MaxTextLength = 1000;
inline constexpr char Cp1251Ellipsis = '\x85';

struct ResponseRecord {
    int32_t ResponseTime = 0;
    int32_t PickedNumber = 0;
    uint8_t ErrorFlag = 0; // low 8 bits of the number read; nonzero marks a wrong response
};

// An input/output error of the results file, with its runtime error code:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "File access
// denied", 100 "Read beyond end of file", 101 "Disk full", 106 "Invalid numeric input",
// any other "I/O error %d".
class InOutError : public errors::UserError {
public:
    explicit InOutError(int code);
    int code() const { return m_code; }

private:
    int m_code;
};

// A file whose content lies outside what the charts can show (more than three tasks).
// Raised after line 4 has been read and before any chart is touched.
class ResultsFormatError : public errors::UserError {
public:
    using errors::UserError::UserError;
};

// Receives the content of a results file in file order. t and a run from 1 to 3,
// i from 1 to the attempt's count (up to 255).
class ResultsSink {
public:
    virtual ~ResultsSink() = default;
    // Lines 1 and 2 have been read.
    virtual void subjectRead(const std::string& subjectLine, const std::string& fileStem) = 0;
    // Before the task's title line is read: empty the six series of task t.
    virtual void taskStarted(int t) = 0;
    // The title line has been read: chart t gets its title, the subject line as foot
    // and bottom-axis increment 1.
    virtual void taskTitleRead(int t, const std::string& taskTitle) = 0;
    // Attempt a of task t has a nonzero count.
    virtual void attemptFound(int t, int a) = 0;
    // Response i of attempt a of task t.
    virtual void responseRead(int t, int a, int i, const ResponseRecord& record) = 0;
    // Response i of attempt a of task t lies past the end of the data: it reads as zeros
    // (its responseRead follows). The window draws such records like any other; only a
    // sink that reports on the file needs to know.
    virtual void recordPastEnd(int /*t*/, int /*a*/, int /*i*/) {}
};

// Reads the file at path (a UTF-8 path) into sink. Throws InOutError or
// ResultsFormatError; everything handed to the sink before the failing line stays.
void readResultsFile(const std::string& path, ResultsSink& sink);

// The same over bytes already in memory (the file's complete content).
void readResultsData(std::string_view bytes, ResultsSink& sink);

// Code page 1251 bytes to UTF-8.
std::string decodeCp1251(std::string_view bytes);

// The number of the given sequence that response i (from 1, within its attempt) of task
// t stands for: task 1 counts 1, 2, 3...; task 2 runs -25, -24, ... (red numbers counted
// down, shown negative); task 3 alternates red and black: -25, 1, -24, 2, ...
// t outside 1..3 throws std::out_of_range.
int SequenceLabel(int t, int i);

} // namespace vizode::results
