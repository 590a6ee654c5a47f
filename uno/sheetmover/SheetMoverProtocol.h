#pragma once

// What tessaly-join and the sheet mover it loads into its private suite say to each other: the
// mover is a job (com.sun.star.task.XJob) that takes and gives named values. No Qt here: the
// mover runs inside the suite.

namespace tessaly::sheetmover {

/// The implementation name the suite's shared-library loader activates.
inline constexpr const char* ImplementationName = "org.tessaly.SheetMover";

/// What the two say to each other, in this version; a mover of another version is not used.
/// Asked with this argument alone, the mover answers with it alone, its own version as its
/// value; every other answer holds it too.
inline constexpr const char* Version = "Version";
inline constexpr int ProtocolVersion = 3;

// Arguments.
/// The loaded file whose sheets are moved (its model).
inline constexpr const char* Source = "Source";
/// The joined document (its model); blocks go to its first sheet.
inline constexpr const char* Target = "Target";
/// The row the next block goes to.
inline constexpr const char* NextRow = "NextRow";
/// No block goes above this row: the first below merged cells pasted so far that reach below
/// their blocks' used areas.
inline constexpr const char* BelowMergedCells = "BelowMergedCells";
/// True when a block has filled the joined sheet to its last row.
inline constexpr const char* Full = "Full";
/// True when a block that does not fit fills the joined sheet, so that the later blocks follow
/// it on a next sheet in order; a block larger than any sheet is left out all the same.
inline constexpr const char* InOrder = "InOrder";
/// The rows the joined sheet may take when fewer than its own (a format's limit); 0 for all.
inline constexpr const char* RowLimit = "RowLimit";
/// True when no earlier file brought blocks: the file's default look becomes the joined
/// document's.
inline constexpr const char* FirstFile = "FirstFile";
/// The 0-based numbers of the sheets to move, in order; empty for every sheet.
inline constexpr const char* Take = "Take";
/// False when the joined document holds formulas that would fetch data from other computers
/// when calculated.
inline constexpr const char* MayCalculate = "MayCalculate";

// Results: NextRow, BelowMergedCells and Full as they stand after the file, and for each sheet
// moved, in order, its name, the end of its block (its used area with the merged areas
// it cuts whole), the row its block went to or was meant for, and what became of it (one of
// the outcomes below).
inline constexpr const char* Names = "Names";
inline constexpr const char* EndColumns = "EndColumns";
inline constexpr const char* EndRows = "EndRows";
inline constexpr const char* Rows = "Rows";
inline constexpr const char* Outcomes = "Outcomes";
/// For each sheet moved, how many of its formulas hold the values they showed because they named
/// cells that were not joined, and because they could not be calculated without fetching.
inline constexpr const char* NotJoined = "NotJoined";
inline constexpr const char* Uncalculated = "Uncalculated";
/// For each sheet moved, how many of its cells lost a conditional format or validity check that
/// names cells that were not joined.
inline constexpr const char* RulesLeftOut = "RulesLeftOut";
/// For each sheet moved, how many of its formulas shown as dates keep the dates they showed,
/// its file counting dates from another day.
inline constexpr const char* Dates = "Dates";
/// For each sheet moved, how many charts, pictures and other drawings its sheet holds.
inline constexpr const char* Drawings = "Drawings";
/// For each sheet moved, the widths of its block's columns in 1/100 mm (none for a block that
/// was not pasted).
inline constexpr const char* ColumnWidths = "ColumnWidths";
/// Whether a formula of the blocks would fetch data from other computers when calculated.
inline constexpr const char* ReachesOut = "ReachesOut";
/// How many rows the joined sheet takes: its own, or RowLimit when fewer.
inline constexpr const char* RowCount = "RowCount";

inline constexpr int Pasted = 0;
/// The block would run past the joined sheet's last row.
inline constexpr int DoesNotFit = 1;
/// The joined sheet was already filled to its last row.
inline constexpr int SheetFull = 2;

}  // namespace tessaly::sheetmover
