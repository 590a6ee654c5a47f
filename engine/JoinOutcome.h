#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// One block in the joined sheet.
struct PlacedBlock {
    /// The 1-based list position of its file, and the file's path.
    int Input = 0;
    QString Path = {};
    QString Sheet = {};
    /// Where it lies: its first row (0-based) and rows and columns, as finally in the joined
    /// sheet; a block of no rows left is not listed.
    std::int32_t Row = 0;
    std::int32_t Rows = 0;
    std::int32_t Columns = 0;
    /// The sheet of the output it lies in (Row counts in that sheet), when each block has a
    /// sheet of its own or the blocks go on in next sheets once a sheet is full; empty when the
    /// blocks are stacked in the first sheet alone.
    QString OutputSheet = {};
};

/// What became of one listed file.
struct InputOutcome {
    enum class Status { Joined, Failed, Skipped };
    /// Its 1-based list position, and its path as the list gave it (empty when the list no
    /// longer had that position when its turn came).
    int Position = 0;
    QString Path = {};
    Status Result = Status::Joined;
    /// Why it failed, without its path ("not found"); empty unless it failed.
    QString Error = {};
    /// What was told of it during its turn, in order, each without its path: the failure that
    /// stopped it, and the sheets that could not be joined while the rest of it was. The end
    /// of a run is told once, of the run, not here.
    QStringList Problems = {};
    /// The blocks it brought: its sheets taken, with their rows, as they lie in the joined
    /// sheet (once the run is over, after any shaping).
    std::vector<PlacedBlock> Blocks = {};
    /// The run ended during its turn: the suite or the joined document went away.
    bool EndedRun = false;
};

/// What one run left behind.
struct JoinResult {
    /// False when a run was already going and this one did nothing.
    bool Ran = false;
    /// The joined document, open in the suite; empty when it could not be created.
    SuiteRef TargetDocument;
    /// Number of failed steps the run reported.
    int Failures = 0;
    /// Number of blocks pasted into the joined document.
    int BlocksPasted = 0;
    /// The run stopped before its last file because the suite or the joined document went away.
    bool Ended = false;
    /// The user stopped the run before its last file (closing the window): the joined document
    /// holds only the files before.
    bool Stopped = false;
    /// Why the joined sheet could not be shaped as the options asked; empty when it was, or
    /// when nothing was asked.
    QString ShapingFailure;
    /// What became of every listed position, in list order, whatever the run's options; a run
    /// that ended early lists the files it did not reach as failed.
    std::vector<InputOutcome> Inputs;
    /// Every block as it finally lies in the joined sheet, in order.
    std::vector<PlacedBlock> Blocks;

    /// The paths of the files a run that ended did not join, in list order, from the one whose
    /// turn it was.
    QStringList NotJoined() const;
};

/// What became of a number of files: how many joined, failed and were skipped, and the sheets
/// and rows they brought.
struct JoinTotals {
    int Files = 0;
    int Joined = 0;
    int Failed = 0;
    int Skipped = 0;
    qint64 Sheets = 0;
    qint64 Rows = 0;
};
JoinTotals TotalsOf(const std::vector<InputOutcome>& inputs);

/// The first `shown` names apart by `separator`, then "and N more" after `beforeMore` when there
/// are more: "a.ods, b.ods and 3 more".
QString FirstNames(const QStringList& names, qsizetype shown, const QString& separator = ", ",
                   const QString& beforeMore = " ");

/// One line that says what a run came to: files joined, failed and skipped, the sheets and
/// rows joined, and the names of the failed files, the first ten and how many more.
QString RunSummary(const JoinResult& result);

}  // namespace tessaly
