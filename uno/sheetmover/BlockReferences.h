#pragma once

// Keeping the formulas of pasted blocks right: a paste moves the references inside a block
// with it, but a reference to another sheet of the same file becomes one into that file, or
// #REF!, and a range past the block's rows (a whole column, say) takes in the other blocks.
// The same code serves the sheet mover inside the suite and the join over the connection.
// No Qt here.

#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <vector>

namespace tessaly::blockreferences {

/// One sheet of a file as its block was pasted into the joined sheet.
struct PastedSheet {
    /// Its 0-based number in the file.
    sal_Int32 Sheet = 0;
    /// The joined sheet's row its block went to.
    sal_Int32 Row = 0;
    /// The block as copied, from A1.
    css::table::CellRangeAddress Block;
};

/// What became of the formulas of one pasted sheet that the paste got wrong.
struct KeptFormulas {
    /// Now leading where the cells they named landed in the joined sheet.
    sal_Int32 Redirected = 0;
    /// Naming cells that were not joined (another sheet's, or past the block of their sheet):
    /// these cells now hold the values they showed, as constants.
    sal_Int32 NotJoined = 0;
    /// Redirected, they would have to be calculated, and calculating the joined document would
    /// fetch data from other computers: these cells hold the values they showed.
    sal_Int32 Uncalculated = 0;
    /// Cells that lost a conditional format or validity check naming cells that were not
    /// joined.
    sal_Int32 RulesLeftOut = 0;
};

/// What became of the formulas of a file's pasted sheets.
struct KeptReferences {
    /// For each sheet, in the order given.
    std::vector<KeptFormulas> Sheets;
    /// Some formula of the blocks would fetch data from another computer when calculated.
    bool ReachesOut = false;
};

/// Once every block of a file is in the joined sheet (the first sheet of `targetDocument`):
/// makes each formula of the blocks refer to the cells of the joined sheet where the cells it
/// named in `source` landed, and keeps the value of a formula whose cells did not all land
/// there. A range is cut to the rows of the block it lies in, since no cell of its sheet lay
/// below them. Formulas that refer to other files are left to their own keeping.
///
/// The joined document calculates nothing by itself during a join, so the formulas changed
/// here are calculated once; that would also fetch whatever the joined document's formulas
/// fetch, so unless `mayCalculate` (no formula joined before reaches out) and no formula of
/// these blocks reaches out, they keep their values instead.
KeptReferences KeepBlockReferences(
    const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
    const css::uno::Reference<css::sheet::XSpreadsheetDocument>& targetDocument,
    const std::vector<PastedSheet>& pasted, bool mayCalculate);

}  // namespace tessaly::blockreferences
