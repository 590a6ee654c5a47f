/*
 * Reads a spreadsheet document back through the UNO API, always starting from SheetAt, which
 * queries the document as a spreadsheet document and picks a sheet by index. Every query uses
 * UNO_QUERY_THROW, so a missing interface throws rather than yielding an empty reference.
 * SheetContents finds the used area with a cell cursor and reads it from A1, row by row, as
 * formulas or as values. DescribeCells turns every filled or formatted cell of the first sheet
 * into one line. The single-cell readers take an address such as "D3" and turn one or two
 * properties into a string. Nothing is cached: each call reads the document as it is at that
 * moment.
 */
#include "tests/support/SheetReader.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/ValidationType.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly::test {

namespace {

// The first query throws when the document is not a spreadsheet document; the second throws when
// its sheets give no index access.
uno::Reference<container::XIndexAccess> Sheets(const uno::Reference<uno::XInterface>& document) {
    const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    return uno::Reference<container::XIndexAccess>(spreadsheet->getSheets(), uno::UNO_QUERY_THROW);
}

// A cell's value as text, after "=" when the cell holds a formula.
QString ValueText(const uno::Any& value, const rtl::OUString& formula) {
    // A number is tried first, because a numeric cell's Any extracts into `number`. A text cell's
    // Any falls through to the string extraction. An Any that matches neither leaves `shown`
    // empty.
    double number = 0;
    rtl::OUString text;
    QString shown;
    if (value >>= number) {
        // Fifteen significant digits in 'g' form: 2 shows as "2", 0.25 as "0.25", and 1/3 as
        // "0.333333333333333". This keeps the digits past the fifteenth out of the comparison.
        shown = QString::number(number, 'g', 15);
    } else if (value >>= text) {
        shown = ToQString(text);
    }
    // A formula cell's formula text starts with "=", so =1+1 reads as "=2" while a typed 2 reads
    // as "2". Computed values therefore never compare equal to typed constants.
    if (formula.startsWith("=")) shown.prepend(QLatin1Char('='));
    return shown;
}

}  // namespace

uno::Reference<sheet::XSpreadsheet> SheetAt(const uno::Reference<uno::XInterface>& document,
                                            int index) {
    // getByIndex throws for an index outside 0 to count minus 1; the element it returns is queried
    // as a sheet.
    return uno::Reference<sheet::XSpreadsheet>(Sheets(document)->getByIndex(index),
                                               uno::UNO_QUERY_THROW);
}

int SheetCount(const uno::Reference<uno::XInterface>& document) {
    return Sheets(document)->getCount();
}

QStringList SheetNames(const uno::Reference<uno::XInterface>& document) {
    const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    QStringList names;
    // The names come in the order the sheets container gives them from getElementNames.
    for (const auto& name : spreadsheet->getSheets()->getElementNames()) names << ToQString(name);
    return names;
}

std::vector<QStringList> SheetContents(const uno::Reference<uno::XInterface>& document,
                                       int sheetIndex, CellText read) {
    const auto sheet = SheetAt(document, sheetIndex);
    // The cursor starts on A1 alone. gotoEndOfUsedArea(false) then moves it, without widening it,
    // to the used area's last cell, so its range address holds the last used column and row.
    const uno::Reference<sheet::XSheetCellCursor> cursor =
        sheet->createCursorByRange(uno::Reference<sheet::XSheetCellRange>(
            sheet->getCellRangeByPosition(0, 0, 0, 0), uno::UNO_QUERY_THROW));
    uno::Reference<sheet::XUsedAreaCursor>(cursor, uno::UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const auto end = uno::Reference<sheet::XCellRangeAddressable>(cursor, uno::UNO_QUERY_THROW)
                         ->getRangeAddress();
    // The area always starts at A1, not at the used area's first cell. Leading empty rows and
    // columns are therefore read as empty cells, and list positions match the sheet's own rows and
    // columns from 0.
    const auto area = sheet->getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow);
    // Formulas are read in both modes: they give the row and column counts, and ValueText needs
    // them to mark formula cells.
    const auto formulas =
        uno::Reference<sheet::XCellRangeFormula>(area, uno::UNO_QUERY_THROW)->getFormulaArray();
    // The data array is fetched only in Value mode. In Formula mode it stays an empty sequence,
    // and the loop never indexes it there.
    const auto values =
        read == CellText::Value
            ? uno::Reference<sheet::XCellRangeData>(area, uno::UNO_QUERY_THROW)->getDataArray()
            : uno::Sequence<uno::Sequence<uno::Any>>();
    std::vector<QStringList> rows;
    for (sal_Int32 r = 0; r < formulas.getLength(); ++r) {
        QStringList cells;
        for (sal_Int32 c = 0; c < formulas[r].getLength(); ++c) {
            // A cell holding =1+1 reads as "=1+1" in Formula mode and as "=2" in Value mode. An
            // empty cell reads as "" in both.
            cells << (read == CellText::Formula ? ToQString(formulas[r][c])
                                                : ValueText(values[r][c], formulas[r][c]));
        }
        rows.push_back(cells);
    }
    return rows;
}

QStringList DescribeCells(const uno::Reference<uno::XInterface>& document) {
    const auto sheet = SheetAt(document, 0);
    const uno::Reference<util::XNumberFormatsSupplier> formats(document, uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> everything(sheet, uno::UNO_QUERY_THROW);
    using namespace sheet::CellFlags;
    // With these flags the query also returns cells that hold nothing but hard formatting or a
    // style, so formatting alone is enough to get a line. The result is a list of rectangles, each
    // walked row by row, in the order the query returns them.
    const auto cells = uno::Reference<sheet::XCellRangesQuery>(sheet, uno::UNO_QUERY_THROW)
                           ->queryContentCells(VALUE | DATETIME | STRING | ANNOTATION | FORMULA |
                                               HARDATTR | STYLES);
    QStringList lines;
    for (const table::CellRangeAddress& a : cells->getRangeAddresses()) {
        for (sal_Int32 row = a.StartRow; row <= a.EndRow; ++row) {
            for (sal_Int32 column = a.StartColumn; column <= a.EndColumn; ++column) {
                const uno::Reference<table::XCell> cell =
                    everything->getCellByPosition(column, row);
                const uno::Reference<beans::XPropertySet> properties(cell, uno::UNO_QUERY_THROW);
                // The cell's NumberFormat key is looked up in the document's own formats to get
                // its format code. Two documents that give the same code different keys still
                // describe alike.
                sal_Int32 key = 0;
                properties->getPropertyValue("NumberFormat") >>= key;
                rtl::OUString code, style;
                formats->getNumberFormats()->getByKey(key)->getPropertyValue("FormatString") >>=
                    code;
                properties->getPropertyValue("CellStyle") >>= style;
                // Merging is checked on a one-cell range at this position.
                const bool merged =
                    uno::Reference<util::XMergeable>(
                        everything->getCellRangeByPosition(column, row, column, row),
                        uno::UNO_QUERY_THROW)
                        ->getIsMerged();
                // Rows and columns are shown from 1: the cell at row 2, column 1 (B3) starts "R3C2
                // ". Then follow its formula, shown text, value, format code and style, joined by
                // " | ". When the merge check is true, " | merged" comes last.
                lines << QStringLiteral("R%1C%2 %3 | %4 | %5 | %6 | %7%8")
                             .arg(row + 1)
                             .arg(column + 1)
                             .arg(ToQString(cell->getFormula()),
                                  ToQString(
                                      uno::Reference<text::XTextRange>(cell, uno::UNO_QUERY_THROW)
                                          ->getString()))
                             .arg(cell->getValue())
                             .arg(ToQString(code), ToQString(style))
                             .arg(merged ? QStringLiteral(" | merged") : QString());
            }
        }
    }
    return lines;
}

QString FormatCodeAt(const uno::Reference<uno::XInterface>& document, const QString& address) {
    // The address goes through getCellRangeByName, so a name such as "D3" works. Its format code
    // is found by the same key lookup as in DescribeCells.
    const uno::Reference<beans::XPropertySet> cell(
        SheetAt(document, 0)->getCellRangeByName(ToOUString(address)), uno::UNO_QUERY_THROW);
    sal_Int32 key = 0;
    cell->getPropertyValue("NumberFormat") >>= key;
    const uno::Reference<util::XNumberFormatsSupplier> supplier(document, uno::UNO_QUERY_THROW);
    rtl::OUString code;
    supplier->getNumberFormats()->getByKey(key)->getPropertyValue("FormatString") >>= code;
    return ToQString(code);
}

QString LookAt(const uno::Reference<uno::XInterface>& document, const QString& address) {
    const uno::Reference<beans::XPropertySet> cell(
        SheetAt(document, 0)->getCellRangeByName(ToOUString(address)), uno::UNO_QUERY_THROW);
    rtl::OUString style, font;
    sal_Int32 background = 0;
    cell->getPropertyValue("CellStyle") >>= style;
    cell->getPropertyValue("CharFontName") >>= font;
    cell->getPropertyValue("CellBackColor") >>= background;
    // The background is printed in hex with no padding: 0x00ff00 becomes "ff00", and a background
    // of -1 stays "-1".
    return QStringLiteral("%1|%2|%3").arg(ToQString(style), ToQString(font)).arg(background, 0, 16);
}

QString RulesAt(const uno::Reference<uno::XInterface>& document, const QString& address) {
    const uno::Reference<beans::XPropertySet> cell(
        SheetAt(document, 0)->getCellRangeByName(ToOUString(address)), uno::UNO_QUERY_THROW);
    // Only each conditional entry's first formula is kept; the formulas are joined by commas.
    const uno::Reference<container::XIndexAccess> entries(
        cell->getPropertyValue("ConditionalFormat"), uno::UNO_QUERY_THROW);
    QStringList conditions;
    for (sal_Int32 i = 0; i < entries->getCount(); ++i) {
        conditions << ToQString(
            uno::Reference<sheet::XSheetCondition>(entries->getByIndex(i), uno::UNO_QUERY_THROW)
                ->getFormula1());
    }
    const uno::Reference<beans::XPropertySet> check(cell->getPropertyValue("Validation"),
                                                    uno::UNO_QUERY_THROW);
    // Type starts as ANY, so a failed extraction counts as no validation. In that case the part
    // after "|" is empty; otherwise it holds the validation's first formula.
    sheet::ValidationType type = sheet::ValidationType_ANY;
    check->getPropertyValue("Type") >>= type;
    const QString list =
        type == sheet::ValidationType_ANY
            ? QString()
            : ToQString(uno::Reference<sheet::XSheetCondition>(check, uno::UNO_QUERY_THROW)
                            ->getFormula1());
    // A cell with one condition $C$4=1 and no validation gives "$C$4=1|".
    return conditions.join(QLatin1Char(',')) + QLatin1Char('|') + list;
}

QString FormulaAt(const uno::Reference<uno::XInterface>& document, const QString& address) {
    // Cell (0,0) of the named range is the named cell itself, or the top left cell when the
    // address names a larger range.
    const uno::Reference<table::XCellRange> cell(
        SheetAt(document, 0)->getCellRangeByName(ToOUString(address)));
    return ToQString(cell->getCellByPosition(0, 0)->getFormula());
}

QString TextOnSheet(const uno::Reference<uno::XInterface>& document, int sheetIndex,
                    const QString& address) {
    // The same as FormulaAt, but on any sheet and reading the shown text instead of the formula.
    const uno::Reference<table::XCellRange> cell(
        SheetAt(document, sheetIndex)->getCellRangeByName(ToOUString(address)));
    return ToQString(
        uno::Reference<text::XTextRange>(cell->getCellByPosition(0, 0), uno::UNO_QUERY_THROW)
            ->getString());
}

QString TextAt(const uno::Reference<uno::XInterface>& document, const QString& address) {
    return TextOnSheet(document, 0, address);
}

// Columns are read by index from 0 up to `columns` minus 1; getByIndex throws when `columns` is
// more than the sheet has.
std::vector<int> ColumnWidthsOf(const uno::Reference<uno::XInterface>& document, int columns) {
    const auto all =
        uno::Reference<table::XColumnRowRange>(SheetAt(document, 0), uno::UNO_QUERY_THROW)
            ->getColumns();
    std::vector<int> widths;
    for (int c = 0; c < columns; ++c) {
        sal_Int32 width = 0;
        uno::Reference<beans::XPropertySet>(all->getByIndex(c), uno::UNO_QUERY_THROW)
            ->getPropertyValue("Width") >>= width;
        widths.push_back(width);
    }
    return widths;
}

std::vector<int> HiddenRowsOf(const uno::Reference<uno::XInterface>& document, int rows) {
    const auto all =
        uno::Reference<table::XColumnRowRange>(SheetAt(document, 0), uno::UNO_QUERY_THROW)
            ->getRows();
    std::vector<int> hidden;
    for (int r = 0; r < rows; ++r) {
        // `visible` starts as true, so a row whose IsVisible cannot be read counts as shown. A
        // hidden second row (index 1) is returned as 2.
        bool visible = true;
        uno::Reference<beans::XPropertySet>(all->getByIndex(r), uno::UNO_QUERY_THROW)
            ->getPropertyValue("IsVisible") >>= visible;
        if (!visible) hidden.push_back(r + 1);
    }
    return hidden;
}

}  // namespace tessaly::test
