#include "ResultsReader.h"

#include <CodePage1251.h>

#include "ReaderFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>

namespace vizode::results {

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
// Ctrl-Z: the old end-of-file mark of text files; nothing after it is data.
constexpr char EndOfFileMark = 26;
// The runtime reads at most this many characters as the text of one number; a longer run
// of non-blank characters is cut and its remainder read as the next number.
constexpr std::size_t MaxNumberTextLength = 32;
// The charts show three tasks; a file announcing more is refused before any is read.
constexpr int MaxTaskCount = 3;
constexpr int AttemptsPerTask = 3;

constexpr int InvalidNumericInput = 106;

std::string inOutMessage(int code)
{
    switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
    }
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits after the prefix: a 32-bit pattern, so at most eight significant
// digits, and 80000000 and above stand for negative numbers.
std::optional<int32_t> parseHexadecimal(std::string_view digits)
{
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    int significantDigits = 0;
    for (char c : digits) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        if (value == 0 && digit == 0)
            continue;
        if (++significantDigits > 8)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

// Optional sign and decimal digits within the 32-bit signed range.
std::optional<int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The text of one number: either a signed decimal or one of the hexadecimal prefixes
// "$", "x", "X", "0x", "0X" with its digits. A sign never combines with a prefix.
std::optional<int32_t> parseInteger(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        return parseHexadecimal(text.substr(2));
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return parseHexadecimal(text.substr(1));
    return parseDecimal(text);
}

// Sequential text input over the bytes of a results file, with the runtime's rules for
// text files: a line ends at a carriage return (a line feed right after it belongs to the
// line end; a lone line feed is an ordinary character), the data end at the first Ctrl-Z,
// and reading past the end gives empty lines and zeros instead of an error.
//
// It does not report failures by itself: a number that breaks the syntax is returned as
// empty, so that the caller can finish the line before it fails.
class TextInput {
public:
    explicit TextInput(std::string_view bytes)
        : m_data(bytes.substr(0, bytes.find(EndOfFileMark)))
    {
    }

    // Everything up to the next carriage return; the line end goes with the line. Only
    // the first MaxTextLength characters are kept: a longer text is cut with "…".
    std::string readLine()
    {
        const std::size_t end = std::min(m_data.find(CarriageReturn, m_position), m_data.size());
        const std::size_t length = end - m_position;
        std::string line(m_data.substr(m_position, std::min(length, MaxTextLength)));
        if (length > MaxTextLength)
            line.back() = Cp1251Ellipsis;
        m_position = end;
        skipRestOfLine();
        return line;
    }

    // 1. Pass over blanks and control characters, line ends included.
    // 2. Take up to 32 non-blank characters; the character after them stays unread.
    // 3. Parse them; the end of data while passing blanks reads as 0.
    std::optional<int32_t> readInteger()
    {
        while (m_position < m_data.size() && isBlank(m_data[m_position]))
            ++m_position;
        if (m_position == m_data.size())
            return 0;
        const std::size_t start = m_position;
        while (m_position < m_data.size() && !isBlank(m_data[m_position])
               && m_position - start < MaxNumberTextLength)
            ++m_position;
        return parseInteger(m_data.substr(start, m_position - start));
    }

    // Whether only blanks are left: every further number reads as 0.
    bool atEnd() const
    {
        for (std::size_t p = m_position; p < m_data.size(); ++p)
            if (!isBlank(m_data[p]))
                return false;
        return true;
    }

    // Up to and including the next carriage return and a line feed directly after it.
    void skipRestOfLine()
    {
        const std::size_t lineEnd = m_data.find(CarriageReturn, m_position);
        if (lineEnd == std::string_view::npos) {
            m_position = m_data.size();
            return;
        }
        m_position = lineEnd + 1;
        if (m_position < m_data.size() && m_data[m_position] == LineFeed)
            ++m_position;
    }

private:
    std::string_view m_data;
    std::size_t m_position = 0;
};

// Reads a line of N numbers and skips its rest. A bad number fails the whole line, but
// only after all its reads and the skip have run, so that the input stands where the
// runtime would leave it; none of the line's values is handed on.
template <std::size_t N>
std::array<int32_t, N> readNumberLine(TextInput& input)
{
    std::array<int32_t, N> values{};
    bool failed = false;
    for (int32_t& value : values) {
        const std::optional<int32_t> read = input.readInteger();
        failed = failed || !read;
        value = read.value_or(0);
    }
    input.skipRestOfLine();
    if (failed)
        throw InOutError(InvalidNumericInput);
    return values;
}

int lowByte(int32_t value) { return static_cast<int>(static_cast<uint32_t>(value) & 0xFF); }

std::string tooManyTasksMessage(int taskCount)
{
    const int lastTwo = taskCount % 100;
    const int last = taskCount % 10;
    const char* noun = "заданий";
    if (last == 1 && lastTwo != 11)
        noun = "задание";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        noun = "задания";
    return "Файл содержит " + std::to_string(taskCount) + " " + noun
        + "; программа показывает не более трёх.";
}

} // namespace

InOutError::InOutError(int code)
    : errors::UserError(inOutMessage(code))
    , m_code(code)
{
}

// The file is read in file order in one pass:
// 1. lines 1 and 2 are the subject line and the file stem, line 3 is skipped, line 4
//    holds the task count (its low 8 bits);
// 2. per task: the title line, then a line of three attempt counts (low 8 bits each),
//    then the records of attempt 1, 2 and 3, one line of three numbers each.
void readResultsData(std::string_view bytes, ResultsSink& sink)
{
    TextInput input(bytes);

    const std::string subjectLine = input.readLine();
    const std::string fileStem = input.readLine();
    sink.subjectRead(subjectLine, fileStem);
    input.skipRestOfLine();
    const int taskCount = lowByte(readNumberLine<1>(input)[0]);
    if (taskCount > MaxTaskCount)
        throw ResultsFormatError(tooManyTasksMessage(taskCount));

    for (int t = 1; t <= taskCount; ++t) {
        sink.taskStarted(t);
        sink.taskTitleRead(t, input.readLine());
        const std::array<int32_t, AttemptsPerTask> attemptCounts = readNumberLine<AttemptsPerTask>(input);
        for (int a = 1; a <= AttemptsPerTask; ++a) {
            const int count = lowByte(attemptCounts[a - 1]);
            if (count == 0)
                continue;
            sink.attemptFound(t, a);
            for (int i = 1; i <= count; ++i) {
                if (input.atEnd())
                    sink.recordPastEnd(t, a, i);
                const std::array<int32_t, 3> fields = readNumberLine<3>(input);
                ResponseRecord record;
                record.ResponseTime = fields[0];
                record.PickedNumber = fields[1];
                record.ErrorFlag = static_cast<uint8_t>(lowByte(fields[2]));
                sink.responseRead(t, a, i, record);
            }
        }
    }
}

void readResultsFile(const std::string& path, ResultsSink& sink)
{
    const std::string content = readerfile::readWholeFile(path);
    readResultsData(content, sink);
}

std::string decodeCp1251(std::string_view bytes)
{
    return codepage::codePage1251ToUtf8(bytes);
}

int SequenceLabel(int t, int i)
{
    switch (t) {
    case 1:
        return i;
    case 2:
        // The red numbers are counted down from 25 and shown negative; the rule goes
        // on past 25 responses (26 gives 0, 27 gives 1).
        return i - 26;
    case 3:
        // Red and black alternate: odd steps are red numbers from 25 down, even steps
        // black numbers from 1 up.
        return i % 2 != 0 ? (i + 1) / 2 - 26 : i / 2;
    default:
        throw std::out_of_range("task index");
    }
}

} // namespace vizode::results
