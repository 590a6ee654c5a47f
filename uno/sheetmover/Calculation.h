#pragma once

// Calculating chosen cells of the joined document, which calculates nothing by itself while a
// join fills it. Shared by the sheet mover inside the suite and the join over the connection.
// No Qt here.

#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <vector>

namespace tessaly::calculation {

/// Calculates the cells once, so that they show their values; the document's automatic
/// calculation is left as it was. Automatic calculation, while on, also calculates whatever
/// else waits to be: callers make sure nothing of the document would fetch from other
/// computers.
inline void CalculateOnce(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& document,
                          const std::vector<css::uno::Reference<css::table::XCell>>& cells) {
    if (cells.empty()) return;
    const css::uno::Reference<css::sheet::XCalculatable> calculation(document,
                                                                     css::uno::UNO_QUERY_THROW);
    const bool automatic = calculation->isAutomaticCalculationEnabled();
    if (!automatic) calculation->enableAutomaticCalculation(true);
    struct PutBack {
        const css::uno::Reference<css::sheet::XCalculatable>& Calculation;
        bool Automatic;
        ~PutBack() {
            try {
                if (!Automatic) Calculation->enableAutomaticCalculation(false);
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
    } putBack{calculation, automatic};
    for (const auto& cell : cells) cell->getValue();
}

}  // namespace tessaly::calculation
