/*
 * Builds the lines of the per-person table as strings, keeping nothing between calls. A row begins
 * as one empty field per entry of Headings and is filled by position, so a figure that is absent
 * leaves its column blank. Figures with a decimal mark pass through decimalText before csvRow
 * quotes and joins the fields.
 */
#include "PersonTable.h"

#include "Indices.h"

#include <array>
#include <optional>
#include <vector>

namespace vizode::batch {

namespace {

// The numeric positions in personTableRow follow this order, so moving a heading means changing
// them too. The warning must stay last: the rank headings go in before the final entry.
constexpr std::array<const char*, 25> Headings = {
    "Файл", "Испытуемый", "Основа имени", "Состояние", "T1, с", "T2, с", "T3, с", "Переключение, с",
    "Ошибок 1", "Ошибок 2", "Ошибок 3", "Ошибок цвета 1", "Ошибок последовательности 1", "Ошибок цвета 2",
    "Ошибок последовательности 2", "Ошибок цвета 3", "Ошибок последовательности 3", "Среднее 1, мс",
    "Среднее 2, мс", "Среднее 3, мс", "V 1, %", "V 2, %", "V 3, %", "Темп 3, %", "Предупреждение"};

using Fields = std::vector<std::string>;

// Seconds with three decimals: the table is read by programs.
std::string seconds(const std::optional<int64_t>& milliseconds, const CsvForm& form)
{
    return milliseconds ? decimalText(report::formatSeconds(*milliseconds, 3), form) : std::string();
}

} // namespace

std::string personTableHead(const CsvForm& form)
{
    Fields fields(Headings.begin(), Headings.end());
    // The head now has 29 fields against 25 in the rows below; they line up only once four ranks
    // are inserted at position 24.
    fields.insert(fields.end() - 1, std::begin(RankHeadings), std::end(RankHeadings));
    return "\xEF\xBB\xBF" + csvRow(fields, form);
}

std::string personTableRow(const std::string& file, const report::Examination& examination,
                           const std::string& state, const std::set<std::pair<int, int>>& pastEnd,
                           const CsvForm& form)
{
    const report::ExaminationIndices indices = report::examinationIndices(examination);
    Fields fields(Headings.size());
    bool warned = false;
    fields[0] = file;
    fields[1] = examination.subjectLine;
    fields[2] = examination.fileStem;
    fields[3] = state;
    for (int t = 1; t <= 3; ++t) {
        const std::size_t k = static_cast<std::size_t>(t - 1);
        fields[4 + k] = seconds(indices.taskTime(t), form);
        const report::AttemptIndices* last = indices.lastAttempt(t);
        if (!last)
            continue;
        // One flagged task is enough to warn for the whole row; a flagged earlier attempt does not
        // count.
        warned = warned || pastEnd.count({t, last->attempt}) != 0;
        fields[8 + k] = std::to_string(last->figures.wrongResponses);
        // Colour and sequence counts alternate, hence the step of two: task 2 (k = 1) fills 13 and
        // 14.
        fields[11 + 2 * k] = std::to_string(last->errors.colour);
        fields[12 + 2 * k] = std::to_string(last->errors.sequence);
        fields[17 + k] = decimalText(report::formatNumber(last->figures.mean, 2), form);
        if (last->figures.coefficientOfVariation)
            fields[20 + k] = decimalText(report::formatPercent(*last->figures.coefficientOfVariation), form);
    }
    fields[7] = seconds(indices.switchingTime, form);
    if (const report::AttemptIndices* last = indices.lastAttempt(3); last && last->paceChangeTenths)
        fields[23] = decimalText(report::formatTenths(*last->paceChangeTenths), form);
    if (warned)
        fields[24] = PastEndWarning;
    return csvRow(fields, form);
}

std::string personTableFailedRow(const std::string& file, const std::string& message, const CsvForm& form)
{
    Fields fields(Headings.size());
    fields[0] = file;
    // The message takes the state column, where a row that was read has its state.
    fields[3] = message;
    return csvRow(fields, form);
}

} // namespace vizode::batch
