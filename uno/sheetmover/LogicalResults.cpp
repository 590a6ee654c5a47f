/*
 * Gives joined formula cells the logical number format where their source cells show a logical
 * result. MayGiveLogical is a quick text test on a formula. LogicalLooks::Keep, run once per
 * formula cell, calculates the source cell and compares the two cells' number formats. Only when
 * the source format is logical and the target format is not does it set the target document's
 * standard logical format. Format types are cached per document, and that format key is looked up
 * at most once.
 */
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

uno::Reference<util::XNumberFormats> FormatsOf(
    const uno::Reference<sheet::XSpreadsheetDocument>& document) {
    return uno::Reference<util::XNumberFormatsSupplier>(document, uno::UNO_QUERY_THROW)
        ->getNumberFormats();
}

}  // namespace

bool LogicalLooks::Formats::IsLogical(sal_Int32 key) {
    const auto known = Logical.find(key);
    // A key seen before is answered from the map; a new one is asked of the document and stored by
    // the assignment below.
    if (known != Logical.end()) return known->second;
    sal_Int16 type = 0;
    All->getByKey(key)->getPropertyValue("Type") >>= type;
    return Logical[key] = (type & util::NumberFormat::LOGICAL) != 0;
}

LogicalLooks::LogicalLooks(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                           const uno::Reference<sheet::XSpreadsheetDocument>& target)
    : source_{FormatsOf(source), {}}, target_{FormatsOf(target), {}} {}

bool MayGiveLogical(const rtl::OUString& formula) {
    static const char* const functions[] = {"=TRUE(", "=FALSE(", "=AND(", "=OR(",
                                            "=NOT(",  "=XOR(",   "=IS",   "=EXACT("};
    // Upper-casing makes the prefix test ignore case; the "=IS" prefix matches every function
    // whose name begins with IS.
    const rtl::OUString upper = formula.toAsciiUpperCase();
    for (const char* function : functions) {
        if (upper.startsWith(rtl::OUString::createFromAscii(function))) return true;
    }
    int depth = 0;
    // The loop starts at 1 to pass the leading "=". Traced: "=A1>B1" returns true at ">", while
    // "=SUM(A1>0)" does not, because its ">" lies inside parentheses at depth 1. Quoted text such
    // as "=\"a<b\"" is skipped; a doubled quote inside text only closes it and opens it again.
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

bool LogicalLooks::Keep(const uno::Reference<table::XCellRange>& sourceSheet,
                        const uno::Reference<table::XCellRange>& targetSheet, sal_Int32 column,
                        sal_Int32 row, sal_Int32 targetRow) {
    const uno::Reference<table::XCell> from = sourceSheet->getCellByPosition(column, row);
    // Calculated, the source cell takes the format its result calls for.
    from->getValue();
    sal_Int32 key = 0;
    uno::Reference<beans::XPropertySet>(from, uno::UNO_QUERY_THROW)
        ->getPropertyValue("NumberFormat") >>= key;
    if (!source_.IsLogical(key)) return false;
    const uno::Reference<beans::XPropertySet> to(targetSheet->getCellByPosition(column, targetRow),
                                                 uno::UNO_QUERY_THROW);
    sal_Int32 shown = 0;
    to->getPropertyValue("NumberFormat") >>= shown;
    // A target that is already logical is left alone and counts as no change.
    if (target_.IsLogical(shown)) return false;
    // The target's standard logical format is asked for on first need only and then kept for every
    // later cell.
    if (!logicalKey_) {
        logicalKey_ = uno::Reference<util::XNumberFormatTypes>(target_.All, uno::UNO_QUERY_THROW)
                          ->getStandardFormat(util::NumberFormat::LOGICAL, lang::Locale());
    }
    to->setPropertyValue("NumberFormat", uno::Any(*logicalKey_));
    return true;
}

}  // namespace tessaly::logicalresults
