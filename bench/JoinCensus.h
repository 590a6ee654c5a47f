#pragma once

#include <QString>
#include <QStringList>

#include "engine/OfficeSuite.h"

namespace tessaly {

/// The files of a benchmark as the join should see them.
struct Census {
    int Sheets = 0;
    /// The rows the joined sheet should have once the files are joined.
    qint64 Rows = 0;
};

/// Counts the sheets of the files, and the rows their join should give.
Census CountForJoin(OfficeSuite& suite, const QStringList& files);

/// Rows of the joined sheet: its used area counted from A1; an empty sheet counts as one row.
qint64 UsedRows(OfficeSuite& suite, const SuiteRef& sheet);

/// Opens a file without a window.
SuiteRef OpenHidden(OfficeSuite& suite, const SuiteRef& desktop, const QString& path);

/// The suite's desktop, which opens documents.
SuiteRef Desktop(OfficeSuite& suite);

}  // namespace tessaly
