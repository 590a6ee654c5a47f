#include "tools/tessaly-join/JoinCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "base/MissingFile.h"
#include "engine/DocumentStore.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "tools/tessaly-join/ConsoleOutput.h"
#include "tools/tessaly-join/JoinCommandLine.h"
#include "tools/tessaly-join/JoinRecord.h"
#include "tools/tessaly-join/OutputAppending.h"
#include "tools/tessaly-join/OutputFile.h"
#include "tools/tessaly-join/PrivateSuite.h"
#include "uno/FileOpening.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"

namespace tessaly {

namespace {

// The suite writes only into a folder that no one else can enter, so that nothing planted beside
// the output can turn its write elsewhere; the output is then put in place by us, in one step.
void SaveOutput(DocumentStore& store, const SuiteRef& document, const ExportFormat& format,
                const QString& output, OutputGate* gate) {
    QTemporaryDir privateFolder(QDir::tempPath() + QStringLiteral("/tessaly-join-XXXXXX"));
    if (!privateFolder.isValid()) {
        throw RunTimeError(QStringLiteral("cannot make a private folder in %1: %2")
                               .arg(QDir::tempPath(), privateFolder.errorString()));
    }
    const QString saved = privateFolder.filePath(QFileInfo(output).fileName());
    store.storeToURL(document, FileUrlFromPath(saved), format.FilterName, format.FilterOptions);
    PlaceOutputFile(saved, output, gate);
}

// Why a sheet of the joined document does not fit in a file of the output's format; empty when
// every sheet does. The suite's own filter would drop what does not fit without a word.
QString DoesNotFit(OfficeSuite& suite, const SuiteRef& document, const ExportFormat& format,
                   const QString& output) {
    if (format.MaxRows == 0 && format.MaxColumns == 0) return {};
    const SuiteRef sheets = suite.Sheets(document);
    const std::int32_t count = suite.getCount(sheets);
    for (std::int32_t i = 0; i < count; ++i) {
        const SuiteRef sheet = suite.getByIndex(sheets, i);
        const SuiteRef cursor =
            suite.createCursorByRange(sheet, suite.getCellRangeByPosition(sheet, 0, 0, 0, 0));
        suite.GotoEndOfUsedArea(cursor, true);
        const CellRangeAddress used = suite.RangeAddress(cursor);
        const qint64 rows = qint64(used.EndRow) + 1;
        const qint64 columns = qint64(used.EndColumn) + 1;
        if (rows <= format.MaxRows && columns <= format.MaxColumns) continue;
        const QString which =
            count == 1 ? QStringLiteral("the joined sheet")
                       : QStringLiteral("the joined sheet \"%1\"").arg(suite.getName(sheet));
        return QStringLiteral(
                   "%1 has %2 and %3, and a .%4 file holds at most %5 rows and %6 "
                   "columns; write a .xlsx or .ods file instead (1,048,576 rows and 16,384 "
                   "columns), or .csv")
            .arg(which, Counted(rows, "row", "rows"), Counted(columns, "column", "columns"),
                 QFileInfo(output).suffix().toLower(), WithThousands(format.MaxRows),
                 WithThousands(format.MaxColumns));
    }
    return {};
}

void CloseJoined(OfficeSuite& suite, const SuiteRef& document) {
    try {
        suite.Close(document, 0);
    } catch (const RunTimeError&) {
        // The suite is ended next; the document goes with it.
    }
}

// Why an input cannot be given to the suite at all; empty when it is there to try.
QString MissingReason(const QString& path, const LeftOutParts& leftOut) {
    if (path.isEmpty()) return QStringLiteral("an empty argument is no file name");
    if (const auto found = leftOut.find(path); found != leftOut.end()) return found->second;
    return MissingFileReason(path);
}

// The files of the command that the run was given, by their 1-based position in the run.
using RunFiles = std::vector<std::size_t>;

void FailAll(CommandRecord& record, const RunFiles& runFiles, const QString& reason) {
    for (const std::size_t index : runFiles) {
        record.Files[index].Result = InputOutcome::Status::Failed;
        record.Files[index].Error = reason;
    }
}

// Takes what the run says became of each of its files into the record; a file it never came to
// (its count could not be read, say) was not joined.
void TakeOutcomes(const JoinResult& result, const RunFiles& runFiles, CommandRecord& record) {
    FailAll(record, runFiles, QStringLiteral("not joined"));
    for (const InputOutcome& outcome : result.Inputs) {
        if (outcome.Position < 1 || std::size_t(outcome.Position) > runFiles.size()) continue;
        InputOutcome& file = record.Files[runFiles[std::size_t(outcome.Position) - 1]];
        const int position = file.Position;
        file = outcome;
        file.Position = position;
    }
}

// Why a run's joined document is not to be saved as the output; empty when it is.
QString NotToSave(OfficeSuite& suite, const JoinResult& result, const JoinArguments& job) {
    if (!result.TargetDocument) return QStringLiteral("no joined document was made");
    if (result.Ended) return QStringLiteral("the join stopped before its end");
    if (!result.ShapingFailure.isEmpty()) {
        return QStringLiteral("the joined sheet could not be shaped as asked: %1")
            .arg(result.ShapingFailure);
    }
    // A document with no row of the inputs would look like a result; an OUTPUT from an earlier
    // run is worth more.
    if (result.Blocks.empty()) {
        return result.BlocksPasted > 0 && (job.Shaping.SkipRows > 0 || job.Shaping.HeaderRows > 0)
                   ? QStringLiteral("--skip-rows and --header-rows left no row to join")
                   : QStringLiteral("nothing could be joined");
    }
    try {
        return DoesNotFit(suite, result.TargetDocument, job.Format, job.Output);
    } catch (const RunTimeError& e) {
        return QStringLiteral("the size of the joined sheet could not be read: %1")
            .arg(e.Description());
    }
}

// Nothing was written: what the files brought is in no output, and the record says so.
void NothingWrittenOf(CommandRecord& record, const QString& reason) {
    for (InputOutcome& file : record.Files) {
        // A file whose blocks were pasted before its run ended has failed already.
        file.Blocks.clear();
        if (file.Result != InputOutcome::Status::Joined) continue;
        file.Result = InputOutcome::Status::Failed;
        file.Error = QStringLiteral("nothing was written: %1").arg(reason);
    }
    record.Written.clear();
}

// Adds the joined rows to the copy of OUTPUT, and the record's blocks go where they landed;
// gives why nothing is to be written, or nothing, with the line that tells where they went.
QString AddTo(OfficeSuite& suite, DocumentStore& store, const SuiteRef& joined,
              const JoinArguments& job, const OutputToAddTo& addTo, CommandRecord& record,
              QString& addedLine) {
    const UnderHeader header =
        FitUnderHeader(addTo.Top(), store.TopOfSheet(joined, {}, job.Shaping.HeaderRows),
                       job.Shaping.HeaderRows, job.Shaping.MatchColumns, job.Output);
    if (!header.Refused.isEmpty()) return header.Refused;
    const SuiteRef sheet = suite.getByIndex(suite.Sheets(joined), 0);
    const RowsAdded added = store.AddJoinedRows(
        joined, addTo.Document(),
        {.Sheet = job.ToSheet,
         .LeaveOutRows = header.LeaveOut,
         .NewColumnsFrom = header.NewFrom,
         .NewColumnsTo = header.NewTo,
         .MaxRows = job.Format.MaxRows,
         .MaxColumns = job.Format.MaxColumns,
         .MayCalculate = suite.FindFormula(sheet, FormulasReachingOut).isEmpty()});
    if (!added.Added) return NotAddedReason(added, job.Output);
    if (const QString changed = addTo.ChangedSince(); !changed.isEmpty()) return changed;
    MoveBlocksTo(record, added);
    addedLine = QStringLiteral("tessaly-join: added %1 to sheet \"%2\" of %3, from row %4")
                    .arg(Counted(added.Rows, "row", "rows"), added.Sheet, ShellQuoted(job.Output),
                         WithThousands(qint64(added.Row) + 1));
    return {};
}

// Joins the command's files that are there and puts the joined document (or OUTPUT with the
// joined rows added) in place as its output; gives the exit code.
int JoinAndSave(OfficeSuite& suite, DocumentStore& store, const JoinArguments& job,
                const RunFiles& runFiles, CommandRecord& record, OutputToAddTo* addTo,
                OutputGate* gate, QTextStream& out, QTextStream& err) {
    QStringList paths;
    for (const std::size_t index : runFiles) paths << record.Files[index].Path;
    const bool someMissing = runFiles.size() < record.Files.size();
    ConsoleJoinWindow window(paths, err, job.Quiet, job.Verbose);
    // Each failure is told by the window in a line from the run's outcomes; verbose, the
    // window's full error report stands instead.
    ConsoleReport report(err,
                         job.Verbose ? ConsoleReport::Style::Full : ConsoleReport::Style::None);
    JoinRun run(suite, window, report,
                JoinOptions{.HiddenDocuments = !job.Visible,
                            .UseSheetMover = !job.Visible,
                            .Shaping = &job.Shaping});
    const JoinResult result = run.Run();
    TakeOutcomes(result, runFiles, record);

    QString notWritten = NotToSave(suite, result, job);
    QString addedLine;
    if (notWritten.isEmpty() && addTo) {
        try {
            notWritten = AddTo(suite, store, result.TargetDocument, job, *addTo, record, addedLine);
        } catch (const RunTimeError& e) {
            notWritten = QStringLiteral("could not add the joined rows to %1: %2")
                             .arg(ShellQuoted(job.Output), e.Description());
        }
    }
    if (notWritten.isEmpty()) {
        try {
            SaveOutput(store, addTo ? addTo->Document() : result.TargetDocument, job.Format,
                       job.Output, gate);
            record.Written = job.Output;
        } catch (const RunTimeError& e) {
            notWritten = QStringLiteral("could not save %1: %2")
                             .arg(ShellQuoted(job.Output), e.Description());
        }
    }
    // A run that ended lost its suite or its document: there is nothing left to close.
    if (result.TargetDocument && !result.Ended) CloseJoined(suite, result.TargetDocument);
    if (!notWritten.isEmpty()) NothingWrittenOf(record, notWritten);
    err << SummaryLine(TotalsOf(record)) << '\n';
    if (notWritten.isEmpty() && !addedLine.isEmpty() && !job.Quiet) err << addedLine << '\n';
    if (notWritten.isEmpty()) {
        if (job.Report != QLatin1String("-")) {
            out << ShellQuoted(job.Output) << "\n";
            out.flush();
        }
        return result.Failures == 0 && !someMissing ? JoinExit::Joined : JoinExit::StepsFailed;
    }
    if (result.Ended && !result.NotJoined().isEmpty()) err << NotJoinedLine(result.NotJoined());
    err << "tessaly-join: " << notWritten << "; nothing was written, " << ShellQuoted(job.Output)
        << " is left as it was\n";
    return JoinExit::NothingWritten;
}

// The private suite joins by the sheet mover; without it, by the window's road, which gives the
// same result more slowly: said once, as a notice.
void TellWithoutSheetMover(UnoOfficeSuite& suite, const JoinArguments& job, QTextStream& err) {
    if (job.Visible) return;
    try {
        if (suite.HasSheetMover()) return;
    } catch (const RunTimeError&) {
        // The suite was lost: the join says so.
        return;
    }
    err << "tessaly-join: " << suite.SheetMoverProblem()
        << "; the files are joined without it, which is slower\n";
    err.flush();
}

// Tells of the inputs that are not there and leaves them out; joins the others.
int JoinFiles(const JoinArguments& job, CommandRecord& record, OutputGate* gate, QTextStream& out,
              QTextStream& err) {
    RunFiles runFiles;
    for (const QString& path : job.Files) {
        InputOutcome file{.Position = int(record.Files.size()) + 1, .Path = path};
        if (const QString missing = MissingReason(path, job.LeftOut); !missing.isEmpty()) {
            file.Result = InputOutcome::Status::Failed;
            file.Error = missing;
            err << FailureLine(path, missing);
        } else {
            runFiles.push_back(record.Files.size());
        }
        record.Files.push_back(file);
    }
    err.flush();
    if (runFiles.empty()) {
        err << SummaryLine(TotalsOf(record)) << '\n'
            << "tessaly-join: nothing could be joined; nothing was written, "
            << ShellQuoted(job.Output) << " is left as it was\n";
        return JoinExit::NothingWritten;
    }

    std::unique_ptr<PrivateProfile> profile;
    const auto session = std::make_shared<UnoSession>(SuiteFor(job.Visible, profile));
    UnoOfficeSuite suite(session);
    suite.SetTextEncoding(job.TextEncoding);
    try {
        session->Context();
    } catch (const RunTimeError& e) {
        err << "tessaly-join: cannot reach LibreOffice: " << e.Description() << "\n";
        FailAll(record, runFiles,
                QStringLiteral("cannot reach LibreOffice: %1").arg(e.Description()));
        return JoinExit::NothingWritten;
    }
    // OUTPUT is opened before any input: a file that cannot take the rows fails the run at once.
    std::unique_ptr<OutputToAddTo> addTo;
    JoinArguments run = job;
    if (job.Append) {
        try {
            addTo = std::make_unique<OutputToAddTo>(suite, suite, job.Output, job.ToSheet,
                                                    job.Shaping.HeaderRows);
        } catch (const RunTimeError& e) {
            err << "tessaly-join: " << e.Description() << "; nothing was written, "
                << ShellQuoted(job.Output) << " is left as it was\n";
            FailAll(record, runFiles, QStringLiteral("not joined: %1").arg(e.Description()));
            session->Shutdown();
            return JoinExit::NothingWritten;
        }
        // A text table is written again with the separator and character set it has; matched
        // columns go under the columns of the sheet the rows are added to.
        if (const QString options = TextExportOptions(job.Output, job.TextEncoding);
            !options.isEmpty())
            run.Format.FilterOptions = options;
        if (job.Shaping.MatchColumns) run.Shaping.KnownHeader = addTo->Top().Rows;
    }
    TellWithoutSheetMover(suite, job, err);
    const int exitCode =
        JoinAndSave(suite, suite, run, runFiles, record, addTo.get(), gate, out, err);
    addTo.reset();
    session->Shutdown();
    return exitCode;
}

// --list: the files to join, in order, on standard output; those that are not there or cannot
// be joined on standard error.
int ListInputs(const JoinArguments& parsed, ErrorReport& report, QTextStream& out,
               QTextStream& err) {
    int exitCode = JoinExit::Joined;
    LeftOutParts leftOut;
    for (const QString& path :
         ExpandInputs(parsed.Inputs, parsed.Filter, report, parsed.Order, &leftOut)) {
        if (const QString missing = MissingReason(path, leftOut); !missing.isEmpty()) {
            err << FailureLine(path, missing);
            exitCode = JoinExit::StepsFailed;
        } else {
            out << ShellQuoted(path) << '\n';
        }
    }
    return exitCode;
}

}  // namespace

int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   OutputGate* gate) {
    QElapsedTimer clock;
    clock.start();
    QFile standardInput;
    if (!standardInput.open(stdin, QIODevice::ReadOnly)) standardInput.close();
    JoinArguments job = ParseJoinArguments(arguments, &standardInput);
    if (job.Help) {
        out << JoinUsage();
        return JoinExit::Joined;
    }
    if (job.Version) {
        out << "tessaly-join " TESSALY_VERSION "\n";
        return JoinExit::Joined;
    }
    // What fails while the input folders are read is told in a line, or in full.
    ConsoleReport report(err,
                         job.Verbose ? ConsoleReport::Style::Full : ConsoleReport::Style::Line);
    if (job.Error.isEmpty() && job.List) return ListInputs(job, report, out, err);
    if (const QString unusable = CheckJoinArguments(job, report); !unusable.isEmpty()) {
        err << "tessaly-join: " << unusable << "\n"
            << "Try 'tessaly-join --help'.\n";
        return JoinExit::BadUsage;
    }

    CommandRecord record;
    int exitCode = JoinFiles(job, record, gate, out, err);
    if (!job.Report.isEmpty()) {
        const QByteArray json = ReportJson(record, QFileInfo(job.Output).suffix().toLower(),
                                           double(clock.elapsed()) / 1000.0);
        if (!WriteReport(job.Report, json, job.Output, out, err) && exitCode == JoinExit::Joined)
            exitCode = JoinExit::StepsFailed;
    }
    return exitCode;
}

}  // namespace tessaly
