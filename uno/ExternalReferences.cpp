#include "uno/ExternalReferences.h"

#include <QRegularExpression>
#include <QStringList>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/ComplexReference.hpp>
#include <com/sun/star/sheet/ExternalReference.hpp>
#include <com/sun/star/sheet/FormulaToken.hpp>
#include <com/sun/star/sheet/ReferenceFlags.hpp>
#include <com/sun/star/sheet/SingleReference.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XExternalDocLink.hpp>
#include <com/sun/star/sheet/XExternalDocLinks.hpp>
#include <com/sun/star/sheet/XExternalSheetCache.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetCellRange.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <functional>
#include <map>
#include <vector>

#include "engine/JoinRun.h"
#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly {

namespace {

struct FormulaCell {
    sal_Int32 Column;
    sal_Int32 Row;
    QString Formula;
};

// The formula cells of a range that `wanted` picks, by their formulas in the API's own grammar
// (English function names, whatever language the user's suite speaks). Only the cells that
// hold formulas cross the connection.
std::vector<FormulaCell> FormulaCellsOf(const uno::Reference<table::XCellRange>& range,
                                        const std::function<bool(const QString&)>& wanted,
                                        bool firstOnly) {
    std::vector<FormulaCell> found;
    const uno::Reference<sheet::XCellRangesQuery> query(range, uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> sheet(
        uno::Reference<sheet::XSheetCellRange>(range, uno::UNO_QUERY_THROW)->getSpreadsheet(),
        uno::UNO_QUERY_THROW);
    const auto formulaCells = query->queryContentCells(sheet::CellFlags::FORMULA);
    if (!formulaCells.is()) return found;
    for (const table::CellRangeAddress& a : formulaCells->getRangeAddresses()) {
        const uno::Reference<sheet::XCellRangeFormula> part(
            sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
            uno::UNO_QUERY_THROW);
        const auto rows = part->getFormulaArray();
        for (sal_Int32 r = 0; r < rows.getLength(); ++r) {
            for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
                const QString formula = ToQString(rows[r][c]);
                if (!wanted(formula)) continue;
                found.push_back({a.StartColumn + c, a.StartRow + r, formula});
                if (firstOnly) return found;
            }
        }
    }
    return found;
}

uno::Reference<sheet::XExternalDocLinks> ExternalDocLinksOf(
    const uno::Reference<uno::XInterface>& document) {
    const uno::Reference<beans::XPropertySet> properties(document, uno::UNO_QUERY_THROW);
    return uno::Reference<sheet::XExternalDocLinks>(
        properties->getPropertyValue("ExternalDocLinks"), uno::UNO_QUERY_THROW);
}

// A relative row of a reference to another file, seen from a cell `rowsDown` rows lower, made
// to lead to the same row as before: that file did not move with the block.
void KeepRow(sheet::SingleReference& reference, sal_Int32 rowsDown) {
    if (reference.Flags & sheet::ReferenceFlags::ROW_RELATIVE) reference.RelativeRow -= rowsDown;
}

bool NamesOtherSheet(const sheet::SingleReference& reference) {
    return (reference.Flags & sheet::ReferenceFlags::SHEET_3D) != 0;
}

// The joined document's numbers for the source's links to other files, and which of those
// files are local.
struct CopiedLinks {
    std::map<sal_Int32, sal_Int32> Index;
    std::map<sal_Int32, bool> IsLocal;
};

void CopyCachedValues(const uno::Reference<sheet::XExternalDocLink>& from,
                      const uno::Reference<sheet::XExternalDocLink>& to) {
    for (const rtl::OUString& sheetName : from->getElementNames()) {
        const uno::Reference<sheet::XExternalSheetCache> values(from->getByName(sheetName),
                                                                uno::UNO_QUERY_THROW);
        const auto copy = to->addSheetCache(sheetName, false);
        for (const sal_Int32 row : values->getAllRows()) {
            for (const sal_Int32 column : values->getAllColumns(row)) {
                copy->setCellValue(column, row, values->getCellValue(column, row));
            }
        }
    }
}

// The joined document gets the same links, and the values the source holds for them,
// so that the formulas show what they showed there without any file being read.
CopiedLinks CopyLinks(const uno::Reference<sheet::XExternalDocLinks>& sourceLinks,
                      const uno::Reference<sheet::XExternalDocLinks>& targetLinks) {
    CopiedLinks links;
    for (const rtl::OUString& url : sourceLinks->getElementNames()) {
        const uno::Reference<sheet::XExternalDocLink> from(sourceLinks->getByName(url),
                                                           uno::UNO_QUERY_THROW);
        const auto to = targetLinks->addDocLink(url);
        links.Index[from->getTokenIndex()] = to->getTokenIndex();
        links.IsLocal[from->getTokenIndex()] = url.startsWithIgnoreAsciiCase("file:");
        CopyCachedValues(from, to);
    }
    return links;
}

std::vector<FormulaCell> FormulasReferringToOtherFiles(
    const uno::Reference<table::XCellRange>& block) {
    return FormulaCellsOf(
        block, [](const QString& formula) { return formula.contains(QLatin1String("'#")); }, false);
}

// What a formula that refers to other files becomes in the joined document.
enum class Fate { LeftAsPasted, Restored, Elsewhere };

// Makes the formula's references to other files lead where they led in the source, as seen from
// the block's place `targetRow` rows lower, with the joined document's numbers for the links.
Fate Retarget(uno::Sequence<sheet::FormulaToken>& tokens, const CopiedLinks& links,
              sal_Int32 targetRow) {
    bool local = true;
    for (sal_Int32 t = 0; t < tokens.getLength(); ++t) {
        sheet::FormulaToken& token = tokens.getArray()[t];
        sheet::ExternalReference external;
        sheet::SingleReference single;
        sheet::ComplexReference complex;
        if (token.Data >>= external) {
            const auto index = links.Index.find(external.Index);
            if (index == links.Index.end()) return Fate::LeftAsPasted;
            external.Index = index->second;
            local = local && links.IsLocal.at(index->first);
            if (external.Reference >>= single) {
                KeepRow(single, targetRow);
                external.Reference <<= single;
            } else if (external.Reference >>= complex) {
                KeepRow(complex.Reference1, targetRow);
                KeepRow(complex.Reference2, targetRow);
                external.Reference <<= complex;
            }
            token.Data <<= external;
        } else if (((token.Data >>= single) && NamesOtherSheet(single)) ||
                   ((token.Data >>= complex) &&
                    (NamesOtherSheet(complex.Reference1) || NamesOtherSheet(complex.Reference2)))) {
            // A reference to another sheet of the source has no place of its own in the
            // joined document; the paste has made it a reference to the source file.
            return Fate::LeftAsPasted;
        }
    }
    return local ? Fate::Restored : Fate::Elsewhere;
}

struct PutBack {
    int LeftAsPasted = 0;
    int Elsewhere = 0;
    // The formulas put back, with the cells of the source they came from.
    std::vector<uno::Reference<table::XCell>> Restored;
    std::vector<uno::Reference<table::XCell>> RestoredFrom;
    // Put back, they did not show what they showed in the source, and now hold that value.
    int ValuesKept = 0;
    // Not calculated, since calculating would also fetch for formulas that reach out: they
    // hold the values they showed in the source.
    int Uncalculated = 0;
};

PutBack PutBackAtTheirPlaces(const std::vector<FormulaCell>& cells,
                             const uno::Reference<table::XCellRange>& sourceSheet,
                             const uno::Reference<table::XCellRange>& targetSheet,
                             const CopiedLinks& links, sal_Int32 targetRow) {
    PutBack putBack;
    for (const FormulaCell& cell : cells) {
        const uno::Reference<sheet::XFormulaTokens> source(
            sourceSheet->getCellByPosition(cell.Column, cell.Row), uno::UNO_QUERY_THROW);
        uno::Sequence<sheet::FormulaToken> tokens = source->getTokens();
        const Fate fate = Retarget(tokens, links, targetRow);
        if (fate == Fate::LeftAsPasted) {
            ++putBack.LeftAsPasted;
            continue;
        }
        const uno::Reference<table::XCell> target =
            targetSheet->getCellByPosition(cell.Column, targetRow + cell.Row);
        uno::Reference<sheet::XFormulaTokens>(target, uno::UNO_QUERY_THROW)->setTokens(tokens);
        if (fate == Fate::Restored) {
            putBack.Restored.push_back(target);
            putBack.RestoredFrom.push_back(
                uno::Reference<table::XCell>(source, uno::UNO_QUERY_THROW));
        } else {
            ++putBack.Elsewhere;
        }
    }
    return putBack;
}

// A formula set through the API has no result until it is calculated, and while the
// joined document calculates nothing by itself it would show 0. Calculated now, it
// reads the values copied with the links; the suite also looks at the file it refers to, which
// is harmless for a local file and a fetch for any other.
void CalculateRestored(const uno::Reference<frame::XModel>& targetDocument,
                       const std::vector<uno::Reference<table::XCell>>& restored) {
    if (restored.empty()) return;
    const uno::Reference<sheet::XCalculatable> calculation(targetDocument, uno::UNO_QUERY_THROW);
    if (calculation->isAutomaticCalculationEnabled()) {
        for (const auto& cell : restored) cell->getValue();
        return;
    }
    calculation->enableAutomaticCalculation(true);
    // Off again whatever happens: the rest of the join relies on it.
    struct CalculationOff {
        const uno::Reference<sheet::XCalculatable>& Calculation;
        ~CalculationOff() {
            try {
                Calculation->enableAutomaticCalculation(false);
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        }
    } off{calculation};
    for (const auto& cell : restored) cell->getValue();
}

// Whether two cells show the same: the same error, or the same value and text.
bool ShowTheSame(const uno::Reference<table::XCell>& a, const uno::Reference<table::XCell>& b) {
    if (a->getError() != b->getError()) return false;
    if (a->getError() != 0) return true;
    return a->getValue() == b->getValue() &&
           uno::Reference<text::XTextRange>(a, uno::UNO_QUERY_THROW)->getString() ==
               uno::Reference<text::XTextRange>(b, uno::UNO_QUERY_THROW)->getString();
}

// The value the source cell shows, put into the joined cell as a constant.
void KeepValue(const uno::Reference<table::XCell>& source,
               const uno::Reference<table::XCell>& target) {
    const uno::Reference<sheet::XCellRangeData> from(source, uno::UNO_QUERY_THROW);
    uno::Reference<sheet::XCellRangeData>(target, uno::UNO_QUERY_THROW)
        ->setDataArray(from->getDataArray());
}

// The formulas of a sheet's used area that `regularExpression` matches: the first only, or all.
std::vector<FormulaCell> FormulasOf(const uno::Reference<sheet::XSpreadsheet>& sheet,
                                    const QString& regularExpression, bool firstOnly) {
    const uno::Reference<sheet::XUsedAreaCursor> cursor(sheet->createCursor(),
                                                        uno::UNO_QUERY_THROW);
    cursor->gotoEndOfUsedArea(false);
    const auto end = uno::Reference<sheet::XCellRangeAddressable>(cursor, uno::UNO_QUERY_THROW)
                         ->getRangeAddress();
    const QRegularExpression pattern(regularExpression, QRegularExpression::CaseInsensitiveOption);
    return FormulaCellsOf(
        sheet->getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow),
        [&](const QString& formula) { return pattern.match(formula).hasMatch(); }, firstOnly);
}

// The first formula of a sheet's used area that `regularExpression` matches, or nothing.
QString FirstFormulaOf(const uno::Reference<sheet::XSpreadsheet>& sheet,
                       const QString& regularExpression) {
    const auto found = FormulasOf(sheet, regularExpression, true);
    return found.empty() ? QString() : found.front().Formula;
}

// Whether a formula of the joined sheet would fetch data from another computer when
// calculated: a web function, or a reference to a document that is not a local file.
bool ReachesOut(const uno::Reference<table::XCellRange>& sheet) {
    return !FirstFormulaOf(uno::Reference<sheet::XSpreadsheet>(sheet, uno::UNO_QUERY_THROW),
                           FormulasReachingOut)
                .isEmpty();
}

// A source that keeps no copy of the values of a file it refers to gives the formula put back
// nothing to show (#NAME?), where the source showed what it had last read: such a cell keeps
// that value.
void KeepValuesThatChanged(PutBack& putBack) {
    for (std::size_t i = 0; i < putBack.Restored.size(); ++i) {
        const auto& target = putBack.Restored[i];
        const auto& source = putBack.RestoredFrom[i];
        if (ShowTheSame(source, target)) continue;
        KeepValue(source, target);
        ++putBack.ValuesKept;
    }
}

void SayWhatWasNotKept(const PutBack& putBack) {
    QStringList lost;
    if (putBack.Uncalculated > 0) {
        lost << QStringLiteral(
                    "%1 of its formulas that refer to other files keep the values they showed: "
                    "calculating them would fetch data from other computers")
                    .arg(putBack.Uncalculated);
    }
    if (putBack.ValuesKept > 0) {
        lost << QStringLiteral(
                    "%1 of its formulas refer to other files of which it keeps no copy of the "
                    "values: they keep the values they showed")
                    .arg(putBack.ValuesKept);
    }
    if (putBack.LeftAsPasted > 0) {
        lost << QStringLiteral(
                    "%1 of its formulas refer both to other files and to other sheets, and "
                    "were left as the paste made them, pointing to the wrong cells")
                    .arg(putBack.LeftAsPasted);
    }
    if (putBack.Elsewhere > 0) {
        lost << QStringLiteral(
                    "%1 of its formulas refer to documents on other computers: they keep "
                    "their formulas but show no value, since calculating them would fetch "
                    "those documents")
                    .arg(putBack.Elsewhere);
    }
    if (!lost.isEmpty()) throw RunTimeError(lost.join(QStringLiteral("; ")));
}

}  // namespace

QString FirstFormulaMatching(const SuiteRef& sheet, const QString& regularExpression) {
    return FirstFormulaOf(As<sheet::XSpreadsheet>(sheet, "sheet"), regularExpression);
}

std::vector<std::int32_t> RowsOfFormulasMatching(const SuiteRef& sheet,
                                                 const QString& regularExpression) {
    std::vector<std::int32_t> rows;
    for (const FormulaCell& cell :
         FormulasOf(As<sheet::XSpreadsheet>(sheet, "sheet"), regularExpression, false))
        rows.push_back(cell.Row);
    return rows;
}

bool LinksToOtherFiles(const SuiteRef& document) {
    const uno::Reference<container::XIndexAccess> links(
        ExternalDocLinksOf(Unwrap(document, "document").Object), uno::UNO_QUERY_THROW);
    return links->getCount() > 0;
}

void KeepReferencesToOtherFiles(const SuiteRef& sourceDocument, const SuiteRef& sourceBlock,
                                const SuiteRef& targetController, std::int32_t targetRow) {
    const auto sourceLinks = ExternalDocLinksOf(Unwrap(sourceDocument, "document").Object);
    const auto targetDocument = As<frame::XController>(targetController, "controller")->getModel();
    const CopiedLinks links = CopyLinks(sourceLinks, ExternalDocLinksOf(targetDocument));

    const uno::Reference<table::XCellRange> block(Unwrap(sourceBlock, "cell range").Object,
                                                  uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> sourceSheet(
        uno::Reference<sheet::XSheetCellRange>(block, uno::UNO_QUERY_THROW)->getSpreadsheet(),
        uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> targetSheet(
        As<sheet::XSpreadsheetView>(targetController, "controller")->getActiveSheet(),
        uno::UNO_QUERY_THROW);
    const auto cells = FormulasReferringToOtherFiles(block);

    PutBack putBack = PutBackAtTheirPlaces(cells, sourceSheet, targetSheet, links, targetRow);
    // Calculating turns on the joined document's automatic calculation, which would also
    // calculate, and fetch for, any formula of it that reaches out to other computers.
    if (!putBack.Restored.empty() && ReachesOut(targetSheet)) {
        for (std::size_t i = 0; i < putBack.Restored.size(); ++i)
            KeepValue(putBack.RestoredFrom[i], putBack.Restored[i]);
        putBack.Uncalculated = int(putBack.Restored.size());
    } else {
        CalculateRestored(targetDocument, putBack.Restored);
        KeepValuesThatChanged(putBack);
    }
    SayWhatWasNotKept(putBack);
}

}  // namespace tessaly
