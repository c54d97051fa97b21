#pragma once
// Two examinations side by side: every index of the group list (GroupIndices) for an
// earlier examination A and a later one B, the difference B - A and the change in per
// cent, with the two subject lines and whether they name different people. Standard
// library only; comparing two people is allowed, and the note says so, never silently.
//
// The rules, each stated once here and in the README's section on the indices:
// - Difference = B - A, only when both have the value. Change in per cent = (B - A) / A
//   x 100, one decimal, only when A is positive: a per cent of nothing or of a negative
//   amount says nothing (the same rule as attempt to attempt).
// - Whole-valued indices (times, counts, pace in tenths) compare exactly, rounded half
//   away from zero; the mean response time and V are real numbers.
// - Different people: the first words of the two subject lines differ (the first word
//   holds the person's code). Words are separated by spaces, tabs and the other ASCII
//   white space and by the no-break space; leading white space is skipped; the words are
//   compared exactly as written, letter case included ("a12" is not "A12"). A subject
//   line without any word names nobody, so it is never taken for the same person.

#include "GroupStatistics.h"
#include "Indices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vizode::report {

struct ComparedIndex {
    GroupIndex index;
    std::optional<double> a, b;
    std::optional<double> difference;   // b - a
    std::optional<double> percent;      // (b - a) / a x 100, a > 0
    // Whole-valued indices with both values: the exact difference and tenths of a per cent.
    std::optional<Change> exact;
};

struct Comparison {
    std::string subjectLineA, subjectLineB;
    std::vector<ComparedIndex> indices; // in the order of GroupIndices
    bool differentPeople = false;
    // The sentence shown above the table when the lines name different people, in Russian.
    std::optional<std::string> note;
};

// The first word of a subject line (UTF-8) by the rule above; empty when there is none.
std::string_view firstWord(std::string_view subjectLine);
bool namesDifferentPeople(std::string_view subjectLineA, std::string_view subjectLineB);

ComparedIndex compareIndex(GroupIndex index, std::optional<double> a, std::optional<double> b);
Comparison compareExaminations(const Examination& a, const Examination& b);
Comparison compareExaminations(const std::string& subjectLineA, const ExaminationIndices& a,
                               const std::string& subjectLineB, const ExaminationIndices& b);

} // namespace vizode::report
