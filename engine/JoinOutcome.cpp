/*
 * Works out and words what a join run came to. TotalsOf counts each input's status and the sheets
 * and rows it brought. RunSummary builds one line from those totals plus the failed files' names,
 * which FirstNames shortens. NotJoined lists the paths from the input whose turn ended the run.
 */
#include "engine/JoinOutcome.h"

#include <algorithm>

#include "engine/FileUrl.h"

namespace tessaly {

QStringList JoinResult::NotJoined() const {
    QStringList paths;
    // Only the first input with EndedRun counts. Everything from it on, itself included, is
    // listed, and nothing when no input ended the run.
    const auto ended = std::find_if(Inputs.begin(), Inputs.end(),
                                    [](const InputOutcome& input) { return input.EndedRun; });
    for (auto input = ended; input != Inputs.end(); ++input) paths << input->Path;
    return paths;
}

JoinTotals TotalsOf(const std::vector<InputOutcome>& inputs) {
    JoinTotals totals;
    totals.Files = int(inputs.size());
    for (const InputOutcome& input : inputs) {
        switch (input.Result) {
            case InputOutcome::Status::Joined:
                ++totals.Joined;
                break;
            case InputOutcome::Status::Failed:
                ++totals.Failed;
                break;
            case InputOutcome::Status::Skipped:
                ++totals.Skipped;
                break;
        }
        // Sheets counts each placed block and Rows sums their rows: an input with blocks of 3 and
        // 5 rows adds 2 and 8.
        totals.Sheets += qint64(input.Blocks.size());
        for (const PlacedBlock& block : input.Blocks) totals.Rows += block.Rows;
    }
    return totals;
}

QString FirstNames(const QStringList& names, qsizetype shown, const QString& separator,
                   const QString& beforeMore) {
    QString list = QStringList(names.mid(0, shown)).join(separator);
    // With five names and shown 2: "a, b and 3 more".
    if (names.size() > shown)
        list += beforeMore + QStringLiteral("and %1 more").arg(names.size() - shown);
    return list;
}

QString RunSummary(const JoinResult& result) {
    const JoinTotals totals = TotalsOf(result.Inputs);
    QStringList failed;
    for (const InputOutcome& input : result.Inputs) {
        // Failed files are named by the part after the last slash alone.
        if (input.Result == InputOutcome::Status::Failed) failed << FileNameFromPath(input.Path);
    }
    const auto counted = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString line =
        QStringLiteral("%1 of %2 joined, %3 failed, %4 skipped (%5, %6).")
            .arg(totals.Joined)
            .arg(counted(totals.Files, "file", "files"))
            .arg(totals.Failed)
            .arg(totals.Skipped)
            .arg(counted(totals.Sheets, "sheet", "sheets"), counted(totals.Rows, "row", "rows"));
    if (!failed.isEmpty()) line += QStringLiteral(" Failed: %1.").arg(FirstNames(failed, 10));
    return line;
}

}  // namespace tessaly
