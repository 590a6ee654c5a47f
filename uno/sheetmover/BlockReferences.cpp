#include "uno/sheetmover/BlockReferences.h"

#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/ComplexReference.hpp>
#include <com/sun/star/sheet/ExternalReference.hpp>
#include <com/sun/star/sheet/FormulaLanguage.hpp>
#include <com/sun/star/sheet/FormulaMapGroup.hpp>
#include <com/sun/star/sheet/FormulaMapGroupSpecialOffset.hpp>
#include <com/sun/star/sheet/FormulaToken.hpp>
#include <com/sun/star/sheet/NameToken.hpp>
#include <com/sun/star/sheet/ReferenceFlags.hpp>
#include <com/sun/star/sheet/SingleReference.hpp>
#include <com/sun/star/sheet/ValidationType.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangeFormula.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XFormulaOpCodeMapper.hpp>
#include <com/sun/star/sheet/XFormulaParser.hpp>
#include <com/sun/star/sheet/XFormulaTokens.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>
#include <com/sun/star/sheet/XSheetConditionalEntries.hpp>
#include <com/sun/star/sheet/XSheetConditionalEntry.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <map>
#include <optional>
#include <rtl/ustrbuf.hxx>

#include "uno/sheetmover/Calculation.h"
#include "uno/sheetmover/LogicalResults.h"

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

// The named expressions of the source file, which a formula of its blocks may use: pasted,
// such a formula would use the joined document's name of the same name, which the first file
// to bring it defined, and which names that file's cells. The formula has the name's own
// expression put in its place instead, in parentheses, so that it names the cells of its own
// file wherever they landed. Read from the source only when a formula uses a name.
class Names {
public:
    explicit Names(uno::Reference<sheet::XSpreadsheetDocument> source)
        : source_(std::move(source)) {}

    bool IsName(const sheet::FormulaToken& token) {
        Load();
        return token.OpCode == name_ &&
               token.Data.getValueType() == cppu::UnoType<sheet::NameToken>::get();
    }

    // The name's expression in parentheses, or none when the file has no such name.
    std::optional<std::vector<sheet::FormulaToken>> Expression(const sheet::NameToken& name) {
        Load();
        const auto key = std::make_pair(name.Sheet, name.Index);
        auto found = expressions_.find(key);
        if (found == expressions_.end()) found = expressions_.emplace(key, Read(name)).first;
        return found->second;
    }

private:
    void Load() {
        if (loaded_) return;
        loaded_ = true;
        const uno::Reference<sheet::XFormulaOpCodeMapper> mapper(
            uno::Reference<lang::XMultiServiceFactory>(source_, uno::UNO_QUERY_THROW)
                ->createInstance("com.sun.star.sheet.FormulaOpCodeMapper"),
            uno::UNO_QUERY_THROW);
        const auto special = mapper->getAvailableMappings(sheet::FormulaLanguage::ODFF,
                                                          sheet::FormulaMapGroup::SPECIAL);
        if (special.getLength() > sheet::FormulaMapGroupSpecialOffset::NAME)
            name_ = special[sheet::FormulaMapGroupSpecialOffset::NAME].Token.OpCode;
        const rtl::OUString symbols[] = {"(", ")"};
        const auto brackets = mapper->getMappings(uno::Sequence<rtl::OUString>(symbols, 2),
                                                  sheet::FormulaLanguage::ODFF);
        if (brackets.getLength() != 2)
            throw uno::RuntimeException("the suite did not give the codes of its parentheses");
        open_ = brackets[0].OpCode;
        close_ = brackets[1].OpCode;
    }

    // A name of the file (Sheet -1) or of one of its sheets, by the index its tokens carry.
    std::optional<std::vector<sheet::FormulaToken>> Read(const sheet::NameToken& name) {
        uno::Reference<container::XIndexAccess> names;
        if (name.Sheet < 0) {
            names.set(uno::Reference<beans::XPropertySet>(source_, uno::UNO_QUERY_THROW)
                          ->getPropertyValue("NamedRanges"),
                      uno::UNO_QUERY_THROW);
        } else {
            const uno::Reference<container::XIndexAccess> sheets(source_->getSheets(),
                                                                 uno::UNO_QUERY_THROW);
            if (name.Sheet >= sheets->getCount()) return std::nullopt;
            names.set(uno::Reference<beans::XPropertySet>(sheets->getByIndex(name.Sheet),
                                                          uno::UNO_QUERY_THROW)
                          ->getPropertyValue("NamedRanges"),
                      uno::UNO_QUERY_THROW);
        }
        for (sal_Int32 i = 0; i < names->getCount(); ++i) {
            const uno::Reference<beans::XPropertySet> named(names->getByIndex(i),
                                                            uno::UNO_QUERY_THROW);
            sal_Int32 index = -1;
            if (!(named->getPropertyValue("TokenIndex") >>= index) || index != name.Index) continue;
            const auto tokens =
                uno::Reference<sheet::XFormulaTokens>(named, uno::UNO_QUERY_THROW)->getTokens();
            std::vector<sheet::FormulaToken> expression;
            expression.push_back({open_, {}});
            expression.insert(expression.end(), tokens.begin(), tokens.end());
            expression.push_back({close_, {}});
            return expression;
        }
        return std::nullopt;
    }

    uno::Reference<sheet::XSpreadsheetDocument> source_;
    bool loaded_ = false;
    sal_Int32 name_ = -1;
    sal_Int32 open_ = -1;
    sal_Int32 close_ = -1;
    std::map<std::pair<sal_Int32, sal_Int32>, std::optional<std::vector<sheet::FormulaToken>>>
        expressions_;
};

// The tokens of a formula with every name it uses put in place by its expression, names used
// by those expressions too; none when a name is not the file's own, or names lead too deep.
std::optional<std::vector<sheet::FormulaToken>> WithNamesInPlace(
    const uno::Sequence<sheet::FormulaToken>& tokens, Names& names) {
    std::vector<sheet::FormulaToken> all(tokens.begin(), tokens.end());
    for (int depth = 0;; ++depth) {
        std::vector<sheet::FormulaToken> expanded;
        bool anyName = false;
        for (const sheet::FormulaToken& token : all) {
            if (!names.IsName(token)) {
                expanded.push_back(token);
                continue;
            }
            if (depth == 8) return std::nullopt;
            sheet::NameToken name;
            token.Data >>= name;
            const auto expression = names.Expression(name);
            if (!expression) return std::nullopt;
            expanded.insert(expanded.end(), expression->begin(), expression->end());
            anyName = true;
        }
        if (!anyName) return all;
        all = std::move(expanded);
    }
}

// The references of one formula made to lead where their cells landed; none when a cell it
// names did not land in the joined sheet.
std::optional<uno::Sequence<sheet::FormulaToken>> Redirect(
    const uno::Sequence<sheet::FormulaToken>& original, const FormulaCell& cell,
    const Landing& landing, Names& names) {
    const auto blockOf = [&](const Named& named) -> const PastedSheet* {
        const auto found = landing.find(named.Sheet);
        return found == landing.end() ? nullptr : &found->second;
    };
    auto inPlace = WithNamesInPlace(original, names);
    if (!inPlace) return std::nullopt;
    std::vector<sheet::FormulaToken>& tokens = *inPlace;
    for (sheet::FormulaToken& token : tokens) {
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
    return uno::Sequence<sheet::FormulaToken>(tokens.data(), sal_Int32(tokens.size()));
}

// Whether a formula, as the API writes it, may name a cell the paste did not move right: another
// sheet ("."), a fixed row or column ("$"), a range (":"), another file ("#"), a row below the
// block, or a name (a word that is neither a cell nor a function). Reading a formula's tokens
// costs a call across the connection; most formulas of a block name cells beside them and
// need none.
bool MayNeedRedirecting(const rtl::OUString& formula, sal_Int32 endRow) {
    const auto isLetter = [](sal_Unicode c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\' ||
               c > 0x7f;
    };
    const sal_Int32 length = formula.getLength();
    for (sal_Int32 i = 0; i < length; ++i) {
        const sal_Unicode c = formula[i];
        if (c == '"') {  // text, skipped to its closing quote ("" stands for one quote)
            for (++i; i < length && formula[i] != '"'; ++i) {
            }
            continue;
        }
        if (c == '.' || c == '$' || c == ':' || c == '#' || c == '\'') return true;
        if (!isLetter(c)) continue;
        sal_Int32 j = i;
        while (j < length && isLetter(formula[j])) ++j;
        const sal_Int32 letters = j - i;
        sal_Int64 row = 0;
        sal_Int32 digits = 0;
        for (; j < length && formula[j] >= '0' && formula[j] <= '9' && digits < 8; ++j, ++digits)
            row = row * 10 + (formula[j] - '0');
        sal_Int32 after = j;
        while (after < length && formula[after] == ' ') ++after;
        const bool function = after < length && formula[after] == '(';
        const bool cell = digits > 0 && letters <= 3 && (j == length || !isLetter(formula[j]));
        if (!function && !cell) {
            // A word that is no cell: a name, unless it is a logical constant.
            const rtl::OUString word = formula.copy(i, j - i).toAsciiUpperCase();
            if (word != "TRUE" && word != "FALSE") return true;
        }
        if (cell && row - 1 > endRow) return true;
        while (j < length && (isLetter(formula[j]) || (formula[j] >= '0' && formula[j] <= '9')))
            ++j;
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

// Formulas of conditional formats and validity checks, which the API gives as text: read in
// the source and written in the joined document in the API's own grammar.
class RuleFormulas {
public:
    RuleFormulas(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                 const uno::Reference<sheet::XSpreadsheetDocument>& target)
        : source_(ParserOf(source)), target_(ParserOf(target)) {}

    uno::Sequence<sheet::FormulaToken> Parse(const rtl::OUString& formula,
                                             const table::CellAddress& at) {
        return source_->parseFormula(formula, at);
    }
    rtl::OUString Print(const uno::Sequence<sheet::FormulaToken>& tokens,
                        const table::CellAddress& at) {
        return target_->printFormula(tokens, at);
    }

private:
    static uno::Reference<sheet::XFormulaParser> ParserOf(
        const uno::Reference<sheet::XSpreadsheetDocument>& document) {
        const uno::Reference<lang::XMultiServiceFactory> factory(document, uno::UNO_QUERY_THROW);
        const uno::Reference<sheet::XFormulaParser> parser(
            factory->createInstance("com.sun.star.sheet.FormulaParser"), uno::UNO_QUERY_THROW);
        const uno::Reference<sheet::XFormulaOpCodeMapper> mapper(
            factory->createInstance("com.sun.star.sheet.FormulaOpCodeMapper"),
            uno::UNO_QUERY_THROW);
        const uno::Reference<beans::XPropertySet> properties(parser, uno::UNO_QUERY_THROW);
        properties->setPropertyValue("OpCodeMap", uno::Any(mapper->getAvailableMappings(
                                                      sheet::FormulaLanguage::API,
                                                      sheet::FormulaMapGroup::ALL_EXCEPT_SPECIAL)));
        properties->setPropertyValue("CompileEnglish", uno::Any(true));
        return parser;
    }

    uno::Reference<sheet::XFormulaParser> source_;
    uno::Reference<sheet::XFormulaParser> target_;
};

// A condition's formula as it must read at the place its cells landed: the same text when the
// paste moved it right, none when it names cells that were not joined.
struct RuleFormula {
    bool Kept = true;
    bool Changed = false;
    rtl::OUString Text;
    uno::Sequence<sheet::FormulaToken> Tokens;
};

RuleFormula Rewrite(const rtl::OUString& formula, const table::CellAddress& at, sal_Int32 targetRow,
                    RuleFormulas& formulas, const Landing& landing, Names& names) {
    RuleFormula rewritten;
    rewritten.Text = formula;
    if (formula.isEmpty()) return rewritten;
    rewritten.Tokens = formulas.Parse(formula, at);
    const FormulaCell cell{at.Sheet, at.Column, at.Row, targetRow};
    const auto redirected = Redirect(rewritten.Tokens, cell, landing, names);
    if (!redirected) {
        rewritten.Kept = false;
        return rewritten;
    }
    if (!redirected->hasElements() || SameTokens(*redirected, rewritten.Tokens)) return rewritten;
    rewritten.Changed = true;
    rewritten.Text = formulas.Print(*redirected, table::CellAddress(0, at.Column, targetRow));
    return rewritten;
}

// The values of the cells a validity list names, as a list of its own ("a";"b";3), when the
// list is one range of the file; none otherwise.
std::optional<rtl::OUString> ListOfValues(const RuleFormula& list,
                                          const uno::Reference<sheet::XSpreadsheetDocument>& source,
                                          const table::CellAddress& at) {
    if (list.Tokens.getLength() != 1) return std::nullopt;
    sheet::SingleReference single;
    sheet::ComplexReference complex;
    if (list.Tokens[0].Data >>= single) {
        complex.Reference1 = single;
        complex.Reference2 = single;
    } else if (!(list.Tokens[0].Data >>= complex)) {
        return std::nullopt;
    }
    const Named from = Resolve(complex.Reference1, at.Sheet, at.Column, at.Row);
    const Named to = Resolve(complex.Reference2, at.Sheet, at.Column, at.Row);
    const uno::Reference<container::XIndexAccess> sheets(source->getSheets(), uno::UNO_QUERY_THROW);
    if (from.Sheet != to.Sheet || from.Sheet < 0 || from.Sheet >= sheets->getCount())
        return std::nullopt;
    const uno::Reference<table::XCellRange> sheet(sheets->getByIndex(from.Sheet),
                                                  uno::UNO_QUERY_THROW);
    const auto rows = uno::Reference<sheet::XCellRangeData>(
                          sheet->getCellRangeByPosition(
                              std::min(from.Column, to.Column), std::min(from.Row, to.Row),
                              std::max(from.Column, to.Column), std::max(from.Row, to.Row)),
                          uno::UNO_QUERY_THROW)
                          ->getDataArray();
    rtl::OUStringBuffer values;
    for (const auto& row : rows) {
        for (const uno::Any& value : row) {
            rtl::OUString text;
            double number = 0;
            if (value >>= text) {
                if (text.isEmpty()) continue;
                if (!values.isEmpty()) values.append(';');
                values.append('"').append(text.replaceAll("\"", "\"\"")).append('"');
            } else if (value >>= number) {
                if (!values.isEmpty()) values.append(';');
                values.append(number);
            }
        }
    }
    return values.makeStringAndClear();
}

sal_Int32 CellsOf(const uno::Sequence<table::CellRangeAddress>& ranges) {
    sal_Int32 cells = 0;
    for (const auto& a : ranges)
        cells += (a.EndColumn - a.StartColumn + 1) * (a.EndRow - a.StartRow + 1);
    return cells;
}

uno::Sequence<beans::PropertyValue> EntryProperties(
    const uno::Reference<sheet::XSheetCondition>& condition, const rtl::OUString& formula1,
    const rtl::OUString& formula2, const table::CellAddress& at, const rtl::OUString& style) {
    const beans::PropertyValue values[] = {
        {"Operator", 0, uno::Any(condition->getOperator()), beans::PropertyState_DIRECT_VALUE},
        {"Formula1", 0, uno::Any(formula1), beans::PropertyState_DIRECT_VALUE},
        {"Formula2", 0, uno::Any(formula2), beans::PropertyState_DIRECT_VALUE},
        {"SourcePosition", 0, uno::Any(at), beans::PropertyState_DIRECT_VALUE},
        {"StyleName", 0, uno::Any(style), beans::PropertyState_DIRECT_VALUE}};
    return uno::Sequence<beans::PropertyValue>(values, 5);
}

// Makes the conditional formats and validity checks of one group of cells alike in a pasted
// block test the cells they tested in the file, where they landed; a condition naming cells
// that were not joined is left out. Gives how many of the group's cells lost one.
sal_Int32 KeepRulesOfGroup(const uno::Reference<sheet::XSheetCellRanges>& group,
                           const PastedSheet& block,
                           const uno::Reference<table::XCellRange>& joined,
                           const uno::Reference<sheet::XSpreadsheetDocument>& source,
                           std::optional<RuleFormulas>& formulas,
                           const uno::Reference<sheet::XSpreadsheetDocument>& target,
                           const Landing& landing, Names& names) {
    const uno::Reference<beans::XPropertySet> properties(group, uno::UNO_QUERY_THROW);
    const uno::Reference<container::XIndexAccess> entries(
        properties->getPropertyValue("ConditionalFormat"), uno::UNO_QUERY_THROW);
    const uno::Reference<beans::XPropertySet> validation(properties->getPropertyValue("Validation"),
                                                         uno::UNO_QUERY_THROW);
    sheet::ValidationType type = sheet::ValidationType_ANY;
    validation->getPropertyValue("Type") >>= type;
    if (entries->getCount() == 0 && type == sheet::ValidationType_ANY) return 0;
    if (!formulas) formulas.emplace(source, target);
    const auto shifted = [&](const table::CellAddress& at) {
        return table::CellAddress(0, at.Column, block.Row + at.Row);
    };
    const auto rewrite = [&](const uno::Reference<sheet::XSheetCondition>& condition, bool second) {
        const table::CellAddress at = condition->getSourcePosition();
        return Rewrite(second ? condition->getFormula2() : condition->getFormula1(), at,
                       block.Row + at.Row, *formulas, landing, names);
    };
    const auto ranges = group->getRangeAddresses();
    bool lost = false;

    // Conditional formats.
    std::vector<uno::Sequence<beans::PropertyValue>> keptEntries;
    bool entriesChanged = false;
    for (sal_Int32 e = 0; e < entries->getCount(); ++e) {
        const uno::Reference<sheet::XSheetCondition> condition(entries->getByIndex(e),
                                                               uno::UNO_QUERY_THROW);
        const RuleFormula first = rewrite(condition, false);
        const RuleFormula second = rewrite(condition, true);
        if (!first.Kept || !second.Kept) {
            entriesChanged = lost = true;
            continue;
        }
        entriesChanged = entriesChanged || first.Changed || second.Changed;
        keptEntries.push_back(EntryProperties(
            condition, first.Text, second.Text, shifted(condition->getSourcePosition()),
            uno::Reference<sheet::XSheetConditionalEntry>(condition, uno::UNO_QUERY_THROW)
                ->getStyleName()));
    }
    // Validity check.
    std::optional<rtl::OUString> validFirst, validSecond;
    bool validLost = false;
    if (type != sheet::ValidationType_ANY) {
        const uno::Reference<sheet::XSheetCondition> condition(validation, uno::UNO_QUERY_THROW);
        const RuleFormula first = rewrite(condition, false);
        const RuleFormula second = rewrite(condition, true);
        std::optional<rtl::OUString> list;
        if (!first.Kept && type == sheet::ValidationType_LIST)
            list = ListOfValues(first, source, condition->getSourcePosition());
        if (list) {
            validFirst = *list;
        } else if (!first.Kept || !second.Kept) {
            validLost = lost = true;
        } else {
            if (first.Changed) validFirst = first.Text;
            if (second.Changed) validSecond = second.Text;
        }
    }

    for (const table::CellRangeAddress& a : ranges) {
        const uno::Reference<beans::XPropertySet> landed(
            joined->getCellRangeByPosition(a.StartColumn, block.Row + a.StartRow, a.EndColumn,
                                           block.Row + a.EndRow),
            uno::UNO_QUERY_THROW);
        if (entriesChanged) {
            const uno::Reference<sheet::XSheetConditionalEntries> conditions(
                landed->getPropertyValue("ConditionalFormat"), uno::UNO_QUERY_THROW);
            conditions->clear();
            for (const auto& entry : keptEntries) conditions->addNew(entry);
            landed->setPropertyValue("ConditionalFormat", uno::Any(conditions));
        }
        if (validLost || validFirst || validSecond) {
            const uno::Reference<beans::XPropertySet> check(landed->getPropertyValue("Validation"),
                                                            uno::UNO_QUERY_THROW);
            const uno::Reference<sheet::XSheetCondition> condition(check, uno::UNO_QUERY_THROW);
            if (validLost) {
                check->setPropertyValue("Type", uno::Any(sheet::ValidationType_ANY));
            } else {
                if (validFirst) condition->setFormula1(*validFirst);
                if (validSecond) condition->setFormula2(*validSecond);
            }
            landed->setPropertyValue("Validation", uno::Any(check));
        }
    }
    return lost ? CellsOf(ranges) : 0;
}

// The conditional formats and validity checks of the file's pasted blocks: by how many cells
// of each sheet lost one, in the order of `pasted`.
std::vector<sal_Int32> KeepRules(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                                 const uno::Reference<sheet::XSpreadsheetDocument>& target,
                                 const std::vector<PastedSheet>& pasted, const Landing& landing,
                                 Names& names) {
    std::vector<sal_Int32> lost(pasted.size(), 0);
    std::optional<RuleFormulas> formulas;
    const uno::Reference<table::XCellRange> joined = SheetOf(target, 0);
    for (std::size_t p = 0; p < pasted.size(); ++p) {
        const PastedSheet& block = pasted[p];
        const uno::Reference<table::XCellRange> area =
            SheetOf(source, block.Sheet)
                ->getCellRangeByPosition(0, 0, block.Block.EndColumn, block.Block.EndRow);
        // Most blocks have neither: one question tells.
        static const rtl::OUString rules[] = {"ConditionalFormat", "Validation"};
        const auto states = uno::Reference<beans::XPropertyState>(area, uno::UNO_QUERY_THROW)
                                ->getPropertyStates(uno::Sequence<rtl::OUString>(rules, 2));
        if (std::all_of(states.begin(), states.end(), [](beans::PropertyState state) {
                return state == beans::PropertyState_DEFAULT_VALUE;
            }))
            continue;
        // Cells formatted alike, conditions and checks included, come in one group.
        const uno::Reference<container::XIndexAccess> groups(
            uno::Reference<sheet::XUniqueCellFormatRangesSupplier>(area, uno::UNO_QUERY_THROW)
                ->getUniqueCellFormatRanges(),
            uno::UNO_QUERY_THROW);
        for (sal_Int32 g = 0; g < groups->getCount(); ++g) {
            lost[p] += KeepRulesOfGroup(uno::Reference<sheet::XSheetCellRanges>(
                                            groups->getByIndex(g), uno::UNO_QUERY_THROW),
                                        block, joined, source, formulas, target, landing, names);
        }
    }
    return lost;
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
    Names names(source);
    const uno::Reference<table::XCellRange> target = SheetOf(targetDocument, 0);

    // What the paste got wrong, found before anything changes.
    struct Change {
        std::size_t Pasted;
        FormulaCell Cell;
        std::optional<uno::Sequence<sheet::FormulaToken>> Tokens;  // none: keep the value
    };
    std::vector<Change> changes;
    // Formulas that may show a logical result, which the paste may show as a number.
    std::vector<FormulaCell> logical;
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
                    if (logicalresults::MayGiveLogical(text))
                        logical.push_back({sheet.Sheet, column, row, sheet.Row + row});
                    if (!MayNeedRedirecting(text, sheet.Block.EndRow)) continue;
                    const FormulaCell cell{sheet.Sheet, column, row, sheet.Row + row};
                    const uno::Sequence<sheet::FormulaToken> tokens =
                        uno::Reference<sheet::XFormulaTokens>(
                            sourceSheet->getCellByPosition(column, row), uno::UNO_QUERY_THROW)
                            ->getTokens();
                    const auto redirected = Redirect(tokens, cell, landing, names);
                    if (redirected && !redirected->hasElements()) continue;
                    // What the paste already moved right stays as it is.
                    if (redirected && SameTokens(*redirected, tokens)) continue;
                    changes.push_back({p, cell, redirected});
                }
            }
        }
    }

    // Telling how a source cell shows its result takes calculating it. Formulas that use the
    // result as text are calculated below: the look comes first.
    if (!kept.ReachesOut && !logical.empty()) {
        logicalresults::LogicalLooks looks(source, targetDocument);
        std::map<sal_Int32, uno::Reference<table::XCellRange>> sheets;
        for (const FormulaCell& cell : logical) {
            auto& sheet = sheets[cell.Sheet];
            if (!sheet.is()) sheet = SheetOf(source, cell.Sheet);
            looks.Keep(sheet, target, cell.Column, cell.Row, cell.TargetRow);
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
    const std::vector<sal_Int32> rules = KeepRules(source, targetDocument, pasted, landing, names);
    for (std::size_t p = 0; p < pasted.size(); ++p) kept.Sheets[p].RulesLeftOut = rules[p];
    return kept;
}

}  // namespace tessaly::blockreferences
