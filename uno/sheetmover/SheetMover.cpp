// The sheet mover: moves the used area of every sheet of one loaded file below the data of the
// joined document, from inside the suite, so that nothing crosses the connection per sheet.
// tessaly-join loads it into its private headless suite only, at run time, through the suite's
// own shared-library loader; it is registered nowhere. It links nothing but the suite's
// runtime.

#include <algorithm>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <vector>

#include "engine/BlockPlacement.h"
#include "uno/sheetmover/BlockReferences.h"
#include "uno/sheetmover/CellLooks.h"
#include "uno/sheetmover/DateSystems.h"
#include "uno/sheetmover/HiddenSheets.h"
#include "uno/sheetmover/RowVisibility.h"
#include "uno/sheetmover/SheetAreas.h"
#include "uno/sheetmover/SheetMoverProtocol.h"

using namespace css;
namespace protocol = tessaly::sheetmover;

namespace {

// Converts an ASCII C string to the suite's string type; every protocol name and message passed
// here is plain ASCII.
rtl::OUString Name(const char* ascii) { return rtl::OUString::createFromAscii(ascii); }

// Looks up a required argument by name and returns the first entry whose name matches and whose
// value converts to T. A same-named entry of the wrong type is skipped, so a later entry of the
// right type still counts. If no entry qualifies, it throws IllegalArgumentException naming the
// argument, so any missing argument stops execute before either document is touched.
template <typename T>
T Argument(const uno::Sequence<beans::NamedValue>& arguments, const char* name) {
    for (const beans::NamedValue& argument : arguments) {
        T value;
        // The extraction operator returns false when the held type cannot become T, and that entry
        // is then passed over.
        if (argument.Name.equalsAscii(name) && (argument.Value >>= value)) return value;
    }
    throw lang::IllegalArgumentException(Name("The sheet mover needs ") + Name(name), {}, 0);
}

// A document's view, as the block moves use it.
struct View {
    // Both interfaces come from the document's current controller. UNO_QUERY_THROW throws when the
    // model has no controller or the controller lacks either interface, so a document opened
    // without a view cannot be used here.
    explicit View(const uno::Reference<frame::XModel>& document)
        : Selection(document->getCurrentController(), uno::UNO_QUERY_THROW),
          Transfers(Selection, uno::UNO_QUERY_THROW) {}
    // Selection must stay declared before Transfers, because Transfers is queried from Selection
    // in the initializer list and members are built in declaration order.
    uno::Reference<view::XSelectionSupplier> Selection;
    uno::Reference<datatransfer::XTransferableSupplier> Transfers;
};

// getByIndex throws for an index outside 0..count-1, so a bad sheet number in Take ends the job.
uno::Reference<sheet::XSpreadsheet> SheetAt(const uno::Reference<container::XIndexAccess>& sheets,
                                            sal_Int32 index) {
    return uno::Reference<sheet::XSpreadsheet>(sheets->getByIndex(index), uno::UNO_QUERY_THROW);
}

using tessaly::sheetareas::MergedExtent;
using tessaly::sheetareas::UsedArea;

// Copies the vector into a new sequence; its size is narrowed to sal_Int32 to fit the sequence's
// length.
template <typename T>
uno::Sequence<T> SequenceOf(const std::vector<T>& values) {
    return uno::Sequence<T>(values.data(), sal_Int32(values.size()));
}

// Keeps no state of its own: everything a run needs comes in the arguments, and whatever must
// carry over to the next file goes back in the result.
class SheetMover : public cppu::WeakImplHelper2<task::XJob, lang::XServiceInfo> {
public:
    // The component context is accepted to fit the factory's signature and is not kept.
    explicit SheetMover(const uno::Reference<uno::XComponentContext>&) {}

    // Called by the factory for each new instance; the cast through OWeakObject gives the single
    // XInterface base that the reference needs.
    static uno::Reference<uno::XInterface> SAL_CALL
    Create(const uno::Reference<uno::XComponentContext>& context) {
        return static_cast<cppu::OWeakObject*>(new SheetMover(context));
    }
    static rtl::OUString SAL_CALL ImplementationName() {
        return Name(protocol::ImplementationName);
    }
    // The only service name offered is the implementation name itself, so supportsService answers
    // true only for that name.
    static uno::Sequence<rtl::OUString> SAL_CALL ServiceNames() {
        const rtl::OUString name = Name(protocol::ImplementationName);
        return uno::Sequence<rtl::OUString>(&name, 1);
    }

    rtl::OUString SAL_CALL getImplementationName() override { return ImplementationName(); }
    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override {
        return cppu::supportsService(this, name);
    }
    uno::Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override {
        return ServiceNames();
    }

    // The same moves as the view's cursor would make: each block is selected in its file's
    // view and pasted at column A of the first row below the joined sheet's used area.
    uno::Any SAL_CALL execute(const uno::Sequence<beans::NamedValue>& arguments) override {
        // Built once and placed first in both kinds of answer, so the caller can check the version
        // before reading anything else.
        const beans::NamedValue version(Name(protocol::Version),
                                        uno::Any(sal_Int32(protocol::ProtocolVersion)));
        // The version probe applies only when Version is the sole argument, whatever its value; if
        // Version arrives alongside other arguments, it is ignored and a full run follows.
        if (arguments.getLength() == 1 && arguments[0].Name.equalsAscii(protocol::Version))
            return uno::Any(uno::Sequence<beans::NamedValue>(&version, 1));
        const auto source = Argument<uno::Reference<frame::XModel>>(arguments, protocol::Source);
        const auto target = Argument<uno::Reference<frame::XModel>>(arguments, protocol::Target);
        // NextRow, BelowMergedCells and Full carry over from one file to the next: the caller
        // passes back what the previous result returned, and AfterPasted and AfterLeftOut update
        // them here.
        tessaly::placement::Place place;
        place.NextRow = Argument<sal_Int32>(arguments, protocol::NextRow);
        place.BelowMergedCells = Argument<sal_Int32>(arguments, protocol::BelowMergedCells);
        place.Full = Argument<bool>(arguments, protocol::Full);
        place.InOrder = Argument<bool>(arguments, protocol::InOrder);
        const sal_Int32 rowLimit = Argument<sal_Int32>(arguments, protocol::RowLimit);
        const bool firstFile = Argument<bool>(arguments, protocol::FirstFile);
        // An empty Take means every sheet (see the fill below); otherwise its numbers are used as
        // given, so a number listed twice moves that sheet twice.
        const auto take = Argument<uno::Sequence<sal_Int32>>(arguments, protocol::Take);
        const bool mayCalculate = Argument<bool>(arguments, protocol::MayCalculate);

        // Both views are built before anything is copied, so a document without a usable
        // controller fails before either document changes.
        const View sourceView(source);
        const View targetView(target);
        const uno::Reference<container::XIndexAccess> targetSheets(
            uno::Reference<sheet::XSpreadsheetDocument>(target, uno::UNO_QUERY_THROW)->getSheets(),
            uno::UNO_QUERY_THROW);
        // Every block goes to the joined document's first sheet; rowCount is the height that every
        // placement decision is measured against.
        const auto targetSheet = SheetAt(targetSheets, 0);
        const sal_Int32 rowCount = tessaly::placement::RowsTaken(
            uno::Reference<table::XColumnRowRange>(targetSheet, uno::UNO_QUERY_THROW)
                ->getRows()
                ->getCount(),
            rowLimit);

        const uno::Reference<sheet::XSpreadsheetDocument> sourceDocument(source,
                                                                         uno::UNO_QUERY_THROW);
        const uno::Reference<container::XIndexAccess> sheets(sourceDocument->getSheets(),
                                                             uno::UNO_QUERY_THROW);
        // These vectors run in parallel, with one entry per number in numbers. pasted and looks,
        // by contrast, get one entry per pasted sheet only, in the same order.
        std::vector<rtl::OUString> names;
        std::vector<sal_Int32> endColumns, endRows, rows, outcomes;
        std::vector<tessaly::blockreferences::PastedSheet> pasted;
        std::vector<uno::Sequence<sal_Int32>> columnWidths;
        std::vector<sal_Int32> drawings;
        const uno::Reference<sheet::XSpreadsheetDocument> targetDocument(target,
                                                                         uno::UNO_QUERY_THROW);
        // Each block keeps its look, whatever the joined document's styles of the same names.
        tessaly::celllooks::PrepareStyles(sourceDocument, targetDocument, firstFile);
        std::vector<tessaly::celllooks::PastedBlock> looks;
        std::vector<sal_Int32> numbers(take.begin(), take.end());
        if (numbers.empty()) {
            for (sal_Int32 i = 0; i < sheets->getCount(); ++i) numbers.push_back(i);
        }
        for (const sal_Int32 i : numbers) {
            const auto sheet = SheetAt(sheets, i);
            // The used area is widened to take whole any merged areas it cuts. The copy below
            // always starts at A1, so a used area of B3:D10 gives a block of A1:D10, EndRow 9, ten
            // rows tall.
            const table::CellRangeAddress used = UsedArea(sheet);
            const table::CellRangeAddress whole = MergedExtent(sheet, used);
            // A filter would keep the rows it hides out of the copy; a paste shows the others.
            const auto hidden = tessaly::rowvisibility::ShowEveryRow(sourceDocument, i, whole);
            names.push_back(
                uno::Reference<container::XNamed>(sheet, uno::UNO_QUERY_THROW)->getName());
            endColumns.push_back(whole.EndColumn);
            endRows.push_back(whole.EndRow);
            // The height EndRow + 1 is widened to 64 bits so that adding it to a row near the
            // sheet's end cannot overflow sal_Int32.
            const tessaly::placement::Decision decision =
                tessaly::placement::Decide(place, sal_Int64(whole.EndRow) + 1, rowCount);
            rows.push_back(decision.Row);
            // An empty width list and zero drawings are pushed first, so a sheet that is left out
            // still holds its place in every result sequence.
            columnWidths.emplace_back();
            drawings.push_back(0);
            // No copy is made for a left-out sheet. AfterLeftOut adjusts the running placement,
            // and the outcome records whether the sheet was already full or the block was too
            // tall.
            if (decision.Result != tessaly::placement::Outcome::Pasted) {
                tessaly::placement::AfterLeftOut(place, decision, sal_Int64(whole.EndRow) + 1,
                                                 rowCount);
                outcomes.push_back(decision.Result == tessaly::placement::Outcome::SheetFull
                                       ? protocol::SheetFull
                                       : protocol::DoesNotFit);
                continue;
            }
            // A hidden sheet's block is taken from a copy in the joined document, where it
            // shows.
            auto block = tessaly::hiddensheets::BlockIfHidden(
                sourceDocument, i,
                uno::Reference<frame::XController>(target->getCurrentController(),
                                                   uno::UNO_QUERY_THROW),
                whole.EndColumn, whole.EndRow);
            // BlockIfHidden returns an empty reference for a visible sheet. The block is then
            // selected in the file's own view, and the view hands back a transferable of the
            // selection, much as a copy would.
            if (!block.is()) {
                sourceView.Selection->select(
                    uno::Any(sheet->getCellRangeByPosition(0, 0, whole.EndColumn, whole.EndRow)));
                block = sourceView.Transfers->getTransferable();
            }
            // If neither route gives a copy, the job ends with no result, while the blocks already
            // pasted stay in the joined document.
            if (!block.is())
                throw uno::RuntimeException(Name("LibreOffice gave no copy of the sheet's cells"));
            // Selecting the single cell in column A of the chosen row makes that cell the block's
            // top-left corner when the transferable is inserted.
            targetView.Selection->select(
                uno::Any(targetSheet->getCellRangeByPosition(0, decision.Row, 0, decision.Row)));
            targetView.Transfers->insertTransferable(block);
            // The rows ShowEveryRow revealed in the source are hidden again in the target, offset
            // by the row where the block landed.
            tessaly::rowvisibility::HideRows(targetSheet, hidden, decision.Row);
            outcomes.push_back(protocol::Pasted);
            // pasted and looks receive entries only here, so their order matches the order of the
            // Pasted outcomes; the loop after the pastes relies on this.
            pasted.push_back({i, decision.Row, whole});
            looks.push_back({i, whole, decision.Row});
            drawings.back() = tessaly::sheetareas::DrawingsOn(sourceDocument, i);
            columnWidths.back() =
                SequenceOf(tessaly::sheetareas::ColumnWidths(sheet, whole.EndColumn));
            // AfterPasted is told whether the block's merged cells reach below its used area,
            // which a plain used-area measure of the joined sheet would miss.
            tessaly::placement::AfterPasted(place, decision, whole.EndRow > used.EndRow, rowCount);
            // Otherwise the cursor would go to column A of the row below the end of the data,
            // which is the end of the used area.
            place.NextRow =
                place.Full ? decision.Row : tessaly::sheetareas::RowBelowUsedArea(targetSheet);
        }
        // Runs after every paste, with the list of pasted blocks, so each block's cells get back
        // the look they had in their own file.
        tessaly::celllooks::KeepDefaultLook(sourceDocument, targetDocument, looks);
        // Once every block of the file is in, their formulas are made to lead where their cells
        // landed.
        std::vector<sal_Int32> notJoined(numbers.size(), 0), uncalculated(numbers.size(), 0),
            rulesLeftOut(numbers.size(), 0);
        // This runs after all the pastes, so a formula naming another sheet of the same file can
        // be pointed at where that sheet's block landed. kept.Sheets holds one entry per pasted
        // sheet, in the order of pasted.
        const auto kept = tessaly::blockreferences::KeepBlockReferences(
            sourceDocument,
            uno::Reference<sheet::XSpreadsheetDocument>(target, uno::UNO_QUERY_THROW), pasted,
            mayCalculate);
        // A file that counts its dates from another day shows them as in its own.
        const sal_Int32 days = tessaly::datesystems::DaysToAdd(
            sourceDocument,
            uno::Reference<sheet::XSpreadsheetDocument>(target, uno::UNO_QUERY_THROW));
        // dates stays 0 for every sheet when DaysToAdd returns 0, that is, when both documents
        // count dates alike.
        std::vector<sal_Int32> dates(numbers.size(), 0);
        // moved walks every sheet, while p advances only past pasted ones, so kept.Sheets[p] and
        // pasted[p] line up with that sheet. For example, outcomes Pasted, DoesNotFit, Pasted map
        // sheet 0 to p 0 and sheet 2 to p 1, and the left-out sheet keeps zeros.
        for (std::size_t p = 0, moved = 0; moved < numbers.size(); ++moved) {
            if (outcomes[moved] != protocol::Pasted) continue;
            notJoined[moved] = kept.Sheets[p].NotJoined;
            uncalculated[moved] = kept.Sheets[p].Uncalculated;
            rulesLeftOut[moved] = kept.Sheets[p].RulesLeftOut;
            if (days != 0) {
                dates[moved] =
                    tessaly::datesystems::MoveDates(
                        uno::Reference<sheet::XSpreadsheetDocument>(target, uno::UNO_QUERY_THROW),
                        pasted[p].Block, pasted[p].Row, days, mayCalculate && !kept.ReachesOut)
                        .ValuesKept;
            }
            ++p;
        }
        // Version comes first, as the protocol asks. Each per-sheet sequence has one entry per
        // number in numbers, including ColumnWidths, whose left-out entries are empty.
        const std::vector<beans::NamedValue> result = {
            version,
            {Name(protocol::NextRow), uno::Any(place.NextRow)},
            {Name(protocol::BelowMergedCells), uno::Any(place.BelowMergedCells)},
            {Name(protocol::Full), uno::Any(place.Full)},
            {Name(protocol::RowCount), uno::Any(rowCount)},
            {Name(protocol::Names), uno::Any(SequenceOf(names))},
            {Name(protocol::EndColumns), uno::Any(SequenceOf(endColumns))},
            {Name(protocol::EndRows), uno::Any(SequenceOf(endRows))},
            {Name(protocol::Rows), uno::Any(SequenceOf(rows))},
            {Name(protocol::Outcomes), uno::Any(SequenceOf(outcomes))},
            {Name(protocol::NotJoined), uno::Any(SequenceOf(notJoined))},
            {Name(protocol::Uncalculated), uno::Any(SequenceOf(uncalculated))},
            {Name(protocol::RulesLeftOut), uno::Any(SequenceOf(rulesLeftOut))},
            {Name(protocol::Dates), uno::Any(SequenceOf(dates))},
            {Name(protocol::ReachesOut), uno::Any(kept.ReachesOut)},
            {Name(protocol::ColumnWidths), uno::Any(SequenceOf(columnWidths))},
            {Name(protocol::Drawings), uno::Any(SequenceOf(drawings))},
        };
        return uno::Any(SequenceOf(result));
    }
};

// component_getFactoryHelper walks this table until the all-null entry, so that terminating entry
// must stay last.
const cppu::ImplementationEntry Entries[] = {
    {SheetMover::Create, SheetMover::ImplementationName, SheetMover::ServiceNames,
     cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// The exported C entry point that the suite's shared-library loader looks up. The helper returns a
// factory only when the requested name matches the implementation name in Entries, and null
// otherwise.
extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementationName,
                                                                    void* serviceManager,
                                                                    void* registryKey) {
    return cppu::component_getFactoryHelper(implementationName, serviceManager, registryKey,
                                            Entries);
}
