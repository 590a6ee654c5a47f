#include "uno/sheetmover/LogicalResults.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

using namespace css;

namespace tessaly::logicalresults {

namespace {

bool IsLogicalFormat(const uno::Reference<sheet::XSpreadsheetDocument>& document, sal_Int32 key) {
    const auto formats =
        uno::Reference<util::XNumberFormatsSupplier>(document, uno::UNO_QUERY_THROW)
            ->getNumberFormats();
    sal_Int16 type = 0;
    formats->getByKey(key)->getPropertyValue("Type") >>= type;
    return (type & util::NumberFormat::LOGICAL) != 0;
}

}  // namespace

bool MayGiveLogical(const rtl::OUString& formula) {
    static const char* const functions[] = {"=TRUE(", "=FALSE(", "=AND(", "=OR(",
                                            "=NOT(",  "=XOR(",   "=IS",   "=EXACT("};
    const rtl::OUString upper = formula.toAsciiUpperCase();
    for (const char* function : functions) {
        if (upper.startsWith(rtl::OUString::createFromAscii(function))) return true;
    }
    int depth = 0;
    for (sal_Int32 i = 1; i < formula.getLength(); ++i) {
        const sal_Unicode c = formula[i];
        if (c == '"') {  // text, skipped to its closing quote
            for (++i; i < formula.getLength() && formula[i] != '"'; ++i) {
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0 && (c == '<' || c == '>' || c == '=')) {
            return true;
        }
    }
    return false;
}

bool KeepLogicalLook(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                     const uno::Reference<table::XCellRange>& sourceSheet,
                     const uno::Reference<sheet::XSpreadsheetDocument>& target,
                     const uno::Reference<table::XCellRange>& targetSheet, sal_Int32 column,
                     sal_Int32 row, sal_Int32 targetRow) {
    const uno::Reference<table::XCell> from = sourceSheet->getCellByPosition(column, row);
    // Calculated, the source cell takes the format its result calls for.
    from->getValue();
    sal_Int32 key = 0;
    uno::Reference<beans::XPropertySet>(from, uno::UNO_QUERY_THROW)
        ->getPropertyValue("NumberFormat") >>= key;
    if (!IsLogicalFormat(source, key)) return false;
    const uno::Reference<beans::XPropertySet> to(targetSheet->getCellByPosition(column, targetRow),
                                                 uno::UNO_QUERY_THROW);
    sal_Int32 shown = 0;
    to->getPropertyValue("NumberFormat") >>= shown;
    if (IsLogicalFormat(target, shown)) return false;
    const uno::Reference<util::XNumberFormatTypes> types(
        uno::Reference<util::XNumberFormatsSupplier>(target, uno::UNO_QUERY_THROW)
            ->getNumberFormats(),
        uno::UNO_QUERY_THROW);
    to->setPropertyValue("NumberFormat", uno::Any(types->getStandardFormat(
                                             util::NumberFormat::LOGICAL, lang::Locale())));
    return true;
}

}  // namespace tessaly::logicalresults
