#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

#include "base/ErrorReport.h"
#include "engine/JoinOutcome.h"
#include "engine/UnwatchedJoinWindow.h"

namespace tessaly {

/// 60132 as "60,132".
QString WithThousands(qint64 number);

/// "1 file", "60,132 rows".
QString Counted(qint64 count, const char* one, const char* many);

/// A file name as a terminal may show it: as it is, or, when it holds a character that would
/// break the line or turn the text around (a newline, a bidirectional control), quoted as the
/// shell and `ls` write it: 'a'$'\n''b'.
QString ShellQuoted(const QString& text);

/// "joined 2 of 3 files (4 sheets, 1,060 rows); 1 failed".
QString SummaryLine(const JoinTotals& totals);

/// "tessaly-join: PATH: reason", or "tessaly-join: reason" for a failure about no file, as a
/// line.
QString FailureLine(const QString& path, const QString& reason);

/// "tessaly-join: 298 files not joined: a.ods, b.ods, c.ods and 295 more", as a line.
QString NotJoinedLine(const QStringList& paths);

/// Prints the failures of a command on the console: one line each, "tessaly-join: reason";
/// in full, as the window's error report shows them, when `Full`; or not at all when the run's
/// window tells them from its outcomes (`None`).
class ConsoleReport : public ErrorReport {
public:
    enum class Style { Line, Full, None };
    ConsoleReport(QTextStream& out, Style style) : out_(out), style_(style) {}
    void Report(const QString& location, int step, const QString& description) override;

private:
    QTextStream& out_;
    Style style_;
};

/// The run as the console shows it: which file is being joined, unless quiet; each failure in
/// a line of its own, by the file it is about, unless verbose (the full reports then stand
/// instead); and the run's notices. The run's closing "Done." gives way to the command's
/// summary.
class ConsoleJoinWindow : public UnwatchedJoinWindow {
public:
    ConsoleJoinWindow(const QStringList& files, QTextStream& out, bool quiet = false,
                      bool verbose = false)
        : UnwatchedJoinWindow(files), out_(out), quiet_(quiet), verbose_(verbose) {}
    void FileStarts(int position, const QString& path) override;
    void FileFinished(const InputOutcome& outcome) override;
    void RunProblem(const QString& reason) override;
    void RunEnded(const QString& reason, const std::vector<InputOutcome>& notJoined) override;
    void ShowNotice(const QString& text) override;
    void ShowClosingNotice(const QString& /*text*/) override {}

private:
    void Line(const QString& text);

    QTextStream& out_;
    bool quiet_;
    bool verbose_;
};

}  // namespace tessaly
