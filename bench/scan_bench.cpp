// What a folder walk costs on the real disk: CollectFolderTreeFiles over a tree, every file
// matched ("*.*"), with the yield doing nothing or running Qt's event loop. run-scan-bench.sh
// makes the tree and sets the figures beside find's.

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "base/ReportLocations.h"
#include "bench/CountingReport.h"
#include "scan/FolderScan.h"
#include "scan/RealFileSystem.h"

using namespace tessaly;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// The processor time this process has used so far, in ms: unlike the wall clock, it does not
// grow when other programs take the processor.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's peak resident set so far, in kB.
long PeakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int Usage() {
    err << "Usage: tessaly_scan_bench [--rounds N] [--yield none|events] FOLDER\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
    bool processEvents = false;
    QString folder;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--rounds") && !args.isEmpty()) {
            rounds = std::max(1, args.takeFirst().toInt());
        } else if (arg == QLatin1String("--yield") && !args.isEmpty()) {
            const QString yield = args.takeFirst();
            if (yield != QLatin1String("none") && yield != QLatin1String("events")) return Usage();
            processEvents = yield == QLatin1String("events");
        } else if (folder.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            folder = arg;
        } else {
            return Usage();
        }
    }
    if (folder.isEmpty()) return Usage();

    const long peakBefore = PeakKb();
    RealFileSystem files;
    CountingReport report(err);
    ScanContext context{files, report, [processEvents] {
                            if (processEvents) QCoreApplication::processEvents();
                        }};
    std::vector<double> times;
    std::vector<double> cpuTimes;
    qsizetype found = 0;
    for (int round = 0; round < rounds; ++round) {
        // The paths are kept, as the file list keeps them.
        QStringList paths;
        GuardedSteps steps(report, Location::PushButton4Click);
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = CpuMs();
        CollectFolderTreeFiles(context, steps, folder, QStringLiteral("*.*"),
                               [&](const QString& path) { paths << path; });
        cpuTimes.push_back(CpuMs() - cpuStart);
        times.push_back(timer.nsecsElapsed() / 1e6);
        found = paths.size();
    }
    out << "files " << found << "\n"
        << "yield " << (processEvents ? "events" : "none") << "\n"
        << "rounds " << rounds << "\n"
        << "median ms " << QString::number(Median(times), 'f', 1) << "\n"
        << "fastest ms " << QString::number(*std::min_element(times.begin(), times.end()), 'f', 1)
        << "\n"
        << "median cpu ms " << QString::number(Median(cpuTimes), 'f', 1) << "\n"
        << "peak kB before walk " << peakBefore << "\n"
        << "peak kB " << PeakKb() << "\n"
        << "failures " << report.Count() << "\n";
    return report.Count() == 0 ? 0 : 1;
}
