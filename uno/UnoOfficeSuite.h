/*
 * Carries out the office-suite operations of the OfficeSuite and DocumentStore interfaces in a
 * running LibreOffice, through its C++ UNO API. Documents, sheets, ranges, controllers and frames
 * travel between calls as opaque SuiteRef handles, and most signatures follow the UNO calls of the
 * same name. All of them go through one shared UnoSession, which finds or starts the suite and
 * bounds each call with its watchdog. The object also keeps a little state of its own between
 * calls: a row-count cache, the loaded sheet mover and the text encoding for text tables opened
 * later.
 */
#pragma once

#include <memory>

#include "engine/DocumentStore.h"
#include "engine/OfficeSuite.h"
#include "engine/SuitePresence.h"
#include "uno/SuiteSettings.h"

namespace tessaly {

// Only declared here; the header that defines it connects over a named pipe, starts soffice when
// nothing answers, and raises SuiteLostError when the suite is interrupted, times out or is gone.
class UnoSession;
struct SheetMover;

/// The office-suite operations carried out by LibreOffice through its C++ API.
class UnoOfficeSuite : public OfficeSuite, public DocumentStore {
public:
    // The session is shared, so it lives as long as its last holder, which may be longer than this
    // object.
    explicit UnoOfficeSuite(std::shared_ptr<UnoSession> session);
    // Must be defined where RowCountCache and SheetMover are complete types, since the unique_ptr
    // members need them to delete what they own.
    ~UnoOfficeSuite() override;

    /// Whether the suite can be reached now (it is started if needed), and if not, why.
    SuitePresence Reachable();
    /// The character set of the text tables without a byte-order mark that are opened from now
    /// on (see SuiteReadsTextEncoding); empty to tell it from their bytes.
    void SetTextEncoding(const QString& name) { textEncoding_ = name; }

    // Each override below takes the suite objects it acts on as SuiteRef handles, as returned by
    // earlier calls such as this one, createInstance or loadComponentFromURL.
    SuiteRef CreateServiceManager() override;
    SuiteRef createInstance(const SuiteRef& serviceManager, const QString& serviceName) override;
    PropertyValue Bridge_GetStruct(const SuiteRef& serviceManager,
                                   const QString& typeName) override;
    // The arguments follow XComponentLoader::loadComponentFromURL: a target frame name such as
    // "_blank", search flags, and load properties such as "Hidden".
    SuiteRef loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                  const QString& targetFrameName, std::int16_t searchFlags,
                                  const PropertyValues& arguments) override;
    SuiteRef getCurrentController(const SuiteRef& document) override;
    SuiteRef getFrame(const SuiteRef& controller) override;
    SuiteRef Sheets(const SuiteRef& document) override;
    // With getByIndex this follows XIndexAccess: valid indices run from 0 to getCount() - 1.
    std::int32_t getCount(const SuiteRef& sheets) override;
    SuiteRef getByIndex(const SuiteRef& sheets, std::int32_t index) override;
    void removeByName(const SuiteRef& sheets, const QString& name) override;
    void insertNewByName(const SuiteRef& sheets, const QString& name,
                         std::int16_t position) override;
    // As in XSpreadsheets, position is the zero-based index of the sheet the named one is placed
    // before; it is a 16-bit value like UNO's short.
    void moveByName(const SuiteRef& sheets, const QString& name, std::int16_t position) override;
    // Zero-based columns then rows, both ends included: left 0, top 0, right 2, bottom 9 is the
    // block A1:C10.
    SuiteRef getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left, std::int32_t top,
                                    std::int32_t right, std::int32_t bottom) override;
    SuiteRef createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) override;
    // As in XUsedAreaCursor, expand true stretches the cursor's range to the end of the used area,
    // while false moves it to that single cell.
    void GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) override;
    CellRangeAddress RangeAddress(const SuiteRef& cursor) override;
    void Select(const SuiteRef& controller, const SuiteRef& range) override;
    // Follows XDispatchHelper::executeDispatch: a command URL sent to the frame, with a target
    // frame name, search flags and arguments.
    void executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame, const QString& command,
                         const QString& targetFrameName, std::int16_t searchFlags,
                         const PropertyValues& arguments) override;
    void Close(const SuiteRef& document, std::int16_t deliverOwnership) override;
    void EnableFrameWindow(const SuiteRef& frame, bool enable) override;
    SuiteRef getController(const SuiteRef& frame) override;
    SuiteRef getTransferable(const SuiteRef& controller) override;
    void insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) override;
    CursorRoom CellCursorRoom(const SuiteRef& controller) override;
    void ForgetViews() override;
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
    /// Only in our private suite, and only when the settings name the sheet mover library,
    /// which is then loaded into the suite on first use (registered nowhere).
    bool HasSheetMover() override;
    /// Why the sheet mover that this private suite would take is not used (not found, refused,
    /// not loaded, of another version), once HasSheetMover said so; empty otherwise.
    QString SheetMoverProblem() const;
    SheetsMoved MoveSheetsBySheetMover(const SuiteRef& sourceDocument,
                                       const SuiteRef& targetDocument, const JoinedPlace& place,
                                       const std::vector<std::int32_t>& take,
                                       bool mayCalculate) override;
    QStringList SheetNames(const SuiteRef& document) override;
    std::vector<QStringList> CellTexts(const SuiteRef& sheet,
                                       const CellRangeAddress& range) override;
    void RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) override;
    void InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count) override;
    // The source block goes to the cell at column and row, which becomes its new top-left corner,
    // as with XCellRangeMovement::moveRange.
    void moveRange(const SuiteRef& sheet, const CellRangeAddress& source, std::int32_t column,
                   std::int32_t row) override;
    void FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
                  std::int32_t lastRow, const QString& text) override;
    void FormulasToValues(const SuiteRef& sheet) override;
    void SplitIntoSheets(const SuiteRef& document,
                         const std::vector<std::pair<QString, CellRangeAddress>>& parts) override;

    // filterName and filterOptions are the storing properties FilterName and FilterOptions, which
    // choose the file format and its settings.
    void storeToURL(const SuiteRef& document, const QString& url, const QString& filterName,
                    const QString& filterOptions) override;
    SuiteRef OpenToChange(const SuiteRef& desktop, const QString& url) override;
    QString FilterOf(const SuiteRef& document) override;
    SheetTop TopOfSheet(const SuiteRef& document, const QString& sheetName,
                        std::int32_t rows) override;
    RowsAdded AddJoinedRows(const SuiteRef& joined, const SuiteRef& document,
                            const AddingRows& adding) override;

private:
    // Runs call and returns whatever it returns; operation names the step being carried out.
    template <typename Call>
    auto Translate(const char* operation, Call&& call) -> decltype(call());

    // Its CallLimit guards each call against the watchdog's time limit and throws at once if an
    // interrupt came in since the last call.
    std::shared_ptr<UnoSession> session_;
    // The number of rows of the sheets of the view the cursor room was last asked of: it is
    // the same for every sheet of a document.
    struct RowCountCache;
    // Held through a pointer, so its fields stay out of this header; it is created and read only
    // in the source file.
    std::unique_ptr<RowCountCache> rowCounts_;
    // The sheet mover, once loaded into the suite.
    std::unique_ptr<SheetMover> sheetMover_;
    QString textEncoding_;
};

}  // namespace tessaly
