#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "OfficeSuite.h"

namespace tessaly {

/// A property value made through the suite's own record, as every argument array is.
PropertyValue MakePropertyValue(OfficeSuite& suite, const QString& name, const QVariant& value);

/// Appends every sheet of one spreadsheet file below the data of the target document.
class SheetAppender {
public:
    /// `yield` lets the window system run between sheets; `hidden` opens the file without a
    /// window of its own.
    SheetAppender(OfficeSuite& suite, std::function<void()> yield, bool hidden = false);

    /// Opens the file, moves the used area of each sheet (from A1) to the target's cell cursor,
    /// moves the cursor below it, and closes the file. On return `path` holds the file's URL,
    /// also when the call throws after building it. Throws RunTimeError at the first failing
    /// suite call; what was pasted before stays, and a loaded file stays open.
    void AppendCalcFile(const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                        QString& path);

private:
    OfficeSuite& suite_;
    std::function<void()> yield_;
    bool hidden_;
};

}  // namespace tessaly
