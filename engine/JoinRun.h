#pragma once

#include "ErrorReport.h"
#include "JoinWindow.h"
#include "OfficeSuite.h"

namespace tessaly {

struct JoinOptions {
    /// Open the target and the input files without windows of their own; for runs that
    /// nobody watches.
    bool HiddenDocuments = false;
};

/// What one run left behind.
struct JoinResult {
    /// False when a run was already going and this one did nothing.
    bool Ran = false;
    /// The joined document, open in the suite; empty when it could not be created.
    SuiteRef TargetDocument;
    /// Number of failed steps the run reported.
    int Failures = 0;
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
    OfficeSuite& suite_;
    JoinWindow& window_;
    ErrorReport& report_;
    JoinOptions options_;
    bool joinRunning_ = false;
};

/// Removes a sheet by name; any failure is ignored.
void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName);

/// The progress bar's value as position `i` of `count` starts.
int ProgressValue(int i, int count);

}  // namespace tessaly
