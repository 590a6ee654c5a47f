// How much the join costs on top of what the suite needs anyway to open and close the same
// files. Both sides run in one private headless suite, so starting the suite, the profile and
// the connection are paid once and weigh on neither side.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench/CountingReport.h"
#include "bench/JoinCensus.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "engine/SheetAppender.h"
#include "engine/UnwatchedJoinWindow.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"

using namespace tessaly;

namespace {

// Results go to standard output; failure reports and errors go to standard error.
QTextStream out(stdout);
QTextStream err(stderr);

// nsecsElapsed counts nanoseconds, so 1.5e9 of them give 1.5 seconds.
double SecondsSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// The baseline every join is compared with: each file is only opened hidden and closed again.
double BareLoadAndClose(OfficeSuite& suite, const QStringList& files) {
    // The desktop is fetched before the timer starts, so its cost is not counted.
    const SuiteRef desktop = Desktop(suite);
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) suite.Close(OpenHidden(suite, desktop, file), 0);
    return SecondsSince(timer);
}

// SaveSeconds and JoinedRows keep -1 when the join produced no target document.
struct JoinRound {
    double Seconds = 0;
    // Saving is no part of the join, but every user of tessaly-join waits for it too.
    double SaveSeconds = -1;
    int Failures = 0;
    qint64 JoinedRows = -1;
};

// Only the join itself is timed; the save and the row count come afterwards and do not add to
// Seconds.
JoinRound TimedJoin(UnoOfficeSuite& suite, const QStringList& files, const QString& savedAs,
                    const JoinOptions& options) {
    // Nobody watches a benchmark: progress goes nowhere, and the list never changes.
    UnwatchedJoinWindow window(files);
    CountingReport report(err);
    JoinRun run(suite, window, report, options);
    QElapsedTimer timer;
    timer.start();
    const JoinResult result = run.Run();
    JoinRound round{.Seconds = SecondsSince(timer), .Failures = report.Count()};
    if (result.TargetDocument) {
        timer.restart();
        // The save gets its own timer, restarted here, and "calc8" is the filter name for the .ods
        // format.
        suite.storeToURL(result.TargetDocument, FileUrlFromPath(savedAs), QStringLiteral("calc8"),
                         {});
        round.SaveSeconds = SecondsSince(timer);
        // The rows are counted on the joined document's first sheet, from A1 to the end of its
        // used area.
        round.JoinedRows =
            UsedRows(suite, suite.getByIndex(suite.Sheets(result.TargetDocument), 0));
        // Closing the joined document keeps it from piling up in the suite from round to round.
        suite.Close(result.TargetDocument, 0);
    }
    return round;
}

// The vector is taken by value, so sorting leaves the caller's order alone. {3,1,2} gives 2;
// {4,1,3,2} gives (2+3)/2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// "median (min to max)", the way every figure is quoted on a shared, noisy machine.
QString Spread(const std::vector<double>& values, double scale = 1.0, int decimals = 2) {
    // scale turns seconds into other units; with 0.5 s and a scale of 20, the text reads "10.0" at
    // one decimal.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("%1 (%2 to %3)")
        .arg(Median(values) * scale, 0, 'f', decimals)
        .arg(*low * scale, 0, 'f', decimals)
        .arg(*high * scale, 0, 'f', decimals);
}

// The suite is a child of ours; its memory is where the documents live, so its growth from
// round to round is worth seeing.
QString SuiteMemory() {
    // Scans every process folder in /proc for a soffice.bin whose parent is this process, so only
    // a suite started as our own child is found.
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        // Entries that are not processes, or that ended meanwhile, have no readable status and are
        // skipped.
        if (!status.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'));
        // Returns the text after the first colon with its spaces simplified, so "VmRSS:   812344
        // kB" gives "812344 kB".
        auto field = [&](const char* name) {
            for (const QString& line : lines) {
                if (line.startsWith(QLatin1String(name))) {
                    return line.section(QLatin1Char(':'), 1).simplified();
                }
            }
            return QString();
        };
        if (field("Name:") == QLatin1String("soffice.bin") && field("PPid:") == self) {
            return QStringLiteral("suite RSS %1, peak %2").arg(field("VmRSS:"), field("VmHWM:"));
        }
    }
    return QStringLiteral("suite memory unknown");
}

// Exit code 2 sets a usage error apart from code 1, a run that failed.
int Usage() {
    err << "Usage: tessaly_join_bench [--rounds N] [--profile FOLDER]\n"
           "                          [--program TESSALY_JOIN --cache FOLDER] FILE...\n"
           "Times opening and closing FILEs against joining them, in one private headless suite.\n"
           "With --program, then also times that tessaly-join end to end (its suite profile kept\n"
           "in FOLDER) against what no join can avoid: a suite's start, the bare open and close\n"
           "of the same files, and one save of the joined document, in interleaved rounds.\n";
    return 2;
}

// The sheet-mover library is looked for beside this executable; the text is empty when no file is
// there.
QString SheetMoverBesideUs() {
    const QString library =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tessaly-sheet-mover.so");
    return QFileInfo(library).isFile() ? library : QString();
}

// The pipe's name includes the user's id. ProfileKept is set true here, but main overrides it for
// its own suite.
SuiteSettings PrivateSuite(const QString& profileFolder) {
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-bench-%1").arg(getuid()));
    settings.ProfileFolder = profileFolder;
    settings.ProfileKept = true;
    settings.SheetMoverLibrary = SheetMoverBesideUs();
    return settings;
}

// tessaly-join as a user runs it: a process of its own, its kept profile, its save.
double TimedProgram(const QString& program, const QString& cache, const QStringList& files,
                    const QString& output) {
    // The program runs with XDG_CACHE_HOME pointed at the cache folder, where its kept profile
    // lives. Its output is discarded, and the time includes starting the process.
    QProcess join;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    join.setProcessEnvironment(environment);
    join.setStandardOutputFile(QProcess::nullDevice());
    join.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    join.start(program, QStringList{QStringLiteral("-o"), output} + files);
    // Waits without limit. A crash or a nonzero exit throws, and main then ends with code 1.
    if (!join.waitForFinished(-1) || join.exitStatus() != QProcess::NormalExit ||
        join.exitCode() != 0) {
        throw RunTimeError(QStringLiteral("%1 failed (exit %2)").arg(program).arg(join.exitCode()));
    }
    return SecondsSince(timer);
}

// What no join can avoid: starting the suite, opening and closing every file, and saving the
// joined document once (joined here untimed, by the same sheet mover).
double TimedFloor(const QString& profileFolder, const QStringList& files, const QString& output) {
    // A fresh session each time, so every floor pays a suite start of its own, as tessaly-join
    // does.
    const auto session = std::make_shared<UnoSession>(PrivateSuite(profileFolder));
    UnoOfficeSuite suite(session);
    QElapsedTimer timer;
    timer.start();
    // Timing this call is how the suite's start is measured; main's "suite started" figure is
    // taken the same way.
    session->Context();
    double seconds = SecondsSince(timer);
    seconds += BareLoadAndClose(suite, files);
    // The join runs but only its save time is added, since a save is what no join can avoid.
    seconds +=
        TimedJoin(suite, files, output, JoinOptions{.HiddenDocuments = true, .UseSheetMover = true})
            .SaveSeconds;
    // Shut down so that the next pair starts with no suite running.
    session->Shutdown();
    return seconds;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    QString profileFolder, program, cache;
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    // An option whose value is missing falls through to the '-' test and gives the usage text;
    // "--rounds" given last, for one, does.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--rounds") && hasValue) {
            // A value that is not a number gives 0, which the check below rejects.
            rounds = arguments.at(++i).toInt();
        } else if (a == QLatin1String("--profile") && hasValue) {
            profileFolder = arguments.at(++i);
        } else if (a == QLatin1String("--program") && hasValue) {
            program = arguments.at(++i);
        } else if (a == QLatin1String("--cache") && hasValue) {
            cache = arguments.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            return Usage();
        } else {
            // Files are made absolute before they are turned into URLs for the suite.
            files << QFileInfo(a).absoluteFilePath();
        }
    }
    // --program and --cache come together or not at all.
    if (files.isEmpty() || rounds < 1 || program.isEmpty() != cache.isEmpty()) return Usage();

    // Without --profile, a temporary profile is used and removed on exit, so it is not marked as
    // kept.
    QTemporaryDir temporaryProfile;
    SuiteSettings settings =
        PrivateSuite(profileFolder.isEmpty() ? temporaryProfile.path() : profileFolder);
    settings.ProfileKept = !profileFolder.isEmpty();
    const auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);

    // Holds the joined files and the floor's profile; all of them are removed when main returns.
    const QTemporaryDir output;
    // Each round times the bare open and close, then the join by the view's cursor moves (the
    // window's road), then the sheet mover of tessaly-join, so drift weighs on all alike.
    std::vector<double> bare, joined, byMover, saved, viewAboveBare, moverAboveBare, windowRoad,
        windowOverCursor;
    int failures = 0;
    std::vector<qint64> joinedRows;
    Census census;
    try {
        QElapsedTimer start;
        start.start();
        // The first call starts the suite, so this figure is the start-up cost.
        session->Context();
        out << QStringLiteral("suite started in %1 s\n").arg(SecondsSince(start), 0, 'f', 2);

        // The first document pays for loading the spreadsheet module and its filters.
        start.restart();
        // A warm-up outside the rounds, so no round pays for loading the spreadsheet module.
        suite.Close(OpenHidden(suite, Desktop(suite), files.first()), 0);
        out << QStringLiteral("first document opened and closed in %1 s\n")
                   .arg(SecondsSince(start), 0, 'f', 2);
        out.flush();

        for (int r = 1; r <= rounds; ++r) {
            bare.push_back(BareLoadAndClose(suite, files));
            // Every join of every round overwrites the same file.
            const QString joinedPath = output.filePath(QStringLiteral("joined.ods"));
            const JoinRound view =
                TimedJoin(suite, files, joinedPath, JoinOptions{.HiddenDocuments = true});
            const JoinRound fast =
                TimedJoin(suite, files, joinedPath,
                          JoinOptions{.HiddenDocuments = true, .UseSheetMover = true});
            // The window's own: the joined document shown, the files read hidden.
            const JoinRound shown =
                TimedJoin(suite, files, joinedPath, JoinOptions{.HiddenInputs = true});
            windowRoad.push_back(shown.Seconds);
            // The window's road divided by the cursor join of the same round, so drift between
            // rounds cancels out.
            windowOverCursor.push_back(shown.Seconds / view.Seconds);
            failures += shown.Failures;
            joined.push_back(view.Seconds);
            byMover.push_back(fast.Seconds);
            saved.push_back(fast.SaveSeconds);
            // Each join is set against this round's own bare time.
            viewAboveBare.push_back(view.Seconds - bare.back());
            moverAboveBare.push_back(fast.Seconds - bare.back());
            failures += view.Failures + fast.Failures;
            // Two row counts are kept per round, the cursor join's and the mover's; the window's
            // road is not checked.
            joinedRows.push_back(view.JoinedRows);
            joinedRows.push_back(fast.JoinedRows);
            // The last .arg fills %10, which sits mid-text: Qt replaces the lowest placeholder
            // first and reads %10 as one number, so the nine args before it take %1 to %9.
            out << QStringLiteral(
                       "round %1: bare %2 s, join %3 s, mover join %4 s (save %5 s), window's "
                       "road %10 s, %6 failures, %7 and %8 joined rows; %9\n")
                       .arg(r)
                       .arg(bare.back(), 0, 'f', 2)
                       .arg(view.Seconds, 0, 'f', 2)
                       .arg(fast.Seconds, 0, 'f', 2)
                       .arg(fast.SaveSeconds, 0, 'f', 2)
                       .arg(view.Failures + fast.Failures)
                       .arg(view.JoinedRows)
                       .arg(fast.JoinedRows)
                       .arg(SuiteMemory())
                       .arg(shown.Seconds, 0, 'f', 2);
            out.flush();
        }
        // The census runs after the rounds in the same suite, so it adds no time to them.
        census = CountForJoin(suite, files);
    } catch (const RunTimeError& e) {
        err << "tessaly_join_bench: " << e.Description() << "\n";
        return 1;
    }
    // The private suite is shut down before the end-to-end runs, so it does not run beside them.
    session->Shutdown();

    // End to end, tessaly-join against the floor, each pair in turn; the first pair warms both
    // kept profiles and is not counted.
    std::vector<double> programSeconds, floorSeconds, ratios;
    if (!program.isEmpty()) {
        try {
            const QString floorProfile = output.filePath(QStringLiteral("floor-profile"));
            const QString endToEnd = output.filePath(QStringLiteral("end-to-end.ods"));
            // Runs rounds + 1 pairs, and pair 0 only warms up; with rounds 3, four pairs run and
            // three are counted.
            for (int r = 0; r <= rounds; ++r) {
                const double joinSeconds = TimedProgram(program, cache, files, endToEnd);
                // The floor saves to the same path the program wrote, overwriting it.
                const double floor = TimedFloor(floorProfile, files, endToEnd);
                if (r == 0) continue;
                programSeconds.push_back(joinSeconds);
                floorSeconds.push_back(floor);
                ratios.push_back(joinSeconds / floor);
                out << QStringLiteral("end to end %1: tessaly-join %2 s, floor %3 s, ratio %4\n")
                           .arg(r)
                           .arg(joinSeconds, 0, 'f', 2)
                           .arg(floor, 0, 'f', 2)
                           .arg(ratios.back(), 0, 'f', 3);
                out.flush();
            }
        } catch (const RunTimeError& e) {
            err << "tessaly_join_bench: " << e.Description() << "\n";
            return 1;
        }
    }

    const double bareMedian = Median(bare), joinMedian = Median(joined);
    // 1000 turns seconds into milliseconds, spread over the sheets; with 40 sheets, 0.8 s above
    // bare is 20 ms per sheet. max(1, …) keeps a count of zero from dividing.
    const double perSheet = 1000.0 / std::max(1, census.Sheets);
    // Every recorded count must match the census; a -1 from a join without a target fails the
    // check.
    const bool allRowsJoined = std::all_of(joinedRows.begin(), joinedRows.end(),
                                           [&](qint64 rows) { return rows == census.Rows; });
    // Medians come first, then spreads quoted as median (min to max).
    out << "\n"
        << QStringLiteral("files             %1\n").arg(files.size())
        << QStringLiteral("sheets            %1\n").arg(census.Sheets)
        << QStringLiteral("rows              %1 (%2)\n")
               .arg(census.Rows)
               .arg(allRowsJoined ? QStringLiteral("all in the joined sheet of every round")
                                  : QStringLiteral("NOT all in the joined sheet of every round"))
        << QStringLiteral("rounds            %1\n").arg(rounds)
        << QStringLiteral("bare open+close   %1 s (median)\n").arg(bareMedian, 0, 'f', 2)
        << QStringLiteral("join              %1 s (median)\n").arg(joinMedian, 0, 'f', 2)
        << QStringLiteral("join / bare       %1\n").arg(joinMedian / bareMedian, 0, 'f', 2)
        << QStringLiteral("mover join        %1 s (median)\n").arg(Median(byMover), 0, 'f', 2)
        << QStringLiteral("mover join / bare %1\n").arg(Median(byMover) / bareMedian, 0, 'f', 2)
        << QStringLiteral("window's road     %1 s (median)\n").arg(Median(windowRoad), 0, 'f', 2)
        << QStringLiteral("window's road / cursor road %1 (round by round)\n")
               .arg(Spread(windowOverCursor, 1.0, 2))
        << QStringLiteral(
               "per sheet above the bare open+close, ms: view's road %1; sheet mover %2\n")
               .arg(Spread(viewAboveBare, perSheet, 1), Spread(moverAboveBare, perSheet, 1))
        << QStringLiteral("save as .ods      %1 s (median, not part of the join)\n")
               .arg(Median(saved), 0, 'f', 2)
        << QStringLiteral("join failures     %1 (all rounds)\n").arg(failures);
    // Printed only when --program was given, since only then are ratios collected.
    if (!ratios.empty()) {
        out << QStringLiteral("tessaly-join end to end      %1 s\n").arg(Spread(programSeconds))
            << QStringLiteral("floor: start + bare + save   %1 s\n").arg(Spread(floorSeconds))
            << QStringLiteral("tessaly-join / floor         %1 (pair by pair)\n")
                   .arg(Spread(ratios, 1.0, 3));
    }
    // Flushed before the exit code is chosen, so the summary is complete even when the run counts
    // as failed.
    out.flush();
    // A benchmark of a run that skipped work or lost rows measures the wrong thing.
    return failures == 0 && allRowsJoined ? 0 : 1;
}
