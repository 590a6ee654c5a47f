#pragma once

// Hidden sheets of an input. A file's view cannot show a sheet its file hides, and the input is
// opened read-only, so the sheet cannot be shown either: a block selected there is taken from
// the next sheet that shows. Such a sheet's block is taken from a copy in the joined document,
// where it shows. The same code serves the sheet mover inside the suite and the join over the
// connection. No Qt here.

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>

namespace tessaly::hiddensheets {

/// When the sheet at 0-based `index` of `source` is hidden: its block, from A1 to the end
/// given, taken through the joined document's view `target` from a copy of the sheet that is
/// removed again, the view left on the sheet and cell it was on; otherwise none.
inline css::uno::Reference<css::datatransfer::XTransferable> BlockIfHidden(
    const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source, sal_Int32 index,
    const css::uno::Reference<css::frame::XController>& target, sal_Int32 endColumn,
    sal_Int32 endRow) {
    namespace uno = css::uno;
    const uno::Reference<css::container::XIndexAccess> sheets(source->getSheets(),
                                                              uno::UNO_QUERY_THROW);
    const uno::Reference<css::beans::XPropertySet> sheet(sheets->getByIndex(index),
                                                         uno::UNO_QUERY_THROW);
    bool visible = true;
    sheet->getPropertyValue("IsVisible") >>= visible;
    if (visible) return {};

    const uno::Reference<css::sheet::XSpreadsheetDocument> document(target->getModel(),
                                                                    uno::UNO_QUERY_THROW);
    const uno::Reference<css::sheet::XSpreadsheets2> targetSheets(document->getSheets(),
                                                                  uno::UNO_QUERY_THROW);
    const uno::Reference<css::container::XIndexAccess> all(targetSheets, uno::UNO_QUERY_THROW);
    const sal_Int32 at = targetSheets->importSheet(
        source, uno::Reference<css::container::XNamed>(sheet, uno::UNO_QUERY_THROW)->getName(),
        all->getCount());
    const uno::Reference<css::sheet::XSpreadsheet> copy(all->getByIndex(at), uno::UNO_QUERY_THROW);
    const uno::Reference<css::sheet::XSpreadsheetView> view(target, uno::UNO_QUERY_THROW);
    const uno::Reference<css::sheet::XSpreadsheet> shown = view->getActiveSheet();
    // The copy goes however the block is taken; the view goes back to where it was.
    struct PutBack {
        const uno::Reference<css::sheet::XSpreadsheetView>& View;
        const uno::Reference<css::sheet::XSpreadsheet>& Shown;
        const uno::Reference<css::sheet::XSpreadsheetDocument>& Document;
        const uno::Reference<css::sheet::XSpreadsheet>& Copy;
        ~PutBack() {
            try {
                View->setActiveSheet(Shown);
                Document->getSheets()->removeByName(
                    uno::Reference<css::container::XNamed>(Copy, uno::UNO_QUERY_THROW)->getName());
            } catch (...) {
                // The failure that brought us here is the one to tell.
            }
        }
    } putBack{view, shown, document, copy};
    uno::Reference<css::beans::XPropertySet>(copy, uno::UNO_QUERY_THROW)
        ->setPropertyValue("IsVisible", uno::Any(true));
    uno::Reference<css::view::XSelectionSupplier>(target, uno::UNO_QUERY_THROW)
        ->select(uno::Any(copy->getCellRangeByPosition(0, 0, endColumn, endRow)));
    const auto block =
        uno::Reference<css::datatransfer::XTransferableSupplier>(target, uno::UNO_QUERY_THROW)
            ->getTransferable();
    if (!block.is())
        throw uno::RuntimeException("LibreOffice gave no copy of the hidden sheet's cells");
    return block;
}

}  // namespace tessaly::hiddensheets
