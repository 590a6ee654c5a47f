#include "uno/sheetmover/BlockReferences.h"

#include <algorithm>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/ComplexReference.hpp>
#include <com/sun/star/sheet/ExternalReference.hpp>
#include <com/sun/star/sheet/FormulaToken.hpp>
#include <com/sun/star/sheet/ReferenceFlags.hpp>
#include <com/sun/star/sheet/SingleReference.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <map>
#include <optional>

#include "uno/sheetmover/Calculation.h"

using namespace css;

namespace tessaly::blockreferences {

namespace {

using sheet::ReferenceFlags::COLUMN_DELETED;
using sheet::ReferenceFlags::COLUMN_RELATIVE;
using sheet::ReferenceFlags::ROW_DELETED;
using sheet::ReferenceFlags::ROW_RELATIVE;
using sheet::ReferenceFlags::SHEET_3D;
using sheet::ReferenceFlags::SHEET_DELETED;
using sheet::ReferenceFlags::SHEET_RELATIVE;

// A cell as a reference names it, seen from the formula's own cell.
struct Named {
    sal_Int32 Sheet;
    sal_Int32 Column;
    sal_Int32 Row;
};

Named Resolve(const sheet::SingleReference& reference, sal_Int32 sheet, sal_Int32 column,
              sal_Int32 row) {
    return {
        reference.Flags & SHEET_RELATIVE ? sheet + reference.RelativeSheet : reference.Sheet,
        reference.Flags & COLUMN_RELATIVE ? column + reference.RelativeColumn : reference.Column,
        reference.Flags & ROW_RELATIVE ? row + reference.RelativeRow : reference.Row};
}

bool Deleted(const sheet::SingleReference& reference) {
    return (reference.Flags & (COLUMN_DELETED | ROW_DELETED | SHEET_DELETED)) != 0;
}

// Where the pasted sheets of the file lie, by their number in the file.
using Landing = std::map<sal_Int32, PastedSheet>;

// The formula's own cell, in its file and in the joined sheet.
struct FormulaCell {
    sal_Int32 Sheet;
    sal_Int32 Column;
    sal_Int32 Row;
    sal_Int32 TargetRow;
};

// The reference made to name `row` of the joined sheet (and the column it named) from the
// formula's cell there, relative or absolute as it was, on the formula's own sheet.
sheet::SingleReference Landed(sheet::SingleReference reference, sal_Int32 row,
                              const FormulaCell& cell) {
    if (reference.Flags & ROW_RELATIVE) {
        reference.RelativeRow = row - cell.TargetRow;
    } else {
        reference.Row = row;
    }
    reference.Flags = (reference.Flags & ~SHEET_3D) | SHEET_RELATIVE;
    reference.RelativeSheet = 0;
    reference.Sheet = 0;
    return reference;
}

// The references of one formula made to lead where their cells landed; none when a cell it
// names did not land in the joined sheet.
std::optional<uno::Sequence<sheet::FormulaToken>> Redirect(
    uno::Sequence<sheet::FormulaToken> tokens, const FormulaCell& cell, const Landing& landing) {
    const auto blockOf = [&](const Named& named) -> const PastedSheet* {
        const auto found = landing.find(named.Sheet);
        return found == landing.end() ? nullptr : &found->second;
    };
    sheet::FormulaToken* const all = tokens.getArray();
    for (sal_Int32 t = 0; t < tokens.getLength(); ++t) {
        sheet::FormulaToken& token = all[t];
        sheet::SingleReference single;
        sheet::ComplexReference complex;
        if (token.Data >>= single) {
            if (Deleted(single)) continue;  // #REF! already, and so in its own file
            const Named named = Resolve(single, cell.Sheet, cell.Column, cell.Row);
            const PastedSheet* block = blockOf(named);
            if (!block || named.Row < 0 || named.Row > block->Block.EndRow) return std::nullopt;
            token.Data <<= Landed(single, block->Row + named.Row, cell);
        } else if (token.Data >>= complex) {
            if (Deleted(complex.Reference1) || Deleted(complex.Reference2)) continue;
            const Named from = Resolve(complex.Reference1, cell.Sheet, cell.Column, cell.Row);
            const Named to = Resolve(complex.Reference2, cell.Sheet, cell.Column, cell.Row);
            const PastedSheet* block = blockOf(from);
            if (!block || to.Sheet != from.Sheet) return std::nullopt;
            // Below the block its sheet held nothing: the range is cut to the block's rows.
            const sal_Int32 top = std::max<sal_Int32>(std::min(from.Row, to.Row), 0);
            const sal_Int32 bottom = std::min(std::max(from.Row, to.Row), block->Block.EndRow);
            if (top > bottom) return std::nullopt;
            const bool upward = from.Row > to.Row;
            complex.Reference1 =
                Landed(complex.Reference1, block->Row + (upward ? bottom : top), cell);
            complex.Reference2 =
                Landed(complex.Reference2, block->Row + (upward ? top : bottom), cell);
            token.Data <<= complex;
        } else if (token.Data.getValueType() == cppu::UnoType<sheet::ExternalReference>::get()) {
            return uno::Sequence<sheet::FormulaToken>();  // another file's: kept elsewhere
        }
    }
    return tokens;
}

// Whether a formula, as the API writes it, may name a cell the paste did not move right: another
// sheet ("."), a fixed row or column ("$"), a range (":"), another file ("#"), or a row below
// the block. Reading a formula's tokens costs a call across the connection; most formulas of a
// block name cells beside them and need none.
bool MayNeedRedirecting(const rtl::OUString& formula, sal_Int32 endRow) {
    const sal_Int32 length = formula.getLength();
    for (sal_Int32 i = 0; i < length; ++i) {
        const sal_Unicode c = formula[i];
        if (c == '.' || c == '$' || c == ':' || c == '#' || c == '\'') return true;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter) continue;
        sal_Int32 j = i;
        while (j < length && ((formula[j] >= 'A' && formula[j] <= 'Z') ||
                              (formula[j] >= 'a' && formula[j] <= 'z')))
            ++j;
        sal_Int64 row = 0;
        sal_Int32 digits = 0;
        for (; j < length && formula[j] >= '0' && formula[j] <= '9' && digits < 8; ++j, ++digits)
            row = row * 10 + (formula[j] - '0');
        if (digits > 0 && row - 1 > endRow) return true;
        i = j - 1;
    }
    return false;
}

// Whether calculating a formula, as the API writes it, would fetch data from another computer:
// a web function, or a reference to a document that is not a local file.
bool ReachesOut(const rtl::OUString& formula) {
    const rtl::OUString lower = formula.toAsciiLowerCase();
    for (sal_Int32 at = lower.indexOf("webservice"); at >= 0;
         at = lower.indexOf("webservice", at + 1)) {
        sal_Int32 next = at + 10;
        while (next < lower.getLength() && lower[next] == ' ') ++next;
        if (next < lower.getLength() && lower[next] == '(') return true;
    }
    for (sal_Int32 quote = lower.indexOf('\''); quote >= 0;
         quote = lower.indexOf('\'', quote + 1)) {
        sal_Int32 end = quote + 1;
        while (end < lower.getLength() &&
               ((lower[end] >= 'a' && lower[end] <= 'z') ||
                (lower[end] >= '0' && lower[end] <= '9') || lower[end] == '+' ||
                lower[end] == '.' || lower[end] == '-'))
            ++end;
        const rtl::OUString scheme = lower.copy(quote + 1, end - quote - 1);
        if (end > quote + 1 && lower.match("://", end) && scheme != "file" &&
            lower[quote + 1] >= 'a' && lower[quote + 1] <= 'z')
            return true;
    }
    return false;
}

bool SameTokens(const uno::Sequence<sheet::FormulaToken>& a,
                const uno::Sequence<sheet::FormulaToken>& b) {
    if (a.getLength() != b.getLength()) return false;
    for (sal_Int32 i = 0; i < a.getLength(); ++i) {
        if (a[i].OpCode != b[i].OpCode || a[i].Data != b[i].Data) return false;
    }
    return true;
}

// The value the source cell showed, put into the joined cell as a constant.
void KeepValue(const uno::Reference<table::XCellRange>& sourceSheet,
               const uno::Reference<table::XCellRange>& targetSheet, const FormulaCell& cell) {
    const uno::Reference<sheet::XCellRangeData> source(
        sourceSheet->getCellRangeByPosition(cell.Column, cell.Row, cell.Column, cell.Row),
        uno::UNO_QUERY_THROW);
    const uno::Reference<sheet::XCellRangeData> target(
        targetSheet->getCellRangeByPosition(cell.Column, cell.TargetRow, cell.Column,
                                            cell.TargetRow),
        uno::UNO_QUERY_THROW);
    target->setDataArray(source->getDataArray());
}

uno::Reference<table::XCellRange> SheetOf(
    const uno::Reference<sheet::XSpreadsheetDocument>& document, sal_Int32 index) {
    const uno::Reference<container::XIndexAccess> sheets(document->getSheets(),
                                                         uno::UNO_QUERY_THROW);
    return uno::Reference<table::XCellRange>(sheets->getByIndex(index), uno::UNO_QUERY_THROW);
}

}  // namespace

KeptReferences KeepBlockReferences(
    const uno::Reference<sheet::XSpreadsheetDocument>& source,
    const uno::Reference<sheet::XSpreadsheetDocument>& targetDocument,
    const std::vector<PastedSheet>& pasted, bool mayCalculate) {
    KeptReferences kept;
    kept.Sheets.resize(pasted.size());
    Landing landing;
    for (const PastedSheet& sheet : pasted) landing[sheet.Sheet] = sheet;
    const uno::Reference<table::XCellRange> target = SheetOf(targetDocument, 0);

    // What the paste got wrong, found before anything changes.
    struct Change {
        std::size_t Pasted;
        FormulaCell Cell;
        std::optional<uno::Sequence<sheet::FormulaToken>> Tokens;  // none: keep the value
    };
    std::vector<Change> changes;
    for (std::size_t p = 0; p < pasted.size(); ++p) {
        const PastedSheet& sheet = pasted[p];
        const uno::Reference<table::XCellRange> sourceSheet = SheetOf(source, sheet.Sheet);
        const uno::Reference<sheet::XCellRangesQuery> block(
            sourceSheet->getCellRangeByPosition(0, 0, sheet.Block.EndColumn, sheet.Block.EndRow),
            uno::UNO_QUERY_THROW);
        const uno::Reference<sheet::XSheetCellRanges> formulas =
            block->queryContentCells(sheet::CellFlags::FORMULA);
        if (!formulas.is()) continue;
        for (const table::CellRangeAddress& range : formulas->getRangeAddresses()) {
            const uno::Sequence<uno::Sequence<rtl::OUString>> texts =
                uno::Reference<sheet::XCellRangeFormula>(
                    sourceSheet->getCellRangeByPosition(range.StartColumn, range.StartRow,
                                                        range.EndColumn, range.EndRow),
                    uno::UNO_QUERY_THROW)
                    ->getFormulaArray();
            for (sal_Int32 row = range.StartRow; row <= range.EndRow; ++row) {
                for (sal_Int32 column = range.StartColumn; column <= range.EndColumn; ++column) {
                    const rtl::OUString& text =
                        texts[row - range.StartRow][column - range.StartColumn];
                    if (ReachesOut(text)) kept.ReachesOut = true;
                    if (!MayNeedRedirecting(text, sheet.Block.EndRow)) continue;
                    const FormulaCell cell{sheet.Sheet, column, row, sheet.Row + row};
                    const uno::Sequence<sheet::FormulaToken> tokens =
                        uno::Reference<sheet::XFormulaTokens>(
                            sourceSheet->getCellByPosition(column, row), uno::UNO_QUERY_THROW)
                            ->getTokens();
                    const auto redirected = Redirect(tokens, cell, landing);
                    if (redirected && !redirected->hasElements()) continue;
                    // What the paste already moved right stays as it is.
                    if (redirected && SameTokens(*redirected, tokens)) continue;
                    changes.push_back({p, cell, redirected});
                }
            }
        }
    }

    // Calculating the joined document would also fetch what its formulas fetch: where any do,
    // a redirected formula keeps the value it showed instead.
    const bool calculate = mayCalculate && !kept.ReachesOut;
    std::vector<uno::Reference<table::XCell>> redirected;
    for (const Change& change : changes) {
        KeptFormulas& counts = kept.Sheets[change.Pasted];
        if (change.Tokens && calculate) {
            const uno::Reference<table::XCell> joined =
                target->getCellByPosition(change.Cell.Column, change.Cell.TargetRow);
            uno::Reference<sheet::XFormulaTokens>(joined, uno::UNO_QUERY_THROW)
                ->setTokens(*change.Tokens);
            redirected.push_back(joined);
            ++counts.Redirected;
        } else {
            KeepValue(SheetOf(source, change.Cell.Sheet), target, change.Cell);
            ++(change.Tokens ? counts.Uncalculated : counts.NotJoined);
        }
    }
    calculation::CalculateOnce(targetDocument, redirected);
    return kept;
}

}  // namespace tessaly::blockreferences
