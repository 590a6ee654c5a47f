#include "tools/tessaly-join/JoinCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "engine/DocumentStore.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "tools/tessaly-join/ConsoleOutput.h"
#include "tools/tessaly-join/JoinCommandLine.h"
#include "tools/tessaly-join/JoinRecord.h"
#include "tools/tessaly-join/OutputFile.h"
#include "tools/tessaly-join/PrivateSuite.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"

namespace tessaly {

namespace {

// The suite writes only into a folder that no one else can enter, so that nothing planted beside
// the output can turn its write elsewhere; the output is then put in place by us, in one step.
void SaveOutput(DocumentStore& store, const SuiteRef& document, const ExportFormat& format,
                const QString& output) {
    QTemporaryDir privateFolder(QDir::tempPath() + QStringLiteral("/tessaly-join-XXXXXX"));
    if (!privateFolder.isValid()) {
        throw RunTimeError(QStringLiteral("cannot make a private folder in %1: %2")
                               .arg(QDir::tempPath(), privateFolder.errorString()));
    }
    const QString saved = privateFolder.filePath(QFileInfo(output).fileName());
    store.storeToURL(document, FileUrlFromPath(saved), format.FilterName, format.FilterOptions);
    PlaceOutputFile(saved, output);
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
    if (!QFileInfo::exists(path)) return QStringLiteral("not found");
    return {};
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

// Joins the command's files that are there and puts the joined document in place as its
// output; gives the exit code.
int JoinAndSave(OfficeSuite& suite, DocumentStore& store, const JoinArguments& job,
                const RunFiles& runFiles, CommandRecord& record, QTextStream& out,
                QTextStream& err) {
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
    err << SummaryLine(TotalsOf(record)) << '\n';
    if (!result.TargetDocument) {
        err << "tessaly-join: no joined document was made; " << job.Output
            << " is left as it was\n";
        return JoinExit::NothingWritten;
    }
    // A run that stopped half way, or joined nothing at all, would write a document that looks
    // like a result; an OUTPUT from an earlier run is worth more.
    if (result.Ended || result.BlocksPasted == 0) {
        for (const QString& path : result.NotJoined())
            err << "tessaly-join: not joined: " << path << "\n";
        err << "tessaly-join: "
            << (result.Ended ? "the join stopped before its end" : "nothing could be joined")
            << "; nothing was written, " << job.Output << " is left as it was\n";
        // A run that ended lost its suite or its document: there is nothing left to close.
        if (!result.Ended) CloseJoined(suite, result.TargetDocument);
        return JoinExit::NothingWritten;
    }

    int exitCode = result.Failures == 0 && !someMissing ? JoinExit::Joined : JoinExit::StepsFailed;
    try {
        SaveOutput(store, result.TargetDocument, job.Format, job.Output);
        record.Written = job.Output;
        out << job.Output << "\n";
    } catch (const RunTimeError& e) {
        err << "tessaly-join: could not save " << job.Output << ": " << e.Description() << "\n";
        exitCode = JoinExit::NothingWritten;
    }
    CloseJoined(suite, result.TargetDocument);
    return exitCode;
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
int JoinFiles(const JoinArguments& job, CommandRecord& record, QTextStream& out, QTextStream& err) {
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
            << "tessaly-join: nothing could be joined; nothing was written, " << job.Output
            << " is left as it was\n";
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
    TellWithoutSheetMover(suite, job, err);
    const int exitCode = JoinAndSave(suite, suite, job, runFiles, record, out, err);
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
         ExpandInputs(parsed.Inputs, parsed.Extension, report, parsed.Order, &leftOut)) {
        if (const QString missing = MissingReason(path, leftOut); !missing.isEmpty()) {
            err << FailureLine(path, missing);
            exitCode = JoinExit::StepsFailed;
        } else {
            out << path << '\n';
        }
    }
    return exitCode;
}

}  // namespace

int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QElapsedTimer clock;
    clock.start();
    JoinArguments job = ParseJoinArguments(arguments);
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
    int exitCode = JoinFiles(job, record, out, err);
    if (!job.Report.isEmpty()) {
        const QByteArray json = ReportJson(record, QFileInfo(job.Output).suffix().toLower(),
                                           double(clock.elapsed()) / 1000.0);
        if (!WriteReport(job.Report, json, err) && exitCode == JoinExit::Joined)
            exitCode = JoinExit::StepsFailed;
    }
    return exitCode;
}

}  // namespace tessaly
