#pragma once
// Bytes of a results file built in a test: CR LF lines, texts given as code page 1251
// bytes, as the program that runs the examination writes them. Standard library only.

#include <string>
#include <vector>

namespace vizode::testsupport {

// One response line: time in ms, the picked number, the error flag.
struct Response {
    int time = 0;
    int picked = 0;
    int error = 0;
};

struct Task {
    std::string title;
    std::vector<std::vector<Response>> attempts; // up to three
};

// "Задание 1" and "Иванов И.И." in code page 1251.
inline const std::string Task1Cp1251 = "\xC7\xE0\xE4\xE0\xED\xE8\xE5 1";
inline const std::string SubjectCp1251 = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.";

// The subject line, the file stem, a header line, the task count, then per task its
// title, the three attempts' response counts and the responses.
std::string resultsBytes(const std::string& subject, const std::string& stem, const std::vector<Task>& tasks);

// n responses whose times start at base ms and grow by 100 ms, picked numbers 1..n;
// the responses at the positions listed in wrong (from 1) are marked as errors.
std::vector<Response> attempt(int n, int base, const std::vector<int>& wrong = {});

} // namespace vizode::testsupport
