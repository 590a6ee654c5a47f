#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// The first formula of the sheet that matches the pattern (case ignored); empty for none.
QString FirstFormulaMatching(const SuiteRef& sheet, const QString& regularExpression);
/// The rows of the sheet's cells whose formulas match the pattern (case ignored), one a cell.
std::vector<std::int32_t> RowsOfFormulasMatching(const SuiteRef& sheet,
                                                 const QString& regularExpression);

/// True when the document holds links to other files that its formulas refer to.
bool LinksToOtherFiles(const SuiteRef& document);

/// Puts back the pasted block's formulas that refer to other files as they read in the source.
void KeepReferencesToOtherFiles(const SuiteRef& sourceDocument, const SuiteRef& sourceBlock,
                                const SuiteRef& targetController, std::int32_t targetRow);

}  // namespace tessaly
