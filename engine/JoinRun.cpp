#include "engine/JoinRun.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>

#include "base/ProgressText.h"
#include "base/ReportLocations.h"
#include "engine/FileUrl.h"
#include "engine/SheetAppender.h"

namespace tessaly {

namespace {

// The run's numbered steps, as the error report shows them ("at line 128"). Users quote them
// when they send a report, so they stay fixed whatever the code around them becomes.
enum Step : int {
    ServiceManagerStep = 104,
    DesktopStep = 106,
    TargetDocumentStep = 108,
    DispatcherStep = 110,
    FrameStep = 112,  // and taking the sheet mover, and next sheets for what does not fit
    ListNotEmptyStep = 114,
    CountStep = 116,
    PathStep = 118,
    ProgressValueStep = 120,
    ProgressTextStep = 122,
    YieldStep = 124,
    WaitPointerStep = 126,
    AppendStep = 128,
    ColumnWidthStep = 129,
    ShapeStep = 130,
    CalculationStep = 131,
    Sheet2Step = 132,
    SheetOrderStep = 133,
    Sheet3Step = 134,
    PointerStep = 136,
    ProgressResetStep = 138,
    ProgressTextResetStep = 140,
    NoticeStep = 142,
    NoFilesStep = 144,
};

// Every failure goes to the run's error report as it is. The window is also told of one that
// is about no file; a file's own failures reach it with the file's outcome.
class RunReport : public ErrorReport {
public:
    RunReport(ErrorReport& report, JoinWindow& window) : report_(report), window_(window) {}
    void Report(const QString& location, int step, const QString& description) override {
        report_.Report(location, step, description);
        if (!fileTurn_) window_.RunProblem(ReasonText(description));
    }
    /// While a file's own step runs, what fails is the file's.
    void FileTurn(bool on) { fileTurn_ = on; }

private:
    ErrorReport& report_;
    JoinWindow& window_;
    bool fileTurn_ = false;
};

// The user stopped the run; thrown at a yield, so that the file being read is closed on the way
// out as after any failure.
class JoinStopped : public RunTimeError {
public:
    JoinStopped() : RunTimeError(QStringLiteral("The join was stopped")) {}
};

}  // namespace

struct JoinRun::RunState {
    RunState(ErrorReport& report, JoinWindow& window)
        : Report(report, window), Steps(Report, Location::PushButton2Click) {}

    RunReport Report;
    GuardedSteps Steps;
    JoinTarget Target;
    std::optional<SheetAppender> Appender;
    JoinResult Result;
    /// The list as it stood when the run started: what the run joins, whatever becomes of the
    /// list meanwhile.
    QStringList Paths;
    // The path of the file whose turn it is; when it could not be read, it still holds the
    // path before, which must not be joined again.
    QString CurrentPath;
    bool PathRead = false;
    // The outcome of the file whose turn it is, for the sheets reported during the turn.
    InputOutcome* Current = nullptr;
    QString CalculationNotice;
    /// The joined document's window keeps the user's input away until the blocks are in.
    bool TargetWindowTaken = false;

    /// The joined document's first sheet, where the blocks are: asked for once.
    SuiteRef JoinedSheet(OfficeSuite& suite) {
        if (!joinedSheet_) joinedSheet_ = suite.getByIndex(suite.Sheets(Target.Document), 0);
        return joinedSheet_;
    }

    /// The sheets of the output the blocks lie in, in order, once they are ordered: the first
    /// sheet alone unless the blocks went on in next sheets.
    std::vector<SuiteRef> OutputSheets(OfficeSuite& suite) {
        std::vector<SuiteRef> sheets{JoinedSheet(suite)};
        for (qsizetype i = 1; i < Appender->OutputSheets().size(); ++i)
            sheets.push_back(suite.getByIndex(suite.Sheets(Target.Document), std::int32_t(i)));
        return sheets;
    }

private:
    SuiteRef joinedSheet_;
};

namespace {

// Each sheet's blocks on their own, in order, as `shape` makes them, given the sheet's position
// among the sheets the blocks went to (the first when they went to one).
std::vector<PlacedBlock> EachSheet(
    std::vector<PlacedBlock> blocks, const QStringList& sheets,
    const std::function<std::vector<PlacedBlock>(std::size_t, std::vector<PlacedBlock>)>& shape) {
    std::vector<PlacedBlock> shaped;
    for (auto first = blocks.begin(); first != blocks.end();) {
        const auto end = std::find_if(first, blocks.end(), [&](const PlacedBlock& b) {
            return b.OutputSheet != first->OutputSheet;
        });
        const auto sheet = std::size_t(std::max<qsizetype>(sheets.indexOf(first->OutputSheet), 0));
        const std::vector<PlacedBlock> part = shape(
            sheet,
            std::vector<PlacedBlock>(std::make_move_iterator(first), std::make_move_iterator(end)));
        shaped.insert(shaped.end(), part.begin(), part.end());
        first = end;
    }
    return shaped;
}

}  // namespace

// Each block into a sheet of its own, named after its file (and sheet), at A1.
void SplitIntoSheets(OfficeSuite& suite, const SuiteRef& document,
                     std::vector<PlacedBlock>& blocks) {
    const QStringList names = SheetNamesForBlocks(blocks);
    std::vector<std::pair<QString, CellRangeAddress>> parts;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const PlacedBlock& b = blocks[i];
        parts.emplace_back(names[qsizetype(i)],
                           CellRangeAddress{0, b.Row, b.Columns - 1, b.Row + b.Rows - 1});
    }
    suite.SplitIntoSheets(document, parts);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].OutputSheet = names[qsizetype(i)];
        blocks[i].Row = 0;
    }
}

void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName) {
    try {
        suite.removeByName(suite.Sheets(document), sheetName);
    } catch (const RunTimeError&) {
        // A new document may not have that sheet; nothing to tell the user.
    }
}

QString StoppedNotice(const JoinResult& result) {
    return QStringLiteral(
               "The join was stopped. The joined document, open in LibreOffice, is partial: it "
               "holds only what was joined before the stop.\n%1")
        .arg(RunSummary(result));
}

int ProgressValue(int i, int count) {
    if (count == 0) throw RunTimeError(QStringLiteral("Division by zero"));
    const double value = std::floor(double(i) / double(count) * 100.0);
    if (value < double(std::numeric_limits<int>::min()) ||
        value > double(std::numeric_limits<int>::max())) {
        throw RunTimeError(QStringLiteral("Overflow: progress %1 of %2").arg(i).arg(count));
    }
    return int(value);
}

JoinRun::JoinRun(OfficeSuite& suite, JoinWindow& window, ErrorReport& report, JoinOptions options)
    : suite_(suite), window_(window), report_(report), options_(options) {}

const QString FormulasReachingOut =
    QStringLiteral("WEBSERVICE\\s*\\(|'(?!file:)[a-z][a-z0-9+.-]*://");

QString JoinRun::RestoreCalculation(const SuiteRef& targetDocument,
                                    const std::vector<SuiteRef>& sheets) {
    QString reachingOut;
    for (std::size_t i = 0; i < sheets.size() && reachingOut.isEmpty(); ++i)
        reachingOut = suite_.FindFormula(sheets[i], FormulasReachingOut);
    if (!reachingOut.isEmpty()) {
        return QStringLiteral(
                   "The joined document holds formulas that fetch data from other computers, such "
                   "as %1. So that they keep the values they had and nothing is fetched, automatic "
                   "calculation was left off in it: turn it on under Data > Calculate > "
                   "AutoCalculate once you trust them.")
            .arg(reachingOut);
    }
    suite_.enableAutomaticCalculation(targetDocument, true);
    return {};
}

QString JoinRun::EndingReport(const RunEndingError& e, const QStringList& paths, int i,
                              std::vector<InputOutcome>& notJoined) {
    QStringList names;
    for (int p = i; p <= int(paths.size()); ++p) {
        const QString& path = paths.at(p - 1);
        names << FileNameFromPath(path);
        if (p > i) {
            notJoined.push_back(
                {.Position = p, .Path = path, .Result = InputOutcome::Status::Failed});
        }
    }
    return QStringLiteral("%1. The join stopped; %2 not joined: %3")
        .arg(e.Description(),
             names.size() == 1 ? QStringLiteral("this file was")
                               : QStringLiteral("these files were"),
             FirstNames(names, 10));
}

void JoinRun::MakeTarget(RunState& run) {
    GuardedSteps& steps = run.Steps;
    JoinTarget& target = run.Target;
    SuiteRef serviceManager, desktop;
    steps.Step(ServiceManagerStep, [&] { serviceManager = suite_.CreateServiceManager(); });
    steps.Step(DesktopStep, [&] {
        desktop =
            suite_.createInstance(serviceManager, QStringLiteral("com.sun.star.frame.Desktop"));
    });
    steps.Step(TargetDocumentStep, [&] {
        target.Document = suite_.loadComponentFromURL(
            desktop, QStringLiteral("private:factory/scalc"), QStringLiteral("_blank"), 0,
            {MakePropertyValue(suite_, QStringLiteral("Hidden"), options_.HiddenDocuments)});
        // Pasted formulas keep the results they had in their own files: recalculated here, a
        // web function would fetch again, and a reference to another sheet would be read from
        // a file that may since have changed.
        suite_.enableAutomaticCalculation(target.Document, false);
    });
    steps.Step(DispatcherStep, [&] {
        target.Dispatcher = suite_.createInstance(
            serviceManager, QStringLiteral("com.sun.star.frame.DispatchHelper"));
    });
    steps.Step(FrameStep, [&] {
        target.Frame = suite_.getFrame(suite_.getCurrentController(target.Document));
    });
    if (target.Frame && !options_.HiddenDocuments) {
        // A click into the joined document would move the cell cursor that says where the
        // next block goes, and a paste over the user's cell would ask a question behind other
        // windows: the window takes no input until the run gives it back.
        run.TargetWindowTaken =
            steps.Step(FrameStep, [&] { suite_.EnableFrameWindow(target.Frame, false); });
    }
}

void JoinRun::GiveBackTargetWindow(RunState& run) {
    if (!run.TargetWindowTaken) return;
    run.TargetWindowTaken = false;
    try {
        suite_.EnableFrameWindow(run.Target.Frame, true);
    } catch (const RunTimeError&) {
        // The document went away, and its window with it.
    }
}

void JoinRun::Stopped(RunState& run, InputOutcome& current, int i) {
    run.Result.Stopped = true;
    const QString error = QStringLiteral("the join was stopped before this file was joined");
    // The blocks that arrived stay, but a file cut short is not joined.
    current.Result = InputOutcome::Status::Failed;
    current.Error = current.Blocks.empty()
                        ? error
                        : QStringLiteral(
                              "the join was stopped while this file was joined: only "
                              "some of its sheets arrived");
    window_.FileFinished(current);
    run.Result.Inputs.push_back(current);
    for (int p = i + 1; p <= int(run.Paths.size()); ++p) {
        InputOutcome later{.Position = p,
                           .Path = run.Paths.at(p - 1),
                           .Result = InputOutcome::Status::Failed,
                           .Error = error};
        run.Result.Inputs.push_back(later);
    }
}

void JoinRun::JoinFile(RunState& run, int i, int end) {
    GuardedSteps& steps = run.Steps;
    run.PathRead = steps.Step(PathStep, [&] { run.CurrentPath = run.Paths.at(i - 1); });
    steps.Step(ProgressValueStep, [&] { window_.SetProgressValue(ProgressValue(i, end)); });
    steps.Step(ProgressTextStep, [&] {
        window_.FileStarts(i, run.CurrentPath);
        // With how far the run has come, since the bar alone does not say it in files.
        window_.SetProgressText(QStringLiteral("Processing: %1 (%2 of %3)")
                                    .arg(FileNameFromPath(run.CurrentPath))
                                    .arg(i)
                                    .arg(end));
    });
    steps.Step(YieldStep, [&] { window_.Yield(); });
    steps.Step(WaitPointerStep, [&] { window_.SetMousePointer(MousePointer::Wait); });

    InputOutcome outcome{.Position = i, .Path = run.PathRead ? run.CurrentPath : QString()};
    if (stopRequested_) {
        Stopped(run, outcome, i);
        return;
    }
    QString endingReason;
    bool stopped = false;
    std::vector<InputOutcome> notJoined;
    run.Current = &outcome;
    run.Report.FileTurn(true);
    const bool appended = steps.Step(AppendStep, [&] {
        try {
            if (!run.PathRead) {
                throw RunTimeError(
                    QStringLiteral("The list has no entry %1 any more; nothing was joined for it")
                        .arg(i));
            }
            run.Appender->AppendCalcFile(run.CurrentPath);
        } catch (const JoinStopped&) {
            // Asked for: no failure to report.
            stopped = true;
        } catch (const RunEndingError& e) {
            // Every later file would fail the same way: one report says so.
            const QString report = EndingReport(e, run.Paths, i, notJoined);
            endingReason = ReasonText(report);
            throw RunEndingError(report);
        } catch (const RunTimeError& e) {
            outcome.Problems << ReasonOf(e);
            throw;
        } catch (...) {
            outcome.Problems << ReasonText(DescribeCurrentException());
            throw;
        }
    });
    run.Report.FileTurn(false);
    run.Current = nullptr;

    outcome.Blocks = run.Appender->TakePastedBlocks();
    for (PlacedBlock& block : outcome.Blocks) {
        block.Input = i;
        block.Path = outcome.Path;
    }
    if (stopped) {
        Stopped(run, outcome, i);
        return;
    }
    outcome.EndedRun = !endingReason.isEmpty();
    if (appended && run.Appender->TookNoSheet()) {
        outcome.Result = InputOutcome::Status::Skipped;
    } else if (!appended || (outcome.Blocks.empty() && !outcome.Problems.isEmpty())) {
        outcome.Result = InputOutcome::Status::Failed;
        outcome.Error = outcome.Problems.isEmpty() ? endingReason : outcome.Problems.first();
    }
    window_.FileFinished(outcome);
    if (outcome.EndedRun) {
        run.Result.Ended = true;
        for (InputOutcome& later : notJoined) later.Error = endingReason;
        std::vector<InputOutcome> left{outcome};
        left.insert(left.end(), notJoined.begin(), notJoined.end());
        window_.RunEnded(endingReason, left);
        run.Result.Inputs.push_back(outcome);
        run.Result.Inputs.insert(run.Result.Inputs.end(), notJoined.begin(), notJoined.end());
        return;
    }
    run.Result.Inputs.push_back(outcome);
}

void JoinRun::JoinFiles(RunState& run) {
    // The list as it stands now is what this run joins: a change to it meanwhile waits for the
    // next run.
    run.Steps.Step(CountStep, [&] {
        const int count = window_.ListCount();
        for (int p = 1; p <= count; ++p) run.Paths << window_.ListText(p);
    });
    const int end = int(run.Paths.size());
    for (int i = 1; i <= end && !run.Result.Ended && !run.Result.Stopped; ++i)
        JoinFile(run, i, end);
}

void JoinRun::Finish(RunState& run) {
    GuardedSteps& steps = run.Steps;
    JoinResult& result = run.Result;
    const QStringList outputSheets = run.Appender->OutputSheets();
    // The sheets the blocks went on in read in the order they were filled.
    if (!result.Ended && outputSheets.size() > 1)
        steps.Step(SheetOrderStep, [&] { run.Appender->OrderOutputSheets(); });
    // The columns as wide as they were in the blocks, before shaping moves any.
    if (!result.Ended) steps.Step(ColumnWidthStep, [&] { run.Appender->ApplyColumnWidths(); });
    std::vector<PlacedBlock> placed;
    for (const InputOutcome& input : result.Inputs)
        placed.insert(placed.end(), input.Blocks.begin(), input.Blocks.end());
    // Nothing more is asked of a suite or a document that is gone.
    std::vector<std::pair<PlacedBlock, int>> lostReferences;
    if (!result.Ended && options_.Shaping && options_.Shaping->ShapesBlocks()) {
        steps.Step(ShapeStep, [&] {
            try {
                const std::vector<SuiteRef> sheets = run.OutputSheets(suite_);
                // Each sheet is shaped as if it were the only one (its first block keeps its
                // header), but for its matched columns, which follow those of the sheet before.
                MatchedColumns columns = MatchedColumnsOf(options_.Shaping->KnownHeader);
                result.Blocks = EachSheet(std::move(placed), outputSheets,
                                          [&](std::size_t sheet, std::vector<PlacedBlock> blocks) {
                                              return ShapeJoinedSheet(
                                                  suite_, sheets.at(sheet), std::move(blocks),
                                                  *options_.Shaping, &lostReferences, &columns);
                                          });
            } catch (const RunTimeError& e) {
                result.ShapingFailure = ReasonOf(e);
                throw;
            } catch (...) {
                result.ShapingFailure = ReasonText(DescribeCurrentException());
                throw;
            }
        });
    } else {
        result.Blocks = EachSheet(
            std::move(placed), outputSheets,
            [](std::size_t, std::vector<PlacedBlock> b) { return CoveredBlocks(std::move(b)); });
    }
    // A formula that named a dropped row is the sheet's to tell.
    for (const auto& [block, count] : lostReferences) {
        const QString sheet = QStringLiteral("Sheet \"%1\"").arg(block.Sheet);
        const QString rest = count == 1
                                 ? QStringLiteral(
                                       " was joined, but 1 of its formulas named a row that was "
                                       "dropped as a title or repeated header: it shows #REF!")
                                 : QStringLiteral(
                                       " was joined, but %1 of its formulas named rows that were "
                                       "dropped as titles or repeated headers: they show #REF!")
                                       .arg(count);
        for (InputOutcome& input : result.Inputs) {
            if (input.Position == block.Input) input.Problems << ReasonText(sheet + rest);
        }
        steps.Report(ShapeStep, sheet + QStringLiteral(" of ") + block.Path + rest);
    }
    // Each file's blocks as they finally lie.
    const auto handOutBlocks = [&] {
        for (InputOutcome& input : result.Inputs) {
            input.Blocks.clear();
            for (const PlacedBlock& block : result.Blocks) {
                if (block.Input == input.Position) input.Blocks.push_back(block);
            }
        }
    };
    handOutBlocks();

    if (!result.Ended) {
        if (run.Target.Document) {
            steps.Step(CalculationStep, [&] {
                run.CalculationNotice =
                    RestoreCalculation(run.Target.Document, run.OutputSheets(suite_));
            });
        }
        // A new document of the suite the join was first written for had three sheets; ours
        // have one, and removing the others then fails without a word, as it may. A sheet the
        // blocks went on in is no spare one, whatever its name.
        for (const auto& [step, spare] : {std::pair{Sheet2Step, QStringLiteral("Sheet2")},
                                          std::pair{Sheet3Step, QStringLiteral("Sheet3")}}) {
            if (!outputSheets.contains(spare))
                steps.Step(step, [&] { RemoveSheet(suite_, run.Target.Document, spare); });
        }
        // Split last: calculation was restored after looking at every formula in one sheet,
        // and no sheet of a block is taken for a spare one.
        if (options_.Shaping && options_.Shaping->SheetPerBlock && !result.Blocks.empty() &&
            result.ShapingFailure.isEmpty()) {
            steps.Step(ShapeStep, [&] {
                try {
                    SplitIntoSheets(suite_, run.Target.Document, result.Blocks);
                } catch (const RunTimeError& e) {
                    result.ShapingFailure = ReasonOf(e);
                    throw;
                }
            });
            handOutBlocks();
        }
    }
    GiveBackTargetWindow(run);
    steps.Step(PointerStep, [&] { window_.SetMousePointer(MousePointer::Default); });
    steps.Step(ProgressResetStep, [&] { window_.SetProgressValue(0); });
    steps.Step(ProgressTextResetStep, [&] { window_.SetProgressText(IdleProgressText); });
    if (!result.Ended) {
        if (!run.CalculationNotice.isEmpty())
            steps.Step(NoticeStep, [&] { window_.ShowNotice(run.CalculationNotice); });
        if (result.Stopped) {
            steps.Step(NoticeStep, [&] { window_.ShowNotice(StoppedNotice(result)); });
        } else {
            // After failures, one line more says what the run came to.
            const bool allJoined = std::all_of(
                result.Inputs.begin(), result.Inputs.end(), [](const InputOutcome& input) {
                    return input.Result == InputOutcome::Status::Joined;
                });
            const QString done = QStringLiteral("Done.");
            steps.Step(NoticeStep, [&] {
                window_.ShowClosingNotice(
                    allJoined ? done : done + QLatin1Char('\n') + RunSummary(result));
            });
        }
    }
}

JoinResult JoinRun::Run() {
    if (joinRunning_) return {};
    joinRunning_ = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{joinRunning_};

    stopRequested_ = false;
    RunState run(report_, window_);
    run.Result.Ran = true;
    // Whatever happens, the joined document's window takes the user's input again.
    struct GiveBack {
        JoinRun& join;
        RunState& run;
        ~GiveBack() { join.GiveBackTargetWindow(run); }
    } giveBack{*this, run};
    MakeTarget(run);
    run.Appender.emplace(
        suite_, run.Target,
        [this] {
            window_.Yield();
            if (stopRequested_) throw JoinStopped();
        },
        [&run](const FileError& sheet) {
            if (run.Current) run.Current->Problems << sheet.Reason();
            run.Steps.Report(AppendStep, sheet.Description());
        },
        options_.HiddenDocuments || options_.HiddenInputs,
        options_.Shaping ? std::optional<SheetSelection>(options_.Shaping->Sheets) : std::nullopt);
    if (options_.UseSheetMover && run.Target.Frame)
        run.Steps.Step(FrameStep, [&] { run.Appender->UseSheetMover(); });
    if (options_.Shaping && options_.Shaping->OverflowToNextSheet && run.Target.Document) {
        run.Steps.Step(FrameStep,
                       [&] { run.Appender->OverflowToNextSheet(options_.Shaping->RowsPerSheet); });
    }

    if (run.Steps.Test(ListNotEmptyStep, [&] { return window_.ListCount() >= 1; })) {
        JoinFiles(run);
        Finish(run);
    } else {
        if (run.Target.Document) {
            run.Steps.Step(CalculationStep, [&] {
                RestoreCalculation(run.Target.Document, {run.JoinedSheet(suite_)});
            });
        }
        GiveBackTargetWindow(run);
        run.Steps.Step(NoFilesStep, [&] { window_.ShowNotice(QStringLiteral("No files added.")); });
    }

    suite_.ForgetViews();
    JoinResult& result = run.Result;
    result.TargetDocument = run.Target.Document;
    result.Failures = run.Steps.Failures();
    result.BlocksPasted = run.Appender->BlocksPasted();
    window_.RunFinished(result);
    return result;
}

}  // namespace tessaly
