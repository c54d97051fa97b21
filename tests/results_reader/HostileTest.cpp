// Results files no examination program writes: degenerate contents, numbers at the limits
// of the syntax, and paths that are not plain readable files. Each must end in a result or
// in a described error, quickly and without holding more than the file.

#include "ResultsReader.h"
#include "TemporaryFolder.h"
#include "TestName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace vizode::results;

namespace {

// Counts what the sink receives and keeps the texts and the last response.
class SummarySink : public ResultsSink {
public:
    std::string subjectLine;
    std::string fileStem;
    std::vector<std::string> titles;
    int attempts = 0;
    int responses = 0;
    int zeroResponses = 0;
    ResponseRecord last;

    void subjectRead(const std::string& subject, const std::string& stem) override
    {
        subjectLine = subject;
        fileStem = stem;
    }
    void taskStarted(int) override {}
    void taskTitleRead(int, const std::string& title) override { titles.push_back(title); }
    void attemptFound(int, int) override { ++attempts; }
    void responseRead(int, int, int, const ResponseRecord& record) override
    {
        ++responses;
        if (record.ResponseTime == 0 && record.PickedNumber == 0 && record.ErrorFlag == 0)
            ++zeroResponses;
        last = record;
    }
};

// 0: success; otherwise the input/output error code; -1 for a refused task count.
template <typename Reader>
int outcomeOf(Reader&& reader, SummarySink& sink)
{
    try {
        reader(sink);
        return 0;
    } catch (const InOutError& error) {
        return error.code();
    } catch (const ResultsFormatError&) {
        return -1;
    }
}

const std::string Head = "S\r\nF\r\nH\r\n";

// before, then count zeros, then after: the long numbers of the tables.
std::string withZeros(const char* before, std::size_t count, const char* after)
{
    std::string text(before);
    text.append(count, '0');
    text += after;
    return text;
}
const std::string OneRecord = Head + "1\r\nT\r\n1 0 0\r\n";

struct HostileContent {
    std::string name;
    std::string bytes;
    int outcome;       // as outcomeOf
    int titles;        // task titles read
    int responses;     // responses handed over
    int zeroResponses; // of them, all-zero records (read past the end of data)
};

void PrintTo(const HostileContent& row, std::ostream* out) { *out << row.name; }

std::vector<HostileContent> hostileContents()
{
    const std::string digits32(32, '0');
    return {
        {"zero bytes", "", 0, 0, 0, 0},
        {"only a carriage return", "\r", 0, 0, 0, 0},
        {"ten thousand carriage returns", std::string(10000, '\r'), 0, 0, 0, 0},
        {"only Ctrl-Z", "\x1a", 0, 0, 0, 0},
        {"Ctrl-Z before a whole file", "\x1a" + OneRecord + "1 2 3\r\n", 0, 0, 0, 0},
        {"only NUL bytes", std::string(1000, '\0'), 0, 0, 0, 0},
        {"count 255 with no records",
         Head + "1\r\nT\r\n255 0 0\r\n", 0, 1, 255, 255},
        // The second and third task read their counts past the end: zeros.
        {"counts of 255 in all three attempts with no records",
         Head + "3\r\nA\r\n255 255 255\r\n", 0, 3, 3 * 255, 3 * 255},
        {"count 255 written as a 32-bit pattern", Head + "1\r\nT\r\n$FFFFFFFF 0 0\r\n", 0, 1, 255, 255},
        {"33-character signed number is cut after 32",
         OneRecord + withZeros("+", 31, "5 7\r\n"), 0, 1, 1, 0},
        {"33-character hexadecimal number is cut after 32",
         OneRecord + withZeros("$", 31, "9 7\r\n"), 0, 1, 1, 0},
        // The remainder of a cut hexadecimal number has no prefix of its own.
        {"33-character hexadecimal number cut before a letter",
         OneRecord + withZeros("$", 30, "1F 7\r\n"), 106, 1, 0, 0},
        {"32 zeros and a digit", OneRecord + digits32 + "9 1 1\r\n", 0, 1, 1, 0},
        {"ten thousand nonzero digits", OneRecord + std::string(10000, '1') + " 1 1\r\n", 106, 1, 0, 0},
        {"33 nines", OneRecord + std::string(33, '9') + " 1 1\r\n", 106, 1, 0, 0},
        {"$ without digits", OneRecord + "$ 1 1\r\n", 106, 1, 0, 0},
        {"x without digits", OneRecord + "x 1 1\r\n", 106, 1, 0, 0},
        {"X without digits", OneRecord + "X 1 1\r\n", 106, 1, 0, 0},
        {"0x without digits", OneRecord + "0x 1 1\r\n", 106, 1, 0, 0},
        {"0X without digits", OneRecord + "0X 1 1\r\n", 106, 1, 0, 0},
        {"a prefix without digits at the end of the data", OneRecord + "1 1 0x", 106, 1, 0, 0},
        {"a prefix without digits before Ctrl-Z", OneRecord + "1 1 $\x1a" "1\r\n", 106, 1, 0, 0},
        {"a sign at the end of the data", OneRecord + "-", 106, 1, 0, 0},
        {"ten megabytes of blanks before the task count",
         Head + std::string(10 * 1024 * 1024, ' ') + "1\r\nT\r\n0 0 0\r\n", 0, 1, 0, 0},
        {"ten megabytes of line ends before a record",
         OneRecord + std::string(10 * 1024 * 1024, '\n') + "5 6 7\r\n", 0, 1, 1, 0},
        {"a ten megabyte title", Head + "1\r\n" + std::string(10 * 1024 * 1024, 'T') + "\r\n0 0 0\r\n", 0, 1, 0, 0},
    };
}

class HostileContentTest : public testing::TestWithParam<HostileContent> {};

TEST_P(HostileContentTest, EndsInAResultOrADescribedError)
{
    const HostileContent& row = GetParam();
    SummarySink sink;
    const int outcome = outcomeOf([&](ResultsSink& s) { readResultsData(row.bytes, s); }, sink);
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(int(sink.titles.size()), row.titles);
    EXPECT_EQ(sink.responses, row.responses);
    EXPECT_EQ(sink.zeroResponses, row.zeroResponses);
}

INSTANTIATE_TEST_SUITE_P(Contents, HostileContentTest, testing::ValuesIn(hostileContents()),
                         vizode::testsupport::NumberedCaseName());

TEST(HostileNumbers, CutNumbersContinueAsTheNextNumber)
{
    struct Row {
        std::string token;
        ResponseRecord record;
    };
    // The record line holds the token and then "7": the cut remainder takes the place
    // of the second field.
    const std::vector<Row> rows = {
        {withZeros("+", 31, "5"), {0, 5, 7}},
        {withZeros("$", 31, "9"), {0, 9, 7}},
        {withZeros("-", 31, "12"), {0, 12, 7}},
        {withZeros("", 32, "9"), {0, 9, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.token);
        SummarySink sink;
        ASSERT_EQ(outcomeOf([&](ResultsSink& s) { readResultsData(OneRecord + row.token + " 7\r\n", s); }, sink), 0);
        ASSERT_EQ(sink.responses, 1);
        EXPECT_EQ(sink.last.ResponseTime, row.record.ResponseTime);
        EXPECT_EQ(sink.last.PickedNumber, row.record.PickedNumber);
        EXPECT_EQ(sink.last.ErrorFlag, row.record.ErrorFlag);
    }
}

class HostilePath : public vizode::testsupport::TemporaryFolder {
protected:
    int read(const std::string& path)
    {
        SummarySink sink;
        return outcomeOf([&](ResultsSink& s) { readResultsFile(path, s); }, sink);
    }
};

// Only a regular file has an end. A device would be read forever and a named pipe
// without a writer would block the open; both are refused like a folder.
TEST_F(HostilePath, FilesWithoutAnEndAreRefused)
{
#ifdef _WIN32
    const std::vector<std::string> paths = {"NUL", m_folder.string()};
#else
    const fs::path pipe = m_folder / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::vector<std::string> paths = {"/dev/zero", "/dev/urandom", pipe.string(), m_folder.string()};
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(read(path), 5);
    }
}

TEST_F(HostilePath, AFileDeletedBeforeTheReadIsNotFound)
{
    const fs::path path = m_folder / "chosen.txt";
    std::ofstream(path, std::ios::binary) << OneRecord;
    ASSERT_EQ(read(path.string()), 0);
    fs::remove(path);
    EXPECT_EQ(read(path.string()), 2);
}

TEST_F(HostilePath, ALinkToAFileReadsTheFileAndADanglingLinkIsNotFound)
{
#ifdef _WIN32
    GTEST_SKIP() << "a link on Windows needs a privilege, and the C++ library there makes none";
#endif
    const fs::path target = m_folder / "target.txt";
    std::ofstream(target, std::ios::binary) << OneRecord;
    fs::create_symlink(target, m_folder / "link.txt");
    fs::create_symlink(m_folder / "gone.txt", m_folder / "dangling.txt");
    EXPECT_EQ(read((m_folder / "link.txt").string()), 0);
    EXPECT_EQ(read((m_folder / "dangling.txt").string()), 2);
}

} // namespace
