#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <map>

#include "base/ErrorReport.h"
#include "engine/JoinShaping.h"
#include "engine/UnwatchedJoinWindow.h"

namespace tessaly {

/// Exit codes of tessaly-join.
namespace JoinExit {
constexpr int Joined = 0;          // every file joined, output written
constexpr int StepsFailed = 1;     // output written, but some steps failed (reported)
constexpr int BadUsage = 2;        // nothing done
constexpr int NothingWritten = 3;  // the suite or the save failed; OUTPUT untouched
}  // namespace JoinExit

/// The export filter for an output file name, chosen by its extension; empty when unknown.
struct ExportFormat {
    QString FilterName;
    QString FilterOptions;
};
ExportFormat ExportFormatFor(const QString& outputPath);

/// The order of the files an input folder stands for.
enum class FolderOrder {
    Scan,      // the window's: the folder's own files, then each level below
    Name,      // by file name, case ignored, then by path
    Natural,   // by file name with runs of digits as numbers, case ignored, then by path
    Modified,  // oldest modification first, then by name
};

/// The parsed command line.
struct JoinArguments {
    bool Visible = false;
    bool Help = false;
    bool Version = false;
    bool List = false;                          // print the files to join, and join nothing
    bool Quiet = false;                         // no progress lines
    bool Verbose = false;                       // the full error report for each failure
    QString Output;                             // absolute
    QStringList Inputs;                         // absolute, in the order given
    QString Extension = QStringLiteral("ods");  // of the files taken from input folders
    FolderOrder Order = FolderOrder::Scan;
    ShapingOptions Shaping;
    QString Report;  // where the JSON report goes, absolute; empty for none
    QString Error;   // set when the command line is unusable
};
JoinArguments ParseJoinArguments(const QStringList& arguments);

QString JoinUsage();

/// The files to join: each input file as given, each input folder replaced by the files of
/// its tree with the extension ("*" for every file), in the folder's order.
QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report,
                         FolderOrder order = FolderOrder::Scan);

/// Compares file names as people count: runs of digits as numbers ("2" before "10"), case
/// ignored; negative, zero or positive.
int CompareNatural(const QString& a, const QString& b);

/// A failure's description as the reason given after the path of the file it is about: the
/// path, which the descriptions often hold ("Could not open /x/a.ods: ..."), taken out.
QString ReasonWithoutPath(const QString& description, const QString& path);

/// What became of the files of one command.
struct JoinTotals {
    int Files = 0;
    int Joined = 0;
    int Failed = 0;
    int Skipped = 0;
    qint64 Sheets = 0;
    qint64 Rows = 0;
};

/// "joined 2 of 3 files (4 sheets, 1,060 rows); 1 failed".
QString SummaryLine(const JoinTotals& totals);

/// Prints each failure: one line "tessaly-join: PATH: reason" when it is about one of the run's
/// files, "tessaly-join: reason" otherwise; verbose, the full error report with its line breaks
/// as the terminal shows them. Remembers the first failure of each file.
class ConsoleReport : public ErrorReport {
public:
    explicit ConsoleReport(QTextStream& out, bool verbose = false) : out_(out), verbose_(verbose) {}
    /// The files of the run, by 1-based position.
    void SetRunFiles(const QStringList& files) { files_ = files; }
    /// The file at the 1-based position is being joined.
    void FileStarts(int position) { current_ = position; }
    void Report(const QString& location, int step, const QString& description) override;
    /// The reason of the first failure told of the file at each 1-based position.
    const std::map<int, QString>& FirstFailures() const { return firstFailures_; }

private:
    /// The 1-based position of the file a failure is about; 0 for none.
    int FileOf(int step, const QString& description) const;

    QTextStream& out_;
    bool verbose_;
    QStringList files_;
    int current_ = 0;
    std::map<int, QString> firstFailures_;
};

/// Shows which file is being joined, unless quiet, and the run's notices, as lines of text;
/// tells the report which file's turn it is. The run's closing "Done." gives way to the
/// command's summary.
class ConsoleJoinWindow : public UnwatchedJoinWindow {
public:
    ConsoleJoinWindow(const QStringList& files, QTextStream& out, bool quiet = false,
                      ConsoleReport* report = nullptr)
        : UnwatchedJoinWindow(files), out_(out), quiet_(quiet), report_(report) {}
    void FileStarts(int position, const QString& path) override;
    void ShowNotice(const QString& text) override;

private:
    QTextStream& out_;
    bool quiet_;
    ConsoleReport* report_;
};

/// Runs tessaly-join; returns its exit code.
int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace tessaly
