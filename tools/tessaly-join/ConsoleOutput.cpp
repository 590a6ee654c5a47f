/*
 * Builds the text the join command writes to the console: counts with thousands separators, file
 * names made safe for a terminal, the summary line and the "tessaly-join: …" failure lines.
 * ConsoleReport sends an error report to the stream as one such line, as a full report, or not at
 * all, depending on its style. ConsoleJoinWindow turns the run's callbacks into progress and
 * failure lines. It flushes after each line.
 */
#include "tools/tessaly-join/ConsoleOutput.h"

#include <algorithm>

#include "base/Contact.h"
#include "engine/FileUrl.h"

namespace tessaly {

// Groups the digits of the magnitude and puts the sign back afterwards. For example, -60132 gives
// "60132", a comma is inserted at index 2 to make "60,132", and the result is "-60,132".
QString WithThousands(qint64 number) {
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

namespace {

// Characters that would break a line or turn the text around it on a terminal.
bool Unprintable(char32_t c) {
    // Covers C0 controls, DEL and C1 controls, the Arabic letter mark, the left-to-right and
    // right-to-left marks, the line and paragraph separators, the embedding and override controls
    // (U+202A–U+202E) and the isolates (U+2066–U+2069).
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// One unprintable character as the shell's $'...' writes it: \n, \t, ..., or its UTF-8 bytes
// in octal.
QString Escaped(char32_t c) {
    // The named escapes are tried first. Any other character becomes one \ooo per UTF-8 byte, so
    // U+2028 gives \342\200\250.
    static const std::pair<char32_t, const char*> named[] = {
        {U'\a', "\\a"}, {U'\b', "\\b"}, {U'\t', "\\t"}, {U'\n', "\\n"},
        {U'\v', "\\v"}, {U'\f', "\\f"}, {U'\r', "\\r"},
    };
    for (const auto& [character, escape] : named) {
        if (c == character) return QLatin1String(escape);
    }
    QString octal;
    // The byte goes through unsigned char so that bytes of 0x80 and above are formatted as 200–377
    // rather than as negative numbers. Each byte is padded to three octal digits.
    for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
        octal += QStringLiteral("\\%1").arg(uint(static_cast<unsigned char>(byte)), 3, 8,
                                            QLatin1Char('0'));
    return octal;
}

}  // namespace

QString ShellQuoted(const QString& text) {
    const QList<uint> characters = text.toUcs4();
    // When nothing needs escaping, the text comes back unchanged, without any quotes.
    if (std::none_of(characters.begin(), characters.end(),
                     [](uint c) { return Unprintable(char32_t(c)); })) {
        return text;
    }
    // 'a'$'\n''b': the printable runs in single quotes, the others in $'...'.
    QString quoted;
    // At most one of these flags is true at a time, and opening one kind of run closes the other.
    // For example, "a\nb" becomes 'a', then $'\n', then 'b'.
    bool inDollar = false;
    bool inQuotes = false;
    for (const uint u : characters) {
        const char32_t c = char32_t(u);
        if (Unprintable(c)) {
            if (inQuotes) quoted += QLatin1Char('\'');
            inQuotes = false;
            if (!inDollar) quoted += QStringLiteral("$'");
            inDollar = true;
            quoted += Escaped(c);
            continue;
        }
        if (inDollar) quoted += QLatin1Char('\'');
        inDollar = false;
        if (!inQuotes) quoted += QLatin1Char('\'');
        inQuotes = true;
        // A single quote inside a quoted run closes the run, adds an escaped quote, and reopens
        // the run.
        quoted += c == '\'' ? QStringLiteral("'\\''") : QString::fromUcs4(&c, 1);
    }
    // Closes whichever run is still open at the end.
    if (inQuotes || inDollar) quoted += QLatin1Char('\'');
    return quoted;
}

// Only a count of exactly 1 takes the singular, so 0 gives "0 files".
QString Counted(qint64 count, const char* one, const char* many) {
    return WithThousands(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString SummaryLine(const JoinTotals& totals) {
    QString line =
        QStringLiteral("joined %1 of %2 (%3, %4)")
            .arg(WithThousands(totals.Joined), Counted(totals.Files, "file", "files"),
                 Counted(totals.Sheets, "sheet", "sheets"), Counted(totals.Rows, "row", "rows"));
    // The failed and skipped parts are added only when their counts are above zero.
    if (totals.Failed > 0) line += QStringLiteral("; %1 failed").arg(WithThousands(totals.Failed));
    if (totals.Skipped > 0)
        line += QStringLiteral("; %1 skipped").arg(WithThousands(totals.Skipped));
    return line;
}

QString FailureLine(const QString& path, const QString& reason) {
    // A reason may name files too.
    const QString shown = ShellQuoted(reason);
    // An empty path leaves out the "PATH: " part. Both the path and the reason are shell-quoted.
    return path.isEmpty() ? QStringLiteral("tessaly-join: %1\n").arg(shown)
                          : QStringLiteral("tessaly-join: %1: %2\n").arg(ShellQuoted(path), shown);
}

QString NotJoinedLine(const QStringList& paths) {
    constexpr qsizetype Shown = 3;
    QStringList names;
    // Names at most the first three files by their file name only. For 298 paths the line ends
    // with " and 295 more".
    for (qsizetype i = 0; i < paths.size() && i < Shown; ++i)
        names << ShellQuoted(FileNameFromPath(paths.at(i)));
    QString list = names.join(QStringLiteral(", "));
    if (paths.size() > Shown)
        list += QStringLiteral(" and %1 more").arg(WithThousands(paths.size() - Shown));
    return QStringLiteral("tessaly-join: %1 not joined: %2\n")
        .arg(Counted(paths.size(), "file", "files"), list);
}

void ConsoleReport::Report(const QString& location, int step, const QString& description) {
    // The None style returns before the flush, so it writes nothing at all.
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

// Flushing after every write keeps the lines in the order they happen.
void ConsoleJoinWindow::Line(const QString& text) {
    out_ << text;
    out_.flush();
}

void ConsoleJoinWindow::FileStarts(int position, const QString& path) {
    // Quiet mode drops only these progress lines; failures are still written.
    if (quiet_) return;
    Line(QStringLiteral("[%1/%2] Processing: %3\n")
             .arg(position)
             .arg(ListCount())
             .arg(ShellQuoted(FileNameFromPath(path))));
}

void ConsoleJoinWindow::FileFinished(const InputOutcome& outcome) {
    if (verbose_) return;
    for (const QString& problem : outcome.Problems) Line(FailureLine(outcome.Path, problem));
}

void ConsoleJoinWindow::RunProblem(const QString& reason) {
    if (!verbose_) Line(FailureLine({}, reason));
}

// The files that were not joined are not listed here.
void ConsoleJoinWindow::RunEnded(const QString& reason,
                                 const std::vector<InputOutcome>& /*notJoined*/) {
    // The end of the run is no file's failure; the files it left are listed after the summary.
    if (!verbose_) Line(FailureLine({}, reason));
}

void ConsoleJoinWindow::ShowNotice(const QString& text) { Line(text + QLatin1Char('\n')); }

}  // namespace tessaly
