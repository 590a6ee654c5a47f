#pragma once

#include <sys/stat.h>

#include <QString>
#include <QTemporaryDir>

#include "engine/DocumentStore.h"
#include "engine/OfficeSuite.h"
#include "tools/tessaly-join/JoinRecord.h"

namespace tessaly {

/// Why rows cannot be added to OUTPUT as it stands: it is not there, or it is open in
/// LibreOffice, whose next save would undo what was added. Empty when they can.
QString NotToAddTo(const QString& output);

/// The existing OUTPUT a run adds its rows to, as a copy in a private folder, open in the suite:
/// OUTPUT itself is only ever replaced, in one step, once the rows are in the copy.
class OutputToAddTo {
public:
    /// Copies OUTPUT, opens the copy and reads the first `headerRows` rows of its sheet
    /// `sheetName` (its first sheet when empty); throws RunTimeError saying why OUTPUT cannot be
    /// added to.
    OutputToAddTo(OfficeSuite& suite, DocumentStore& store, const QString& output,
                  const QString& sheetName, std::int32_t headerRows);
    /// Closes the copy.
    ~OutputToAddTo();
    OutputToAddTo(const OutputToAddTo&) = delete;
    OutputToAddTo& operator=(const OutputToAddTo&) = delete;

    const SuiteRef& Document() const { return document_; }
    /// The top of the sheet the rows go to, as it was opened: its header, when it has rows.
    const SheetTop& Top() const { return top_; }
    /// Why OUTPUT may not be replaced now: it was changed or replaced since it was copied.
    /// Empty when it may.
    QString ChangedSince() const;

private:
    OfficeSuite& suite_;
    QString output_;
    QTemporaryDir folder_;
    struct stat copied_ {};
    SuiteRef document_;
    SheetTop top_;
};

/// How the joined rows go under the header of the sheet they are added to.
struct UnderHeader {
    /// The rows at the top of the joined sheet left out, the sheet having that header already;
    /// and the columns (from, to before) whose header cells are taken over, which the sheet's
    /// header lacks.
    std::int32_t LeaveOut = 0;
    std::int32_t NewFrom = 0;
    std::int32_t NewTo = 0;
    /// Why they do not go under it: the headers say otherwise. Empty when they do.
    QString Refused = {};
};

/// How rows under the joined header `joined` go under the `headerRows` header rows of the sheet
/// of OUTPUT whose top is `sheet`: below it when it says the same as the joined header (case
/// and spaces aside), or, with `newColumns` (matched columns), when the joined header starts
/// with what it says and names more columns at its right.
UnderHeader FitUnderHeader(const SheetTop& sheet, const SheetTop& joined, std::int32_t headerRows,
                           bool newColumns, const QString& output);

/// Why the joined rows were not added, in plain words.
QString NotAddedReason(const RowsAdded& added, const QString& output);

/// Puts the record's blocks where they lie in OUTPUT once the joined rows were added as `added`
/// says: below its data, on its sheet, the header left out gone.
void MoveBlocksTo(CommandRecord& record, const RowsAdded& added);

}  // namespace tessaly
