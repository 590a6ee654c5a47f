/*
 * Reshapes spreadsheet documents in the suite through the UNO sheet interfaces, one function per
 * operation of the same name. Each function unwraps its SuiteRef into the interface it needs,
 * which throws when the object lacks it, and acts on the document at once; no state is kept
 * between calls. Ranges arrive as the program's CellRangeAddress and are converted to UNO
 * addresses, with the sheet index taken from the sheet object itself. FormulasToValues and
 * SplitIntoSheets depend on the order of their steps: error cells and hidden rows are read before
 * the change that would lose them, then written back.
 */
#include "uno/SheetShaping.h"

#include <algorithm>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"
#include "uno/sheetmover/RowVisibility.h"
#include "uno/sheetmover/SheetAreas.h"

using namespace css;

namespace tessaly::shaping {

namespace {
// A UNO range address also names its sheet by index; it is taken from the sheet's own range
// address, so the caller's range carries none.
table::CellRangeAddress ToUno(const SuiteRef& sheet, const CellRangeAddress& range) {
    table::CellRangeAddress address;
    address.Sheet = uno::Reference<sheet::XCellRangeAddressable>(Unwrap(sheet, "sheet").Object,
                                                                 uno::UNO_QUERY_THROW)
                        ->getRangeAddress()
                        .Sheet;
    address.StartColumn = range.StartColumn;
    address.StartRow = range.StartRow;
    address.EndColumn = range.EndColumn;
    address.EndRow = range.EndRow;
    return address;
}
}  // namespace

QStringList SheetNames(const SuiteRef& document) {
    const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(
        Unwrap(document, "document").Object, uno::UNO_QUERY_THROW);
    QStringList names;
    for (const rtl::OUString& name : spreadsheet->getSheets()->getElementNames()) {
        names << ToQString(name);
    }
    return names;
}

std::vector<QStringList> CellTexts(const SuiteRef& sheet, const CellRangeAddress& range) {
    // The shown texts, not the formulas: a header may be calculated.
    const uno::Reference<table::XCellRange> shown =
        As<table::XCellRange>(sheet, "sheet")
            ->getCellRangeByPosition(range.StartColumn, range.StartRow, range.EndColumn,
                                     range.EndRow);
    std::vector<QStringList> rows;
    // Positions count from 0 within the subrange, as getCellByPosition on a range is relative to
    // it: for a range starting at row 5, r = 0 reads row 5.
    for (sal_Int32 r = 0; r <= range.EndRow - range.StartRow; ++r) {
        QStringList texts;
        for (sal_Int32 c = 0; c <= range.EndColumn - range.StartColumn; ++c) {
            texts << ToQString(uno::Reference<text::XTextRange>(shown->getCellByPosition(c, r),
                                                                uno::UNO_QUERY_THROW)
                                   ->getString());
        }
        rows.push_back(texts);
    }
    return rows;
}

void RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) {
    As<table::XColumnRowRange>(sheet, "sheet")->getRows()->removeByIndex(row, count);
}

void InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count) {
    As<table::XColumnRowRange>(sheet, "sheet")->getColumns()->insertByIndex(column, count);
}

void moveRange(const SuiteRef& sheet, const CellRangeAddress& source, std::int32_t column,
               std::int32_t row) {
    const table::CellRangeAddress from = ToUno(sheet, source);
    table::CellAddress to;
    to.Sheet = from.Sheet;
    to.Column = column;
    to.Row = row;
    // The destination comes first, then the source; the source cells are left empty, as after a
    // cut.
    As<sheet::XCellRangeMovement>(sheet, "sheet")->moveRange(to, from);
}

void FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
              std::int32_t lastRow, const QString& text) {
    const uno::Reference<sheet::XCellRangeData> cells(
        As<table::XCellRange>(sheet, "sheet")
            ->getCellRangeByPosition(column, firstRow, column, lastRow),
        uno::UNO_QUERY_THROW);
    const uno::Any value(ToOUString(text));
    // setDataArray needs one inner sequence per row, each holding one element per column, so rows
    // 2 to 4 give three rows of one value each.
    uno::Sequence<uno::Sequence<uno::Any>> rows(lastRow - firstRow + 1);
    for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
        rows.getArray()[r] = uno::Sequence<uno::Any>(&value, 1);
    }
    cells->setDataArray(rows);
}

void FormulasToValues(const SuiteRef& sheet) {
    const auto query = As<sheet::XCellRangesQuery>(sheet, "sheet");
    const auto formulas = query->queryContentCells(sheet::CellFlags::FORMULA);
    // Without a ranges object there is nothing to convert.
    if (!formulas.is()) return;
    const auto cells = As<table::XCellRange>(sheet, "sheet");
    // A value holds no error: a formula whose result is one keeps it as that error's own
    // constant (=#DIV/0!), or, for the suite's errors that have none (Err:502), its formula.
    std::vector<std::pair<uno::Reference<table::XCell>, rtl::OUString>> errors;
    // Error cells are collected before the conversion, while they still hold their formulas and
    // error results; the conversion would lose both.
    if (const auto failing = query->queryFormulaCells(sheet::FormulaResult::ERROR); failing.is()) {
        for (const table::CellRangeAddress& a : failing->getRangeAddresses()) {
            for (sal_Int32 row = a.StartRow; row <= a.EndRow; ++row) {
                for (sal_Int32 column = a.StartColumn; column <= a.EndColumn; ++column) {
                    const uno::Reference<table::XCell> cell = cells->getCellByPosition(column, row);
                    const rtl::OUString shown =
                        uno::Reference<text::XTextRange>(cell, uno::UNO_QUERY_THROW)->getString();
                    // A shown text beginning with "#" is written back as a formula of that text,
                    // so "#DIV/0!" becomes "=#DIV/0!"; any other error text keeps the cell's
                    // formula.
                    errors.emplace_back(cell,
                                        shown.startsWith("#") ? "=" + shown : cell->getFormula());
                }
            }
        }
    }
    for (const table::CellRangeAddress& a : formulas->getRangeAddresses()) {
        const uno::Reference<sheet::XCellRangeData> range(
            cells->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
            uno::UNO_QUERY_THROW);
        // Reading the data array yields the formulas' results, and writing it back stores them as
        // constants, over every formula range, error cells included.
        range->setDataArray(range->getDataArray());
    }
    // Runs after the conversion, so the error cells end up with a formula again in place of what
    // the conversion wrote.
    for (const auto& [cell, formula] : errors) cell->setFormula(formula);
}

void SplitIntoSheets(const SuiteRef& document,
                     const std::vector<std::pair<QString, CellRangeAddress>>& parts) {
    const auto spreadsheet = As<sheet::XSpreadsheetDocument>(document, "document");
    const uno::Reference<sheet::XSpreadsheets> sheets = spreadsheet->getSheets();
    const uno::Reference<container::XIndexAccess> byIndex(sheets, uno::UNO_QUERY_THROW);
    // The joined sheet stays at index 0 throughout, because every new sheet is inserted after it.
    const uno::Reference<sheet::XSpreadsheet> joined(byIndex->getByIndex(0), uno::UNO_QUERY_THROW);
    // Each sheet gets the joined sheet's widths, read once.
    sal_Int32 widest = 0;
    // widest is the largest end column of any part, so one read covers every part: parts ending at
    // columns 3 and 7 read widths up to column 7.
    for (const auto& part : parts) widest = std::max(widest, part.second.EndColumn);
    const std::vector<sal_Int32> widths = sheetareas::ColumnWidths(joined, widest);
    const uno::Reference<sheet::XCellRangeMovement> movement(joined, uno::UNO_QUERY_THROW);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& [name, range] = parts[i];
        // Part i goes to index i + 1: with parts A and B, A is inserted at 1 and B at 2, and each
        // block is still taken from the joined sheet at 0.
        const sal_Int16 at = sal_Int16(i + 1);
        sheets->insertNewByName(ToOUString(name), at);
        // The new sheet is fetched by index because insertNewByName returns nothing; it gets the
        // first EndColumn + 1 widths.
        sheetareas::SetColumnWidths(
            uno::Reference<sheet::XSpreadsheet>(byIndex->getByIndex(at), uno::UNO_QUERY_THROW),
            std::vector<sal_Int32>(widths.begin(), widths.begin() + range.EndColumn + 1));
        // A move leaves the rows' visibility behind: rows hidden in the block stay hidden.
        const std::vector<rowvisibility::RowSpan> hidden = rowvisibility::HiddenRows(
            joined, table::CellRangeAddress(0, range.StartColumn, range.StartRow, range.EndColumn,
                                            range.EndRow));
        // The block goes to the new sheet's top-left cell, so its first row becomes row 0.
        movement->moveRange(table::CellAddress(at, 0, 0),
                            table::CellRangeAddress(0, range.StartColumn, range.StartRow,
                                                    range.EndColumn, range.EndRow));
        rowvisibility::HideRows(
            uno::Reference<sheet::XSpreadsheet>(byIndex->getByIndex(at), uno::UNO_QUERY_THROW),
            hidden, 0);
    }
    // Removing the joined sheet last leaves the new sheets in part order, the first part now at
    // index 0.
    sheets->removeByName(
        uno::Reference<container::XNamed>(joined, uno::UNO_QUERY_THROW)->getName());
}

}  // namespace tessaly::shaping
