#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/BlockPlacement.h"
#include "engine/JoinShaping.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

/// A property value made through the suite's own record, as every argument array is.
PropertyValue MakePropertyValue(OfficeSuite& suite, const QString& name, const QVariant& value);

/// The joined document as a run made it: the document, its dispatcher and its frame. A part
/// that could not be made is empty, and every file then fails where it is needed.
struct JoinTarget {
    SuiteRef Document;
    SuiteRef Dispatcher;
    SuiteRef Frame;
};

/// Appends every sheet of one spreadsheet file below the data of the target document. One
/// appender serves one join run: it remembers when the target sheet has been filled to its
/// last row.
class SheetAppender {
public:
    /// `yield` lets the window system run between sheets; `reportBlock` tells the user of a
    /// sheet that could not be joined while the rest of its file is; `hidden` opens the file
    /// without a window of its own; `sheets`, when given, says which sheets of each file are
    /// joined (all of them otherwise).
    SheetAppender(OfficeSuite& suite, JoinTarget target, std::function<void()> yield,
                  std::function<void(const FileError&)> reportBlock, bool hidden = false,
                  std::optional<SheetSelection> sheets = std::nullopt);

    /// Opens the file at the full path, moves the used area of each sheet (from A1) to the
    /// target's cell cursor, moves the cursor below it, and closes the file. A sheet that does
    /// not fit below the data is reported through `reportBlock` and the next sheet follows.
    /// Throws RunTimeError at the first other failing suite call, after closing the file; what
    /// was pasted before stays. Throws a RunEndingError when the suite or the target document
    /// is gone.
    void AppendCalcFile(const QString& path);

    /// From now on, moves each file's sheets in one call to the suite's sheet mover, where the
    /// suite has one: blocks go where the joined view's cursor moves would put them, the same
    /// joined sheet with nothing crossing the connection per sheet. For runs nobody watches;
    /// false when the suite has no sheet mover, and the cursor moves go on.
    bool UseSheetMover();

    /// From now on, a block that does not fit below the data, or comes once the sheet is full,
    /// starts a new sheet, put first in the joined document so that it is the sheet the join
    /// works in, and goes there; the later blocks follow it. `rowsPerSheet`, when not 0, is the
    /// most rows a sheet takes. Without this, such a block is reported and left out.
    void OverflowToNextSheet(std::int32_t rowsPerSheet);

    /// The sheets the blocks went to, in the order they were filled, once blocks go on in next
    /// sheets; otherwise none.
    const QStringList& OutputSheets() const { return outputSheets_; }

    /// Puts the sheets the blocks went to first in the joined document, in the order they were
    /// filled: each new one was put before the others while the join worked in it.
    void OrderOutputSheets();

    /// True when the selection took none of the last file's sheets.
    bool TookNoSheet() const { return tookNoSheet_; }

    /// The blocks pasted since the last call, in order, as pasted: their sheets, rows and
    /// columns (which file they came from is the caller's to say).
    std::vector<PlacedBlock> TakePastedBlocks();

    /// Gives each column of the joined sheet (of each sheet the blocks went to) the widest width
    /// it had in the blocks pasted so far, so that the joined sheet reads as its files did.
    void ApplyColumnWidths();

    /// How many blocks have been pasted into the target so far.
    int BlocksPasted() const { return blocksPasted_; }

private:
    struct SourceFile {
        SuiteRef Document;
        QString Url;
        SuiteRef Controller;
        /// Only where a dispatch is sent to the file's view.
        SuiteRef Dispatcher;
        SuiteRef Frame;
        bool ExternalReferences = false;
    };

    /// A sheet's used area from A1, and the same with the merged areas it cuts made whole.
    struct BlockArea {
        CellRangeAddress Used;
        CellRangeAddress Whole;
    };
    BlockArea BlockAreaOf(const SuiteRef& sheet);
    SuiteRef TargetSheet();
    /// Closes the file being joined; one that does not close is left to the user, with its
    /// window taking input again.
    void CloseSource(const SuiteRef& document);

    /// Moves one sheet's block; the block when it is the first cell alone, otherwise none.
    SuiteRef MoveSheet(const SourceFile& source, const SuiteRef& sheets, std::int32_t number,
                       std::vector<PastedSheet>& pasted);
    /// Once the file's blocks are in: their formulas lead where the cells they named landed,
    /// or keep their values, which is reported.
    void KeepBlockReferences(const SuiteRef& document, const std::vector<PastedSheet>& pasted,
                             const QString& url);
    void ReportDrawings(const QString& sheetName, const QString& url, std::int32_t drawings);
    /// Notes the widths of a pasted block's columns, from A.
    void NoteColumnWidths(const std::vector<std::int32_t>& widths);
    void ReportValuesKept(const QString& sheetName, const QString& url, const FormulasKept& kept);
    /// AppendSheets by the sheet mover.
    bool AppendSheetsBySheetMover(const SuiteRef& document, const QString& url);
    /// True when the blocks of the first cell alone hold nothing and the file does not say it
    /// is empty.
    bool YieldedNothing(const SuiteRef& document, const std::vector<SuiteRef>& firstCellBlocks);
    void KeepReferences(const SuiteRef& document, const SuiteRef& block,
                        const SuiteRef& targetController, std::int32_t row,
                        const std::function<QString()>& sheetName, const QString& url);
    /// Tells of a sheet of the file at `url`: "Sheet "name" of PATH" followed by `rest`.
    void ReportSheet(const QString& sheetName, const QString& url, const QString& rest);
    void ReportDoesNotFit(const QString& sheetName, const QString& url, qint64 rows,
                          std::int32_t row, std::int32_t rowCount);
    void ReportSheetFull(const QString& sheetName, const QString& url, qint64 rows);
    /// Tells of a block of `rows` rows that was left out, in a sheet of `rowCount` rows: it came
    /// once the sheet was full, or did not fit below row `row`, or is larger than any sheet.
    void ReportLeftOut(bool sheetFull, const QString& sheetName, const QString& url, qint64 rows,
                       std::int32_t row, std::int32_t rowCount);
    /// A block larger than a whole sheet of `rowCount` rows, which no next sheet would take.
    void ReportLargerThanSheet(const QString& sheetName, const QString& url, qint64 rows,
                               std::int32_t rowCount);
    /// True when a block of `rows` rows that was left out goes on in a new sheet instead.
    bool GoesToNextSheet(qint64 rows, std::int32_t rowCount) const;
    /// Puts a new sheet first in the joined document, where the next block goes, at its top.
    void StartNextSheet();
    /// Records a block pasted at `row` of the sheet the join works in.
    void NotePasted(const QString& sheetName, std::int32_t row, const CellRangeAddress& block);
    CellRangeAddress UsedArea(const SuiteRef& sheet);
    /// The 0-based numbers of the sheets the selection takes, in order; none when there is no
    /// selection and every sheet is taken.
    std::optional<std::vector<std::int32_t>> SheetsSelected(const SuiteRef& document);

    /// Moves every sheet; true when the file yielded no cell at all although it does not
    /// state that it is empty.
    bool AppendSheets(const SuiteRef& document, const SuiteRef& serviceManager, const QString& url);

    OfficeSuite& suite_;
    std::function<void()> yield_;
    std::function<void(const FileError&)> reportBlock_;
    bool hidden_;
    int blocksPasted_ = 0;
    // Into the sheet the join works in; the same as blocksPasted_ until a next sheet starts.
    int blocksOnSheet_ = 0;
    // No block pasted into that sheet so far brought a cell: the next one goes where the first
    // went.
    bool nothingAbove_ = true;
    std::int32_t firstRow_ = 0;
    // Where the next block goes. The cursor moves keep the next row in the joined view's
    // cursor; the sheet mover is told it.
    placement::Place place_;
    // The widest width each column of the joined sheet had in the blocks, from A; 0 for none.
    std::vector<std::int32_t> columnWidths_;
    // Some formula joined so far would fetch data from other computers when calculated, so the
    // joined document must not be calculated.
    bool reachingOut_ = false;
    // The joined view, once the sheet mover moves the blocks.
    SuiteRef sheetMoverController_;
    const JoinTarget target_;
    SuiteRef targetSheet_;
    const std::optional<SheetSelection> selection_;
    // The names of the current file's sheets.
    QStringList names_;
    bool tookNoSheet_ = false;
    // Blocks that do not fit go on in a next sheet; the rows a sheet takes at most, 0 for all.
    bool overflow_ = false;
    std::int32_t rowsPerSheet_ = 0;
    QStringList outputSheets_;
    std::vector<PlacedBlock> pasted_;
    // The window of the file being joined, kept from the user's input while it is open.
    SuiteRef sourceFrame_;
};

}  // namespace tessaly
