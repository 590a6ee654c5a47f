#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// A property value made through the suite's own record, as every argument array is.
PropertyValue MakePropertyValue(OfficeSuite& suite, const QString& name, const QVariant& value);

/// Appends every sheet of one spreadsheet file below the data of the target document. One
/// appender serves one join run: it remembers when the target sheet has been filled to its
/// last row.
class SheetAppender {
public:
    /// `yield` lets the window system run between sheets; `reportBlock` tells the user of a
    /// sheet that could not be joined while the rest of its file is; `hidden` opens the file
    /// without a window of its own.
    SheetAppender(OfficeSuite& suite, std::function<void()> yield,
                  std::function<void(const QString&)> reportBlock, bool hidden = false);

    /// Opens the file, moves the used area of each sheet (from A1) to the target's cell cursor,
    /// moves the cursor below it, and closes the file. On return `path` holds the file's URL,
    /// also when the call throws after building it. A sheet that does not fit below the data
    /// is reported through `reportBlock` and the next sheet follows. Throws RunTimeError at the
    /// first other failing suite call, after closing the file; what was pasted before stays.
    /// Throws a RunEndingError when the suite or the target document is gone.
    void AppendCalcFile(const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                        QString& path);

    /// How many blocks have been pasted into the target so far.
    int BlocksPasted() const { return blocksPasted_; }

private:
    /// Moves every sheet; true when the file yielded no cell at all although it does not
    /// state that it is empty.
    bool AppendSheets(const SuiteRef& document, const SuiteRef& serviceManager,
                      const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                      const QString& url);

    OfficeSuite& suite_;
    std::function<void()> yield_;
    std::function<void(const QString&)> reportBlock_;
    bool hidden_;
    int blocksPasted_ = 0;
    // A block reached the target sheet's last row: the cursor cannot step below it any more.
    bool targetFull_ = false;
};

}  // namespace tessaly
