/*
 * Records each call to the office suite interface as one line of text in log_, through Log, and
 * answers from the public settings: Documents keyed by URL, Room, Kept, ReachingOut and the
 * failure switches. Handles are FakeObject values carrying a display name, a document URL and a
 * sheet index. Later calls read these back, so answers depend on which call made the handle. The
 * new document "private:factory/scalc" keeps its own sheet list in targetSheets_, which each load
 * of that URL reseeds from NewDocumentSheets. Other URLs must be keys of Documents, or lookups
 * through Documents.at throw std::out_of_range.
 */
#include "tests/support/FakeOfficeSuite.h"

#include <stdexcept>

#include "base/RunTimeError.h"
#include "engine/BlockPlacement.h"

namespace tessaly::test {

namespace {
// The only SuiteObject this code makes. Get and NameOf recognize handles by casting to it, so a
// null handle and one of any other type are treated alike.
struct FakeObject : SuiteObject {
    // Derived names are built from it, e.g. "Target" gives "TargetController", then "TargetFrame",
    // then "TargetController" again.
    QString Name;      // how the log shows it
    // Key into Documents, or "private:factory/scalc" for the new target document, which getCount
    // and SheetNames answer from targetSheets_.
    QString Document;  // URL of the document it belongs to
    // Index into UsedAreas, Drawings and MergedRowsBelow; stays -1 on objects made without a
    // sheet.
    int Sheet = -1;    // 0-based sheet index, for sheets, ranges and cursors
};

// Checks an argument, throwing the suite's "Object variable not set" runtime error when it is null
// or not a FakeObject. Many callers only use it for that check and drop the result.
const FakeObject& Get(const SuiteRef& ref) {
    const auto* object = dynamic_cast<const FakeObject*>(ref.get());
    if (object == nullptr) throw RunTimeError(QStringLiteral("Object variable not set"));
    return *object;
}

// Same cast as Get but never throws: an unset handle shows as "null", so a call can be logged
// before its arguments are checked.
QString NameOf(const SuiteRef& ref) {
    const auto* object = dynamic_cast<const FakeObject*>(ref.get());
    return object ? object->Name : QStringLiteral("null");
}
}  // namespace

// Each property becomes name=value:type, with booleans spelled true/false; a bool Hidden set to
// true gives "[Hidden=true:bool]", and an empty list gives "[]".
QString Describe(const PropertyValues& values) {
    QStringList parts;
    for (const PropertyValue& v : values) {
        const QString value =
            v.Value.typeId() == QMetaType::Bool
                ? (v.Value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                : v.Value.toString();
        parts << v.Name + QLatin1Char('=') + value + QLatin1Char(':') +
                     QString::fromLatin1(v.Value.typeName());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The line is stored before the failure check, so the failing call still shows in the log. The
// match is against the whole formatted line, arguments included. FailingCallIsAFault picks a
// programming error over a runtime error of the suite.
void FakeOfficeSuite::Log(const QString& call) {
    log_ << call;
    if (call != FailingCall) return;
    if (FailingCallIsAFault) throw std::logic_error(call.toStdString() + " failed");
    throw RunTimeError(QStringLiteral("%1 failed").arg(call));
}

SuiteRef FakeOfficeSuite::Make(const QString& name, const QString& document, int sheet) {
    auto object = std::make_shared<FakeObject>();
    object->Name = name;
    object->Document = document;
    object->Sheet = sheet;
    return object;
}

// Logged before the Absent check, so a run without the suite still shows the attempt.
SuiteRef FakeOfficeSuite::CreateServiceManager() {
    Log(QStringLiteral("CreateObject(com.sun.star.ServiceManager)"));
    if (Absent) throw RunTimeError(QStringLiteral("ActiveX component can't create object"));
    return Make(QStringLiteral("ServiceManager"));
}

SuiteRef FakeOfficeSuite::createInstance(const SuiteRef& serviceManager,
                                         const QString& serviceName) {
    Log(QStringLiteral("createInstance(%1)").arg(serviceName));
    Get(serviceManager);
    // Each dispatcher gets the next number, Dispatcher1 then Dispatcher2, so logs tell them apart;
    // every other service name yields Desktop.
    if (serviceName == QLatin1String("com.sun.star.frame.DispatchHelper")) {
        return Make(QStringLiteral("Dispatcher%1").arg(++dispatchers_));
    }
    return Make(QStringLiteral("Desktop"));
}

PropertyValue FakeOfficeSuite::Bridge_GetStruct(const SuiteRef& serviceManager,
                                                const QString& typeName) {
    Log(QStringLiteral("Bridge_GetStruct(%1)").arg(typeName));
    Get(serviceManager);
    // An empty PropertyValue: the caller fills in its fields.
    return {};
}

SuiteRef FakeOfficeSuite::loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                               const QString& targetFrameName,
                                               std::int16_t searchFlags,
                                               const PropertyValues& arguments) {
    // The two-string arg fills %1 and %2 in one pass, so a URL containing a percent marker is not
    // substituted again.
    Log(QStringLiteral("loadComponentFromURL(%1, %2, %3, %4)")
            .arg(url, targetFrameName)
            .arg(searchFlags)
            .arg(Describe(arguments)));
    Get(desktop);
    // Checked first, so the new document loads even when LostAtLoadOf or Documents would reject
    // it. Each load discards any sheets added or removed since the last one.
    if (url == QLatin1String("private:factory/scalc")) {
        targetSheets_ = NewDocumentSheets;
        return Make(QStringLiteral("Target"), url);
    }
    // A lost suite is reported as SuiteLostError, apart from the FileError for a URL that
    // Documents lacks.
    if (url == LostAtLoadOf) throw SuiteLostError(QStringLiteral("The office suite has gone away"));
    if (Documents.count(url) == 0)
        throw FileError(QStringLiteral("File not found: ") + url, QStringLiteral("not found"));
    return Make(QStringLiteral("Source"), url);
}

SuiteRef FakeOfficeSuite::getCurrentController(const SuiteRef& document) {
    // Get runs before Log here, so an unset document throws without leaving a log line.
    const FakeObject& d = Get(document);
    Log(QStringLiteral("getCurrentController(%1)").arg(d.Name));
    return Make(d.Name + QStringLiteral("Controller"), d.Document);
}

SuiteRef FakeOfficeSuite::getFrame(const SuiteRef& controller) {
    const FakeObject& c = Get(controller);
    Log(QStringLiteral("getFrame(%1)").arg(c.Name));
    // Copied before replace, since QString::replace changes its object; "TargetController" becomes
    // "TargetFrame", which getController checks for.
    return Make(QString(c.Name).replace(QLatin1String("Controller"), QLatin1String("Frame")),
                c.Document);
}

SuiteRef FakeOfficeSuite::Sheets(const SuiteRef& document) {
    const FakeObject& d = Get(document);
    Log(QStringLiteral("Sheets(%1)").arg(d.Name));
    return Make(d.Name + QStringLiteral("Sheets"), d.Document);
}

std::int32_t FakeOfficeSuite::getCount(const SuiteRef& sheets) {
    const FakeObject& s = Get(sheets);
    Log(QStringLiteral("getCount(%1)").arg(s.Name));
    // The target counts its current sheet list; a source counts one sheet per entry of UsedAreas.
    if (s.Document == QLatin1String("private:factory/scalc"))
        return std::int32_t(targetSheets_.size());
    return std::int32_t(Documents.at(s.Document).UsedAreas.size());
}

SuiteRef FakeOfficeSuite::getByIndex(const SuiteRef& sheets, std::int32_t index) {
    const FakeObject& s = Get(sheets);
    Log(QStringLiteral("getByIndex(%1)").arg(index));
    // Names follow the index, not SheetNames: index 0 gives "Sheet1". The index is kept for later
    // lookups by the sheet.
    return Make(QStringLiteral("Sheet%1").arg(index + 1), s.Document, index);
}

void FakeOfficeSuite::removeByName(const SuiteRef& sheets, const QString& name) {
    Log(QStringLiteral("removeByName(%1)").arg(name));
    Get(sheets);
    // removeOne returns false when the name is absent, which is reported the way the suite reports
    // a missing element.
    if (!targetSheets_.removeOne(name))
        throw RunTimeError(QStringLiteral("NoSuchElementException"));
}

void FakeOfficeSuite::insertNewByName(const SuiteRef& sheets, const QString& name,
                                      std::int16_t position) {
    Log(QStringLiteral("insertNewByName(%1, %2)").arg(name).arg(position));
    Get(sheets);
    if (targetSheets_.contains(name)) throw RunTimeError(QStringLiteral("ElementExistException"));
    // A fresh sheet has nothing on it, so the room reported by CellCursorRoom starts again at row
    // 0.
    targetSheets_.insert(position, name);
    Room.Row = 0;
}

void FakeOfficeSuite::moveByName(const SuiteRef& sheets, const QString& name,
                                 std::int16_t position) {
    Log(QStringLiteral("moveByName(%1, %2)").arg(name).arg(position));
    Get(sheets);
    // The position counts in the list after removal: moving A to 2 in [A, B, C] gives [B, C, A].
    if (!targetSheets_.removeOne(name))
        throw RunTimeError(QStringLiteral("NoSuchElementException"));
    targetSheets_.insert(position, name);
}

SuiteRef FakeOfficeSuite::getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left,
                                                 std::int32_t top, std::int32_t right,
                                                 std::int32_t bottom) {
    const FakeObject& s = Get(sheet);
    Log(QStringLiteral("getCellRangeByPosition(%1, %2, %3, %4, %5)")
            .arg(s.Name)
            .arg(left)
            .arg(top)
            .arg(right)
            .arg(bottom));
    // The coordinates are only logged; the range keeps the sheet's document and index so
    // IsEmptyRange can find its document.
    return Make(QStringLiteral("Range"), s.Document, s.Sheet);
}

SuiteRef FakeOfficeSuite::createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) {
    const FakeObject& s = Get(sheet);
    Log(QStringLiteral("createCursorByRange(%1, %2)").arg(s.Name, NameOf(range)));
    return Make(QStringLiteral("Cursor"), s.Document, s.Sheet);
}

// Moves nothing: RangeAddress answers from UsedAreas whatever was done to the cursor.
void FakeOfficeSuite::GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) {
    Log(QStringLiteral("GotoEndOfUsedArea(%1)")
            .arg(expand ? QStringLiteral("true") : QStringLiteral("false")));
    Get(cursor);
}

CellRangeAddress FakeOfficeSuite::RangeAddress(const SuiteRef& cursor) {
    const FakeObject& c = Get(cursor);
    Log(QStringLiteral("RangeAddress"));
    // Only a cursor made from a sheet of a document in Documents can answer, as its document and
    // sheet index select the used area.
    return Documents.at(c.Document).UsedAreas.at(std::size_t(c.Sheet));
}

void FakeOfficeSuite::Select(const SuiteRef& controller, const SuiteRef& range) {
    Log(QStringLiteral("Select(%1, %2)").arg(NameOf(controller), NameOf(range)));
    Get(controller);
    Get(range);
}

void FakeOfficeSuite::executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame,
                                      const QString& command, const QString& targetFrameName,
                                      std::int16_t searchFlags, const PropertyValues& arguments) {
    Log(QStringLiteral("executeDispatch(%1, %2, %3, \"%4\", %5, %6)")
            .arg(NameOf(dispatcher), NameOf(frame), command, targetFrameName)
            .arg(searchFlags)
            .arg(Describe(arguments)));
    Get(dispatcher);
    Get(frame);
}

void FakeOfficeSuite::Close(const SuiteRef& document, std::int16_t deliverOwnership) {
    Log(QStringLiteral("Close(%1, %2)").arg(NameOf(document)).arg(deliverOwnership));
    Get(document);
}

void FakeOfficeSuite::EnableFrameWindow(const SuiteRef& frame, bool enable) {
    // Kept in FrameWindows rather than the log, as "TargetFrame off" or "TargetFrame on", so tests
    // can check window toggling apart from the call order.
    FrameWindows << QStringLiteral("%1 %2").arg(Get(frame).Name, enable ? "on" : "off");
}

SuiteRef FakeOfficeSuite::getController(const SuiteRef& frame) {
    const FakeObject& f = Get(frame);
    Log(QStringLiteral("getController(%1)").arg(f.Name));
    // Only the target's frame fails, and only after the call is logged; SourceFrame still gives
    // SourceController.
    if (TargetClosed && f.Name == QLatin1String("TargetFrame")) {
        throw DocumentClosedError(QStringLiteral("getController: the document was closed"));
    }
    return Make(QString(f.Name).replace(QLatin1String("Frame"), QLatin1String("Controller")),
                f.Document);
}

SuiteRef FakeOfficeSuite::getTransferable(const SuiteRef& controller) {
    Log(QStringLiteral("getTransferable(%1)").arg(NameOf(controller)));
    Get(controller);
    // With transferables off this returns a null handle, so a following insertTransferable throws
    // the unset-object error in Get.
    return OffersTransferables ? Make(QStringLiteral("Block")) : SuiteRef();
}

void FakeOfficeSuite::insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) {
    Log(QStringLiteral("insertTransferable(%1, %2)").arg(NameOf(controller), NameOf(transferable)));
    Get(controller);
    Get(transferable);
}

CursorRoom FakeOfficeSuite::CellCursorRoom(const SuiteRef& controller) {
    Log(QStringLiteral("CellCursorRoom(%1)").arg(NameOf(controller)));
    Get(controller);
    // Returned by value; insertNewByName resets its Row, and tests set its other fields.
    return Room;
}

QString FakeOfficeSuite::getName(const SuiteRef& sheet) {
    const FakeObject& s = Get(sheet);
    Log(QStringLiteral("getName(%1)").arg(s.Name));
    // Gives the handle's own name, e.g. "Sheet2" for getByIndex(1), not the document's real sheet
    // name.
    return s.Name;
}

void FakeOfficeSuite::enableAutomaticCalculation(const SuiteRef& document, bool enable) {
    Log(QStringLiteral("enableAutomaticCalculation(%1, %2)")
            .arg(NameOf(document), enable ? QStringLiteral("true") : QStringLiteral("false")));
    Get(document);
}

QString FakeOfficeSuite::FindFormula(const SuiteRef& sheet, const QString& /*regularExpression*/) {
    Log(QStringLiteral("FindFormula(%1)").arg(NameOf(sheet)));
    Get(sheet);
    // The expression is ignored: every sheet answers with the configured FoundFormula.
    return FoundFormula;
}

std::vector<std::int32_t> FakeOfficeSuite::RowsOfFormulas(const SuiteRef& sheet,
                                                          const QString& regularExpression) {
    Log(QStringLiteral("RowsOfFormulas(%1, %2)").arg(NameOf(sheet), regularExpression));
    // Never finds formulas and checks no argument.
    return {};
}

bool FakeOfficeSuite::HasExternalReferences(const SuiteRef& document) {
    const FakeObject& d = Get(document);
    Log(QStringLiteral("HasExternalReferences(%1)").arg(d.Name));
    // A per-document setting: every call on one document gets the same answer.
    return Documents.at(d.Document).ExternalReferences;
}

void FakeOfficeSuite::KeepExternalReferences(const SuiteRef& sourceDocument,
                                             const SuiteRef& sourceBlock,
                                             const SuiteRef& targetController,
                                             std::int32_t targetRow) {
    Log(QStringLiteral("KeepExternalReferences(%1, %2, %3, %4)")
            .arg(NameOf(sourceDocument), NameOf(sourceBlock), NameOf(targetController))
            .arg(targetRow));
    // No argument is checked; a non-empty KeepingFails becomes the message of a runtime error.
    if (!KeepingFails.isEmpty()) throw RunTimeError(KeepingFails);
}

SuiteRef FakeOfficeSuite::BlockIfHidden(const SuiteRef& sourceDocument, std::int32_t sheet,
                                        const SuiteRef& targetDocument,
                                        const CellRangeAddress& block) {
    Log(QStringLiteral("BlockIfHidden(%1, %2, %3, %4, %5)")
            .arg(NameOf(sourceDocument))
            .arg(sheet)
            .arg(NameOf(targetDocument))
            .arg(block.EndColumn)
            .arg(block.EndRow));
    // A null handle: no source block is reported as hidden.
    return {};
}

std::int32_t FakeOfficeSuite::DrawingsOn(const SuiteRef& document, std::int32_t sheet) {
    const FakeObject& d = Get(document);
    Log(QStringLiteral("DrawingsOn(%1, %2)").arg(d.Name).arg(sheet));
    const auto& drawings = Documents.at(d.Document).Drawings;
    // Sheets past the configured list have no drawings: with Drawings {3}, sheet 0 gives 3 and
    // sheet 1 gives 0.
    return std::size_t(sheet) < drawings.size() ? drawings[std::size_t(sheet)] : 0;
}

std::vector<std::int32_t> FakeOfficeSuite::ColumnWidths(const SuiteRef& sheet,
                                                        std::int32_t lastColumn) {
    const FakeObject& s = Get(sheet);
    Log(QStringLiteral("ColumnWidths(%1, %2)").arg(s.Name).arg(lastColumn));
    // One width per column up to lastColumn inclusive, each starting at 2258 unless configured.
    std::vector<std::int32_t> widths(std::size_t(lastColumn) + 1, 2258);
    const auto& wanted = Documents.at(s.Document).ColumnWidths;
    // Configured widths replace the defaults by position: lastColumn 2 with ColumnWidths {1000}
    // gives {1000, 2258, 2258}.
    for (std::size_t c = 0; c < widths.size() && c < wanted.size(); ++c) widths[c] = wanted[c];
    return widths;
}

void FakeOfficeSuite::SetColumnWidths(const SuiteRef& sheet,
                                      const std::vector<std::int32_t>& widths) {
    QStringList shown;
    for (const std::int32_t width : widths) shown << QString::number(width);
    // Widths show space-separated in the log; nothing is stored.
    Log(QStringLiteral("SetColumnWidths(%1, %2)").arg(NameOf(sheet), shown.join(QLatin1Char(' '))));
}

std::int32_t FakeOfficeSuite::DaysToAdd(const SuiteRef& sourceDocument,
                                        const SuiteRef& targetDocument) {
    const FakeObject& source = Get(sourceDocument);
    Log(QStringLiteral("DaysToAdd(%1, %2)").arg(source.Name, NameOf(targetDocument)));
    // Read from the source document; the target is only named in the log.
    return Documents.at(source.Document).DaysToAdd;
}

std::int32_t FakeOfficeSuite::MoveDates(const SuiteRef& targetDocument,
                                        const CellRangeAddress& /*block*/, std::int32_t row,
                                        std::int32_t days, bool mayCalculate) {
    Log(QStringLiteral("MoveDates(%1, %2, %3%4)")
            .arg(NameOf(targetDocument))
            .arg(row)
            .arg(days)
            .arg(mayCalculate ? QString() : QStringLiteral(", no calculation")));
    // Always reports 0 and changes nothing, so only the logged row, days and calculation flag can
    // be checked.
    return 0;
}

std::vector<RowSpan> FakeOfficeSuite::ShowEveryRow(const SuiteRef& document, std::int32_t sheet,
                                                   const CellRangeAddress& /*block*/) {
    Log(QStringLiteral("ShowEveryRow(%1, %2)").arg(NameOf(document)).arg(sheet));
    // No hidden rows are reported, so HideRows gets an empty span list when a caller passes this
    // result on.
    return {};
}

void FakeOfficeSuite::HideRows(const SuiteRef& sheet, const std::vector<RowSpan>& rows,
                               std::int32_t targetRow) {
    // Only the number of spans is logged, not their rows.
    Log(QStringLiteral("HideRows(%1, %2 spans, %3)")
            .arg(NameOf(sheet))
            .arg(rows.size())
            .arg(targetRow));
}

void FakeOfficeSuite::PrepareCellStyles(const SuiteRef& sourceDocument,
                                        const SuiteRef& targetDocument, bool first) {
    Log(QStringLiteral("PrepareCellStyles(%1, %2%3)")
            .arg(NameOf(sourceDocument), NameOf(targetDocument),
                 first ? QStringLiteral(", first") : QString()));
}

void FakeOfficeSuite::KeepDefaultLook(const SuiteRef& sourceDocument,
                                      const SuiteRef& targetDocument,
                                      const std::vector<PastedSheet>& pasted) {
    Log(QStringLiteral("KeepDefaultLook(%1, %2, %3 blocks)")
            .arg(NameOf(sourceDocument), NameOf(targetDocument))
            .arg(pasted.size()));
}

BlockFormulasKept FakeOfficeSuite::KeepBlockReferences(const SuiteRef& sourceDocument,
                                                       const SuiteRef& targetDocument,
                                                       const std::vector<PastedSheet>& pasted,
                                                       bool mayCalculate) {
    QStringList sheets;
    // Each pasted block shows as sheet@row, e.g. "0@0 1@12".
    for (const PastedSheet& p : pasted) sheets << QStringLiteral("%1@%2").arg(p.Sheet).arg(p.Row);
    Log(QStringLiteral("KeepBlockReferences(%1, %2, %3%4)")
            .arg(NameOf(sourceDocument), NameOf(targetDocument), sheets.join(QLatin1Char(' ')),
                 mayCalculate ? QString() : QStringLiteral(", no calculation")));
    BlockFormulasKept kept;
    kept.Sheets = Kept;
    // One entry per pasted block: extra configured entries are dropped, missing ones are
    // default-built.
    kept.Sheets.resize(pasted.size());
    // Get runs after Log, so an unset source is logged and then throws. A URL absent from
    // ReachingOut counts as not reaching out.
    const auto reaching = ReachingOut.find(Get(sourceDocument).Document);
    kept.ReachesOut = reaching != ReachingOut.end() && reaching->second;
    return kept;
}

CellRangeAddress FakeOfficeSuite::MergedExtent(const SuiteRef& sheet,
                                               const CellRangeAddress& range) {
    // The joined sheet of the shaping tests is no object of this fake: it merges nothing.
    if (dynamic_cast<const FakeObject*>(sheet.get()) == nullptr) return range;
    const FakeObject& s = Get(sheet);
    Log(QStringLiteral("MergedExtent(%1)").arg(s.Name));
    const auto& below = Documents.at(s.Document).MergedRowsBelow;
    CellRangeAddress extent = range;
    // Only EndRow grows: with EndRow 9 and MergedRowsBelow {0, 3}, sheet 1 gives 12 and sheet 0
    // stays 9. Sheets past the list keep the range as given.
    if (std::size_t(s.Sheet) < below.size()) extent.EndRow += below[std::size_t(s.Sheet)];
    return extent;
}

bool FakeOfficeSuite::IsEmptyRange(const SuiteRef& range) {
    const FakeObject& r = Get(range);
    Log(QStringLiteral("IsEmptyRange(%1)").arg(r.Name));
    // Answers for the whole document, whatever range is passed.
    return Documents.at(r.Document).FirstCellEmpty;
}

std::int64_t FakeOfficeSuite::StatedCellCount(const SuiteRef& document) {
    const FakeObject& d = Get(document);
    Log(QStringLiteral("StatedCellCount(%1)").arg(d.Name));
    return Documents.at(d.Document).StatedCells;
}

bool FakeOfficeSuite::HasSheetMover() {
    Log(QStringLiteral("HasSheetMover"));
    // Logged before answering, so tests can check whether the question was asked at all.
    return SheetMoverLoaded;
}

SheetsMoved FakeOfficeSuite::MoveSheetsBySheetMover(const SuiteRef& sourceDocument,
                                                    const SuiteRef& targetDocument,
                                                    const JoinedPlace& place,
                                                    const std::vector<std::int32_t>& take,
                                                    bool mayCalculate) {
    const FakeObject& source = Get(sourceDocument);
    Log(QStringLiteral("MoveSheetsBySheetMover(%1, %2, %3, %4, %5%6%7)")
            .arg(source.Name, NameOf(targetDocument))
            .arg(place.NextRow)
            .arg(place.BelowMergedCells)
            .arg(place.Full ? QStringLiteral("full") : QStringLiteral("room"))
            .arg(place.InOrder ? QStringLiteral(", in order") : QString())
            .arg(mayCalculate ? QString() : QStringLiteral(", no calculation")));
    // The rows the target can hold come from the cursor room and the row limit, through the same
    // placement code the real path uses.
    const std::int32_t rowCount = placement::RowsTaken(Room.RowCount, place.RowLimit);
    SheetsMoved moved;
    moved.Place = place;
    moved.Place.RowCount = rowCount;
    const FakeDocument& document = Documents.at(source.Document);
    std::vector<std::int32_t> numbers = take;
    // An empty take means every sheet in order, one per entry of UsedAreas.
    if (numbers.empty()) {
        for (std::size_t i = 0; i < document.UsedAreas.size(); ++i)
            numbers.push_back(std::int32_t(i));
    }
    placement::Place at{place.NextRow, place.BelowMergedCells, place.Full, place.InOrder};
    std::size_t pasted = 0;
    for (const std::int32_t index : numbers) {
        const CellRangeAddress& used = document.UsedAreas.at(std::size_t(index));
        // A sheet needs EndRow + 1 rows, counted from the top of the sheet: EndRow 4 means 5 rows.
        const placement::Decision decision = placement::Decide(at, used.EndRow + 1, rowCount);
        // Called for every sheet before its outcome is known, so the place is updated the same way
        // the placement code expects for a sheet that may be left out.
        placement::AfterLeftOut(at, decision, used.EndRow + 1, rowCount);
        MovedSheet sheet{QStringLiteral("Sheet%1").arg(index + 1), used, decision.Row};
        if (decision.Result == placement::Outcome::SheetFull) {
            sheet.Result = MovedSheet::Outcome::SheetFull;
        } else if (decision.Result == placement::Outcome::DoesNotFit) {
            sheet.Result = MovedSheet::Outcome::DoesNotFit;
        } else {
            placement::AfterPasted(at, decision, false, rowCount);
            // Once the target is full, NextRow stays where it was.
            if (!at.Full) at.NextRow = std::int32_t(decision.RowsAfter);
            // Kept is indexed by the count of sheets pasted so far, not by sheet number, so a
            // left-out sheet takes no entry.
            if (pasted < Kept.size()) sheet.Kept = Kept[pasted];
            if (std::size_t(index) < document.Drawings.size())
                sheet.Drawings = document.Drawings[std::size_t(index)];
            // Widths span the used columns, EndColumn + 1 of them, filled like ColumnWidths with
            // 2258 and then the configured values.
            sheet.ColumnWidths.assign(std::size_t(used.EndColumn) + 1, 2258);
            for (std::size_t c = 0;
                 c < sheet.ColumnWidths.size() && c < document.ColumnWidths.size(); ++c)
                sheet.ColumnWidths[c] = document.ColumnWidths[c];
            ++pasted;
        }
        moved.Sheets.push_back(sheet);
    }
    // The place handed back carries where the next sheet would go, so a following call continues
    // from there.
    moved.Place.NextRow = at.NextRow;
    moved.Place.BelowMergedCells = at.BelowMergedCells;
    moved.Place.Full = at.Full;
    const auto reaching = ReachingOut.find(source.Document);
    moved.ReachesOut = reaching != ReachingOut.end() && reaching->second;
    return moved;
}

QStringList FakeOfficeSuite::SheetNames(const SuiteRef& document) {
    const FakeObject& d = Get(document);
    Log(QStringLiteral("SheetNames(%1)").arg(d.Name));
    // The target gives its current list, changed by insertNewByName, removeByName and moveByName.
    if (d.Document == QLatin1String("private:factory/scalc")) return targetSheets_;
    const FakeDocument& fake = Documents.at(d.Document);
    // Configured names win; otherwise Sheet1 to SheetN, one per used area.
    if (!fake.SheetNames.isEmpty()) return fake.SheetNames;
    QStringList names;
    for (std::size_t i = 1; i <= fake.UsedAreas.size(); ++i)
        names << QStringLiteral("Sheet%1").arg(i);
    return names;
}

std::vector<QStringList> FakeOfficeSuite::CellTexts(const SuiteRef& sheet,
                                                    const CellRangeAddress& range) {
    Log(QStringLiteral("CellTexts(%1, %2:%3)")
            .arg(NameOf(sheet))
            .arg(range.StartRow)
            .arg(range.EndRow));
    std::vector<QStringList> rows;
    // Rows run from StartRow to EndRow inclusive; a row missing from TargetTexts gives an empty
    // list, so rows 3 to 5 give three lists.
    for (std::int32_t row = range.StartRow; row <= range.EndRow; ++row) {
        const auto found = TargetTexts.find(row);
        rows.push_back(found == TargetTexts.end() ? QStringList() : found->second);
    }
    return rows;
}

void FakeOfficeSuite::RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) {
    // Only logged: the target's rows are not tracked, so CellTexts answers from TargetTexts alone.
    Log(QStringLiteral("RemoveRows(%1, %2, %3)").arg(NameOf(sheet)).arg(row).arg(count));
}

void FakeOfficeSuite::InsertColumns(const SuiteRef& sheet, std::int32_t column,
                                    std::int32_t count) {
    Log(QStringLiteral("InsertColumns(%1, %2, %3)").arg(NameOf(sheet)).arg(column).arg(count));
}

void FakeOfficeSuite::moveRange(const SuiteRef& sheet, const CellRangeAddress& source,
                                std::int32_t column, std::int32_t row) {
    // Shown as C<column>R<row>, e.g. "C0R2:C3R5 to C0R10", start before end.
    Log(QStringLiteral("moveRange(%1, C%2R%3:C%4R%5 to C%6R%7)")
            .arg(NameOf(sheet))
            .arg(source.StartColumn)
            .arg(source.StartRow)
            .arg(source.EndColumn)
            .arg(source.EndRow)
            .arg(column)
            .arg(row));
}

void FakeOfficeSuite::FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
                               std::int32_t lastRow, const QString& text) {
    // Only logged; the filled rows run from firstRow to lastRow.
    Log(QStringLiteral("FillText(%1, C%2, R%3:R%4, %5)")
            .arg(NameOf(sheet))
            .arg(column)
            .arg(firstRow)
            .arg(lastRow)
            .arg(text));
}

void FakeOfficeSuite::SplitIntoSheets(
    const SuiteRef& document, const std::vector<std::pair<QString, CellRangeAddress>>& parts) {
    QStringList names;
    // Only the names are logged, joined by ", "; the ranges are ignored.
    for (const auto& [name, range] : parts) names << name;
    Log(QStringLiteral("SplitIntoSheets(%1, %2)").arg(NameOf(document), names.join(", ")));
}

void FakeOfficeSuite::FormulasToValues(const SuiteRef& sheet) {
    // Only logged: no formula state is kept.
    Log(QStringLiteral("FormulasToValues(%1)").arg(NameOf(sheet)));
}

}  // namespace tessaly::test
