#pragma once

// Keeping the look of pasted cells. A paste gives a cell the joined document's cell style of
// its style's name: a file's "Highlight" takes the look of the "Highlight" of the file joined
// first, and its cells of the default style take the joined document's default look. The same
// code serves the sheet mover inside the suite and the join over the connection. No Qt here.

#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <vector>

namespace tessaly::celllooks {

/// Before a file's blocks are copied. For the first file to bring blocks, the joined document's
/// default style takes the file's default look. For a later file, each style it uses that
/// differs in look from the joined document's style of the same name is renamed in the file
/// (which is never saved) after it ("Highlight (b.ods)"), so that its cells bring their own
/// copy; and where its default look differs from the joined document's, the styles it uses
/// that take their look from its default style get that look as their own.
void PrepareStyles(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                   const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target, bool first);

/// One block pasted into the first sheet of the joined document.
struct PastedBlock {
    /// Its sheet's 0-based number in the file, and the block as copied, from A1.
    sal_Int32 Sheet = 0;
    css::table::CellRangeAddress Block = {};
    /// The joined sheet's row it went to.
    sal_Int32 Row = 0;
};

/// After a file's blocks are pasted: where the file's default look differs from the joined
/// document's, its cells of the default style are given the file's default look where they
/// did not have their own.
void KeepDefaultLook(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                     const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target,
                     const std::vector<PastedBlock>& pasted);

}  // namespace tessaly::celllooks
