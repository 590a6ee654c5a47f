#include "engine/JoinRun.h"

#include <cmath>
#include <limits>

#include "base/ProgressText.h"
#include "base/ReportLocations.h"
#include "engine/FileUrl.h"
#include "engine/SheetAppender.h"

namespace tessaly {

void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName) {
    try {
        suite.removeByName(suite.Sheets(document), sheetName);
    } catch (const RunTimeError&) {
        // A new document may not have that sheet; nothing to tell the user.
    }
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

QString JoinRun::RestoreCalculation(const SuiteRef& targetDocument, const SuiteRef& sheet) {
    const QString reachingOut = suite_.FindFormula(sheet, FormulasReachingOut);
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

QString JoinRun::EndingReport(const RunEndingError& e, int i, int end, QStringList& notJoined) {
    QStringList names;
    for (int p = i; p <= end; ++p) {
        try {
            notJoined << window_.ListText(p);
            names << FileNameFromPath(notJoined.last());
        } catch (const RunTimeError&) {
            // The list shrank during the run: that position is not there to join.
        }
    }
    constexpr int Shown = 10;
    QString list = QStringList(names.mid(0, Shown)).join(QStringLiteral(", "));
    if (names.size() > Shown) list += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return QStringLiteral("%1. The join stopped; %2 not joined: %3")
        .arg(e.Description(),
             names.size() == 1 ? QStringLiteral("this file was")
                               : QStringLiteral("these files were"),
             list);
}

void JoinRun::RecordFile(JoinResult& result, std::vector<PlacedBlock>& placed,
                         SheetAppender& appender, int position, const QString& path, bool appended,
                         const QString& error) {
    std::vector<PlacedBlock> blocks = appender.TakePastedBlocks();
    for (PlacedBlock& block : blocks) {
        block.Input = position;
        block.Path = path;
        placed.push_back(block);
    }
    InputOutcome outcome{path, InputOutcome::Status::Joined, {}};
    if (appender.TookNoSheet()) {
        outcome.Result = InputOutcome::Status::Skipped;
    } else if (!appended || (blocks.empty() && !error.isEmpty())) {
        outcome.Result = InputOutcome::Status::Failed;
        outcome.Error = error;
    }
    result.Inputs.push_back(outcome);
}

JoinResult JoinRun::Run() {
    JoinResult result;
    if (joinRunning_) return result;
    result.Ran = true;

    joinRunning_ = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{joinRunning_};

    GuardedSteps steps(report_, Location::PushButton2Click);
    // The first failure reported for the file being joined, for the outcome of each file.
    QString fileError;
    SheetAppender appender(
        suite_, [this] { window_.Yield(); },
        [&steps, &fileError](const QString& failure) {
            if (fileError.isEmpty()) fileError = failure;
            steps.Report(128, failure);
        },
        options_.HiddenDocuments);
    std::vector<PlacedBlock> placed;
    if (options_.Shaping) {
        appender.RecordBlocks();
        appender.TakeSheets(options_.Shaping->Sheets);
    }
    SuiteRef serviceManager, desktop, targetDocument, targetDispatcher, targetFrame;

    steps.Step(104, [&] { serviceManager = suite_.CreateServiceManager(); });
    steps.Step(106, [&] {
        desktop =
            suite_.createInstance(serviceManager, QStringLiteral("com.sun.star.frame.Desktop"));
    });
    steps.Step(108, [&] {
        targetDocument = suite_.loadComponentFromURL(
            desktop, QStringLiteral("private:factory/scalc"), QStringLiteral("_blank"), 0,
            {MakePropertyValue(suite_, QStringLiteral("Hidden"), options_.HiddenDocuments)});
        // Pasted formulas keep the results they had in their own files: recalculated here, a
        // web function would fetch again, and a reference to another sheet would be read from
        // a file that may since have changed.
        suite_.enableAutomaticCalculation(targetDocument, false);
        appender.UseTarget(targetDocument);
    });
    steps.Step(110, [&] {
        targetDispatcher = suite_.createInstance(
            serviceManager, QStringLiteral("com.sun.star.frame.DispatchHelper"));
    });
    steps.Step(112, [&] {
        targetFrame = suite_.getFrame(suite_.getCurrentController(targetDocument));
        if (options_.UseSheetMover) appender.UseSheetMover();
    });

    // The joined document's first sheet, where the blocks are: asked for once.
    SuiteRef firstSheet;
    const auto joinedSheet = [&] {
        if (!firstSheet) firstSheet = suite_.getByIndex(suite_.Sheets(targetDocument), 0);
        return firstSheet;
    };
    QString calculationNotice;
    const auto restoreCalculation = [&] {
        if (targetDocument)
            steps.Step(131, [&] {
                calculationNotice = RestoreCalculation(targetDocument, joinedSheet());
            });
    };

    if (steps.Test(114, [&] { return window_.ListCount() >= 1; })) {
        int end = 0;
        steps.Step(116, [&] { end = window_.ListCount(); });
        QString currentPath;
        for (int i = 1; i <= end && !result.Ended; ++i) {
            steps.Step(118, [&] { currentPath = window_.ListText(i); });
            // The count is read again: the list may have changed during the last yield.
            steps.Step(120,
                       [&] { window_.SetProgressValue(ProgressValue(i, window_.ListCount())); });
            steps.Step(122, [&] {
                window_.FileStarts(i, currentPath);
                window_.SetProgressText(QStringLiteral("Processing: ") +
                                        FileNameFromPath(currentPath));
            });
            steps.Step(124, [&] { window_.Yield(); });
            steps.Step(126, [&] { window_.SetMousePointer(MousePointer::Wait); });
            const QString listedPath = currentPath;
            fileError.clear();
            const bool appended = steps.Step(128, [&] {
                try {
                    appender.AppendCalcFile(targetFrame, targetDispatcher, currentPath);
                } catch (const RunEndingError& e) {
                    // Every later file would fail the same way: one report says so.
                    result.Ended = true;
                    const QString report = EndingReport(e, i, end, result.NotJoined);
                    if (fileError.isEmpty()) fileError = report;
                    throw RunEndingError(report);
                } catch (const RunTimeError& e) {
                    if (fileError.isEmpty()) fileError = e.Description();
                    throw;
                }
            });
            if (options_.Shaping) {
                RecordFile(result, placed, appender, i, listedPath, appended, fileError);
            }
        }
        if (options_.Shaping) {
            if (result.Ended) {
                for (const QString& path : result.NotJoined.mid(1)) {
                    result.Inputs.push_back({path, InputOutcome::Status::Failed, fileError});
                }
                result.Blocks = CoveredBlocks(std::move(placed));
            } else {
                steps.Step(130, [&] {
                    result.Blocks = ShapeJoinedSheet(suite_, joinedSheet(), std::move(placed),
                                                     *options_.Shaping);
                });
            }
        }
        // Nothing more is asked of a suite or a document that is gone.
        if (!result.Ended) {
            restoreCalculation();
            steps.Step(132, [&] { RemoveSheet(suite_, targetDocument, QStringLiteral("Sheet2")); });
            steps.Step(134, [&] { RemoveSheet(suite_, targetDocument, QStringLiteral("Sheet3")); });
        }
        steps.Step(136, [&] { window_.SetMousePointer(MousePointer::Default); });
        steps.Step(138, [&] { window_.SetProgressValue(0); });
        steps.Step(140, [&] { window_.SetProgressText(IdleProgressText); });
        if (!result.Ended) {
            if (!calculationNotice.isEmpty())
                steps.Step(142, [&] { window_.ShowNotice(calculationNotice); });
            steps.Step(142, [&] { window_.ShowNotice(QStringLiteral("Done.")); });
        }
    } else {
        restoreCalculation();
        steps.Step(144, [&] { window_.ShowNotice(QStringLiteral("No files added.")); });
    }

    suite_.ForgetViews();
    result.TargetDocument = targetDocument;
    result.Failures = steps.Failures();
    result.BlocksPasted = appender.BlocksPasted();
    return result;
}

}  // namespace tessaly
