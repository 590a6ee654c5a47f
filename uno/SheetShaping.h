#pragma once

#include <QString>
#include <QStringList>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"
#include "uno/sheetmover/RowVisibility.h"

// Shaping the joined sheet after the join: the work of the suite operations of the same names.
namespace tessaly::shaping {

/// The document's sheet names, in sheet order.
QStringList SheetNames(const SuiteRef& document);

/// The shown texts of a range of the sheet, row by row.
std::vector<QStringList> CellTexts(const SuiteRef& sheet, const CellRangeAddress& range);

/// Removes `count` rows of the sheet from `row` on.
void RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count);

/// Inserts `count` empty columns into the sheet at `column`.
void InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count);

/// Moves a range of the sheet to `column` and `row`, as a cut and paste does.
void moveRange(const SuiteRef& sheet, const CellRangeAddress& source, std::int32_t column,
               std::int32_t row);

/// Puts the same text into the cells of one column from `firstRow` to `lastRow`.
void FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
              std::int32_t lastRow, const QString& text);

/// Replaces every formula of the sheet by its value.
void FormulasToValues(const SuiteRef& sheet);

/// Moves each range of the document's first sheet into a new sheet of its own, then removes
/// the first sheet.
void SplitIntoSheets(const SuiteRef& document,
                     const std::vector<std::pair<QString, CellRangeAddress>>& parts);

}  // namespace tessaly::shaping
