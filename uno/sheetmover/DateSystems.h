#pragma once

// Dates of another date system: a file may count its dates from 1904-01-01 (the 1904 date
// system of some workbooks), where the joined document counts from 1899-12-30, so the same
// number is another date. The same code serves the sheet mover inside the suite and the join
// over the connection. No Qt here.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

namespace tessaly::datesystems {

/// The days to add to a date of `source` for it to show the same date in `target`: 0 when
/// both count dates from the same day.
sal_Int32 DaysToAdd(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                    const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target);

/// What moving a block's dates came to.
struct MovedDates {
    /// Formulas shown as dates that now hold the dates they showed, as values.
    sal_Int32 ValuesKept = 0;
};

/// Moves by `days` the dates of the block pasted at `row` of the first sheet of
/// `targetDocument` (`block` from A1): every number shown as a date or a date and time. A
/// formula shown so is calculated again when `mayCalculate`, and otherwise given the date it
/// showed, as a value.
MovedDates MoveDates(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& targetDocument,
                     const css::table::CellRangeAddress& block, sal_Int32 row, sal_Int32 days,
                     bool mayCalculate);

}  // namespace tessaly::datesystems
