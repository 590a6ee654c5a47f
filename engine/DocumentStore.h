#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// Where the joined sheet's rows went in an existing document they were added to, or why
/// they were not added.
struct RowsAdded {
    /// The name of the sheet they go to, and the 0-based row the first of them goes to.
    QString Sheet = {};
    std::int32_t Row = 0;
    /// The rows at the top of the joined sheet that were left out: its header, which the
    /// sheet has already.
    std::int32_t HeaderRowsLeftOut = 0;
    /// The rows and columns added (after the header left out), and the rows the sheet has room
    /// for from `Row` on.
    std::int64_t Rows = 0;
    std::int64_t Columns = 0;
    std::int64_t Room = 0;
    /// False when nothing was added: no row was left below the header left out, or they do not
    /// fit (as the file's format holds them too).
    bool Added = false;
};

/// What adding the joined rows to an existing document may do, and must keep within.
struct AddingRows {
    /// The sheet they go to, case ignored; the first sheet when empty. Made, last, when the
    /// document has no sheet of that name.
    QString Sheet = {};
    /// The rows at the top of the joined sheet that are left out: its header, when the sheet
    /// they go to has one already.
    std::int32_t LeaveOutRows = 0;
    /// The columns, from `NewColumnsFrom` to before `NewColumnsTo`, whose cells of the rows left
    /// out are taken over into the sheet's header: columns its header lacks.
    std::int32_t NewColumnsFrom = 0;
    std::int32_t NewColumnsTo = 0;
    /// The rows and columns a sheet of the file's format holds; 0 where it holds any sheet of
    /// the suite.
    std::int32_t MaxRows = 0;
    std::int32_t MaxColumns = 0;
    /// The added formulas may be calculated: none of them fetches from other computers.
    bool MayCalculate = true;
};

/// The top of a sheet of a document: of the joined sheet, or of the sheet rows are added to.
struct SheetTop {
    /// Its name; empty when the document has no such sheet yet.
    QString Name = {};
    /// The shown texts of its first rows, row by row, up to its used area's last column; none
    /// when it holds nothing.
    std::vector<QStringList> Rows = {};
};

/// Saving a document the suite holds, and adding to one, for the command-line joiner.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    /// Writes the document to the URL with the suite's export filter of that name and that
    /// filter's options (empty for none).
    virtual void storeToURL(const SuiteRef& document, const QString& url, const QString& filterName,
                            const QString& filterOptions) = 0;
    /// Opens the spreadsheet file at `url` to change it: without a window, editable, with
    /// nothing run and no linked data fetched. Throws FileError when it cannot be opened.
    virtual SuiteRef OpenToChange(const SuiteRef& desktop, const QString& url) = 0;
    /// The name of the suite's filter that read the document: its format as found inside it.
    virtual QString FilterOf(const SuiteRef& document) = 0;
    /// The first `rows` rows of a sheet of the document, named as AddingRows names it.
    virtual SheetTop TopOfSheet(const SuiteRef& document, const QString& sheetName,
                                std::int32_t rows) = 0;
    /// Adds the used area of the first sheet of `joined` below the used area (and the merged
    /// cells) of a sheet of `document`, as `adding` says: with its cells' look, their dates as
    /// `document` counts them, its hidden rows and, for each column, the wider of the two
    /// widths. Adds nothing when no row is left or they do not fit.
    virtual RowsAdded AddJoinedRows(const SuiteRef& joined, const SuiteRef& document,
                                    const AddingRows& adding) = 0;
};

}  // namespace tessaly
