#pragma once

// Which rows of a sheet show: a filter hides rows that a copy then leaves out, and a paste
// shows every row it brings. The same code serves the sheet mover inside the suite and the
// join over the connection. No Qt here.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <vector>

namespace tessaly::rowvisibility {

/// Rows from First to Last, 0-based.
struct RowSpan {
    sal_Int32 First = 0;
    sal_Int32 Last = 0;
};

/// The rows of `block` that are hidden, by hand, by grouping or by a filter, counted from its
/// first row.
std::vector<RowSpan> HiddenRows(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet,
                                const css::table::CellRangeAddress& block);

/// Shows every row of `block` (from A1) of the sheet at `sheet` that a filter hides (of its
/// named and unnamed database ranges), so that a copy takes every row; gives the rows of the
/// block hidden otherwise, by hand or by grouping, which a paste shows. Meant for an input
/// opened read-only, which is never saved (and whose rows cannot be hidden again).
std::vector<RowSpan> ShowEveryRow(
    const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document, sal_Int32 sheet,
    const css::table::CellRangeAddress& block);

/// Hides those rows `row` rows lower in `target`.
void HideRows(const css::uno::Reference<css::sheet::XSpreadsheet>& target,
              const std::vector<RowSpan>& hidden, sal_Int32 row);

}  // namespace tessaly::rowvisibility
