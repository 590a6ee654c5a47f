#pragma once

// The office suite as the join engine sees it, with no type of any suite's API in it.
//
// How the operations are named: an operation that is exactly one call of the suite's API is
// spelled as that call is (lowerCamel: `getByIndex`, `moveRange`), so that the API's reference
// is one search away; the calls that the join has always spelled as the suite's automation
// bridge takes them (`Sheets`, `GotoEndOfUsedArea`, `RangeAddress`, `Select`, `Close`,
// `Bridge_GetStruct`) keep that spelling; every operation of our own, which may take several
// calls, is PascalCase (`CellCursorRoom`, `MoveSheetsBySheetMover`).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/RunTimeError.h"

namespace tessaly {

/// A failure after which a join cannot go on with its next file.
class RunEndingError : public RunTimeError {
public:
    using RunTimeError::RunTimeError;
};

/// The connection to the office suite is gone (the suite ended, crashed, or stopped answering
/// in time). Nothing more can be done in it.
class SuiteLostError : public RunEndingError {
public:
    using RunEndingError::RunEndingError;
};

/// The joined document was closed in the suite while a join was filling it.
class TargetLostError : public RunEndingError {
public:
    using RunEndingError::RunEndingError;
};

/// An object of a document that has been closed in the suite (by the user, say) was used.
class DocumentClosedError : public RunTimeError {
public:
    using RunTimeError::RunTimeError;
};

/// An object that lives in the office suite (service manager, desktop, document, controller,
/// frame, sheets, sheet, range, cursor, dispatcher, transferable). Opaque to the engine.
class SuiteObject {
public:
    virtual ~SuiteObject() = default;
};
using SuiteRef = std::shared_ptr<SuiteObject>;

/// The suite's name-and-value record.
struct PropertyValue {
    QString Name;
    QVariant Value;
};
using PropertyValues = std::vector<PropertyValue>;

/// A cell range's position: 0-based columns and rows.
struct CellRangeAddress {
    std::int32_t StartColumn = 0;
    std::int32_t StartRow = 0;
    std::int32_t EndColumn = 0;
    std::int32_t EndRow = 0;
};

/// The formulas of one pasted sheet that the paste left naming the wrong cells and that could
/// not be made to lead where those cells landed: they hold the values they showed.
struct FormulasKept {
    /// Naming cells that were not joined.
    std::int32_t NotJoined = 0;
    /// Needing a calculation that would fetch data from other computers.
    std::int32_t Uncalculated = 0;
    /// Shown as dates of another date system, where calculating them again in the joined
    /// document's would fetch data from other computers.
    std::int32_t Dates = 0;
    /// Cells that lost a conditional format or validity check naming cells that were not
    /// joined.
    std::int32_t RulesLeftOut = 0;
};

/// What became of the formulas of a file's pasted sheets.
struct BlockFormulasKept {
    /// For each pasted sheet, in order.
    std::vector<FormulasKept> Sheets;
    /// Some formula of the file's blocks would fetch data from another computer when
    /// calculated.
    bool ReachesOut = false;
};

/// What became of one sheet that the suite's sheet mover was given.
struct MovedSheet {
    enum class Outcome { Pasted, DoesNotFit, SheetFull };
    QString Name;
    CellRangeAddress UsedArea;
    /// The joined sheet's row its block went to, or was meant for.
    std::int32_t Row = 0;
    /// UsedArea holds the block as copied: the used area with the merged areas it cuts whole.
    Outcome Result = Outcome::Pasted;
    /// Its formulas that hold the values they showed.
    FormulasKept Kept = {};
    /// The widths of its block's columns, in 1/100 mm.
    std::vector<std::int32_t> ColumnWidths = {};
    /// How many charts, pictures and other drawings its sheet holds, which the block left
    /// behind.
    std::int32_t Drawings = 0;
};

/// Rows of a sheet, from First to Last, 0-based.
struct RowSpan {
    std::int32_t First = 0;
    std::int32_t Last = 0;
};

/// One sheet of a file as its block was pasted: its 0-based number in the file, the joined
/// sheet's row its block went to, and the block as copied, from A1.
struct PastedSheet {
    std::int32_t Sheet = 0;
    std::int32_t Row = 0;
    CellRangeAddress Block;
};

/// Where the next block goes in the joined sheet, for the sheet mover.
struct JoinedPlace {
    /// Column A of this row, as the joined view's cursor moves would put it,
    std::int32_t NextRow = 0;
    /// unless that is above this row, the first below the merged cells pasted so far that
    /// reach below their blocks' used areas;
    std::int32_t BelowMergedCells = 0;
    /// nowhere once a block has filled the sheet to its last row.
    bool Full = false;
    /// A block that does not fit fills the sheet, so that the later blocks follow it on a next
    /// sheet in order (a block larger than any sheet is left out wherever it goes).
    bool InOrder = false;
    /// The rows the joined sheet may take when fewer than its own (a format's limit); 0 for all.
    std::int32_t RowLimit = 0;
    /// No earlier file brought blocks: this file's default look becomes the joined document's.
    bool FirstFile = false;
    /// The rows the joined sheet takes (an answer only).
    std::int32_t RowCount = 0;
};

/// What moving one file's sheets inside the suite came to.
struct SheetsMoved {
    std::vector<MovedSheet> Sheets;
    /// Where the next file's blocks go.
    JoinedPlace Place;
    /// Some formula of the file's blocks would fetch data from another computer when
    /// calculated.
    bool ReachesOut = false;
};

/// Where the cell cursor of a spreadsheet view stands, and how many rows its sheet has.
struct CursorRoom {
    std::int32_t Row = 0;
    std::int32_t RowCount = 0;
};

/// The office-suite operations the join engine relies on. Every operation either does what it
/// promises or throws RunTimeError with a readable description; an object the caller relies
/// on is never returned empty, except where a result is documented as optional.
class OfficeSuite {
public:
    virtual ~OfficeSuite() = default;

    /// Reaches the suite; throws when it is absent.
    virtual SuiteRef CreateServiceManager() = 0;
    /// "com.sun.star.frame.Desktop" or "com.sun.star.frame.DispatchHelper".
    virtual SuiteRef createInstance(const SuiteRef& serviceManager, const QString& serviceName) = 0;
    /// An empty record of the named structure; only "com.sun.star.beans.PropertyValue".
    virtual PropertyValue Bridge_GetStruct(const SuiteRef& serviceManager,
                                           const QString& typeName) = 0;
    /// Opens a document; throws when no document results. The suite never stops to ask the
    /// user anything while it opens (a password, a repair): such a file fails to open.
    virtual SuiteRef loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                          const QString& targetFrameName, std::int16_t searchFlags,
                                          const PropertyValues& arguments) = 0;
    virtual SuiteRef getCurrentController(const SuiteRef& document) = 0;
    virtual SuiteRef getFrame(const SuiteRef& controller) = 0;
    /// The sheet collection; throws when the document is not a spreadsheet.
    virtual SuiteRef Sheets(const SuiteRef& document) = 0;
    virtual std::int32_t getCount(const SuiteRef& sheets) = 0;
    virtual SuiteRef getByIndex(const SuiteRef& sheets, std::int32_t index) = 0;
    virtual void removeByName(const SuiteRef& sheets, const QString& name) = 0;
    /// A new empty sheet called `name`, put at 0-based `position`.
    virtual void insertNewByName(const SuiteRef& sheets, const QString& name,
                                 std::int16_t position) = 0;
    /// Moves the sheet called `name` to 0-based `position`.
    virtual void moveByName(const SuiteRef& sheets, const QString& name, std::int16_t position) = 0;
    virtual SuiteRef getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left,
                                            std::int32_t top, std::int32_t right,
                                            std::int32_t bottom) = 0;
    virtual SuiteRef createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) = 0;
    virtual void GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) = 0;
    virtual CellRangeAddress RangeAddress(const SuiteRef& cursor) = 0;
    virtual void Select(const SuiteRef& controller, const SuiteRef& range) = 0;
    virtual void executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame,
                                 const QString& command, const QString& targetFrameName,
                                 std::int16_t searchFlags, const PropertyValues& arguments) = 0;
    virtual void Close(const SuiteRef& document, std::int16_t deliverOwnership) = 0;
    /// Lets the user's keys and clicks reach the window of a frame, or keeps them from it, so
    /// that nobody moves the cell cursor or answers for the run while a join works in it. A
    /// suite without windows has nothing to do.
    virtual void EnableFrameWindow(const SuiteRef& /*frame*/, bool /*enable*/) {}

    // Moving a block without the shared system clipboard.

    /// The controller shown in a frame.
    virtual SuiteRef getController(const SuiteRef& frame) = 0;
    /// The view's current selection as a transferable; empty when the view offers none.
    virtual SuiteRef getTransferable(const SuiteRef& controller) = 0;
    /// Pastes the transferable at the view's cell cursor.
    virtual void insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) = 0;
    /// The view's cell cursor row and its sheet's number of rows.
    virtual CursorRoom CellCursorRoom(const SuiteRef& controller) = 0;
    /// Lets go of what was kept of the views asked about (CellCursorRoom remembers the last
    /// view), so that nothing of a finished run stays alive in the suite. Called as a run ends.
    virtual void ForgetViews() = 0;

    // What a copy and paste alone would lose or get wrong.

    /// A sheet's name, for reports.
    virtual QString getName(const SuiteRef& sheet) = 0;
    /// Turns the document's automatic recalculation on or off. While it is off, pasted formulas
    /// keep the results they had in their own file and nothing is recalculated.
    virtual void enableAutomaticCalculation(const SuiteRef& document, bool enable) = 0;
    /// The formula of the first cell of the sheet whose formula matches the regular
    /// expression (case ignored); empty when there is none.
    virtual QString FindFormula(const SuiteRef& sheet, const QString& regularExpression) = 0;
    /// The rows (0-based) of the cells of the sheet whose formulas match the regular expression
    /// (case ignored), one for each cell.
    virtual std::vector<std::int32_t> RowsOfFormulas(const SuiteRef& sheet,
                                                     const QString& regularExpression) = 0;
    /// True when formulas of the document refer to cells of other files.
    virtual bool HasExternalReferences(const SuiteRef& document) = 0;
    /// Puts back, in the block just pasted at `targetRow` of the view's sheet (from column A),
    /// the formulas of `sourceBlock` that refer to other files, as they read in the source,
    /// with the values the source holds for them. A paste alone makes them point elsewhere.
    virtual void KeepExternalReferences(const SuiteRef& sourceDocument, const SuiteRef& sourceBlock,
                                        const SuiteRef& targetController,
                                        std::int32_t targetRow) = 0;
    /// Before a file's blocks are copied: keeps their look whatever the joined document's cell
    /// styles of the same names. For the `first` file to bring blocks, the joined document's
    /// default style takes the file's default look; a later file's styles that look other than
    /// the joined document's of the same name are renamed after the file in the file, which is
    /// never saved, so that its cells bring their own copy.
    virtual void PrepareCellStyles(const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                                   bool first) = 0;
    /// Once every block of a file is in the joined sheet: where the file's default look differs
    /// from the joined document's, its cells of the default style get the file's default look.
    virtual void KeepDefaultLook(const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                                 const std::vector<PastedSheet>& pasted) = 0;
    /// Once every block of a file is in the joined sheet: makes each of their formulas that the
    /// paste left naming the wrong cells (another sheet of the file, a range past the block)
    /// lead where the cells it named landed, calculated; a formula whose cells did not all land
    /// there, or that could not be calculated without fetching from other computers (always so
    /// unless `mayCalculate`), keeps the value it showed instead.
    virtual BlockFormulasKept KeepBlockReferences(const SuiteRef& sourceDocument,
                                                  const SuiteRef& targetDocument,
                                                  const std::vector<PastedSheet>& pasted,
                                                  bool mayCalculate) = 0;
    /// How many charts, pictures and other drawings lie on the sheet at 0-based `sheet` of the
    /// document, which a copy of its cells leaves behind (the captions of comments, which come
    /// with their cells, aside).
    virtual std::int32_t DrawingsOn(const SuiteRef& document, std::int32_t sheet) = 0;
    /// When the sheet at 0-based `sheet` of the document is hidden, which its view cannot show:
    /// its block (`block`, from A1) as a transferable, taken through the joined document's
    /// view from a copy of the sheet that is removed again, the view left where it was;
    /// otherwise none.
    virtual SuiteRef BlockIfHidden(const SuiteRef& sourceDocument, std::int32_t sheet,
                                   const SuiteRef& targetDocument,
                                   const CellRangeAddress& block) = 0;
    /// The widths of the sheet's columns from A to `lastColumn`, in 1/100 mm.
    virtual std::vector<std::int32_t> ColumnWidths(const SuiteRef& sheet,
                                                   std::int32_t lastColumn) = 0;
    /// Gives the sheet's columns from A on these widths; a width of 0 leaves its column as it
    /// is.
    virtual void SetColumnWidths(const SuiteRef& sheet,
                                 const std::vector<std::int32_t>& widths) = 0;
    /// The days to add to a date of the source document for it to show the same date in the
    /// target document, which may count its dates from another day (the 1904 date system of
    /// some workbooks): 0 when both count from the same day.
    virtual std::int32_t DaysToAdd(const SuiteRef& sourceDocument,
                                   const SuiteRef& targetDocument) = 0;
    /// Moves by `days` the dates of the block (from A1) pasted at `row` of the joined sheet:
    /// every number shown as a date. A formula shown so is calculated again when
    /// `mayCalculate`, and otherwise given the date it showed; returns how many were.
    virtual std::int32_t MoveDates(const SuiteRef& targetDocument, const CellRangeAddress& block,
                                   std::int32_t row, std::int32_t days, bool mayCalculate) = 0;
    /// Shows every row of `block` (from A1) of the sheet at 0-based `sheet` of a document
    /// opened read-only that a filter hides, so that a copy takes every row; returns the rows
    /// of the block hidden otherwise (by hand, by grouping), which a paste shows.
    virtual std::vector<RowSpan> ShowEveryRow(const SuiteRef& document, std::int32_t sheet,
                                              const CellRangeAddress& block) = 0;
    /// Hides those rows `targetRow` rows lower in the sheet.
    virtual void HideRows(const SuiteRef& sheet, const std::vector<RowSpan>& rows,
                          std::int32_t targetRow) = 0;
    /// The smallest range of the sheet that holds `range` and every merged area that `range`
    /// cuts: a block is copied with its merged cells whole.
    virtual CellRangeAddress MergedExtent(const SuiteRef& sheet, const CellRangeAddress& range) = 0;
    /// True when no cell of the range holds anything.
    virtual bool IsEmptyRange(const SuiteRef& range) = 0;
    /// How many cells the document's own statistics say it holds; -1 when it states nothing.
    virtual std::int64_t StatedCellCount(const SuiteRef& document) = 0;

    // Shaping the joined sheet after the join, for the command line's options.

    /// The document's sheet names, in sheet order.
    virtual QStringList SheetNames(const SuiteRef& document) = 0;
    /// The shown texts of a range, row by row.
    virtual std::vector<QStringList> CellTexts(const SuiteRef& sheet,
                                               const CellRangeAddress& range) = 0;
    /// Removes `count` rows from `row` on; what lay below moves up, references follow.
    virtual void RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) = 0;
    /// Inserts `count` empty columns at `column`; what lay right of it moves right.
    virtual void InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count) = 0;
    /// Moves a range's cells, formats and formulas, as a cut and paste does: references to the
    /// moved cells follow them.
    virtual void moveRange(const SuiteRef& sheet, const CellRangeAddress& source,
                           std::int32_t column, std::int32_t row) = 0;
    /// Puts the same text into the cells of one column from `firstRow` to `lastRow`.
    virtual void FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
                          std::int32_t lastRow, const QString& text) = 0;
    /// Replaces every formula of the sheet by its value.
    virtual void FormulasToValues(const SuiteRef& sheet) = 0;
    /// Moves each range of the document's first sheet (from column A) into a new sheet of its
    /// own at A1, named as given, in order, with the first sheet's column widths, as a cut and
    /// paste moves cells; then removes the first sheet.
    virtual void SplitIntoSheets(
        const SuiteRef& document,
        const std::vector<std::pair<QString, CellRangeAddress>>& parts) = 0;

    // Moving a file's sheets in one call, inside the suite.

    /// True when the suite can move a file's sheets in one call.
    virtual bool HasSheetMover() = 0;
    /// Moves the used area of every sheet of the loaded file, in order, with its merged areas
    /// whole, into the first sheet of the joined document, starting at `place`: each next block
    /// at the row below the joined sheet's used area, as the joined view's cursor moves would
    /// place it, and never above merged cells pasted before. A block that would run past the
    /// last row (or `place.RowLimit`), or that comes once the sheet is full, is left out.
    /// `take`, when not empty, holds the 0-based numbers of the sheets to move, in order; the
    /// others are passed over. Then keeps the blocks' formulas right, as KeepBlockReferences
    /// does.
    virtual SheetsMoved MoveSheetsBySheetMover(const SuiteRef& sourceDocument,
                                               const SuiteRef& targetDocument,
                                               const JoinedPlace& place,
                                               const std::vector<std::int32_t>& take,
                                               bool mayCalculate) = 0;
};

}  // namespace tessaly
