#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

#include "engine/OfficeSuite.h"

namespace tessaly::test {

/// A document the fake suite can open: the used area of each sheet.
struct FakeDocument {
    std::vector<CellRangeAddress> UsedAreas;
    /// Whether its formulas refer to other files.
    bool ExternalReferences = false;
    /// The sheets' names; "Sheet1", "Sheet2", … when empty.
    QStringList SheetNames = {};
    /// Rows that merged cells add below each sheet's used area.
    std::vector<std::int32_t> MergedRowsBelow = {};
    /// Whether a block whose used area is A1 alone holds nothing.
    bool FirstCellEmpty = false;
    /// The cell count the document states of itself; -1 for none.
    std::int64_t StatedCells = -1;
    /// The drawings on each of its sheets.
    std::vector<std::int32_t> Drawings = {};
    /// Days to add to its dates in the joined document: it counts them from another day.
    std::int32_t DaysToAdd = 0;
    /// The widths of its sheets' first columns, in 1/100 mm; the others are 2258 wide.
    std::vector<std::int32_t> ColumnWidths = {};
};

/// An office suite that records every call, in order, into a shared log.
class FakeOfficeSuite : public OfficeSuite {
public:
    explicit FakeOfficeSuite(QStringList& log) : log_(log) {}

    /// Documents by URL; loading any other URL fails like a missing file.
    std::map<QString, FakeDocument> Documents;
    /// Sheet names of a new document.
    QStringList NewDocumentSheets = {"Sheet1", "Sheet2", "Sheet3"};
    /// Whether views hand out transferables.
    bool OffersTransferables = true;
    /// What the target's cell cursor reports; a new sheet puts it back at row 0.
    CursorRoom Room{0, 1048576};
    /// When set, creating the service manager fails (the suite is absent).
    bool Absent = false;
    /// When set, the joined document has been closed: its frame shows nothing.
    bool TargetClosed = false;
    /// Loading this URL finds the suite gone.
    QString LostAtLoadOf;
    /// What a search of the joined sheet's formulas finds.
    QString FoundFormula;
    /// Keeping the references of a block fails with this text, when set.
    QString KeepingFails;
    /// The formulas of each pasted sheet of a file that keep their values.
    std::vector<FormulasKept> Kept;
    /// Whether a file's formulas reach out, by URL.
    std::map<QString, bool> ReachingOut;
    /// The texts of the joined sheet's rows, by 0-based row, for CellTexts.
    std::map<std::int32_t, QStringList> TargetTexts;
    /// Whether it moves a file's sheets in one call, each block EndRow + 1 rows below the last.
    bool SheetMoverLoaded = false;
    /// The call, as the log shows it, that fails (once logged).
    QString FailingCall;
    /// The failing call fails as a fault of the program (std::logic_error) instead of with the
    /// suite's RunTimeError.
    bool FailingCallIsAFault = false;

    /// How often the views were let go of.
    int ViewsForgotten = 0;
    /// Each window taken from the user's input or given back, in order: "TargetFrame off",
    /// "SourceFrame on" (kept apart from the log, whose calls the tests compare one by one).
    QStringList FrameWindows;

    /// Sheet names of the new document that was created last, in order, as they are now.
    QStringList TargetSheetsLeft() const { return targetSheets_; }

    SuiteRef CreateServiceManager() override;
    SuiteRef createInstance(const SuiteRef& serviceManager, const QString& serviceName) override;
    PropertyValue Bridge_GetStruct(const SuiteRef& serviceManager,
                                   const QString& typeName) override;
    SuiteRef loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                  const QString& targetFrameName, std::int16_t searchFlags,
                                  const PropertyValues& arguments) override;
    SuiteRef getCurrentController(const SuiteRef& document) override;
    SuiteRef getFrame(const SuiteRef& controller) override;
    SuiteRef Sheets(const SuiteRef& document) override;
    std::int32_t getCount(const SuiteRef& sheets) override;
    SuiteRef getByIndex(const SuiteRef& sheets, std::int32_t index) override;
    void removeByName(const SuiteRef& sheets, const QString& name) override;
    void insertNewByName(const SuiteRef& sheets, const QString& name,
                         std::int16_t position) override;
    void moveByName(const SuiteRef& sheets, const QString& name, std::int16_t position) override;
    SuiteRef getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left, std::int32_t top,
                                    std::int32_t right, std::int32_t bottom) override;
    SuiteRef createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) override;
    void GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) override;
    CellRangeAddress RangeAddress(const SuiteRef& cursor) override;
    void Select(const SuiteRef& controller, const SuiteRef& range) override;
    void executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame, const QString& command,
                         const QString& targetFrameName, std::int16_t searchFlags,
                         const PropertyValues& arguments) override;
    void Close(const SuiteRef& document, std::int16_t deliverOwnership) override;
    void EnableFrameWindow(const SuiteRef& frame, bool enable) override;
    SuiteRef getController(const SuiteRef& frame) override;
    SuiteRef getTransferable(const SuiteRef& controller) override;
    void insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) override;
    CursorRoom CellCursorRoom(const SuiteRef& controller) override;
    void ForgetViews() override { ++ViewsForgotten; }
    bool HasSheetMover() override;
    SheetsMoved MoveSheetsBySheetMover(const SuiteRef& sourceDocument,
                                       const SuiteRef& targetDocument, const JoinedPlace& place,
                                       const std::vector<std::int32_t>& take,
                                       bool mayCalculate) override;
    QStringList SheetNames(const SuiteRef& document) override;
    std::vector<QStringList> CellTexts(const SuiteRef& sheet,
                                       const CellRangeAddress& range) override;
    void RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) override;
    void InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count) override;
    void moveRange(const SuiteRef& sheet, const CellRangeAddress& source, std::int32_t column,
                   std::int32_t row) override;
    void FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
                  std::int32_t lastRow, const QString& text) override;
    void FormulasToValues(const SuiteRef& sheet) override;
    void SplitIntoSheets(const SuiteRef& document,
                         const std::vector<std::pair<QString, CellRangeAddress>>& parts) override;
    QString getName(const SuiteRef& sheet) override;
    void enableAutomaticCalculation(const SuiteRef& document, bool enable) override;
    QString FindFormula(const SuiteRef& sheet, const QString& regularExpression) override;
    std::vector<std::int32_t> RowsOfFormulas(const SuiteRef& sheet,
                                             const QString& regularExpression) override;
    bool HasExternalReferences(const SuiteRef& document) override;
    std::int32_t DrawingsOn(const SuiteRef& document, std::int32_t sheet) override;
    SuiteRef BlockIfHidden(const SuiteRef& sourceDocument, std::int32_t sheet,
                           const SuiteRef& targetDocument, const CellRangeAddress& block) override;
    std::vector<std::int32_t> ColumnWidths(const SuiteRef& sheet, std::int32_t lastColumn) override;
    void SetColumnWidths(const SuiteRef& sheet, const std::vector<std::int32_t>& widths) override;
    std::int32_t DaysToAdd(const SuiteRef& sourceDocument, const SuiteRef& targetDocument) override;
    std::int32_t MoveDates(const SuiteRef& targetDocument, const CellRangeAddress& block,
                           std::int32_t row, std::int32_t days, bool mayCalculate) override;
    std::vector<RowSpan> ShowEveryRow(const SuiteRef& document, std::int32_t sheet,
                                      const CellRangeAddress& block) override;
    void HideRows(const SuiteRef& sheet, const std::vector<RowSpan>& rows,
                  std::int32_t targetRow) override;
    void PrepareCellStyles(const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                           bool first) override;
    void KeepDefaultLook(const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                         const std::vector<PastedSheet>& pasted) override;
    BlockFormulasKept KeepBlockReferences(const SuiteRef& sourceDocument,
                                          const SuiteRef& targetDocument,
                                          const std::vector<PastedSheet>& pasted,
                                          bool mayCalculate) override;
    void KeepExternalReferences(const SuiteRef& sourceDocument, const SuiteRef& sourceBlock,
                                const SuiteRef& targetController, std::int32_t targetRow) override;
    CellRangeAddress MergedExtent(const SuiteRef& sheet, const CellRangeAddress& range) override;
    bool IsEmptyRange(const SuiteRef& range) override;
    std::int64_t StatedCellCount(const SuiteRef& document) override;

private:
    void Log(const QString& call);
    SuiteRef Make(const QString& name, const QString& document = {}, int sheet = -1);

    QStringList& log_;
    QStringList targetSheets_;
    int dispatchers_ = 0;
};

/// The text a property array is logged as: [Name=value, ...].
QString Describe(const PropertyValues& values);

}  // namespace tessaly::test
