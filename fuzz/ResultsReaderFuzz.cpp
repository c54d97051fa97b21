// Any bytes as a results file: the read ends in a result or in one of the two described
// errors (invalid numeric input, or a refusal of more than three tasks), and the sink sees
// the calls in file order: the subject first, then per task its start, its title, its
// attempts in increasing order and their responses numbered 1, 2, 3, ... Bytes after a
// Ctrl-Z never change what is read. A failed invariant aborts, which libFuzzer reports
// with the input.

#include "ResultsReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vizode::results;

namespace {

[[noreturn]] void violated(const char* what)
{
    std::fprintf(stderr, "results reader invariant broken: %s\n", what);
    std::abort();
}

void require(bool condition, const char* what)
{
    if (!condition)
        violated(what);
}

bool holdsLineEndOrEndMark(const std::string& text)
{
    return text.find('\r') != std::string::npos || text.find('\x1a') != std::string::npos;
}

// Checks the order of the calls as they come and keeps a transcript, so that two reads
// can be compared.
class OrderCheckingSink : public ResultsSink {
public:
    std::string transcript;

    void subjectRead(const std::string& subjectLine, const std::string& fileStem) override
    {
        require(!m_subjectSeen, "subject handed over twice");
        require(!holdsLineEndOrEndMark(subjectLine) && !holdsLineEndOrEndMark(fileStem),
                "a text line holds a carriage return or a Ctrl-Z");
        m_subjectSeen = true;
        transcript += "s" + subjectLine + '\r' + fileStem + '\r';
    }

    void taskStarted(int t) override
    {
        require(m_subjectSeen, "a task before the subject");
        require(t == m_task + 1 && t <= 3, "tasks out of order or beyond three");
        require(m_task == 0 || m_titleSeen, "a task started before the previous one had a title");
        finishAttempt();
        m_task = t;
        m_titleSeen = false;
        m_attempt = 0;
        transcript += "t" + std::to_string(t);
    }

    void taskTitleRead(int t, const std::string& taskTitle) override
    {
        require(t == m_task && !m_titleSeen, "a title outside its task");
        require(!holdsLineEndOrEndMark(taskTitle), "a title holds a carriage return or a Ctrl-Z");
        m_titleSeen = true;
        transcript += "T" + taskTitle + '\r';
    }

    void attemptFound(int t, int a) override
    {
        require(t == m_task && m_titleSeen, "an attempt outside its task");
        require(a > m_attempt && a <= 3, "attempts out of order or beyond three");
        finishAttempt();
        m_attempt = a;
        m_response = 0;
        transcript += "a" + std::to_string(a);
    }

    void responseRead(int t, int a, int i, const ResponseRecord& record) override
    {
        require(t == m_task && a == m_attempt && m_attempt > 0, "a response outside its attempt");
        require(i == m_response + 1 && i <= 255, "responses out of order or beyond 255");
        m_response = i;
        transcript += "r" + std::to_string(i) + ' ' + std::to_string(record.ResponseTime) + ' '
            + std::to_string(record.PickedNumber) + ' ' + std::to_string(record.ErrorFlag);
    }

    // After a successful read every attempt announced got at least one response and every
    // task its title.
    void checkComplete()
    {
        require(m_subjectSeen, "a successful read without a subject");
        require(m_task == 0 || m_titleSeen, "a successful read left a task without a title");
        finishAttempt();
    }

private:
    void finishAttempt()
    {
        require(m_attempt == 0 || m_response > 0, "an attempt announced without responses");
    }

    bool m_subjectSeen = false;
    bool m_titleSeen = false;
    int m_task = 0;
    int m_attempt = 0;
    int m_response = 0;
};

// The transcript of one read, with the way it ended.
std::string readWithChecks(std::string_view bytes)
{
    OrderCheckingSink sink;
    std::string ending;
    try {
        readResultsData(bytes, sink);
        sink.checkComplete();
        ending = "ok";
    } catch (const InOutError& error) {
        require(error.code() == 106, "an input/output error other than invalid numeric input");
        require(std::string_view(error.what()) == "Invalid numeric input", "wrong message for code 106");
        ending = "106";
    } catch (const ResultsFormatError& error) {
        require(std::string_view(error.what()).starts_with("Файл содержит "),
                "a refusal without its explanation");
        ending = "refused";
    }
    return sink.transcript + '|' + ending;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string first = readWithChecks(bytes);

    // Nothing after a Ctrl-Z is data: garbage behind one must read exactly the same.
    std::string marked(bytes);
    marked += "\x1a" "-$1F x\r\n9 9 9\r\n";
    require(readWithChecks(marked) == first, "bytes after a Ctrl-Z changed the read");

    // The code page conversion never fails and gives one or more UTF-8 bytes per byte.
    const std::string decoded = decodeCp1251(bytes);
    require(decoded.size() >= bytes.size() && decoded.size() <= 3 * bytes.size(),
            "code page 1251 text of an unexpected length");
    return 0;
}
