// The results-file reader against tables of file contents: each row gives the bytes of a
// file and the exact sequence of calls the sink must receive, or the error the read must
// end with after the calls that precede the failing line.

#include "CodePage1251.h"
#include "OtherUser.h"
#include "ResultsReader.h"
#include "TemporaryFolder.h"
#include "TestName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace vizode::results;

namespace {

using Log = std::vector<std::string>;

// Writes every call as one line of text, so that a whole read compares as one vector.
class RecordingSink : public ResultsSink {
public:
    // Calls in the order the reader made them. Nothing is sorted or merged, so comparing two logs
    // checks order and count as well as arguments.
    Log log;

    void subjectRead(const std::string& subjectLine, const std::string& fileStem) override
    {
        log.push_back("subject " + subjectLine + "|" + fileStem);
    }
    void taskStarted(int t) override { log.push_back("task " + std::to_string(t)); }
    void taskTitleRead(int t, const std::string& taskTitle) override
    {
        log.push_back("title " + std::to_string(t) + " " + taskTitle);
    }
    void attemptFound(int t, int a) override
    {
        log.push_back("attempt " + std::to_string(t) + " " + std::to_string(a));
    }
    // The line is built by the static response() below, which the expected rows also use through
    // the free function of that name, so both sides share one format.
    void responseRead(int t, int a, int i, const ResponseRecord& record) override
    {
        log.push_back(response(t, a, i, record.ResponseTime, record.PickedNumber, record.ErrorFlag));
    }

    // Static so that expected lines can be made without a sink. The parameters are plain numbers:
    // a flag of 255 is printed as 255 and not as a character.
    static std::string response(int t, int a, int i, int32_t time, int32_t number, int flag)
    {
        std::ostringstream text;
        text << "response " << t << " " << a << " " << i << " " << time << " " << number << " " << flag;
        return text.str();
    }
};

// These five helpers write the lines an expected log is made of. Their wording must match
// RecordingSink character for character: change one side alone and every row that uses the line
// fails.
std::string subject(const std::string& line, const std::string& stem) { return "subject " + line + "|" + stem; }
std::string task(int t) { return "task " + std::to_string(t); }
std::string title(int t, const std::string& text) { return "title " + std::to_string(t) + " " + text; }
std::string attempt(int t, int a) { return "attempt " + std::to_string(t) + " " + std::to_string(a); }
std::string response(int t, int a, int i, int32_t time, int32_t number, int flag)
{
    return RecordingSink::response(t, a, i, time, number, flag);
}

// The error a read ends with: none, an input/output error with its code, or a refusal of
// the content.
struct Outcome {
    // Success is the default, so a value-initialised Outcome means that the read ended without an
    // error.
    enum Kind { Success, InOut, Format } kind = Success;
    // Holds a meaning only with InOut; the other kinds leave it 0.
    int code = 0;
};
constexpr Outcome Ok{};
constexpr Outcome ioError(int code) { return {Outcome::InOut, code}; }
constexpr Outcome Refused{Outcome::Format, 0};

// Outcomes are compared through this text, so a failed expectation shows words instead of raw
// bytes. The code is part of the text: InOut with 5 and InOut with 106 compare as different.
std::string describe(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Success: return "success";
    case Outcome::InOut: return "InOutError " + std::to_string(outcome.code);
    case Outcome::Format: return "ResultsFormatError";
    }
    // Reached only by a value outside the enum; it also gives the function a result on every path.
    return "?";
}

// What one read left behind. After an error the log still holds the calls made before it; the
// message stays empty on success.
struct Read {
    Log log;
    Outcome outcome;
    std::string message;
};

// Runs a read and turns its two expected exceptions into data. Any other exception type passes
// through and fails the test that called it.
template <typename Reader>
Read runRead(Reader&& reader)
{
    // Declared outside the try block so that the calls recorded before a throw survive it.
    RecordingSink sink;
    Read result;
    try {
        reader(sink);
    } catch (const InOutError& error) {
        result.outcome = ioError(error.code());
        result.message = error.what();
    } catch (const ResultsFormatError& error) {
        result.outcome = Refused;
        result.message = error.what();
    }
    // Reached on the normal path and after either catch, so a failed read also hands over its
    // partial log.
    result.log = sink.log;
    return result;
}

Read readData(std::string_view bytes)
{
    return runRead([&](ResultsSink& sink) { readResultsData(bytes, sink); });
}

Read readFile(const std::string& path)
{
    return runRead([&](ResultsSink& sink) { readResultsFile(path, sink); });
}

// One row of a table. Success rows leave out the last member and get Ok; error rows give the
// outcome that must follow the calls in log.
struct ReadCase {
    std::string name;
    std::string bytes;
    Log log;
    Outcome outcome = Ok;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ReadCase.
// Failures then show the row's name instead of a dump of the object.
void PrintTo(const ReadCase& readCase, std::ostream* out) { *out << readCase.name; }

// The three lines before the task count: the subject line, the file stem and a line that causes no
// sink call. Whatever a row appends first is therefore read as the task count.
const std::string Head = "1043 Petrov\r\n1043\r\nheader\r\n";

// After a task's title comes a line with three record counts, one for each attempt, and then the
// records in that order. In the first row "2 0 1" gives attempt 1 two responses and attempt 3 one;
// attempt 2 has count 0 and is not announced at all.
std::vector<ReadCase> successCases()
{
    // Counts and flags keep 8 bits: 257 becomes 1, 256 becomes 0, -1 becomes 255 and 513 becomes
    // 1. In the row with 31 zeros before "12 0", the first 32 characters give 1, the left-over "2"
    // is the second count and "0" the third. Some literals are split, as in "Subj\x1a" "ect",
    // because a hexadecimal escape would otherwise swallow the following e.
    return {
        {"complete file with CR LF line ends",
         Head + "2\r\nTask one\r\n2 0 1\r\n1520 7 0\r\n800 8 1\r\n900 9 0\r\nTask two\r\n0 1 0\r\n650 -25 0\r\nafter the last record $$$\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "Task one"), attempt(1, 1),
          response(1, 1, 1, 1520, 7, 0), response(1, 1, 2, 800, 8, 1), attempt(1, 3),
          response(1, 3, 1, 900, 9, 0), task(2), title(2, "Task two"), attempt(2, 2),
          response(2, 2, 1, 650, -25, 0)}},
        {"carriage returns alone end lines",
         "S\rF\rH\r1\rT\r1 0 0\r5 6 0\r",
         {subject("S", "F"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 5, 6, 0)}},
        {"line feeds alone make one line of the whole file",
         "1043 Petrov\n1043\nheader\n1\nTask\n1 0 0\n100 1 0\n",
         {subject("1043 Petrov\n1043\nheader\n1\nTask\n1 0 0\n100 1 0\n", "")}},
        {"text lines keep blanks and lone line feeds",
         "  left\nright  \r\n\tstem \r\n\r\n1\r\n  title \n \r\n0 0 0\r\n",
         {subject("  left\nright  ", "\tstem "), task(1), title(1, "  title \n "),}},
        {"a line feed between numbers is a blank",
         Head + "1\r\nT\r\n1\n0\n0\r\n10\n20\n1\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 10, 20, 1)}},
        {"an empty line between a carriage return and a carriage return with line feed",
         "S\r\r\nH\r0\r\n",
         {subject("S", "")}},
        {"empty file",
         "",
         {subject("", "")}},
        {"task count 0",
         Head + "0\r\nnever read\r\n1 1 1\r\n",
         {subject("1043 Petrov", "1043")}},
        {"task count takes its low 8 bits",
         Head + "257 tasks\r\nOnly\r\n0 0 0\r\nnever read\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "Only")}},
        {"Ctrl-Z in the middle ends the data",
         Head + "1\r\nT\r\n2 0 0\r\n100 1 0\r\n200\x1a 2 1\r\n300 3 1\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1),
          response(1, 1, 1, 100, 1, 0), response(1, 1, 2, 200, 0, 0)}},
        {"Ctrl-Z inside a text line ends the line and the data",
         "Subj\x1a" "ect\r\nstem\r\n",
         {subject("Subj", "")}},
        {"a file ending inside a task reads the rest as zeros",
         Head + "2\r\nT\r\n3 0 0\r\n100 1 0\r\n200 2",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1),
          response(1, 1, 1, 100, 1, 0), response(1, 1, 2, 200, 2, 0), response(1, 1, 3, 0, 0, 0),
          task(2), title(2, "")}},
        {"the numbers of one record on three lines",
         Head + "1\r\nT\r\n2 0 0\r\n1520\r\n\r\n7\r\n0 99 99\r\n800 8 1\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1),
          response(1, 1, 1, 1520, 7, 0), response(1, 1, 2, 800, 8, 1)}},
        {"further words on a number line are skipped",
         Head + "1 task\r\nT\r\n1 0 0 counts, then words\r\n1520 7 0 wrong? $ -x bad 1e5\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 1520, 7, 0)}},
        {"error flags and counts keep their low 8 bits",
         Head + "1\r\nT\r\n257 0 256\r\n100 5 256\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 100, 5, 0)}},
        {"error flag -1 and 513",
         Head + "1\r\nT\r\n2 0 0\r\n100 5 -1\r\n100 5 513\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1),
          response(1, 1, 1, 100, 5, 255), response(1, 1, 2, 100, 5, 1)}},
        {"hexadecimal counts",
         Head + "$3\r\nA\r\n$0 x0 0X1\r\n1 2 $ff\r\nB\r\n0 0 0\r\nC\r\n0x0 X0 0\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "A"), attempt(1, 3), response(1, 3, 1, 1, 2, 255),
          task(2), title(2, "B"), task(3), title(3, "C")}},
        {"a number longer than 32 characters is cut and continues as the next number",
         Head + "1\r\nT\r\n" + std::string(31, '0') + "12 0\r\n100 1 0\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 100, 1, 0),
          attempt(1, 2), response(1, 2, 1, 0, 0, 0), response(1, 2, 2, 0, 0, 0)}},
        {"a text line where numbers stand reads its leading numbers",
         Head + "1\r\nT\r\n1 0 0 Задание\r\n100 1 0\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 100, 1, 0)}},
        {"tabs, form feeds and other control characters separate numbers",
         Head + "1\r\nT\r\n1\t0\x0c" "0\r\n\x01 100\x1f 1\x02" "0\v\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1), response(1, 1, 1, 100, 1, 0)}},
        {"attempt count 255 is read in full",
         [] {
             // The second count is 255, the largest that 8 bits hold, so a reader whose loop
             // counter wraps at 255 would not end correctly here.
             std::string bytes = Head + "1\r\nT\r\n0 255 0\r\n";
             // Every record differs from its neighbours (times 1001 to 1255, flags in turn 1 and
             // 0), so a record skipped, repeated or moved shows up in the log.
             for (int i = 1; i <= 255; ++i)
                 bytes += std::to_string(1000 + i) + " " + std::to_string(i) + " " + std::to_string(i % 2) + "\r\n";
             return bytes;
         }(),
         [] {
             // Built with the same formulas as the bytes above; the two loops must be changed
             // together.
             Log log = {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 2)};
             for (int i = 1; i <= 255; ++i)
                 log.push_back(response(1, 2, i, 1000 + i, i, i % 2));
             return log;
         }()},
    };
}

// Each row's log ends with the last call before the failing line. A record that fails leaves no
// response behind, even if some of its fields were valid.
std::vector<ReadCase> errorCases()
{
    // A file that is valid up to the first of two announced records. Rows append the second
    // record, so the failure falls in the middle of an attempt.
    const std::string start = Head + "1\r\nT\r\n2 0 0\r\n100 1 0\r\n";
    // The calls that start causes. The rows built on start expect exactly these and nothing for
    // the second record.
    const Log started = {subject("1043 Petrov", "1043"), task(1), title(1, "T"), attempt(1, 1),
                         response(1, 1, 1, 100, 1, 0)};
    // The two kinds of error are told apart here: a task count that reads as a number but exceeds
    // 3 is Refused (-1 keeps its low 8 bits and counts as 255), while text that is no valid 32-bit
    // number ends with code 106. Ten thousand nines are such a case, since even 32 of them
    // overflow.
    return {
        {"a sign before a hexadecimal prefix fails the record", start + "-$1F 2 0\r\n", started, ioError(106)},
        {"a failed record's valid fields are not used", start + "200 abc 1\r\n", started, ioError(106)},
        {"the last field of a record fails", start + "200 2 0.5\r\n", started, ioError(106)},
        {"decimal overflow", start + "2147483648 2 0\r\n", started, ioError(106)},
        {"a failed counts line announces no attempt",
         Head + "1\r\nT\r\n2 bad 1\r\n100 1 0\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "T")}, ioError(106)},
        {"a failure in the second task keeps the first",
         Head + "2\r\nA\r\n1 0 0\r\n100 1 0\r\nB\r\n0 0 1\r\n+ 1 0\r\n",
         {subject("1043 Petrov", "1043"), task(1), title(1, "A"), attempt(1, 1), response(1, 1, 1, 100, 1, 0),
          task(2), title(2, "B"), attempt(2, 3)}, ioError(106)},
        {"a word where the task count stands", Head + "три\r\n", {subject("1043 Petrov", "1043")}, ioError(106)},
        {"the failing line is the line read, even after valid numbers on earlier lines",
         start + "200\r\n2\r\nx\r\n", started, ioError(106)},
        {"task count 4 is refused before any task", Head + "4\r\nT\r\n0 0 0\r\n", {subject("1043 Petrov", "1043")}, Refused},
        {"task count 255 is refused", Head + "-1\r\n", {subject("1043 Petrov", "1043")}, Refused},
        {"a task count of 10 000 nines", Head + std::string(10000, '9') + "\r\n", {subject("1043 Petrov", "1043")}, ioError(106)},
        {"a response time of 10 000 digits", start + std::string(10000, '7') + " 1 0\r\n", started, ioError(106)},
    };
}

class ReadSuccess : public testing::TestWithParam<ReadCase> {};
class ReadFailure : public testing::TestWithParam<ReadCase> {};

// Both checks are EXPECT, so a wrong outcome still shows the log, which tells how far the read
// came.
void checkRead(const ReadCase& readCase)
{
    const Read result = readData(readCase.bytes);
    EXPECT_EQ(describe(result.outcome), describe(readCase.outcome)) << result.message;
    EXPECT_EQ(result.log, readCase.log);
}

TEST_P(ReadSuccess, CallsTheSinkInFileOrder) { checkRead(GetParam()); }
TEST_P(ReadFailure, StopsAfterTheFailingLine) { checkRead(GetParam()); }

// gtest allows only letters, digits and underscores in the name of a parameterised test and wants
// each name unique. The rows' descriptions contain blanks and commas, so this object supplies the
// names.
const vizode::testsupport::NumberedCaseName caseName;

INSTANTIATE_TEST_SUITE_P(Rows, ReadSuccess, testing::ValuesIn(successCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Rows, ReadFailure, testing::ValuesIn(errorCases()), caseName);

TEST(ReadResultsData, RefusalOfManyTasksExplainsItselfInRussian)
{
    // The noun follows the Russian plural rule: 21 takes the singular form, 4 and 254 the form for
    // 2 to 4, and 5, 11 and 112 the form for many. 11 and 112 are there because numbers ending in
    // 11 to 14 take that form whatever their last digit.
    const std::map<int, std::string> messages = {
        {4, "Файл содержит 4 задания; программа показывает не более трёх."},
        {5, "Файл содержит 5 заданий; программа показывает не более трёх."},
        {11, "Файл содержит 11 заданий; программа показывает не более трёх."},
        {21, "Файл содержит 21 задание; программа показывает не более трёх."},
        {112, "Файл содержит 112 заданий; программа показывает не более трёх."},
        {254, "Файл содержит 254 задания; программа показывает не более трёх."},
    };
    for (const auto& [count, message] : messages) {
        SCOPED_TRACE(count);
        // A well-formed task follows the count, so the count alone can be the reason for the
        // refusal.
        const Read result = readData(Head + std::to_string(count) + "\r\nT\r\n1 0 0\r\n1 1 1\r\n");
        EXPECT_EQ(result.outcome.kind, Outcome::Format);
        EXPECT_EQ(result.message, message);
        // The subject line is reported before the count is read, so it arrives even though the
        // file is refused.
        EXPECT_EQ(result.log, Log{subject("1043 Petrov", "1043")});
    }
}

// One number through the response time of a one-record file, where all 32 bits are kept.
std::optional<int32_t> readNumber(const std::string& token)
{
    // The token stands where the response time is read, and " 0 0" completes the record. A valid
    // token thus gives a successful read, and an error can only come from the token.
    const Read result = readData(Head + "1\r\nT\r\n1 0 0\r\n" + token + " 0 0\r\n");
    // A token that is not a number must fail in exactly one way, with code 106 and its message;
    // the caller then sees nullopt, which is distinct from a token that reads as 0.
    if (result.outcome.kind != Outcome::Success) {
        EXPECT_EQ(describe(result.outcome), "InOutError 106");
        EXPECT_EQ(result.message, "Invalid numeric input");
        return std::nullopt;
    }
    // Subject, task, title, attempt and response: the response is the last line of the log, from
    // which the number is taken back.
    EXPECT_EQ(result.log.size(), 5u);
    int t = 0, a = 0, i = 0, number = 0, flag = 0;
    // Wider than the value needs, to match %lld. The text was printed from an int32_t, so the cast
    // below loses nothing.
    long long time = 0;
    EXPECT_EQ(std::sscanf(result.log.back().c_str(), "response %d %d %d %lld %d %d", &t, &a, &i, &time, &number, &flag), 6);
    return static_cast<int32_t>(time);
}

TEST(NumberSyntax, ValidNumbers)
{
    // Decimal numbers must fit a signed 32-bit integer, but hexadecimal ones may use all 32 bits
    // and are taken as a bit pattern: $FFFFFFFF is -1 and $80000000 is INT32_MIN. Leading zeros
    // after a prefix do not count against the eight digits, so 0x00000000FFFFFFFF is valid too.
    const std::vector<std::pair<std::string, int32_t>> rows = {
        {"0", 0}, {"+5", 5}, {"-7", -7}, {"007", 7}, {"-0", 0},
        {"2147483647", INT32_MAX}, {"+2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"-000000000000000000000000002147", -2147},
        {"$1F", 31}, {"x1f", 31}, {"X1F", 31}, {"0x1F", 31}, {"0X1f", 31}, {"$aBc", 0xABC},
        {"$0000000001F", 31}, {"0x00000000FFFFFFFF", -1}, {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN}, {"x7FFFFFFF", INT32_MAX}, {"0x0", 0}, {"$00000000000", 0},
    };
    for (const auto& [token, value] : rows) {
        SCOPED_TRACE(token);
        EXPECT_EQ(readNumber(token), std::optional<int32_t>(value));
    }
}

TEST(NumberSyntax, InvalidNumbersFailWithCode106)
{
    // The limits are missed by one in 2147483648 and -2147483649, and $100000000 needs 33 bits. A
    // sign is refused both before and after a hexadecimal prefix, a prefix or sign without digits
    // is no number, and one wrong character spoils the whole token: "1a" does not read as 1.
    const std::vector<std::string> tokens = {
        "-$1F", "+$1F", "-x1", "+0x1", "2147483648", "-2147483649", "+2147483648",
        "99999999999999999999", "$100000000", "x123456789", "$", "x", "X", "0x", "0X", "+", "-",
        "--1", "+-1", "1a", "12-3", "$1G", "0x-1", "$-1", "1.5", "1,5", "00x1", "0x$1", "1e3",
        "\xc0", "\x7f", "$\xff", "'1'",
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        EXPECT_EQ(readNumber(token), std::nullopt);
    }
}

// The first MaxTextLength - 1 characters of a longer text and "…".
std::string cutText(char c, std::size_t length)
{
    // A text of exactly MaxTextLength is kept whole; cutting starts one character later.
    if (length <= MaxTextLength)
        return std::string(length, c);
    // The ellipsis takes one byte in the code page, so a cut text is exactly MaxTextLength bytes
    // long.
    return std::string(MaxTextLength - 1, c) + Cp1251Ellipsis;
}

TEST(ReadResultsData, TenMegabyteSingleLine)
{
    // There is no line end, so the whole content is the subject line. The stem is then empty and
    // the task count reads as 0, which leaves a single call.
    const std::string line(10 * 1024 * 1024, 'a');
    const Read result = readData(line);
    EXPECT_EQ(result.outcome.kind, Outcome::Success);
    // Must be fatal, since the next line indexes the log.
    ASSERT_EQ(result.log.size(), 1u);
    EXPECT_EQ(result.log[0], subject(cutText('a', line.size()), ""));
}

// Every text line is read to its end whatever its length, but a text longer than
// MaxTextLength keeps only its start and "…"; what follows the line reads as usual.
TEST(ReadResultsData, LongTextsAreCutWithAnEllipsis)
{
    // The lengths lie on both sides of the limit and on it, with an empty line and a very long one
    // as extremes. The braced list needs a single element type, hence the explicit std::size_t.
    for (const std::size_t length : {std::size_t{0}, MaxTextLength - 1, MaxTextLength, MaxTextLength + 1,
                                     std::size_t{3} * 1024 * 1024}) {
        SCOPED_TRACE(length);
        // Each text line has its own letter, so a text that ends up in the wrong call is
        // recognisable. The h line is the third one and must not appear in any call.
        const std::string bytes = std::string(length, 's') + "\r\n" + std::string(length, 'f') + "\r\n"
            + std::string(length, 'h') + "\r\n1\r\n" + std::string(length, 't') + "\r\n1 0 0\r\n5 6 1\r\n";
        const Read result = readData(bytes);
        EXPECT_EQ(describe(result.outcome), "success");
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ(result.log, (Log{subject(cutText('s', length), cutText('f', length)), task(1),
                                   title(1, cutText('t', length)), attempt(1, 1), response(1, 1, 1, 5, 6, 1)}));
    }
    // The mark is the code page's ellipsis.
    EXPECT_EQ(decodeCp1251(cutText('a', MaxTextLength + 1)), std::string(MaxTextLength - 1, 'a') + "…");
}

TEST(ReadResultsData, TenThousandDigitsOfZerosAreCutAfter32)
{
    // The task count reads the first 32 zeros; the rest of line 4 is skipped unread.
    const Read result = readData(Head + std::string(9999, '0') + "3\r\nT\r\n");
    EXPECT_EQ(describe(result.outcome), "success");
    EXPECT_EQ(result.log, Log{subject("1043 Petrov", "1043")});
}

TEST(ReadResultsData, NothingBeyondCtrlZIsRead)
{
    // The same content with and without garbage after a Ctrl-Z reads the same.
    const std::string content = Head + "1\r\nT\r\n2 0 0\r\n100 1 0\r\n";
    const Read plain = readData(content);
    // The text after the mark holds words that would fail with code 106 if they were read. It is a
    // separate literal because "\x1a200" would be a single escape.
    const Read marked = readData(content + "\x1a" + "200 bad bad\r\n\x1a\x1a");
    EXPECT_EQ(describe(marked.outcome), "success");
    EXPECT_EQ(marked.log, plain.log);
    EXPECT_EQ(marked.log.back(), response(1, 1, 2, 0, 0, 0));
}

TEST(InOutError, MessagesByCode)
{
    // Codes without a text of their own, 0 among them, fall back to "I/O error" and the number.
    const std::map<int, std::string> messages = {
        {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {32, "I/O error 32"}, {0, "I/O error 0"}, {1117, "I/O error 1117"},
    };
    for (const auto& [code, message] : messages) {
        const InOutError error(code);
        EXPECT_EQ(error.code(), code);
        // Compares the characters; EXPECT_EQ would compare two pointers.
        EXPECT_STREQ(error.what(), message.c_str());
    }
}

using ReadResultsFile = vizode::testsupport::TemporaryFolder;

TEST_F(ReadResultsFile, ReadsTheFileLikeItsBytes)
{
    const std::string bytes = successCases().front().bytes;
    // The name holds Cyrillic letters and a blank, so the path handling is tested along with the
    // content.
    const std::string path = write("Иванов И.И.txt", bytes);
    const Read fromFile = readFile(path);
    EXPECT_EQ(describe(fromFile.outcome), "success");
    EXPECT_EQ(fromFile.log, readData(bytes).log);
    // Compared with the table too: the check above alone would pass if both ways of reading went
    // wrong alike.
    EXPECT_EQ(fromFile.log, successCases().front().log);
}

#ifndef _WIN32
// The peak resident memory of this process from now on, in bytes.
class PeakMemory {
public:
    // Create the object directly before the work to be measured. The temporary stream is closed at
    // the end of its statement, so the reset has been written before the starting size is read.
    PeakMemory()
    {
        // Writing 5 resets the peak to the present resident size.
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = statusValue("VmRSS:");
    }
    // VmHWM is a high-water mark, so memory that the work has already freed again still counts.
    std::size_t growth() const { return statusValue("VmHWM:") - m_start; }

private:
    // Goes through the status file word by word until the key, colon included, and takes the
    // number after it. The kernel gives kilobytes: "VmRSS: 5120 kB" returns 5242880.
    static std::size_t statusValue(const std::string& key)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == key) {
                std::size_t kilobytes = 0;
                status >> kilobytes;
                return kilobytes * 1024;
            }
        }
        // A missing key is recorded as a test failure, since the 0 returned here would make the
        // growth figure meaningless.
        ADD_FAILURE() << key << " missing from /proc/self/status";
        return 0;
    }
    std::size_t m_start = 0;
};
#endif

// A file with a 50 MB subject line: read to its end, the text cut, and no more memory
// taken than the file's bytes and a margin (the texts kept are small).
TEST_F(ReadResultsFile, FiftyMegabyteLineKeepsMemoryBounded)
{
    const std::size_t lineLength = 50 * 1024 * 1024;
    // The file is written in its own block so that the stream is flushed and closed before the
    // size is taken and the file is read.
    const fs::path path = m_folder / "long.txt";
    {
        // Binary mode keeps "\r\n" as two bytes on Windows as well.
        std::ofstream out(path, std::ios::binary);
        // Written in blocks of 1 MB, 50 in all, so that the test itself never holds the whole line
        // in memory.
        const std::string block(1024 * 1024, '\xC0');
        for (std::size_t written = 0; written < lineLength; written += block.size())
            out << block;
        out << "\r\n1043\r\nheader\r\n1\r\nT\r\n1 0 0\r\n100 1 0\r\n";
    }
    const std::size_t fileSize = fs::file_size(path);

#ifndef _WIN32 // the peak is measured where the system lets it be reset
    // Made after the file is written, so that only the read is measured.
    const PeakMemory peak;
#endif
    const Read result = readFile(path.string());
#ifndef _WIN32
    // Taken before the comparisons below, whose own strings and logs would otherwise be able to
    // raise the peak.
    const std::size_t growth = peak.growth();
#endif

    EXPECT_EQ(describe(result.outcome), "success");
    EXPECT_EQ(result.log, (Log{subject(cutText('\xC0', lineLength), "1043"), task(1), title(1, "T"),
                               attempt(1, 1), response(1, 1, 1, 100, 1, 0)}));
#ifndef _WIN32
    // For this file the bound is about 50 + 12.5 + 8 = 70.5 MB. One copy of the content fits under
    // it, a second full copy (100 MB) does not.
    EXPECT_LE(growth, fileSize + fileSize / 4 + 8 * 1024 * 1024) << "file of " << fileSize << " bytes";
#else
    (void)fileSize;
#endif
}

TEST_F(ReadResultsFile, EmptyFile)
{
    const Read result = readFile(write("empty.txt", ""));
    EXPECT_EQ(describe(result.outcome), "success");
    // An empty file is no error: the subject call still comes, with two empty texts.
    EXPECT_EQ(result.log, Log{subject("", "")});
}

TEST_F(ReadResultsFile, ContentErrorsComeThroughTheFile)
{
    const Read result = readFile(write("bad.txt", Head + "-$1F\r\n"));
    EXPECT_EQ(describe(result.outcome), "InOutError 106");
    EXPECT_EQ(result.log, Log{subject("1043 Petrov", "1043")});
}

// Code 2 is for a missing name in a folder that exists. Code 3 is for a path that cannot be
// followed: a missing folder, a file used as a folder, or a name of 300 characters, longer than
// file systems commonly allow. Code 5 is for a folder opened as if it were a file.
TEST_F(ReadResultsFile, OpenFailuresMapToTheirCodes)
{
    const std::string file = write("present.txt", "x\r\n");
    fs::create_directory(m_folder / "folder.txt");
    const std::vector<std::pair<std::string, int>> rows = {
        {(m_folder / "missing.txt").string(), 2},
        {(m_folder / "no such folder" / "missing.txt").string(), 3},
        {file + "/inside.txt", 3},
        {(m_folder / "folder.txt").string(), 5},
        {(m_folder).string(), 5},
        {(m_folder / std::string(300, 'n')).string(), 3},
    };
    for (const auto& [path, code] : rows) {
        SCOPED_TRACE(path);
        const Read result = readFile(path);
        EXPECT_EQ(describe(result.outcome), describe(ioError(code))) << result.message;
        // Even an empty file causes a subject call, so an empty log shows that the failure came
        // before any content was read.
        EXPECT_TRUE(result.log.empty());
    }
}

// Run as a user the permissions bind (nobody, when the tests run as root): a file without
// read permission and a file in a folder without search permission are both refused as
// "File access denied"; a file open to all is the control that the user reaches the folder.
TEST_F(ReadResultsFile, NoReadPermission)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows file's permissions cannot take its reading away";
#endif
    // Others need read and search permission here, or the unprivileged user would fail at the
    // outer folder and the refusals below would prove nothing about the files.
    fs::permissions(m_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    const std::string open = write("open.txt", "x\r\n");
    fs::permissions(open, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
            | fs::perms::others_read);
    const std::string locked = write("locked.txt", "x\r\n");
    // Takes the permissions from the owner too. Root is not bound by them, which is why the reads
    // below run as another user.
    fs::permissions(locked, fs::perms::none);
    fs::create_directory(m_folder / "closed");
    const std::string inClosed = (m_folder / "closed" / "inside.txt").string();
    std::ofstream(inClosed) << "x\r\n";
    // The file itself is open to everyone, so only the closed folder around it can cause the
    // refusal.
    fs::permissions(inClosed, fs::perms::all);
    // Must come after the file has been created and its permissions set, because without search
    // permission an ordinary owner cannot reach it either.
    fs::permissions(m_folder / "closed", fs::perms::none);
    const Read asOwner = readFile(open);
    // Built in the same form as the text the callback below returns; on success the message is
    // empty and the text ends with a blank. The control row compares the other user's result with
    // this one.
    const std::string openOutcome = describe(asOwner.outcome) + " " + asOwner.message;
    ASSERT_NE(describe(asOwner.outcome), "InOutError 5");

    const std::vector<std::pair<std::string, std::string>> rows = {
        {open, openOutcome},
        {locked, "InOutError 5 File access denied"},
        {inClosed, "InOutError 5 File access denied"},
    };
    for (const auto& [path, expected] : rows) {
        SCOPED_TRACE(path);
        std::string failure;
        // The outcome travels back as one string. An empty optional means that the run as the
        // other user did not work, with the reason in failure, and says nothing about the reader.
        const std::optional<std::string> seen = vizode::testsupport::runAsUnprivilegedUser(
            [&path] {
                const Read result = readFile(path);
                return describe(result.outcome) + " " + result.message;
            },
            failure);
        ASSERT_TRUE(seen) << failure;
        EXPECT_EQ(*seen, expected);
    }
    // Opens the folder again so that its owner can list and remove what is in it.
    fs::permissions(m_folder / "closed", fs::perms::owner_all);
}

TEST_F(ReadResultsFile, TooManyOpenFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit of open files that a process can lower";
#else
    const std::string path = write("present.txt", "x\r\n");
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit none = original;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. Descriptors already open keep working, but no new one can be had.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const Read result = readFile(path);
    // Restored right after the read and before its results are checked, because anything that
    // opens a file would fail until then.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    EXPECT_EQ(describe(result.outcome), "InOutError 4");
    EXPECT_EQ(result.message, "Too many open files");
#endif
}

TEST(DecodeCp1251, UnmappedByteAndWholeTexts)
{
    // Byte 0x98 has no character in the code page and decodes to U+FFFD, which is EF BF BD in
    // UTF-8.
    EXPECT_EQ(decodeCp1251("\x98"), "\xEF\xBF\xBD");
    EXPECT_EQ(decodeCp1251(""), "");
    // The length is passed because a plain literal would end at the zero byte; a zero inside a
    // text must not cut it short.
    EXPECT_EQ(decodeCp1251(std::string("a\0b", 3)), std::string("a\0b", 3));
    // The digit after \xD2 is written as \x31, since a plain 1 would be taken as a further digit
    // of the escape.
    EXPECT_EQ(decodeCp1251("\xC7\xE0\xE4\xE0\xED\xE8\xE5 1: \xD2\x31=47 N\xEF=1 \xCE\xF8.\xD6\xE2.=0"),
              "Задание 1: Т1=47 Nп=1 Ош.Цв.=0");
    EXPECT_EQ(decodeCp1251("\xA8\xB8\xB9\x96\x85"), "Ёё№–…");
    // Every byte decodes through the program's one code-page table.
    std::string all;
    // An int counter reaches 256 and ends the loop; an unsigned char would wrap to 0 and never do
    // so.
    for (int byte = 0; byte < 0x100; ++byte)
        all += static_cast<char>(byte);
    EXPECT_EQ(decodeCp1251(all), vizode::codepage::codePage1251ToUtf8(all));
}

// The samples beside the program: each must read whole, with three tasks whose titles
// agree with their records.
class SampleSink : public RecordingSink {
public:
    // The number of the last task started, not a count of the calls; with tasks numbered from 1 in
    // order the two agree.
    int tasks = 0;
    std::map<int, std::string> titles;
    // Keyed by task and attempt. The map's order, by task and then by attempt, is what the search
    // for a task's last attempt relies on.
    std::map<std::pair<int, int>, std::vector<ResponseRecord>> attempts;

    void taskStarted(int t) override { tasks = t; }
    // Decoded to UTF-8 at once, so that the titles compare directly with literals in this source.
    void taskTitleRead(int t, const std::string& taskTitle) override { titles[t] = decodeCp1251(taskTitle); }
    // The subscript alone creates an empty entry, so an attempt is known from its announcement and
    // not from its first response.
    void attemptFound(int t, int a) override { attempts[{t, a}]; }
    void responseRead(int t, int a, int i, const ResponseRecord& record) override
    {
        auto& records = attempts[{t, a}];
        // Responses must come numbered from 1 without gaps: before response i is stored, i - 1 are
        // there.
        EXPECT_EQ(static_cast<int>(records.size()), i - 1);
        records.push_back(record);
    }
};

// The number the person must pick at step i of task t in the samples, red numbers written
// negative: task 1 black 1 to 25, task 2 red 24 down to 1, task 3 black up and red down in
// turn (1, -24, 2, -23, ...).
int tableNumber(int t, int i)
{
    if (t == 1)
        return i;
    if (t == 2)
        return -(25 - i);
    // Odd steps go up and even steps go down: step 1 gives 1, step 2 gives -(25 - 1) = -24, step 3
    // gives 2 and step 4 gives -(25 - 2) = -23.
    return i % 2 ? (i + 1) / 2 : -(25 - i / 2);
}

TEST(Samples, EveryResultsFileReadsWithThreeTasks)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(VIZODE_SAMPLES_DIR))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // Without this an empty folder would pass, since the loop below would check nothing.
    ASSERT_GE(files.size(), 3u);
    int withCompanion = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        SampleSink sink;
        ASSERT_NO_THROW(readResultsFile(file.string(), sink));
        EXPECT_EQ(sink.tasks, 3);
        for (int t = 1; t <= 3; ++t) {
            SCOPED_TRACE(t);
            const std::string& taskTitle = sink.titles[t];
            // rfind with start position 0 can match only at the beginning, so this tests for a
            // prefix. A task that was never read has an empty title here and fails.
            EXPECT_EQ(taskTitle.rfind("Задание " + std::to_string(t) + ": Т" + std::to_string(t) + "=", 0), 0u) << taskTitle;
            int attemptsWithData = 0;
            for (int a = 1; a <= 3; ++a) {
                const auto found = sink.attempts.find({t, a});
                // An attempt whose count is 0 is never announced and so has no entry; that is
                // allowed.
                if (found == sink.attempts.end())
                    continue;
                ++attemptsWithData;
                const std::vector<ResponseRecord>& records = found->second;
                EXPECT_LE(records.size(), 60u);
                for (std::size_t i = 0; i < records.size(); ++i) {
                    const ResponseRecord& record = records[i];
                    // Times are in milliseconds, as the comparison with the mean in seconds
                    // further down shows.
                    EXPECT_GE(record.ResponseTime, 300);
                    EXPECT_LE(record.ResponseTime, 6000);
                    // A correct response picks the number the sequence asks for.
                    if (record.ErrorFlag == 0) {
                        // The index starts at 0 and the steps of the sequence at 1. Responses with
                        // the error flag set are left out, as they may hold any number.
                        EXPECT_EQ(record.PickedNumber, tableNumber(t, static_cast<int>(i) + 1)) << "response " << i + 1;
                    }
                }
            }
            // The blanks on both sides make the number match whole, so 1 is not found in a title
            // that says 12.
            EXPECT_NE(taskTitle.find(" Nп=" + std::to_string(attemptsWithData) + " "), std::string::npos) << taskTitle;
            // The mean response time in the title is that of the last attempt, in seconds.
            const auto last = std::find_if(sink.attempts.rbegin(), sink.attempts.rend(),
                                           [t](const auto& entry) { return entry.first.first == t; });
            ASSERT_NE(last, sink.attempts.rend());
            double sum = 0;
            for (const ResponseRecord& record : last->second)
                sum += record.ResponseTime;
            const std::size_t meanAt = taskTitle.find("Tcp=");
            ASSERT_NE(meanAt, std::string::npos) << taskTitle;
            // stod stops at the first character after the number, so the rest of the title does no
            // harm. The tolerance is just above 0.0005, the most by which a mean rounded to three
            // decimals can be off.
            EXPECT_NEAR(std::stod(taskTitle.substr(meanAt + 4)), sum / 1000 / last->second.size(), 0.0006) << taskTitle;
        }
        fs::path companion = file;
        companion.replace_extension(".rtf");
        // The companion is optional for a single sample, but the count after the loop wants at
        // least one in the folder.
        if (fs::exists(companion)) {
            ++withCompanion;
            std::ifstream in(companion, std::ios::binary);
            // Filled with zero bytes beforehand, so a file shorter than seven bytes cannot pass
            // the comparison.
            std::string head(7, '\0');
            in.read(head.data(), 7);
            EXPECT_EQ(head, "{\\rtf1\\");
        }
    }
    EXPECT_GE(withCompanion, 1);
}

} // namespace

namespace {

// Records the responses that lie past the end of the data.
class PastEndSink : public ResultsSink {
public:
    // One entry "task attempt response" for each record reported missing, in the order of the
    // reports.
    std::vector<std::string> pastEnd;
    void subjectRead(const std::string&, const std::string&) override {}
    void taskStarted(int) override {}
    void taskTitleRead(int, const std::string&) override {}
    void attemptFound(int, int) override {}
    void responseRead(int, int, int, const ResponseRecord&) override {}
    // RecordingSink does without this override, so the interface has a default for it, and the
    // logs of the tables above do not show these reports.
    void recordPastEnd(int t, int a, int i) override
    {
        pastEnd.push_back(std::to_string(t) + " " + std::to_string(a) + " " + std::to_string(i));
    }
};

TEST(ResultsReaderPastEnd, RecordsBeyondTheDataAreReported)
{
    // The counts "3 1 0" announce four records: 1 1 1 to 1 1 3 and then 1 2 1. Each case supplies
    // some of them.
    const std::string head = "s\r\nstem\r\n\r\n1\r\nT\r\n3 1 0\r\n";
    // With two records present, the third of attempt 1 and the only one of attempt 2 are reported,
    // hence "1 1 3" and "1 2 1". In the last case "400" starts the fourth record, so it counts as
    // present although its other two numbers are missing.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {head + "100 1 0\r\n200 2 0\r\n300 3 0\r\n400 4 1\r\n", {}},
        {head + "100 1 0\r\n200 2 0\r\n", {"1 1 3", "1 2 1"}},
        {head + "100 1 0\r\n200 2 0\r\n\r\n  \r\n", {"1 1 3", "1 2 1"}}, // blank lines are no record
        {head + "100 1 0\r\n\x1A" "200 2 0\r\n300 3 0\r\n400 4 1\r\n", {"1 1 2", "1 1 3", "1 2 1"}}, // Ctrl-Z ends the data
        {head + "100 1 0\r\n200 2 0\r\n300 3 0\r\n400", {}}, // a record begun is not missing
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes);
        // A new sink for each case, so that reports do not carry over into the next.
        PastEndSink sink;
        readResultsData(bytes, sink);
        EXPECT_EQ(sink.pastEnd, expected);
    }
}

} // namespace
