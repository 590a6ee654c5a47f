// What a plain paste loses or gets wrong, put right in the joined sheet: the suite's side of
// the operations, each a translation of the engine's types into the code that the sheet mover
// runs too.

#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include "uno/UnoObjects.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoTranslate.h"
#include "uno/sheetmover/BlockReferences.h"
#include "uno/sheetmover/CellLooks.h"
#include "uno/sheetmover/DateSystems.h"
#include "uno/sheetmover/HiddenSheets.h"
#include "uno/sheetmover/RowVisibility.h"
#include "uno/sheetmover/SheetAreas.h"

using namespace css;

namespace tessaly {

namespace {

// A block from A1 to its end, as the suite's code takes it.
table::CellRangeAddress FromA1(const CellRangeAddress& block) {
    // Value-initialised, so Sheet, StartColumn and StartRow stay 0 and only the end is copied: a
    // block B3:D7 (columns 1 to 3, rows 2 to 6) becomes A1:D7 on sheet 0.
    table::CellRangeAddress area;
    area.EndColumn = block.EndColumn;
    area.EndRow = block.EndRow;
    return area;
}

uno::Reference<sheet::XSpreadsheetDocument> DocumentOf(const SuiteRef& document) {
    return As<sheet::XSpreadsheetDocument>(document, "document");
}

}  // namespace

// Each method here relays to the sheet mover's code inside Translate, under the operation's own
// name.
void UnoOfficeSuite::PrepareCellStyles(const SuiteRef& sourceDocument,
                                       const SuiteRef& targetDocument, bool first) {
    Translate("PrepareCellStyles", [&] {
        celllooks::PrepareStyles(DocumentOf(sourceDocument), DocumentOf(targetDocument), first);
    });
}

void UnoOfficeSuite::KeepDefaultLook(const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                                     const std::vector<PastedSheet>& pasted) {
    Translate("KeepDefaultLook", [&] {
        std::vector<celllooks::PastedBlock> blocks;
        // celllooks::PastedBlock takes the sheet, then the area, then the row;
        // blockreferences::PastedSheet below takes the row before the area, so the brace order
        // differs between the two.
        for (const PastedSheet& p : pasted) blocks.push_back({p.Sheet, FromA1(p.Block), p.Row});
        celllooks::KeepDefaultLook(DocumentOf(sourceDocument), DocumentOf(targetDocument), blocks);
    });
}

BlockFormulasKept UnoOfficeSuite::KeepBlockReferences(const SuiteRef& sourceDocument,
                                                      const SuiteRef& targetDocument,
                                                      const std::vector<PastedSheet>& pasted,
                                                      bool mayCalculate) {
    return Translate("KeepBlockReferences", [&] {
        std::vector<blockreferences::PastedSheet> sheets;
        for (const PastedSheet& p : pasted) sheets.push_back({p.Sheet, p.Row, FromA1(p.Block)});
        const blockreferences::KeptReferences kept = blockreferences::KeepBlockReferences(
            DocumentOf(sourceDocument), DocumentOf(targetDocument), sheets, mayCalculate);
        // result.Sheets gets one entry for each kept sheet, in the same order as kept.Sheets.
        BlockFormulasKept result;
        result.ReachesOut = kept.ReachesOut;
        for (const auto& sheet : kept.Sheets)
            result.Sheets.push_back({.NotJoined = sheet.NotJoined,
                                     .Uncalculated = sheet.Uncalculated,
                                     .RulesLeftOut = sheet.RulesLeftOut});
        return result;
    });
}

std::vector<RowSpan> UnoOfficeSuite::ShowEveryRow(const SuiteRef& document, std::int32_t sheet,
                                                  const CellRangeAddress& block) {
    return Translate("ShowEveryRow", [&] {
        // These are the rows that were hidden before all of them were shown, so a caller can hide
        // them again later with HideRows.
        std::vector<RowSpan> hidden;
        for (const auto& span :
             rowvisibility::ShowEveryRow(DocumentOf(document), sheet, FromA1(block))) {
            hidden.push_back({span.First, span.Last});
        }
        return hidden;
    });
}

void UnoOfficeSuite::HideRows(const SuiteRef& sheet, const std::vector<RowSpan>& rows,
                              std::int32_t targetRow) {
    Translate("HideRows", [&] {
        std::vector<rowvisibility::RowSpan> spans;
        for (const RowSpan& span : rows) spans.push_back({span.First, span.Last});
        // The spans and targetRow are passed on unchanged; the sheet mover decides how the row
        // places them.
        rowvisibility::HideRows(As<sheet::XSpreadsheet>(sheet, "sheet"), spans, targetRow);
    });
}

std::int32_t UnoOfficeSuite::DaysToAdd(const SuiteRef& sourceDocument,
                                       const SuiteRef& targetDocument) {
    return Translate("DaysToAdd", [&] {
        return datesystems::DaysToAdd(DocumentOf(sourceDocument), DocumentOf(targetDocument));
    });
}

std::int32_t UnoOfficeSuite::MoveDates(const SuiteRef& targetDocument,
                                       const CellRangeAddress& block, std::int32_t row,
                                       std::int32_t days, bool mayCalculate) {
    return Translate("MoveDates", [&] {
        // Only the count in ValuesKept is returned; the rest of MoveDates' result is dropped.
        return datesystems::MoveDates(DocumentOf(targetDocument), FromA1(block), row, days,
                                      mayCalculate)
            .ValuesKept;
    });
}

std::vector<std::int32_t> UnoOfficeSuite::ColumnWidths(const SuiteRef& sheet,
                                                       std::int32_t lastColumn) {
    return Translate("ColumnWidths", [&] {
        const auto widths =
            sheetareas::ColumnWidths(As<sheet::XSpreadsheet>(sheet, "sheet"), lastColumn);
        // Each width is copied from sal_Int32 into the engine's std::int32_t.
        return std::vector<std::int32_t>(widths.begin(), widths.end());
    });
}

void UnoOfficeSuite::SetColumnWidths(const SuiteRef& sheet,
                                     const std::vector<std::int32_t>& widths) {
    Translate("SetColumnWidths", [&] {
        sheetareas::SetColumnWidths(As<sheet::XSpreadsheet>(sheet, "sheet"),
                                    std::vector<sal_Int32>(widths.begin(), widths.end()));
    });
}

SuiteRef UnoOfficeSuite::BlockIfHidden(const SuiteRef& sourceDocument, std::int32_t sheet,
                                       const SuiteRef& targetDocument,
                                       const CellRangeAddress& block) {
    return Translate("BlockIfHidden", [&] {
        // With UNO_QUERY_THROW, a target document that has no current controller makes this throw
        // instead of passing an empty reference on. As with the other calls here, only the block's
        // end goes to the sheet mover.
        const auto transferable = hiddensheets::BlockIfHidden(
            DocumentOf(sourceDocument), sheet,
            uno::Reference<frame::XController>(
                As<frame::XModel>(targetDocument, "document")->getCurrentController(),
                uno::UNO_QUERY_THROW),
            block.EndColumn, block.EndRow);
        // No transferable means there is nothing to take, which the caller sees as an empty
        // SuiteRef.
        return transferable.is() ? Wrap(transferable) : SuiteRef();
    });
}

std::int32_t UnoOfficeSuite::DrawingsOn(const SuiteRef& document, std::int32_t sheet) {
    return Translate("DrawingsOn",
                     [&] { return sheetareas::DrawingsOn(DocumentOf(document), sheet); });
}

}  // namespace tessaly
