/*
 * Shifts the date numbers of pasted blocks from one document's date system to another's. DaysToAdd
 * compares the two documents' NullDate properties as day counts. MoveDates walks the pasted rows
 * of the target's first sheet, one uniform-format part at a time, and adds the days to each
 * constant number in a date format. It either writes formula results back as shifted constants or
 * sets the formulas again and hands them to calculation::CalculateOnce.
 */
#include "uno/sheetmover/DateSystems.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include "uno/sheetmover/Calculation.h"

using namespace css;

namespace tessaly::datesystems {

namespace {

// Days from 0001-01-01 of the proleptic Gregorian calendar.
sal_Int64 DayNumber(const util::Date& date) {
    // January and February count as months 13 and 14 of the year before, so a leap day falls at
    // the end of the counted year and the month term needs no leap-year test.
    const sal_Int64 y = date.Month <= 2 ? date.Year - 1 : date.Year;
    const sal_Int64 m = date.Month <= 2 ? date.Month + 12 : date.Month;
    // The term (153 * (m - 3) + 2) / 5 gives the days before month m in a year that starts in
    // March: 0 for March, 306 for January. Traced, 1904-01-01 gives 695362 and 1899-12-30 gives
    // 693900; only differences are used, so the count's fixed offset does not matter.
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + date.Day;
}

util::Date NullDateOf(const uno::Reference<sheet::XSpreadsheetDocument>& document) {
    util::Date date;
    uno::Reference<beans::XPropertySet>(document, uno::UNO_QUERY_THROW)
        ->getPropertyValue("NullDate") >>= date;
    return date;
}

// Whether numbers of the number format `key` are shown as dates (with or without a time).
bool ShownAsDate(const uno::Reference<util::XNumberFormats>& formats, sal_Int32 key) {
    sal_Int16 type = 0;
    formats->getByKey(key)->getPropertyValue("Type") >>= type;
    // Type is a bit set, so a date-and-time format also carries the DATE bit; a Type that cannot
    // be read leaves 0, which is not a date.
    return (type & util::NumberFormat::DATE) != 0;
}

uno::Reference<sheet::XSheetCellRanges> CellsOf(const uno::Reference<table::XCellRange>& range,
                                                sal_Int16 flags) {
    return uno::Reference<sheet::XCellRangesQuery>(range, uno::UNO_QUERY_THROW)
        ->queryContentCells(flags);
}

}  // namespace

sal_Int32 DaysToAdd(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                    const uno::Reference<sheet::XSpreadsheetDocument>& target) {
    // Source minus target: a file counting from 1904-01-01 joined into one counting from
    // 1899-12-30 gives 695362 - 693900 = 1462, so a source number N becomes N + 1462, the same
    // date.
    return sal_Int32(DayNumber(NullDateOf(source)) - DayNumber(NullDateOf(target)));
}

MovedDates MoveDates(const uno::Reference<sheet::XSpreadsheetDocument>& targetDocument,
                     const table::CellRangeAddress& block, sal_Int32 row, sal_Int32 days,
                     bool mayCalculate) {
    MovedDates moved;
    if (days == 0) return moved;
    std::vector<uno::Reference<table::XCell>> calculate;
    const uno::Reference<container::XIndexAccess> sheets(targetDocument->getSheets(),
                                                         uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> sheet(sheets->getByIndex(0), uno::UNO_QUERY_THROW);
    const uno::Reference<util::XNumberFormats> formats =
        uno::Reference<util::XNumberFormatsSupplier>(targetDocument, uno::UNO_QUERY_THROW)
            ->getNumberFormats();
    // Since `block` starts at A1, block.EndRow is the block's last row counted from 0, and this
    // area is exactly the pasted rows. The format ranges split it into parts that each have one
    // number format, so one test decides a whole part.
    const uno::Reference<container::XIndexAccess> parts =
        uno::Reference<sheet::XCellFormatRangesSupplier>(
            sheet->getCellRangeByPosition(0, row, block.EndColumn, row + block.EndRow),
            uno::UNO_QUERY_THROW)
            ->getCellFormatRanges();
    for (sal_Int32 p = 0; p < parts->getCount(); ++p) {
        const uno::Reference<table::XCellRange> part(parts->getByIndex(p), uno::UNO_QUERY_THROW);
        sal_Int32 key = 0;
        uno::Reference<beans::XPropertySet>(part, uno::UNO_QUERY_THROW)
            ->getPropertyValue("NumberFormat") >>= key;
        if (!ShownAsDate(formats, key)) continue;
        // Numbers as typed (shown as dates: the suite's query tells them from other numbers),
        // and the results of formulas that are not calculated again.
        std::vector<uno::Reference<sheet::XSheetCellRanges>> asValues = {
            CellsOf(part, sheet::CellFlags::VALUE | sheet::CellFlags::DATETIME)};
        const uno::Reference<sheet::XSheetCellRanges> formulas =
            CellsOf(part, sheet::CellFlags::FORMULA);
        // Only when formulas are not calculated again are their results read and written back
        // below as constants, which replaces the formulas.
        if (formulas.is() && !mayCalculate) asValues.push_back(formulas);
        for (const auto& cells : asValues) {
            if (!cells.is()) continue;
            for (const table::CellRangeAddress& a : cells->getRangeAddresses()) {
                const uno::Reference<sheet::XCellRangeData> data(
                    sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
                    uno::UNO_QUERY_THROW);
                // For formula cells the array holds their results; an entry that holds no number,
                // such as text, is written back as it was read.
                uno::Sequence<uno::Sequence<uno::Any>> values = data->getDataArray();
                uno::Sequence<uno::Any>* lines = values.getArray();
                for (sal_Int32 l = 0; l < values.getLength(); ++l) {
                    uno::Any* line = lines[l].getArray();
                    for (sal_Int32 v = 0; v < lines[l].getLength(); ++v) {
                        double number = 0;
                        if (line[v] >>= number) line[v] <<= number + days;
                    }
                }
                data->setDataArray(values);
                // This compares references, so only ranges from the formula query are counted,
                // each of whose cells now holds a value instead of a formula.
                if (cells == formulas) {
                    moved.ValuesKept +=
                        (a.EndColumn - a.StartColumn + 1) * (a.EndRow - a.StartRow + 1);
                }
            }
        }
        if (formulas.is() && mayCalculate) {
            // Set again, a formula is calculated anew, in this document's date system.
            for (const table::CellRangeAddress& a : formulas->getRangeAddresses()) {
                for (sal_Int32 r = a.StartRow; r <= a.EndRow; ++r) {
                    for (sal_Int32 c = a.StartColumn; c <= a.EndColumn; ++c) {
                        const uno::Reference<table::XCell> cell = sheet->getCellByPosition(c, r);
                        const uno::Reference<sheet::XFormulaTokens> tokens(cell,
                                                                           uno::UNO_QUERY_THROW);
                        // Setting a formula's own tokens again leaves it unchanged but has it
                        // calculated anew, so its numbers are not shifted by hand.
                        tokens->setTokens(tokens->getTokens());
                        calculate.push_back(cell);
                    }
                }
            }
        }
    }
    // This runs after every part is done, so the formulas that were set again come after all
    // constant dates of the area have been shifted.
    calculation::CalculateOnce(targetDocument, calculate);
    return moved;
}

}  // namespace tessaly::datesystems
