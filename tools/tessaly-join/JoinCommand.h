#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "app/shared/ErrorReport.h"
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

/// The parsed command line.
struct JoinArguments {
    bool Visible = false;
    bool Help = false;
    bool Version = false;
    QString Output;                             // absolute
    QStringList Inputs;                         // absolute, in the order given
    QString Extension = QStringLiteral("ods");  // of the files taken from input folders
    QString Error;                              // set when the command line is unusable
};
JoinArguments ParseJoinArguments(const QStringList& arguments);

QString JoinUsage();

/// The files to join: each input file as given, each input folder replaced by the files of
/// its tree with the extension ("*" for every file), in the order the folder command adds them.
QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report);

/// Shows which file is being joined, and the run's notices, as lines of text.
class ConsoleJoinWindow : public UnwatchedJoinWindow {
public:
    ConsoleJoinWindow(const QStringList& files, QTextStream& out)
        : UnwatchedJoinWindow(files), out_(out) {}
    void FileStarts(int position, const QString& path) override;
    void ShowNotice(const QString& text) override;

private:
    QTextStream& out_;
};

/// Prints each error report, with its line breaks as the terminal shows them.
class ConsoleReport : public ErrorReport {
public:
    explicit ConsoleReport(QTextStream& out) : out_(out) {}
    void Report(const QString& location, int step, const QString& description) override;

private:
    QTextStream& out_;
};

/// Runs tessaly-join; returns its exit code.
int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace tessaly
