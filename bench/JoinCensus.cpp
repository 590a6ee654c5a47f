#include "bench/JoinCensus.h"

#include "engine/FileUrl.h"
#include "engine/SheetAppender.h"

namespace tessaly {

namespace {

// The end of a sheet's used area, which the join takes from A1 on.
CellRangeAddress UsedArea(OfficeSuite& suite, const SuiteRef& sheet) {
    const SuiteRef cursor =
        suite.createCursorByRange(sheet, suite.getCellRangeByPosition(sheet, 0, 0, 0, 0));
    suite.GotoEndOfUsedArea(cursor, false);
    return suite.RangeAddress(cursor);
}

// Rows a file's sheet adds to the joined sheet: its used area counted from A1, and none for
// an empty sheet, whose block (the empty A1) does not move the end of the data.
qint64 RowsJoinedOf(OfficeSuite& suite, const SuiteRef& sheet) {
    const CellRangeAddress used = UsedArea(suite, sheet);
    if (used.EndColumn == 0 && used.EndRow == 0 &&
        suite.IsEmptyRange(suite.getCellRangeByPosition(sheet, 0, 0, 0, 0))) {
        return 0;
    }
    return qint64(used.EndRow) + 1;
}

}  // namespace

qint64 UsedRows(OfficeSuite& suite, const SuiteRef& sheet) {
    return qint64(UsedArea(suite, sheet).EndRow) + 1;
}

SuiteRef OpenHidden(OfficeSuite& suite, const SuiteRef& desktop, const QString& path) {
    return suite.loadComponentFromURL(desktop, FileUrlFromPath(path), QStringLiteral("_blank"), 0,
                                      {MakePropertyValue(suite, QStringLiteral("Hidden"), true)});
}

SuiteRef Desktop(OfficeSuite& suite) {
    return suite.createInstance(suite.CreateServiceManager(),
                                QStringLiteral("com.sun.star.frame.Desktop"));
}

Census CountForJoin(OfficeSuite& suite, const QStringList& files) {
    Census census;
    bool dataSeen = false;
    bool emptyBeforeData = false;
    const SuiteRef desktop = Desktop(suite);
    for (const QString& file : files) {
        const SuiteRef document = OpenHidden(suite, desktop, file);
        const SuiteRef sheets = suite.Sheets(document);
        const int count = suite.getCount(sheets);
        census.Sheets += count;
        for (int i = 0; i < count; ++i) {
            const qint64 rows = RowsJoinedOf(suite, suite.getByIndex(sheets, i));
            emptyBeforeData = emptyBeforeData || (rows == 0 && !dataSeen);
            dataSeen = dataSeen || rows > 0;
            census.Rows += rows;
        }
        suite.Close(document, 0);
    }
    // Before any data the join's cursor steps down from A1 all the same: empty sheets at the
    // start leave the joined sheet's first row empty, and empty sheets alone are that one row.
    if (emptyBeforeData) ++census.Rows;
    return census;
}

}  // namespace tessaly
