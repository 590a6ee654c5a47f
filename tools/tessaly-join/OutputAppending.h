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
    /// Copies OUTPUT and opens the copy; throws RunTimeError saying why OUTPUT cannot be added
    /// to.
    OutputToAddTo(OfficeSuite& suite, DocumentStore& store, const QString& output);
    /// Closes the copy.
    ~OutputToAddTo();
    OutputToAddTo(const OutputToAddTo&) = delete;
    OutputToAddTo& operator=(const OutputToAddTo&) = delete;

    const SuiteRef& Document() const { return document_; }
    /// Why OUTPUT may not be replaced now: it was changed or replaced since it was copied.
    /// Empty when it may.
    QString ChangedSince() const;

private:
    OfficeSuite& suite_;
    QString output_;
    QTemporaryDir folder_;
    struct stat copied_ {};
    SuiteRef document_;
};

/// Why the joined rows were not added, in plain words.
QString NotAddedReason(const RowsAdded& added, const QString& output);

/// Puts the record's blocks where they lie in OUTPUT once the joined rows were added as `added`
/// says: below its data, on its sheet, the header left out gone.
void MoveBlocksTo(CommandRecord& record, const RowsAdded& added);

}  // namespace tessaly
