/*
 * Keeps the look of a file's cells when its blocks land in the joined document, by comparing the
 * file's default cell style with the joined document's over a fixed set of font, colour, alignment
 * and border properties. PrepareStyles changes the file's own styles: styles that inherit from a
 * differing default get those values as their own, and in-use styles whose name the joined
 * document uses with another look are renamed after the file. On the first file it instead makes
 * the joined document's default look match. KeepDefaultLook writes the file's default values
 * straight onto joined-sheet cells whose style is the default.
 */
#include "uno/sheetmover/CellLooks.h"

#include <com/sun/star/beans/PropertyState.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <rtl/uri.hxx>

using namespace css;

namespace tessaly::celllooks {

namespace {

// The default cell style's name, as the API names it whatever the user's language.
constexpr char DefaultStyle[] = "Default";

// What makes a cell's look: its font, colours, alignment and borders.
uno::Sequence<rtl::OUString> LookProperties() {
    // The order of these names fixes the index order of every value sequence read with them, which
    // DefaultDifference and the look comparisons rely on.
    static const rtl::OUString names[] = {"CharFontName",
                                          "CharFontStyleName",
                                          "CharFontFamily",
                                          "CharFontPitch",
                                          "CharFontCharSet",
                                          "CharHeight",
                                          "CharWeight",
                                          "CharPosture",
                                          "CharUnderline",
                                          "CharStrikeout",
                                          "CharColor",
                                          "CellBackColor",
                                          "IsCellBackgroundTransparent",
                                          "HoriJustify",
                                          "VertJustify",
                                          "IsTextWrapped",
                                          "TopBorder",
                                          "BottomBorder",
                                          "LeftBorder",
                                          "RightBorder"};
    return uno::Sequence<rtl::OUString>(names, sal_Int32(std::size(names)));
}

// Throws if the document has no style families or no "CellStyles" family, rather than returning an
// empty reference.
uno::Reference<container::XNameAccess> CellStyles(
    const uno::Reference<sheet::XSpreadsheetDocument>& document) {
    return uno::Reference<container::XNameAccess>(
        uno::Reference<style::XStyleFamiliesSupplier>(document, uno::UNO_QUERY_THROW)
            ->getStyleFamilies()
            ->getByName("CellStyles"),
        uno::UNO_QUERY_THROW);
}

// The values come back in LookProperties order, so two looks compare equal only if every listed
// property is equal.
uno::Sequence<uno::Any> LookOf(const uno::Reference<container::XNameAccess>& styles,
                               const rtl::OUString& name) {
    return uno::Reference<beans::XMultiPropertySet>(styles->getByName(name), uno::UNO_QUERY_THROW)
        ->getPropertyValues(LookProperties());
}

// The look properties, and their values in the file, where the file's default look differs
// from the joined document's.
struct Difference {
    std::vector<rtl::OUString> Names;
    std::vector<uno::Any> Values;
    bool empty() const { return Names.empty(); }
};

// Index i of both looks names the same property, so a pairwise compare finds the differing ones;
// equal defaults give an empty Difference.
Difference DefaultDifference(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                             const uno::Reference<sheet::XSpreadsheetDocument>& target) {
    const auto names = LookProperties();
    const auto mine = LookOf(CellStyles(source), DefaultStyle);
    const auto theirs = LookOf(CellStyles(target), DefaultStyle);
    Difference difference;
    for (sal_Int32 i = 0; i < names.getLength(); ++i) {
        if (mine[i] == theirs[i]) continue;
        difference.Names.push_back(names[i]);
        difference.Values.push_back(mine[i]);
    }
    return difference;
}

// The file's name, as its cells' renamed styles are called after it.
rtl::OUString FileNameOf(const uno::Reference<sheet::XSpreadsheetDocument>& document) {
    // A document without a model, or never saved, has an empty URL and falls through to the
    // "joined" name.
    const uno::Reference<frame::XModel> model(document, uno::UNO_QUERY);
    const rtl::OUString url = model.is() ? model->getURL() : rtl::OUString();
    // For a URL ending ".../My%20Book.ods" this keeps "My%20Book.ods", which the decode turns into
    // "My Book.ods".
    const rtl::OUString last = url.copy(url.lastIndexOf('/') + 1);
    const rtl::OUString name =
        rtl::Uri::decode(last, rtl_UriDecodeWithCharset, RTL_TEXTENCODING_UTF8);
    return name.isEmpty() ? rtl::OUString("joined") : name;
}

// Whether a style takes what it does not set itself from the default style.
bool LooksLikeDefault(const uno::Reference<container::XNameAccess>& styles,
                      const uno::Reference<style::XStyle>& style) {
    uno::Reference<style::XStyle> at = style;
    // The walk stops after 32 parents, so a parent chain that loops ends with false rather than
    // running forever.
    for (int depth = 0; depth < 32 && at.is(); ++depth) {
        const rtl::OUString parent = at->getParentStyle();
        // A chain that ends without ever naming the default style, or names a style the family
        // lacks, does not inherit the default look.
        if (parent.isEmpty() || !styles->hasByName(parent)) return false;
        if (parent == DefaultStyle) return true;
        at.set(styles->getByName(parent), uno::UNO_QUERY);
    }
    return false;
}

// Gives a style, as its own, the values of the file's default look that it takes from there.
void SetWhatItTakes(const uno::Reference<style::XStyle>& style, const Difference& difference) {
    const uno::Reference<beans::XPropertyState> states(style, uno::UNO_QUERY_THROW);
    const uno::Reference<beans::XPropertySet> properties(style, uno::UNO_QUERY_THROW);
    for (std::size_t i = 0; i < difference.Names.size(); ++i) {
        // Values the style sets directly are left alone; only those it would inherit from the
        // differing default are copied in, so its look stays as it was in the file.
        if (states->getPropertyState(difference.Names[i]) == beans::PropertyState_DIRECT_VALUE)
            continue;
        properties->setPropertyValue(difference.Names[i], difference.Values[i]);
    }
}

// The first of "Name (file)", "Name (file, 2)", … that the joined document lacks or has with
// the same look.
rtl::OUString OwnName(const rtl::OUString& name, const rtl::OUString& file,
                      const uno::Sequence<uno::Any>& look,
                      const uno::Reference<container::XNameAccess>& targetStyles,
                      const uno::Reference<container::XNameAccess>& sourceStyles) {
    // The loop ends because each style family holds finitely many names. Names the file already
    // uses are skipped so that the rename cannot clash inside the file itself.
    for (int n = 1;; ++n) {
        const rtl::OUString candidate =
            name + " (" + file + (n == 1 ? rtl::OUString() : ", " + rtl::OUString::number(n)) + ")";
        if (sourceStyles->hasByName(candidate)) continue;
        // A joined style with the same name and the same look can be shared, so the pasted cells
        // may map onto it.
        if (!targetStyles->hasByName(candidate) || LookOf(targetStyles, candidate) == look)
            return candidate;
    }
}

}  // namespace

void PrepareStyles(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                   const uno::Reference<sheet::XSpreadsheetDocument>& target, bool first) {
    const auto sourceStyles = CellStyles(source);
    const auto targetStyles = CellStyles(target);
    // On the first file the joined document's default takes on the file's default look, so the
    // difference recomputed just below is empty and no style needs the inherited values copied in.
    if (first) {
        const Difference difference = DefaultDifference(source, target);
        const uno::Reference<beans::XPropertySet> targetDefault(
            targetStyles->getByName(DefaultStyle), uno::UNO_QUERY_THROW);
        for (std::size_t i = 0; i < difference.Names.size(); ++i)
            targetDefault->setPropertyValue(difference.Names[i], difference.Values[i]);
    }
    const Difference difference = DefaultDifference(source, target);
    const rtl::OUString file = FileNameOf(source);
    // Renaming changes the names the file's styles go by: they are taken first.
    const auto names = sourceStyles->getElementNames();
    for (const rtl::OUString& name : names) {
        if (name == DefaultStyle) continue;
        const uno::Reference<style::XStyle> style(sourceStyles->getByName(name),
                                                  uno::UNO_QUERY_THROW);
        // Only styles that cells use are touched: an unused style neither gets values nor a new
        // name.
        if (!style->isInUse()) continue;
        // This runs before the look comparison below, so a style filled in here is compared with
        // the values it now holds itself.
        if (!difference.empty() && LooksLikeDefault(sourceStyles, style))
            SetWhatItTakes(style, difference);
        if (!targetStyles->hasByName(name)) continue;
        const auto look = LookOf(sourceStyles, name);
        // Same name and same look: the paste can use the joined document's style as it is.
        if (look == LookOf(targetStyles, name)) continue;
        // A clash under the same name would let the paste give these cells the joined style's
        // look, so the file's style takes a name of its own.
        style->setName(OwnName(name, file, look, targetStyles, sourceStyles));
    }
}

void KeepDefaultLook(const uno::Reference<sheet::XSpreadsheetDocument>& source,
                     const uno::Reference<sheet::XSpreadsheetDocument>& target,
                     const std::vector<PastedBlock>& pasted) {
    // Both early returns skip the sheet access below: with no blocks or equal defaults nothing
    // needs writing.
    if (pasted.empty()) return;
    const Difference difference = DefaultDifference(source, target);
    if (difference.empty()) return;
    const uno::Sequence<rtl::OUString> names(difference.Names.data(),
                                             sal_Int32(difference.Names.size()));
    const uno::Reference<container::XIndexAccess> sourceSheets(source->getSheets(),
                                                               uno::UNO_QUERY_THROW);
    const uno::Reference<container::XIndexAccess> targetSheets(target->getSheets(),
                                                               uno::UNO_QUERY_THROW);
    const uno::Reference<table::XCellRange> joined(targetSheets->getByIndex(0),
                                                   uno::UNO_QUERY_THROW);
    for (const PastedBlock& block : pasted) {
        // Each block is read again from A1 of its source sheet up to the block's last column and
        // row, the same area that was copied.
        const uno::Reference<table::XCellRange> sheet(sourceSheets->getByIndex(block.Sheet),
                                                      uno::UNO_QUERY_THROW);
        // Cells formatted alike come in one group: a block has few of them.
        const uno::Reference<container::XIndexAccess> groups(
            uno::Reference<sheet::XUniqueCellFormatRangesSupplier>(
                sheet->getCellRangeByPosition(0, 0, block.Block.EndColumn, block.Block.EndRow),
                uno::UNO_QUERY_THROW)
                ->getUniqueCellFormatRanges(),
            uno::UNO_QUERY_THROW);
        for (sal_Int32 g = 0; g < groups->getCount(); ++g) {
            const uno::Reference<sheet::XSheetCellRanges> group(groups->getByIndex(g),
                                                                uno::UNO_QUERY_THROW);
            rtl::OUString style;
            uno::Reference<beans::XPropertySet>(group, uno::UNO_QUERY_THROW)
                ->getPropertyValue("CellStyle") >>= style;
            // Cells with any other style got their looks from PrepareStyles; only the
            // default-styled ones would take the joined document's default.
            if (style != DefaultStyle) continue;
            const auto states = uno::Reference<beans::XPropertyState>(group, uno::UNO_QUERY_THROW)
                                    ->getPropertyStates(names);
            std::vector<rtl::OUString> setNames;
            std::vector<uno::Any> setValues;
            for (sal_Int32 i = 0; i < states.getLength(); ++i) {
                // Properties the group sets directly are pasted with the cells and must not be
                // overwritten; states come back in the order of names, so index i maps back into
                // the difference.
                if (states[i] == beans::PropertyState_DIRECT_VALUE) continue;
                setNames.push_back(difference.Names[std::size_t(i)]);
                setValues.push_back(difference.Values[std::size_t(i)]);
            }
            if (setNames.empty()) continue;
            const uno::Sequence<rtl::OUString> propertyNames(setNames.data(),
                                                             sal_Int32(setNames.size()));
            const uno::Sequence<uno::Any> values(setValues.data(), sal_Int32(setValues.size()));
            // Source rows are shifted by the block's row in the joined sheet while columns stay
            // the same; with block.Row 100, a group range over rows 0 to 4 goes to joined rows 100
            // to 104.
            for (const table::CellRangeAddress& a : group->getRangeAddresses()) {
                uno::Reference<beans::XMultiPropertySet>(
                    joined->getCellRangeByPosition(a.StartColumn, block.Row + a.StartRow,
                                                   a.EndColumn, block.Row + a.EndRow),
                    uno::UNO_QUERY_THROW)
                    ->setPropertyValues(propertyNames, values);
            }
        }
    }
}

}  // namespace tessaly::celllooks
