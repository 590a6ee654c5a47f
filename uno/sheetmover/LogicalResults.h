#pragma once

// Logical results of formulas shown as TRUE and FALSE. A workbook of another program may leave
// the look of a formula's result to the suite, which gives a formula of a logical result the
// logical format once it calculates it: a paste taken before that moves the formula without the
// format, and the joined cell shows 1 or 0. Shared by the sheet mover inside the suite and the
// join over the connection. No Qt here.

#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <map>
#include <optional>
#include <rtl/ustring.hxx>

namespace tessaly::logicalresults {

/// Whether a formula, as the API writes it, may give a logical result: a logical function or a
/// comparison outside any parentheses.
bool MayGiveLogical(const rtl::OUString& formula);

/// Shows the logical results of joined cells as TRUE or FALSE where their source cells, once
/// calculated, show theirs so. What each number format is, and the joined document's logical
/// format, are asked for once.
class LogicalLooks {
public:
    LogicalLooks(const css::uno::Reference<css::sheet::XSpreadsheetDocument>& source,
                 const css::uno::Reference<css::sheet::XSpreadsheetDocument>& target);

    /// For one formula cell of a block. The source cell is calculated: callers make sure that
    /// nothing it depends on fetches from other computers. True when the joined cell changed.
    bool Keep(const css::uno::Reference<css::table::XCellRange>& sourceSheet,
              const css::uno::Reference<css::table::XCellRange>& targetSheet, sal_Int32 column,
              sal_Int32 row, sal_Int32 targetRow);

private:
    struct Formats {
        css::uno::Reference<css::util::XNumberFormats> All;
        std::map<sal_Int32, bool> Logical;
        bool IsLogical(sal_Int32 key);
    };
    Formats source_;
    Formats target_;
    std::optional<sal_Int32> logicalKey_;
};

}  // namespace tessaly::logicalresults
