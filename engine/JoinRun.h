#pragma once

#include <QStringList>

#include "base/ErrorReport.h"
#include "engine/JoinOutcome.h"
#include "engine/JoinShaping.h"
#include "engine/JoinWindow.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

struct JoinOptions {
    /// Open the target and the input files without windows of their own; for runs that
    /// nobody watches.
    bool HiddenDocuments = false;
    /// Open only the input files without windows: the joined document shows, and the files
    /// being read do not cover the program's window and its progress.
    bool HiddenInputs = false;
    /// Move each file's blocks with the sheet mover, without the joined view's cursor moves:
    /// the same joined sheet with far fewer calls, for runs nobody watches.
    bool UseSheetMover = false;
    /// What becomes of the blocks: which sheets, and the shaping after the join; for the
    /// command line. Without it every sheet is joined as it is.
    const ShapingOptions* Shaping = nullptr;
};

/// "Start Joining": stacks the used area of every sheet of every listed file, in list order,
/// in the first sheet of a new document that is left open in the suite.
class JoinRun {
public:
    JoinRun(OfficeSuite& suite, JoinWindow& window, ErrorReport& report, JoinOptions options = {});

    /// Runs the join; a failing step is reported and the run goes on with the next one. The
    /// window is told of each file's turn and outcome as the run goes.
    JoinResult Run();

    /// The shaping of the next runs, none when null; set between runs. It must outlive them.
    void SetShaping(const ShapingOptions* shaping) { options_.Shaping = shaping; }

    /// True while a run is going; a second Run() meanwhile does nothing.
    bool JoinRunning() const { return joinRunning_; }

    /// Asks the running join to stop at its next yield: the file being read is closed, the
    /// joined document keeps what arrived and is told as partial, and Run() returns.
    void RequestStop() {
        if (joinRunning_) stopRequested_ = true;
    }

private:
    /// What one run carries from step to step.
    struct RunState;

    /// Makes the joined document, its dispatcher and its frame.
    void MakeTarget(RunState& run);
    /// Joins the listed files in list order, until the last or until the run cannot go on.
    void JoinFiles(RunState& run);
    /// The turn of the file at position `i` of `end`; what became of it goes into the result.
    void JoinFile(RunState& run, int i, int end);
    /// Shapes the joined sheet (each sheet of the output), turns calculation back on, removes
    /// the spare sheets, puts the window back and closes with a notice.
    void Finish(RunState& run);

    /// Turns the joined document's recalculation back on, unless a formula in it would fetch
    /// from another computer; returns what the user must be told then.
    QString RestoreCalculation(const SuiteRef& targetDocument, const std::vector<SuiteRef>& sheets);
    /// The one report of a run that cannot go on, naming the files from position `i` on;
    /// `notJoined` gets the outcomes of those after position `i`.
    QString EndingReport(const RunEndingError& e, const QStringList& paths, int i,
                         std::vector<InputOutcome>& notJoined);
    /// The run was stopped in the turn of position `i`: that file and the later ones are not
    /// (wholly) joined.
    void Stopped(RunState& run, InputOutcome& current, int i);
    /// Lets the user's input reach the joined document's window again, once.
    void GiveBackTargetWindow(RunState& run);

    OfficeSuite& suite_;
    JoinWindow& window_;
    ErrorReport& report_;
    JoinOptions options_;
    bool joinRunning_ = false;
    bool stopRequested_ = false;
};

/// Removes a sheet by name; a failure the suite reports (no such sheet, say) is ignored.
void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName);

/// The notice that ends a run the user stopped: the joined document is partial, and what it
/// holds.
QString StoppedNotice(const JoinResult& result);

/// The progress bar's value as position `i` of `count` starts.
int ProgressValue(int i, int count);

/// Formulas that would reach another computer when calculated: web functions, and references
/// to documents that are not local files.
extern const QString FormulasReachingOut;

}  // namespace tessaly
