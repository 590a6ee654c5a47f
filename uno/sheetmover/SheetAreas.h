#pragma once

// The areas of a sheet that the join moves, found through the suite's own API: the same calls
// serve the sheet mover inside the suite and tessaly-join over the connection. No Qt here.

#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

namespace tessaly::sheetareas {

/// A sheet's used area from A1; its end is the cell a user's Ctrl+End goes to.
inline css::table::CellRangeAddress UsedArea(
    const css::uno::Reference<css::sheet::XSpreadsheet>& sheet) {
    const css::uno::Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    css::uno::Reference<css::sheet::XUsedAreaCursor>(cursor, css::uno::UNO_QUERY_THROW)
        ->gotoEndOfUsedArea(false);
    css::table::CellRangeAddress used =
        css::uno::Reference<css::sheet::XCellRangeAddressable>(cursor, css::uno::UNO_QUERY_THROW)
            ->getRangeAddress();
    used.StartColumn = 0;
    used.StartRow = 0;
    return used;
}

/// The range with every merged area it cuts made whole.
inline css::table::CellRangeAddress MergedExtent(
    const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
    const css::table::CellRangeAddress& range) {
    const css::uno::Reference<css::sheet::XSheetCellRange> cells(
        sheet->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn,
                                      range.EndRow),
        css::uno::UNO_QUERY_THROW);
    const css::uno::Reference<css::sheet::XSheetCellCursor> cursor =
        sheet->createCursorByRange(cells);
    cursor->collapseToMergedArea();
    return css::uno::Reference<css::sheet::XCellRangeAddressable>(cursor, css::uno::UNO_QUERY_THROW)
        ->getRangeAddress();
}

}  // namespace tessaly::sheetareas
