/*
 * Builds the results text in memory: attempt() makes the responses that fill a Task, and
 * resultsBytes() turns the tasks into lines.
 */
#include "ResultsFile.h"

#include <algorithm>

namespace vizode::testsupport {

std::string resultsBytes(const std::string& subject, const std::string& stem, const std::vector<Task>& tasks)
{
    std::string bytes = subject + "\r\n" + stem + "\r\nheader\r\n" + std::to_string(tasks.size()) + "\r\n";
    for (const Task& task : tasks) {
        bytes += task.title + "\r\n";
        // Three counts are written even for fewer attempts: two attempts of 5 and 3 responses give
        // "5 3 0". A fourth attempt would add response lines without a count.
        for (std::size_t a = 0; a < 3; ++a)
            bytes += std::to_string(a < task.attempts.size() ? task.attempts[a].size() : 0) + (a < 2 ? " " : "\r\n");
        for (const auto& responses : task.attempts)
            for (const Response& r : responses)
                bytes += std::to_string(r.time) + " " + std::to_string(r.picked) + " " + std::to_string(r.error)
                       + "\r\n";
    }
    return bytes;
}

std::vector<Response> attempt(int n, int base, const std::vector<int>& wrong)
{
    std::vector<Response> responses;
    for (int i = 1; i <= n; ++i) {
        // Positions count from 1: attempt(3, 200, {2}) gives times 200, 300, 400 with the error
        // flag on the second.
        const bool isWrong = std::find(wrong.begin(), wrong.end(), i) != wrong.end();
        responses.push_back({base + 100 * (i - 1), i, isWrong ? 1 : 0});
    }
    return responses;
}

} // namespace vizode::testsupport
