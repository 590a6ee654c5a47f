/*
 * Finds the hidden rows of a block, tells rows hidden by a filter from those hidden otherwise, and
 * hides rows again after a paste. HiddenRows turns a block's visible-cell ranges into the gaps
 * between them. ShowEveryRow applies it to a source sheet and keeps the hidden rows whose
 * IsFiltered flag is false. It then lifts the filter of each database range on that sheet that has
 * filter fields. HideRows replays the kept spans at the target's paste row.
 */
#include "uno/sheetmover/RowVisibility.h"

#include <algorithm>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XDatabaseRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetFilterDescriptor.hpp>
#include <com/sun/star/sheet/XSheetFilterable.hpp>
#include <com/sun/star/sheet/XUnnamedDatabaseRanges.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>

using namespace css;

namespace tessaly::rowvisibility {

namespace {

// The database ranges of the sheet whose filter hides rows: the named ones and the sheet's own
// unnamed one, which an autofilter set on a plain range makes.
std::vector<uno::Reference<sheet::XDatabaseRange>> FilteringRanges(
    const uno::Reference<sheet::XSpreadsheetDocument>& document, sal_Int32 sheet) {
    std::vector<uno::Reference<sheet::XDatabaseRange>> ranges;
    const uno::Reference<beans::XPropertySet> properties(document, uno::UNO_QUERY_THROW);
    // UNO_QUERY leaves an empty reference where the value lacks the interface, and that is checked
    // before any use.
    const uno::Reference<container::XNameAccess> named(
        properties->getPropertyValue("DatabaseRanges"), uno::UNO_QUERY);
    if (named.is()) {
        for (const rtl::OUString& name : named->getElementNames())
            ranges.emplace_back(named->getByName(name), uno::UNO_QUERY);
    }
    const uno::Reference<sheet::XUnnamedDatabaseRanges> unnamed(
        properties->getPropertyValue("UnnamedDatabaseRanges"), uno::UNO_QUERY);
    if (unnamed.is() && unnamed->hasByTable(sheet))
        ranges.emplace_back(unnamed->getByTable(sheet), uno::UNO_QUERY);
    // Only ranges that exist, lie on this sheet and hold at least one filter field are kept, so an
    // empty result tells the caller that no filter needs lifting.
    std::erase_if(ranges, [&](const uno::Reference<sheet::XDatabaseRange>& range) {
        return !range.is() || range->getDataArea().Sheet != sheet ||
               !range->getFilterDescriptor()->getFilterFields().hasElements();
    });
    return ranges;
}

uno::Reference<beans::XPropertySet> Row(const uno::Reference<table::XTableRows>& rows,
                                        sal_Int32 row) {
    return uno::Reference<beans::XPropertySet>(rows->getByIndex(row), uno::UNO_QUERY_THROW);
}

// A one-column range over the span gives exactly those rows, so all of them are hidden in one
// property call.
void SetHidden(const uno::Reference<sheet::XSpreadsheet>& sheet, const RowSpan& span) {
    const uno::Reference<table::XColumnRowRange> rows(
        sheet->getCellRangeByPosition(0, span.First, 0, span.Last), uno::UNO_QUERY_THROW);
    uno::Reference<beans::XPropertySet>(rows->getRows(), uno::UNO_QUERY_THROW)
        ->setPropertyValue("IsVisible", uno::Any(false));
}

}  // namespace

std::vector<RowSpan> HiddenRows(const uno::Reference<sheet::XSpreadsheet>& sheet,
                                const table::CellRangeAddress& block) {
    // The visible cells come as ranges, and a row that none of them reaches is hidden.
    const uno::Reference<sheet::XCellRangesQuery> area(
        sheet->getCellRangeByPosition(block.StartColumn, block.StartRow, block.EndColumn,
                                      block.EndRow),
        uno::UNO_QUERY_THROW);
    std::vector<RowSpan> visible;
    const uno::Reference<sheet::XSheetCellRanges> shown = area->queryVisibleCells();
    // With no visible cell the list stays empty, and the whole block comes out as one hidden span.
    if (shown.is()) {
        for (const table::CellRangeAddress& range : shown->getRangeAddresses())
            visible.push_back({range.StartRow - block.StartRow, range.EndRow - block.StartRow});
    }
    // Visible ranges may come in any order and may overlap in rows, hence the sort and the max.
    // Traced: block rows 10 to 19 with visible rows 10-12 and 15-19 give spans {0,2} and {5,9}.
    // The gap {3,4} is hidden and next becomes 10, past last 9, so nothing trails.
    std::sort(visible.begin(), visible.end(),
              [](const RowSpan& a, const RowSpan& b) { return a.First < b.First; });
    std::vector<RowSpan> hidden;
    sal_Int32 next = 0;
    for (const RowSpan& span : visible) {
        if (span.First > next) hidden.push_back({next, span.First - 1});
        next = std::max(next, span.Last + 1);
    }
    const sal_Int32 last = block.EndRow - block.StartRow;
    if (next <= last) hidden.push_back({next, last});
    return hidden;
}

void HideRows(const uno::Reference<sheet::XSpreadsheet>& target, const std::vector<RowSpan>& hidden,
              sal_Int32 row) {
    // Spans count from the block's first row, so each is moved down by `row`, where the block's
    // first row was pasted.
    for (const RowSpan& span : hidden) SetHidden(target, {row + span.First, row + span.Last});
}

std::vector<RowSpan> ShowEveryRow(const uno::Reference<sheet::XSpreadsheetDocument>& document,
                                  sal_Int32 sheet, const table::CellRangeAddress& block) {
    const uno::Reference<container::XIndexAccess> sheets(document->getSheets(),
                                                         uno::UNO_QUERY_THROW);
    const uno::Reference<sheet::XSpreadsheet> spreadsheet(sheets->getByIndex(sheet),
                                                          uno::UNO_QUERY_THROW);
    const std::vector<RowSpan> hidden = HiddenRows(
        spreadsheet, table::CellRangeAddress(block.Sheet, 0, 0, block.EndColumn, block.EndRow));
    if (hidden.empty()) return hidden;
    const auto ranges = FilteringRanges(document, sheet);
    // With no filtering range, every hidden row is returned as hidden otherwise.
    if (ranges.empty()) return hidden;
    // Of the hidden rows, those a filter hides show once it is lifted.
    const uno::Reference<table::XTableRows> rows =
        uno::Reference<table::XColumnRowRange>(spreadsheet, uno::UNO_QUERY_THROW)->getRows();
    std::vector<RowSpan> byHand;
    for (const RowSpan& span : hidden) {
        for (sal_Int32 r = span.First; r <= span.Last; ++r) {
            bool filtered = false;
            // The flag is read before any filter is lifted below, because lifting it shows these
            // rows.
            Row(rows, r)->getPropertyValue("IsFiltered") >>= filtered;
            if (filtered) continue;
            // Rows arrive in rising order, so a row right after the last kept span extends that
            // span. Traced: hidden {3,6} with rows 4 and 5 filtered gives {3,3} and {6,6}.
            if (!byHand.empty() && byHand.back().Last == r - 1) {
                byHand.back().Last = r;
            } else {
                byHand.push_back({r, r});
            }
        }
    }
    for (const auto& range : ranges) {
        const table::CellRangeAddress area = range->getDataArea();
        const uno::Reference<sheet::XSheetFilterable> cells(
            spreadsheet->getCellRangeByPosition(area.StartColumn, area.StartRow, area.EndColumn,
                                                area.EndRow),
            uno::UNO_QUERY_THROW);
        // createFilterDescriptor(true) gives an empty descriptor, and filtering with it lifts the
        // range's filter so the copy takes all of its rows.
        cells->filter(cells->createFilterDescriptor(true));
    }
    return byHand;
}

}  // namespace tessaly::rowvisibility
