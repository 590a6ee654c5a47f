#include "tools/tessaly-join/ConsoleOutput.h"

#include "base/Contact.h"
#include "engine/FileUrl.h"

namespace tessaly {

namespace {

// 60132 as "60,132".
QString WithThousands(qint64 number) {
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString Counted(qint64 count, const char* one, const char* many) {
    return WithThousands(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}  // namespace

QString SummaryLine(const JoinTotals& totals) {
    QString line =
        QStringLiteral("joined %1 of %2 (%3, %4)")
            .arg(WithThousands(totals.Joined), Counted(totals.Files, "file", "files"),
                 Counted(totals.Sheets, "sheet", "sheets"), Counted(totals.Rows, "row", "rows"));
    if (totals.Failed > 0) line += QStringLiteral("; %1 failed").arg(WithThousands(totals.Failed));
    if (totals.Skipped > 0)
        line += QStringLiteral("; %1 skipped").arg(WithThousands(totals.Skipped));
    return line;
}

QString FailureLine(const QString& path, const QString& reason) {
    return path.isEmpty() ? QStringLiteral("tessaly-join: %1\n").arg(reason)
                          : QStringLiteral("tessaly-join: %1: %2\n").arg(path, reason);
}

void ConsoleReport::Report(const QString& location, int step, const QString& description) {
    switch (style_) {
        case Style::None:
            return;
        case Style::Full:
            out_ << QStringLiteral("Application Error: ")
                 << WithDisplayLineBreaks(
                        BuildReportText(description, location, step, SupportEmailAddress))
                 << "\n\n";
            break;
        case Style::Line:
            out_ << FailureLine({}, ReasonText(description));
            break;
    }
    out_.flush();
}

void ConsoleJoinWindow::Line(const QString& text) {
    out_ << text;
    out_.flush();
}

void ConsoleJoinWindow::FileStarts(int position, const QString& path) {
    if (quiet_) return;
    Line(QStringLiteral("[%1/%2] Processing: %3\n")
             .arg(position)
             .arg(ListCount())
             .arg(FileNameFromPath(path)));
}

void ConsoleJoinWindow::FileFinished(const InputOutcome& outcome) {
    if (verbose_) return;
    for (const QString& problem : outcome.Problems) Line(FailureLine(outcome.Path, problem));
}

void ConsoleJoinWindow::RunProblem(const QString& reason) {
    if (!verbose_) Line(FailureLine({}, reason));
}

void ConsoleJoinWindow::RunEnded(const QString& reason,
                                 const std::vector<InputOutcome>& /*notJoined*/) {
    // The end of the run is no file's failure; the files it left are listed after the summary.
    if (!verbose_) Line(FailureLine({}, reason));
}

void ConsoleJoinWindow::ShowNotice(const QString& text) { Line(text + QLatin1Char('\n')); }

}  // namespace tessaly
