// Adding the joined rows to an existing document: the joined sheet is brought in whole as a
// sheet of its own, put right there as a pasted block is (its cells' look, its dates), then its
// cells are moved below the used area of the sheet they go to, which moves references with them,
// and the brought sheet is removed.

#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>

#include "uno/SheetShaping.h"
#include "uno/UnoObjects.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoTranslate.h"
#include "uno/sheetmover/CellLooks.h"
#include "uno/sheetmover/DateSystems.h"
#include "uno/sheetmover/RowVisibility.h"
#include "uno/sheetmover/SheetAreas.h"

using namespace css;

namespace tessaly {

namespace {

uno::Reference<sheet::XSpreadsheet> SheetAt(const uno::Reference<sheet::XSpreadsheets>& sheets,
                                            sal_Int32 index) {
    return {
        uno::Reference<container::XIndexAccess>(sheets, uno::UNO_QUERY_THROW)->getByIndex(index),
        uno::UNO_QUERY_THROW};
}

// The 0-based number of the sheet of this name, case ignored as the suite ignores it; the first
// sheet for no name; -1 when there is none.
sal_Int32 SheetNumber(const uno::Reference<sheet::XSpreadsheets>& sheets, const QString& name) {
    if (name.isEmpty()) return 0;
    const uno::Sequence<rtl::OUString> names = sheets->getElementNames();
    for (sal_Int32 i = 0; i < names.getLength(); ++i) {
        if (ToQString(names[i]).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString SheetName(const uno::Reference<sheet::XSpreadsheet>& sheet) {
    return ToQString(uno::Reference<container::XNamed>(sheet, uno::UNO_QUERY_THROW)->getName());
}

// The row below the sheet's used area and below every merged area it cuts; the first row of
// an empty sheet.
sal_Int32 RowBelowData(const uno::Reference<sheet::XSpreadsheet>& sheet) {
    const sal_Int32 below = sheetareas::RowBelowUsedArea(sheet);
    if (below == 0) return 0;
    return sheetareas::MergedExtent(sheet, sheetareas::UsedArea(sheet)).EndRow + 1;
}

sal_Int32 RowCount(const uno::Reference<sheet::XSpreadsheet>& sheet) {
    return uno::Reference<table::XColumnRowRange>(sheet, uno::UNO_QUERY_THROW)
        ->getRows()
        ->getCount();
}

}  // namespace

SuiteRef UnoOfficeSuite::OpenToChange(const SuiteRef& desktop, const QString& url) {
    const SuiteRef document = loadComponentFromURL(
        desktop, url, QStringLiteral("_blank"), 0,
        {{QStringLiteral("Hidden"), true}, {QStringLiteral("ReadOnly"), false}});
    // A view of the document would be told of every sheet put in and taken out, on the
    // suite's own thread, while our calls change the document from another: the suite has
    // crashed so. Nobody looks at this document, so it keeps no view.
    Translate("OpenToChange", [&] {
        const uno::Reference<frame::XController> controller =
            As<frame::XModel>(document, "document")->getCurrentController();
        const uno::Reference<frame::XFrame> frame =
            controller.is() ? controller->getFrame() : uno::Reference<frame::XFrame>();
        if (!frame.is()) return;
        frame->setComponent(nullptr, nullptr);
        frame->dispose();
    });
    return document;
}

QString UnoOfficeSuite::FilterOf(const SuiteRef& document) {
    return Translate("FilterOf", [&] {
        for (const beans::PropertyValue& argument :
             As<frame::XModel>(document, "document")->getArgs()) {
            rtl::OUString filter;
            if (argument.Name == "FilterName" && (argument.Value >>= filter))
                return ToQString(filter);
        }
        return QString();
    });
}

SheetTop UnoOfficeSuite::TopOfSheet(const SuiteRef& document, const QString& sheetName,
                                    std::int32_t rows) {
    return Translate("TopOfSheet", [&] {
        const uno::Reference<sheet::XSpreadsheets> sheets =
            As<sheet::XSpreadsheetDocument>(document, "document")->getSheets();
        const sal_Int32 number = SheetNumber(sheets, sheetName);
        if (number < 0) return SheetTop();
        const uno::Reference<sheet::XSpreadsheet> sheet = SheetAt(sheets, number);
        SheetTop top{.Name = SheetName(sheet)};
        if (rows > 0 && RowBelowData(sheet) > 0) {
            top.Rows =
                shaping::CellTexts(Wrap(sheet), {.StartColumn = 0,
                                                 .StartRow = 0,
                                                 .EndColumn = sheetareas::UsedArea(sheet).EndColumn,
                                                 .EndRow = rows - 1});
        }
        return top;
    });
}

RowsAdded UnoOfficeSuite::AddJoinedRows(const SuiteRef& joined, const SuiteRef& document,
                                        const AddingRows& adding) {
    return Translate("AddJoinedRows", [&] {
        const auto source = As<sheet::XSpreadsheetDocument>(joined, "document");
        const auto target = As<sheet::XSpreadsheetDocument>(document, "document");
        const uno::Reference<sheet::XSpreadsheets> sheets = target->getSheets();
        sal_Int32 number = SheetNumber(sheets, adding.Sheet);
        if (number < 0) {
            number =
                uno::Reference<container::XIndexAccess>(sheets, uno::UNO_QUERY_THROW)->getCount();
            sheets->insertNewByName(ToOUString(adding.Sheet), sal_Int16(number));
        }
        const uno::Reference<sheet::XSpreadsheet> destination = SheetAt(sheets, number);
        RowsAdded added{.Sheet = SheetName(destination), .Row = RowBelowData(destination)};

        const uno::Reference<sheet::XSpreadsheet> joinedSheet = SheetAt(source->getSheets(), 0);
        const table::CellRangeAddress block =
            sheetareas::MergedExtent(joinedSheet, sheetareas::UsedArea(joinedSheet));
        // The rows left out: the joined header, under the sheet's own.
        const sal_Int32 firstRow =
            added.Row > 0 ? std::min(adding.LeaveOutRows, block.EndRow + 1) : 0;
        added.HeaderRowsLeftOut = firstRow;
        added.Rows = qint64(block.EndRow) + 1 - firstRow;
        added.Columns = qint64(block.EndColumn) + 1;
        if (added.Rows == 0) return added;
        const qint64 rowLimit = adding.MaxRows > 0 ? std::min(adding.MaxRows, RowCount(destination))
                                                   : RowCount(destination);
        added.Room = rowLimit - added.Row;
        if (added.Rows > added.Room || (adding.MaxColumns > 0 && added.Columns > adding.MaxColumns))
            return added;

        // The joined sheet comes in as the first sheet, where the repairs of a pasted block
        // look for it.
        celllooks::PrepareStyles(source, target, false);
        uno::Reference<sheet::XSpreadsheets2>(sheets, uno::UNO_QUERY_THROW)
            ->importSheet(
                source,
                uno::Reference<container::XNamed>(joinedSheet, uno::UNO_QUERY_THROW)->getName(), 0);
        const uno::Reference<sheet::XSpreadsheet> brought = SheetAt(sheets, 0);
        celllooks::KeepDefaultLook(source, target, {{0, block, 0}});
        if (const sal_Int32 days = datesystems::DaysToAdd(source, target); days != 0)
            datesystems::MoveDates(target, block, 0, days, adding.MayCalculate);

        const std::vector<rowvisibility::RowSpan> hidden = rowvisibility::HiddenRows(
            brought, table::CellRangeAddress(0, 0, firstRow, block.EndColumn, block.EndRow));
        std::vector<sal_Int32> widths = sheetareas::ColumnWidths(brought, block.EndColumn);
        const std::vector<sal_Int32> had = sheetareas::ColumnWidths(destination, block.EndColumn);
        for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = std::max(widths[c], had[c]);
        const uno::Reference<sheet::XCellRangeMovement> movement(brought, uno::UNO_QUERY_THROW);
        const sal_Int16 at = sal_Int16(number + 1);
        if (firstRow > 0 && adding.NewColumnsTo > adding.NewColumnsFrom) {
            movement->copyRange(table::CellAddress(at, adding.NewColumnsFrom, 0),
                                table::CellRangeAddress(0, adding.NewColumnsFrom, 0,
                                                        adding.NewColumnsTo - 1, firstRow - 1));
        }
        table::CellRangeAddress moved = block;
        moved.Sheet = 0;
        moved.StartRow = firstRow;
        movement->moveRange(table::CellAddress(at, 0, added.Row), moved);
        sheets->removeByName(ToOUString(SheetName(brought)));
        rowvisibility::HideRows(destination, hidden, added.Row);
        sheetareas::SetColumnWidths(destination, widths);
        added.Added = true;
        return added;
    });
}

}  // namespace tessaly
