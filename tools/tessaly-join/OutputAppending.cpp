/*
 * Prepares and finishes adding joined rows to an existing OUTPUT. NotToAddTo refuses an OUTPUT
 * that is missing or has a LibreOffice lock file beside it. OutputToAddTo copies OUTPUT into a
 * private temporary folder, records its stat, opens the copy in the suite and reads the top of the
 * target sheet; ChangedSince later compares OUTPUT against that stat before it may be replaced.
 * FitUnderHeader decides how the joined header lines up with that sheet's header. Once the rows
 * are in, MoveBlocksTo rewrites the record's block positions to where they lie in OUTPUT, and
 * NotAddedReason words a refusal.
 */
#include "tools/tessaly-join/OutputAppending.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/MissingFile.h"
#include "engine/FileUrl.h"
#include "engine/JoinShaping.h"
#include "tools/tessaly-join/ConsoleOutput.h"
#include "tools/tessaly-join/OutputFile.h"

namespace tessaly {

namespace {

// Uses stat, which follows links, so the result describes the file a link points to. It returns
// true only when stat succeeds.
bool StatOf(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// A user's name for a format the suite reads by this filter.
QString FormatName(const QString& filter) {
    // Filter names without an entry here are shown quoted as they are.
    static const std::pair<const char*, const char*> known[] = {
        {"calc8", "an .ods file"},
        {"Calc MS Excel 2007 XML", "an .xlsx file"},
        {"MS Excel 97", "an .xls file"},
        {"OpenDocument Spreadsheet Flat XML", "an .fods file"},
        {"Text - txt - csv (StarCalc)", "a text table"},
    };
    for (const auto& [name, format] : known) {
        if (filter == QLatin1String(name)) return QLatin1String(format);
    }
    return QStringLiteral("\"%1\"").arg(filter);
}

}  // namespace

// A missing OUTPUT gets advice to drop --append; any other reason from MissingFileReason is passed
// on as it stands.
QString NotToAddTo(const QString& output) {
    if (const QString missing = MissingFileReason(output); !missing.isEmpty()) {
        return missing == QLatin1String("not found")
                   ? QStringLiteral(
                         "--append adds to an existing file, and %1 is not there; "
                         "leave out --append to make it")
                         .arg(ShellQuoted(output))
                   : QStringLiteral("cannot add to %1: %2").arg(ShellQuoted(output), missing);
    }
    // The suite marks a document it has open for changes with a lock file beside it.
    const QFileInfo info(output);
    // For /data/a.ods, the lock file looked for is /data/.~lock.a.ods#.
    const QString lock =
        info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() + QLatin1Char('#');
    if (QFileInfo::exists(lock)) {
        return QStringLiteral(
                   "%1 is open in LibreOffice (%2 is beside it), whose next save would undo "
                   "what is added; close it there first, or remove that file if nobody has %1 "
                   "open")
            .arg(ShellQuoted(output), ShellQuoted(QFileInfo(lock).fileName()));
    }
    return {};
}

// The folder name ends in a random part in place of XXXXXX. QTemporaryDir removes the folder, with
// the copy in it, when the object goes.
OutputToAddTo::OutputToAddTo(OfficeSuite& suite, DocumentStore& store, const QString& output,
                             const QString& sheetName, std::int32_t headerRows)
    : suite_(suite),
      output_(output),
      folder_(QDir::tempPath() + QStringLiteral("/tessaly-join-XXXXXX")) {
    if (!folder_.isValid()) {
        throw RunTimeError(QStringLiteral("cannot make a private folder in %1: %2")
                               .arg(QDir::tempPath(), folder_.errorString()));
    }
    // The copy keeps OUTPUT's name, by which the suite tells a text table.
    const QString copy = folder_.filePath(QFileInfo(output).fileName());
    // OUTPUT's stat is taken before copying, so copied_ is what ChangedSince compares against.
    // When MissingFileReason has nothing to say, the failure is reported as permission denied.
    if (!StatOf(output, copied_) || !QFile::copy(output, copy)) {
        const QString missing = MissingFileReason(output);
        throw RunTimeError(QStringLiteral("cannot read %1: %2")
                               .arg(ShellQuoted(output), missing.isEmpty()
                                                             ? QStringLiteral("permission denied")
                                                             : missing));
    }
    try {
        const SuiteRef desktop = suite.createInstance(suite.CreateServiceManager(),
                                                      QStringLiteral("com.sun.star.frame.Desktop"));
        document_ = store.OpenToChange(desktop, FileUrlFromPath(copy));
        suite.Sheets(document_);
        // Saved by its name, a file of another format inside would silently become one of the
        // format its name says.
        const QString inside = store.FilterOf(document_);
        const ExportFormat named = ExportFormatFor(output);
        // An empty filter is let through, since there is nothing to compare it with.
        if (!inside.isEmpty() && inside != named.FilterName) {
            throw RunTimeError(
                QStringLiteral("it is no .%1 file inside (LibreOffice reads it as %2); give "
                               "it the name of its format")
                    .arg(QFileInfo(output).suffix().toLower(), FormatName(inside)));
        }
        top_ = store.TopOfSheet(document_, sheetName, headerRows);
    } catch (const SuiteLostError&) {
        throw;
    } catch (const RunTimeError& e) {
        // The destructor does not run when a constructor throws, so a document already opened must
        // be closed here. A failure to close is ignored so that the reason thrown below is kept.
        if (document_) {
            try {
                suite.Close(document_, 0);
            } catch (const RunTimeError&) {
                // Ended with the suite.
            }
        }
        throw RunTimeError(QStringLiteral("cannot open %1 to add to it: %2")
                               .arg(ShellQuoted(output), ReasonOf(e)));
    }
}

// Close errors cannot escape a destructor here. The temporary folder member is destroyed after
// this body.
OutputToAddTo::~OutputToAddTo() {
    try {
        suite_.Close(document_, 0);
    } catch (const RunTimeError&) {
        // The suite is ended next; the copy goes with it and its folder.
    }
}

// Any difference in device, inode, size or modification time to the nanosecond, or an OUTPUT that
// can no longer be stat'ed, counts as a change.
QString OutputToAddTo::ChangedSince() const {
    struct stat now {};
    if (!StatOf(output_, now) || now.st_dev != copied_.st_dev || now.st_ino != copied_.st_ino ||
        now.st_size != copied_.st_size || now.st_mtim.tv_sec != copied_.st_mtim.tv_sec ||
        now.st_mtim.tv_nsec != copied_.st_mtim.tv_nsec) {
        return QStringLiteral(
                   "%1 was changed while the files were joined, and what was added "
                   "would undo that; run the join again")
            .arg(ShellQuoted(output_));
    }
    return {};
}

// The cases are checked in order: no rows at all, then more rows than the room below the data;
// anything else is put down to too many columns.
QString NotAddedReason(const RowsAdded& added, const QString& output) {
    const QString sheet =
        QStringLiteral("sheet \"%1\" of %2").arg(added.Sheet, ShellQuoted(output));
    if (added.Rows == 0) {
        return QStringLiteral("the joined sheet holds no row below its header to add to %1")
            .arg(sheet);
    }
    if (added.Rows > added.Room) {
        return QStringLiteral("%1 has room for %2 below its data, and the joined sheet has %3")
            .arg(sheet, Counted(added.Room, "row", "rows"), Counted(added.Rows, "row", "rows"));
    }
    return QStringLiteral("the joined sheet has %1, more than a sheet of %2 holds")
        .arg(Counted(added.Columns, "column", "columns"), ShellQuoted(output));
}

namespace {

// A header as a user reads it: "Month, Units", its rows apart by "; ".
QString Shown(const std::vector<QStringList>& header) {
    // Each row is cut to the header's width and its cells are trimmed, so {" Month ", "Units"}
    // shows as "Month, Units".
    const std::int32_t width = HeaderWidth(header);
    QStringList lines;
    for (const QStringList& row : header) {
        QStringList cells;
        for (const QString& cell : row.mid(0, width)) cells << cell.trimmed();
        lines << cells.join(QStringLiteral(", "));
    }
    return lines.join(QStringLiteral("; "));
}

// True when the first `columns` columns of the two headers say the same, case and spaces aside.
bool SameColumns(const std::vector<QStringList>& a, const std::vector<QStringList>& b,
                 std::int32_t columns) {
    // Only the rows both headers have are compared. A cell past a row's end counts as empty, so
    // two short rows still match.
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            const QString x = c < a[r].size() ? a[r][c].trimmed() : QString();
            const QString y = c < b[r].size() ? b[r][c].trimmed() : QString();
            if (x.compare(y, Qt::CaseInsensitive) != 0) return false;
        }
    }
    return true;
}

}  // namespace

UnderHeader FitUnderHeader(const SheetTop& sheet, const SheetTop& joined, std::int32_t headerRows,
                           bool newColumns, const QString& output) {
    // An empty sheet, or none yet, takes the joined header as its own.
    if (sheet.Rows.empty() || headerRows <= 0) return {};
    const std::int32_t shared = HeaderWidth(sheet.Rows);
    const std::int32_t named = HeaderWidth(joined.Rows);
    // Take a sheet header Month, Units (width 2) and a joined header Month, Units, Price (width
    // 3). With newColumns, only 2 columns are compared, which gives NewFrom 2 and NewTo 3. Without
    // it, 3 columns are compared, and "Price" against an empty cell refuses the join.
    const bool adds = newColumns && named > shared;
    if (!SameColumns(joined.Rows, sheet.Rows, adds ? shared : std::max(shared, named))) {
        return {
            .Refused =
                QStringLiteral("the joined header \"%1\" is not the header of sheet \"%2\" "
                               "of %3 (\"%4\"), and its rows would go under columns that "
                               "say otherwise")
                    .arg(Shown(joined.Rows), sheet.Name, ShellQuoted(output), Shown(sheet.Rows))};
    }
    // The joined sheet's first headerRows rows are left out, since the sheet already has them;
    // NewFrom equal to NewTo means no header cells are taken over.
    return {.LeaveOut = headerRows, .NewFrom = shared, .NewTo = adds ? named : shared};
}

// Take cut 1 and added.Row 10: a block at Row 0 with Rows 5 keeps its rows 1 to 4 and moves to Row
// 10 with Rows 4. A block lying wholly within the left-out header is dropped.
void MoveBlocksTo(CommandRecord& record, const RowsAdded& added) {
    const std::int32_t cut = added.HeaderRowsLeftOut;
    for (InputOutcome& file : record.Files) {
        std::vector<PlacedBlock> kept;
        for (PlacedBlock block : file.Blocks) {
            const std::int32_t first = std::max(block.Row, cut);
            const std::int32_t end = block.Row + block.Rows;
            if (end <= first) continue;
            block.Row = first - cut + added.Row;
            block.Rows = end - first;
            block.OutputSheet = added.Sheet;
            kept.push_back(block);
        }
        file.Blocks = kept;
    }
}

}  // namespace tessaly
