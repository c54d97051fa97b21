/*
 * Builds the Comparison of two examinations from their indices and subject lines. The Examination
 * overload of compareExaminations computes the indices and hands over to the other, which runs
 * compareIndex over GroupIndices in order and then lets firstWord decide whether to add a note.
 * The functions share no state.
 */
#include "Comparison.h"

namespace vizode::report {

namespace {

// The length of the separator starting at `at`, 0 when a word character stands there.
std::size_t separatorLength(std::string_view text, std::size_t at)
{
    // Reads text[at] unchecked, so callers must keep `at` below the size.
    switch (text[at]) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return 1;
    default:
        break;
    }
    // The no-break space (U+00A0, C2 A0 in UTF-8): code page 1251 files carry it as A0.
    if (text.substr(at, 2) == "\xC2\xA0")
        return 2;
    return 0;
}

} // namespace

std::string_view firstWord(std::string_view subjectLine)
{
    std::size_t start = 0;
    while (start < subjectLine.size()) {
        const std::size_t skip = separatorLength(subjectLine, start);
        if (skip == 0)
            break;
        start += skip;
    }
    std::size_t end = start;
    // Steps by single bytes: in UTF-8 C2 only begins a character, so the no-break space cannot
    // match inside another letter. "  a12 x" gives start 2, end 5 and "a12", a view into the
    // caller's text.
    while (end < subjectLine.size() && separatorLength(subjectLine, end) == 0)
        ++end;
    return subjectLine.substr(start, end - start);
}

bool namesDifferentPeople(std::string_view subjectLineA, std::string_view subjectLineB)
{
    const std::string_view a = firstWord(subjectLineA);
    const std::string_view b = firstWord(subjectLineB);
    return a.empty() || b.empty() || a != b;
}

ComparedIndex compareIndex(GroupIndex index, std::optional<double> a, std::optional<double> b)
{
    ComparedIndex c{index, a, b, std::nullopt, std::nullopt, std::nullopt};
    if (!a || !b)
        return c;
    // Difference and per cent are derived from the exact change, so both forms agree: 125 tenths
    // become 12.5.
    if (isWholeValued(index.quantity)) {
        c.exact = change(static_cast<int64_t>(*a), static_cast<int64_t>(*b));
        c.difference = static_cast<double>(c.exact->difference);
        if (c.exact->percentTenths)
            c.percent = static_cast<double>(*c.exact->percentTenths) / 10.0;
        return c;
    }
    c.difference = *b - *a;
    // With A = 0 and B = 5 the difference is 5 and the per cent stays empty, which also avoids
    // dividing by zero.
    if (*a > 0)
        c.percent = *c.difference / *a * 100.0;
    return c;
}

Comparison compareExaminations(const std::string& subjectLineA, const ExaminationIndices& a,
                               const std::string& subjectLineB, const ExaminationIndices& b)
{
    Comparison comparison;
    comparison.subjectLineA = subjectLineA;
    comparison.subjectLineB = subjectLineB;
    for (const GroupIndex& index : GroupIndices)
        comparison.indices.push_back(compareIndex(index, indexValue(a, index), indexValue(b, index)));
    comparison.differentPeople = namesDifferentPeople(subjectLineA, subjectLineB);
    if (comparison.differentPeople) {
        const std::string_view wordA = firstWord(subjectLineA);
        const std::string_view wordB = firstWord(subjectLineB);
        if (wordA.empty() || wordB.empty())
            comparison.note = "Внимание: в строке испытуемого нет кода, поэтому не видно, один ли это человек.";
        else
            comparison.note = "Внимание: сравниваются разные испытуемые («" + std::string(wordA) + "» и «"
                + std::string(wordB) + "»).";
    }
    return comparison;
}

Comparison compareExaminations(const Examination& a, const Examination& b)
{
    return compareExaminations(a.subjectLine, examinationIndices(a), b.subjectLine, examinationIndices(b));
}

} // namespace vizode::report
