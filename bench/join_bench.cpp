// How much the join costs on top of what the suite needs anyway to open and close the same
// files. Both sides run in one private headless suite, so starting the suite, the profile and
// the connection are paid once and weigh on neither side.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include "engine/UnoOfficeSuite.h"
#include "engine/UnoSession.h"
#include "engine/UnwatchedJoinWindow.h"

using namespace tessaly;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

double SecondsSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

double BareLoadAndClose(OfficeSuite& suite, const QStringList& files) {
    const SuiteRef desktop = Desktop(suite);
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) suite.Close(OpenHidden(suite, desktop, file), 0);
    return SecondsSince(timer);
}

struct JoinRound {
    double Seconds = 0;
    // Saving is no part of the join, but every user of tessaly-join waits for it too.
    double SaveSeconds = -1;
    int Failures = 0;
    qint64 JoinedRows = -1;
};

JoinRound TimedJoin(UnoOfficeSuite& suite, const QStringList& files, const QString& savedAs) {
    // Nobody watches a benchmark: progress goes nowhere, and the list never changes.
    UnwatchedJoinWindow window(files);
    CountingReport report(err);
    JoinRun run(suite, window, report, JoinOptions{.HiddenDocuments = true});
    QElapsedTimer timer;
    timer.start();
    const JoinResult result = run.Run();
    JoinRound round{.Seconds = SecondsSince(timer), .Failures = report.Count()};
    if (result.TargetDocument) {
        timer.restart();
        suite.storeToURL(result.TargetDocument, FileUrlFromPath(savedAs), QStringLiteral("calc8"),
                         {});
        round.SaveSeconds = SecondsSince(timer);
        round.JoinedRows =
            UsedRows(suite, suite.getByIndex(suite.Sheets(result.TargetDocument), 0));
        suite.Close(result.TargetDocument, 0);
    }
    return round;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The suite is a child of ours; its memory is where the documents live, so its growth from
// round to round is worth seeing.
QString SuiteMemory() {
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromLatin1(status.readAll()).split(QLatin1Char('\n'));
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

int Usage() {
    err << "Usage: tessaly_join_bench [--rounds N] [--profile FOLDER] FILE...\n"
           "Times opening and closing FILEs against joining them, in one private headless suite.\n";
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int rounds = 3;
    QString profileFolder;
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--rounds") && hasValue) {
            rounds = arguments.at(++i).toInt();
        } else if (a == QLatin1String("--profile") && hasValue) {
            profileFolder = arguments.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            return Usage();
        } else {
            files << QFileInfo(a).absoluteFilePath();
        }
    }
    if (files.isEmpty() || rounds < 1) return Usage();

    QTemporaryDir temporaryProfile;
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-bench-%1").arg(getuid()));
    settings.ProfileFolder = profileFolder.isEmpty() ? temporaryProfile.path() : profileFolder;
    const auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);

    const QTemporaryDir output;
    std::vector<double> bare, joined, saved;
    int failures = 0;
    std::vector<qint64> joinedRows;
    Census census;
    try {
        QElapsedTimer start;
        start.start();
        session->Context();
        out << QStringLiteral("suite started in %1 s\n").arg(SecondsSince(start), 0, 'f', 2);

        // The first document pays for loading the spreadsheet module and its filters.
        start.restart();
        suite.Close(OpenHidden(suite, Desktop(suite), files.first()), 0);
        out << QStringLiteral("first document opened and closed in %1 s\n")
                   .arg(SecondsSince(start), 0, 'f', 2);
        out.flush();

        for (int r = 1; r <= rounds; ++r) {
            bare.push_back(BareLoadAndClose(suite, files));
            const JoinRound round =
                TimedJoin(suite, files, output.filePath(QStringLiteral("joined.ods")));
            joined.push_back(round.Seconds);
            saved.push_back(round.SaveSeconds);
            failures += round.Failures;
            joinedRows.push_back(round.JoinedRows);
            out << QStringLiteral(
                       "round %1: bare %2 s, join %3 s (save %4 s), %5 failures, %6 joined rows; "
                       "%7\n")
                       .arg(r)
                       .arg(bare.back(), 0, 'f', 2)
                       .arg(round.Seconds, 0, 'f', 2)
                       .arg(round.SaveSeconds, 0, 'f', 2)
                       .arg(round.Failures)
                       .arg(round.JoinedRows)
                       .arg(SuiteMemory());
            out.flush();
        }
        census = CountForJoin(suite, files);
    } catch (const RunTimeError& e) {
        err << "tessaly_join_bench: " << e.Description() << "\n";
        return 1;
    }
    session->Shutdown();

    const double bareMedian = Median(bare), joinMedian = Median(joined);
    const bool allRowsJoined = std::all_of(joinedRows.begin(), joinedRows.end(),
                                           [&](qint64 rows) { return rows == census.Rows; });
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
        << QStringLiteral("save as .ods      %1 s (median, not part of the join)\n")
               .arg(Median(saved), 0, 'f', 2)
        << QStringLiteral("join failures     %1 (all rounds)\n").arg(failures);
    out.flush();
    // A benchmark of a run that skipped work or lost rows measures the wrong thing.
    return failures == 0 && allRowsJoined ? 0 : 1;
}
