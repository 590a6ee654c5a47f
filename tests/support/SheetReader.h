#pragma once

// What a spreadsheet document holds, read through the suite it is open in: its sheets, the
// used area of a sheet, and single cells. Every test that reads a joined document back reads
// it here, so that they all see the same used area.

#include <QString>
#include <QStringList>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XInterface.hpp>
#include <vector>

namespace tessaly::test {

/// The sheet at `index` (from 0) of a spreadsheet document.
css::uno::Reference<css::sheet::XSpreadsheet> SheetAt(
    const css::uno::Reference<css::uno::XInterface>& document, int index);

/// How many sheets the document has, and their names in order.
int SheetCount(const css::uno::Reference<css::uno::XInterface>& document);
QStringList SheetNames(const css::uno::Reference<css::uno::XInterface>& document);

/// What a cell of the used area is read as.
enum class CellText {
    /// Its formula as entered, with numbers and texts as the formula bar shows them.
    Formula,
    /// Its value (a number in at most 15 digits), after "=" when the cell holds a formula: what
    /// it computes, which stays the same wherever a formula with relative references is pasted.
    Value,
};

/// The used area of a sheet, from A1, as rows of cell texts.
std::vector<QStringList> SheetContents(const css::uno::Reference<css::uno::XInterface>& document,
                                       int sheetIndex = 0, CellText read = CellText::Formula);

/// One line per cell of the first sheet that holds anything or is formatted: its address,
/// formula, shown text, value, number format code, cell style and whether it starts a merge.
/// Two documents whose lines are equal look and calculate alike.
QStringList DescribeCells(const css::uno::Reference<css::uno::XInterface>& document);

/// The number format of one cell of the first sheet, as its format code.
QString FormatCodeAt(const css::uno::Reference<css::uno::XInterface>& document,
                     const QString& address);

/// The formula (or the content, for other cells) and the shown text of one cell of the first
/// sheet.
/// The look of a cell of the first sheet: "style|font|background" ("Default|Liberation Sans|-1").
QString LookAt(const css::uno::Reference<css::uno::XInterface>& document, const QString& address);
/// The rules of a cell of the first sheet: "condition formulas|validity list" ("$C$4=1|").
QString RulesAt(const css::uno::Reference<css::uno::XInterface>& document, const QString& address);
QString FormulaAt(const css::uno::Reference<css::uno::XInterface>& document,
                  const QString& address);
QString TextAt(const css::uno::Reference<css::uno::XInterface>& document, const QString& address);
/// The shown text of one cell of the sheet at `sheetIndex` (from 0).
QString TextOnSheet(const css::uno::Reference<css::uno::XInterface>& document, int sheetIndex,
                    const QString& address);

/// The widths of the first sheet's first `columns` columns, in 1/100 mm.
std::vector<int> ColumnWidthsOf(const css::uno::Reference<css::uno::XInterface>& document,
                                int columns);

/// The hidden rows of the first sheet, from 1, among its first `rows` rows.
std::vector<int> HiddenRowsOf(const css::uno::Reference<css::uno::XInterface>& document, int rows);

}  // namespace tessaly::test
