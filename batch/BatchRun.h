#pragma once
// vizode-batch: many results files in one command. For each file, the two chart
// pictures and the PDF report in the output folder; for all of them, one CSV table of
// the figures and one of the method's indices with a row per person. Files run in
// parallel on worker threads; what is written does not depend on their number: CSV rows
// and messages come out in the order of the files.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vizode::batch {

struct BatchOptions {
    QStringList paths;   // results files and folders, as given
    QString outDir;      // where the pictures and reports go
    bool gif = true;
    bool pdf = true;
    QString csvFile;     // empty: no table
    QString tableFile;   // empty: no table of one row per person
    QString summaryFile; // empty: no group report PDF
    QStringList compare; // --compare A B: the two results files, and nothing else is done
    bool excel = false;  // both tables with ";" and a decimal comma
    int jobs = 1;
    bool force = false;  // replace existing outputs
    bool help = false;
    bool version = false;
};

// The result of reading the command line: options, or the message of a wrong usage.
struct ParsedOptions {
    std::optional<BatchOptions> options;
    QString error;
};

// arguments without the program name; defaultOutDir and defaultJobs fill what is not given.
ParsedOptions parseOptions(const QStringList& arguments, const QString& defaultOutDir, int defaultJobs);

QString usageText();

// A list of file paths kept compactly for runs of many files: each path once, as its
// bytes on disk, all back to back, instead of a string object apiece; the files of a
// folder keep only their names, the folder's path is kept once.
class ResultsFileList {
public:
    void append(const QString& path);
    // A folder whose files follow: its path, up to the separator before the names.
    void beginFolder(const QString& prefix);
    // A file of the folder begun last, by its name.
    void appendInFolder(const QString& name);
    qsizetype size() const;
    QString at(qsizetype index) const;
    // The bytes of a path, without its folder's.
    std::string_view nameBytesAt(qsizetype index) const;
    QStringList toStringList() const;
    // Keeps only the paths whose flag in `keep` is set, in their order.
    void keepOnly(const std::vector<bool>& keep);

private:
    static constexpr uint32_t NoFolder = UINT32_MAX;
    std::vector<std::string> m_folders; // folder paths, each with its separator
    std::string m_bytes;                // the names (or whole paths), back to back
    std::vector<std::size_t> m_ends;    // where each path's bytes end
    std::vector<uint32_t> m_folderOf;   // each path's folder, or NoFolder
};

// The results files that paths name, in order: a file as given; a folder's files whose
// names end in ".txt" in any case, sorted by name. A path that is neither is kept, so
// that reading it reports why. A file named more than once is listed once, where it
// comes first. The folders inside a folder given are not looked into; they are added
// to skippedFolders, sorted.
QStringList collectResultsFiles(const QStringList& paths, QStringList* skippedFolders = nullptr);
// The same list, compact.
ResultsFileList listResultsFiles(const QStringList& paths, QStringList* skippedFolders = nullptr);

// The version that --version prints.
QString versionText();

// Where the messages go; progress goes to errors only when showProgress is set.
struct BatchStreams {
    std::FILE* errors = stderr;
    bool showProgress = false;
};

// Runs the whole batch; returns the exit status: 0 when every file went through, 1 when
// any failed or a table could not be written, 130/143 when interrupted (BatchPlatform.h).
// Needs a QApplication (the attempt buttons are drawn by widgets once, on this thread).
int runBatch(const BatchOptions& options, const BatchStreams& streams);

// The message for the exception being handled, told apart as the window tells it: a
// user error (errors::UserError) shows its own text; anything else is a fault of the
// program, shown as the unexpected error with its technical text after it; both with the
// window's full stop. Call only inside a catch block.
QString failureMessage();

// One CSV field as RFC 4180 wants it: quoted when it holds the separator, a semicolon, a
// quote, a CR or an LF (or starts or ends with a blank), quotes doubled.
std::string csvField(const std::string& text, char separator = ',');

// How both tables are written: RFC 4180 with "," and a decimal point, or as spreadsheet
// programs in a Russian setting open a file by a double click (";" and a decimal comma).
struct CsvForm {
    char separator = ',';
    char decimalMark = '.';
};

CsvForm csvForm(const BatchOptions& options);

// A number as formatted for the report (decimal point) with the form's decimal mark.
std::string decimalText(std::string number, const CsvForm& form);

// The one way a row of either table is written: the fields quoted as needed, joined by
// the form's separator, ended by CR LF.
std::string csvRow(const std::vector<std::string>& fields, const CsvForm& form);

// The last column of a row whose figures include records past the end of the data.
inline constexpr const char* PastEndWarning = "записи за концом данных прочитаны как 0 мс";

} // namespace vizode::batch
