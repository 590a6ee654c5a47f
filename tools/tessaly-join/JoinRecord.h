#pragma once

#include <QByteArray>
#include <QString>
#include <QTextStream>
#include <vector>

#include "engine/JoinOutcome.h"
#include "tools/tessaly-join/ConsoleOutput.h"

namespace tessaly {

/// What the command did, for its summary and its report: what became of each file given, in
/// the order given (those that were not there included), and the output once it is written.
struct CommandRecord {
    std::vector<InputOutcome> Files;
    QString Written;
};

JoinTotals TotalsOf(const CommandRecord& record);

/// The report of --report: each file with its status, its sheets and where they lie, and its
/// error; the totals, the output (null when nothing was written), its format and the seconds
/// the command took.
QByteArray ReportJson(const CommandRecord& record, const QString& format, double seconds);

/// Writes the report in one step, so that a reader never sees half of one, never through a link
/// nor over anything but a regular file of ours or over `output`; to `out` when `path` is "-".
/// False, said on `err`, when it cannot.
bool WriteReport(const QString& path, const QByteArray& json, const QString& output,
                 QTextStream& out, QTextStream& err);

}  // namespace tessaly
