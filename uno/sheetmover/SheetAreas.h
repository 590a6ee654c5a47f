#pragma once

// The areas of a sheet that the join moves, the widths of its columns and the drawings it
// holds, through the suite's
// own API: the same calls serve the sheet mover inside the suite and tessaly-join over the
// connection. No Qt here.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <vector>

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

/// The row below the sheet's used area, where the next block goes; the first row while the sheet
/// holds nothing (its used area is then the empty first cell), so that an empty block first in
/// a join is pasted over.
inline sal_Int32 RowBelowUsedArea(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet) {
    const css::table::CellRangeAddress used = UsedArea(sheet);
    if (used.EndRow == 0 && used.EndColumn == 0 &&
        sheet->getCellByPosition(0, 0)->getType() == css::table::CellContentType_EMPTY)
        return 0;
    return used.EndRow + 1;
}

/// How many charts, pictures and other drawings lie on the sheet at 0-based `sheet`, which a
/// copy of its cells leaves behind; the captions of its cells' comments, which come with the
/// cells, are not counted.
inline sal_Int32 DrawingsOn(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document,
                            sal_Int32 sheet) {
    const css::uno::Reference<css::container::XIndexAccess> shapes(
        css::uno::Reference<css::drawing::XDrawPagesSupplier>(document, css::uno::UNO_QUERY_THROW)
            ->getDrawPages()
            ->getByIndex(sheet),
        css::uno::UNO_QUERY_THROW);
    sal_Int32 drawings = 0;
    for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
        const css::uno::Reference<css::lang::XServiceInfo> shape(shapes->getByIndex(i),
                                                                 css::uno::UNO_QUERY);
        if (!shape.is() || !shape->supportsService("com.sun.star.drawing.CaptionShape")) ++drawings;
    }
    return drawings;
}

/// The widths of the sheet's columns from A to `lastColumn`, in 1/100 mm.
inline std::vector<sal_Int32> ColumnWidths(
    const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, sal_Int32 lastColumn) {
    const css::uno::Reference<css::table::XTableColumns> columns =
        css::uno::Reference<css::table::XColumnRowRange>(sheet, css::uno::UNO_QUERY_THROW)
            ->getColumns();
    std::vector<sal_Int32> widths;
    for (sal_Int32 c = 0; c <= lastColumn; ++c) {
        sal_Int32 width = 0;
        css::uno::Reference<css::beans::XPropertySet>(columns->getByIndex(c),
                                                      css::uno::UNO_QUERY_THROW)
            ->getPropertyValue("Width") >>= width;
        widths.push_back(width);
    }
    return widths;
}

/// Gives the sheet's columns from A on these widths, in 1/100 mm; 0 leaves a column as it is.
inline void SetColumnWidths(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                            const std::vector<sal_Int32>& widths) {
    const css::uno::Reference<css::table::XTableColumns> columns =
        css::uno::Reference<css::table::XColumnRowRange>(sheet, css::uno::UNO_QUERY_THROW)
            ->getColumns();
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (widths[c] <= 0) continue;
        css::uno::Reference<css::beans::XPropertySet>(columns->getByIndex(sal_Int32(c)),
                                                      css::uno::UNO_QUERY_THROW)
            ->setPropertyValue("Width", css::uno::Any(widths[c]));
    }
}

}  // namespace tessaly::sheetareas
