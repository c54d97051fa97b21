#include "PersonTable.h"

#include "BatchRun.h"
#include "Indices.h"

#include <array>
#include <cmath>
#include <optional>

namespace vizode::batch {

namespace {

constexpr std::array<const char*, 24> Headings = {
    "Файл", "Испытуемый", "Основа имени", "Состояние", "T1, с", "T2, с", "T3, с", "Переключение, с",
    "Ошибок 1", "Ошибок 2", "Ошибок 3", "Ошибок цвета 1", "Ошибок последовательности 1", "Ошибок цвета 2",
    "Ошибок последовательности 2", "Ошибок цвета 3", "Ошибок последовательности 3", "Среднее 1, мс",
    "Среднее 2, мс", "Среднее 3, мс", "V 1, %", "V 2, %", "V 3, %", "Темп 3, %"};

std::string joinedRow(const std::array<std::string, Headings.size()>& fields)
{
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += ',';
        row += csvField(fields[i]);
    }
    row += "\r\n";
    return row;
}

// Seconds with three decimals: the table is read by programs.
std::string seconds(const std::optional<int64_t>& milliseconds)
{
    return milliseconds ? report::formatSeconds(*milliseconds, 3) : std::string();
}

} // namespace

std::string personTableHead()
{
    std::array<std::string, Headings.size()> fields;
    for (std::size_t i = 0; i < Headings.size(); ++i)
        fields[i] = Headings[i];
    return "\xEF\xBB\xBF" + joinedRow(fields);
}

std::string personTableRow(const std::string& file, const report::Examination& examination,
                           const std::string& state)
{
    const report::ExaminationIndices indices = report::examinationIndices(examination);
    std::array<std::string, Headings.size()> fields;
    fields[0] = file;
    fields[1] = examination.subjectLine;
    fields[2] = examination.fileStem;
    fields[3] = state;
    for (int t = 1; t <= 3; ++t) {
        const std::size_t k = static_cast<std::size_t>(t - 1);
        fields[4 + k] = seconds(indices.taskTime(t));
        const report::AttemptIndices* last = indices.lastAttempt(t);
        if (!last)
            continue;
        fields[8 + k] = std::to_string(last->figures.wrongResponses);
        fields[11 + 2 * k] = std::to_string(last->errors.colour);
        fields[12 + 2 * k] = std::to_string(last->errors.sequence);
        fields[17 + k] = report::formatNumber(last->figures.mean, 2);
        if (last->figures.coefficientOfVariation)
            fields[20 + k] = report::formatPercent(*last->figures.coefficientOfVariation);
    }
    fields[7] = seconds(indices.switchingTime);
    if (const report::AttemptIndices* last = indices.lastAttempt(3); last && last->paceChangeTenths)
        fields[23] = report::formatTenths(*last->paceChangeTenths);
    return joinedRow(fields);
}

std::string personTableFailedRow(const std::string& file, const std::string& message)
{
    std::array<std::string, Headings.size()> fields;
    fields[0] = file;
    fields[3] = message;
    return joinedRow(fields);
}

} // namespace vizode::batch
