#include "engine/JoinOutcome.h"

#include <algorithm>

#include "engine/FileUrl.h"

namespace tessaly {

QStringList JoinResult::NotJoined() const {
    QStringList paths;
    const auto ended = std::find_if(Inputs.begin(), Inputs.end(),
                                    [](const InputOutcome& input) { return input.EndedRun; });
    for (auto input = ended; input != Inputs.end(); ++input) paths << input->Path;
    return paths;
}

QString RunSummary(const JoinResult& result) {
    int joined = 0;
    int skipped = 0;
    QStringList failed;
    qint64 sheets = 0;
    qint64 rows = 0;
    for (const InputOutcome& input : result.Inputs) {
        switch (input.Result) {
            case InputOutcome::Status::Joined:
                ++joined;
                break;
            case InputOutcome::Status::Skipped:
                ++skipped;
                break;
            case InputOutcome::Status::Failed:
                failed << FileNameFromPath(input.Path);
                break;
        }
        sheets += qint64(input.Blocks.size());
        for (const PlacedBlock& block : input.Blocks) rows += block.Rows;
    }
    const auto counted = [](qint64 n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString line = QStringLiteral("%1 of %2 joined, %3 failed, %4 skipped (%5, %6).")
                       .arg(joined)
                       .arg(counted(qint64(result.Inputs.size()), "file", "files"))
                       .arg(failed.size())
                       .arg(skipped)
                       .arg(counted(sheets, "sheet", "sheets"), counted(rows, "row", "rows"));
    if (!failed.isEmpty()) {
        constexpr qsizetype Shown = 10;
        QString names = QStringList(failed.mid(0, Shown)).join(QStringLiteral(", "));
        if (failed.size() > Shown)
            names += QStringLiteral(" and %1 more").arg(failed.size() - Shown);
        line += QStringLiteral(" Failed: %1.").arg(names);
    }
    return line;
}

}  // namespace tessaly
