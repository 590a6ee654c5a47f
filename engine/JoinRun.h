#pragma once

#include <QStringList>

#include "base/ErrorReport.h"
#include "engine/JoinShaping.h"
#include "engine/JoinWindow.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

class SheetAppender;

struct JoinOptions {
    /// Open the target and the input files without windows of their own; for runs that
    /// nobody watches.
    bool HiddenDocuments = false;
    /// Move each file's blocks with the sheet mover, without the joined view's cursor moves: the
    /// same joined sheet with far fewer calls, for runs nobody watches.
    bool UseSheetMover = false;
    /// What becomes of the blocks: which sheets, and the shaping after the join; for the
    /// command line. Without it every sheet is joined as it is.
    const ShapingOptions* Shaping = nullptr;
};

/// What one run left behind.
struct JoinResult {
    /// False when a run was already going and this one did nothing.
    bool Ran = false;
    /// The joined document, open in the suite; empty when it could not be created.
    SuiteRef TargetDocument;
    /// Number of failed steps the run reported.
    int Failures = 0;
    /// Number of blocks pasted into the joined document.
    int BlocksPasted = 0;
    /// The run stopped before its last file because the suite or the joined document went away.
    bool Ended = false;
    /// When it stopped so: the paths of the files it did not join, in list order.
    QStringList NotJoined;
    /// When shaping options were given (the command line always gives some): every block as it
    /// finally lies in the joined sheet, in order, and what became of each listed file.
    std::vector<PlacedBlock> Blocks;
    std::vector<InputOutcome> Inputs;
};

/// "Start Joining": stacks the used area of every sheet of every listed file, in list order,
/// in the first sheet of a new document that is left open in the suite.
class JoinRun {
public:
    JoinRun(OfficeSuite& suite, JoinWindow& window, ErrorReport& report, JoinOptions options = {});

    /// Runs the join; a failing step is reported and the run goes on with the next one.
    JoinResult Run();

    /// True while a run is going; a second Run() meanwhile does nothing.
    bool JoinRunning() const { return joinRunning_; }

private:
    /// Turns the joined document's recalculation back on, unless a formula in it would fetch
    /// from another computer; returns what the user must be told then.
    QString RestoreCalculation(const SuiteRef& targetDocument, const SuiteRef& sheet);
    /// Keeps what became of the file at `position` and the blocks it brought.
    void RecordFile(JoinResult& result, std::vector<PlacedBlock>& placed, SheetAppender& appender,
                    int position, const QString& path, bool appended, const QString& error);
    /// The one report of a run that cannot go on, naming the files from position `i` on.
    QString EndingReport(const RunEndingError& e, int i, int end, QStringList& notJoined);

    OfficeSuite& suite_;
    JoinWindow& window_;
    ErrorReport& report_;
    JoinOptions options_;
    bool joinRunning_ = false;
};

/// Removes a sheet by name; a failure the suite reports (no such sheet, say) is ignored.
void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName);

/// The progress bar's value as position `i` of `count` starts.
int ProgressValue(int i, int count);

/// Formulas that would reach another computer when calculated: web functions, and references
/// to documents that are not local files.
extern const QString FormulasReachingOut;

}  // namespace tessaly
