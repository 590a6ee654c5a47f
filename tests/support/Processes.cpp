/*
 * Finds processes by reading /proc directly. FindProcesses parses each numeric entry's stat,
 * cmdline and environ into a ProcessInfo and keeps the pids that a predicate accepts, and the
 * command-line, parent and group searches are predicates over that data. TracesOfSuite takes the
 * first process whose command line holds a fragment, maps its socket descriptors to Unix socket
 * paths through /proc/net/unix, and reads TMPDIR from its environment; StillThere later checks
 * which of those paths remain.
 */
#include "tests/support/Processes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>

namespace tessaly::test {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be read, such as one of an ended process or another user's environ,
    // yields an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The NUL-separated entries of a /proc file, without the empty one after the last NUL.
QList<QByteArray> Entries(const QByteArray& content) {
    QList<QByteArray> entries = content.split('\0');
    // "a\0b\0" splits into "a", "b" and "", and the trailing empty entry is dropped.
    if (!entries.isEmpty() && entries.last().isEmpty()) entries.removeLast();
    return entries;
}

}  // namespace

QList<int> FindProcesses(const std::function<bool(const ProcessInfo&)>& matches) {
    QList<int> found;
    for (const QString& entry :
         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ProcessInfo process;
        bool number = false;
        process.Pid = entry.toInt(&number);
        if (!number) continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        // "pid (name) state parent group ...": the name may hold spaces and parentheses. A
        // process that ended while it was read is passed over.
        const QByteArray stat = ReadAll(folder + QStringLiteral("/stat"));
        // Searching from the last ')' skips the name whatever it holds, and +2 steps past ") ";
        // for example, "12 (a) b) S 1 12" gives fields "S", "1" and "12". An empty stat yields one
        // empty field and is skipped below.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[0].isEmpty()) continue;
        process.State = fields[0][0];
        process.Parent = fields[1].toInt();
        process.Group = fields[2].toInt();
        process.Arguments = Entries(ReadAll(folder + QStringLiteral("/cmdline")));
        process.Environment = Entries(ReadAll(folder + QStringLiteral("/environ")));
        if (matches(process)) found << process.Pid;
    }
    return found;
}

QList<int> ProcessesWhoseCommandLineHolds(const QString& text) {
    return FindProcesses([&](const ProcessInfo& process) {
        QByteArray commandLine;
        // Arguments are joined with spaces, so a text that spans two arguments, such as "--a b",
        // also matches.
        for (const QByteArray& argument : process.Arguments) commandLine += argument + ' ';
        return QString::fromLocal8Bit(commandLine).contains(text);
    });
}

QList<int> ChildProcessesOf(int pid) {
    return FindProcesses([&](const ProcessInfo& process) { return process.Parent == pid; });
}

QList<int> LiveProcessesInGroup(pid_t group) {
    return FindProcesses(
        [&](const ProcessInfo& process) { return process.Group == group && process.State != 'Z'; });
}

// An empty TemporaryFolder is never checked.
QStringList SuiteTraces::StillThere() const {
    QStringList left;
    for (const QString& path : Sockets) {
        if (QFileInfo::exists(path)) left << path;
    }
    if (!TemporaryFolder.isEmpty() && QFileInfo::exists(TemporaryFolder)) left << TemporaryFolder;
    return left;
}

// When nothing matches, Pid stays -1 and both traces stay empty; when several processes match, the
// first in /proc listing order is used.
SuiteTraces TracesOfSuite(const QString& fragment) {
    SuiteTraces traces;
    const QList<int> pids = ProcessesWhoseCommandLineHolds(fragment);
    if (pids.isEmpty()) return traces;
    traces.Pid = pids.first();
    QSet<QByteArray> inodes;
    QDirIterator descriptors(QStringLiteral("/proc/%1/fd").arg(traces.Pid),
                             QDir::Files | QDir::System);
    while (descriptors.hasNext()) {
        // A socket descriptor's link target reads "socket:[12345]": skipping the 8 characters of
        // "socket:[" and chopping the "]" leaves the inode "12345".
        const QByteArray target = QFile::encodeName(QFile::symLinkTarget(descriptors.next()));
        const qsizetype at = target.indexOf("socket:[");
        if (at >= 0) inodes << target.mid(at + 8).chopped(1);
    }
    for (const QByteArray& line : ReadAll("/proc/net/unix").split('\n')) {
        // simplified collapses the column padding, so field 6 is the inode and field 7 the path;
        // the header line matches no inode, and only paths starting with '/' are kept.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && inodes.contains(fields[6]) && fields[7].startsWith('/')) {
            traces.Sockets << QFile::decodeName(fields[7]);
        }
    }
    for (const QByteArray& entry :
         ReadAll(QStringLiteral("/proc/%1/environ").arg(traces.Pid)).split('\0')) {
        // The last TMPDIR entry wins; without one, TemporaryFolder stays empty.
        if (entry.startsWith("TMPDIR=")) traces.TemporaryFolder = QFile::decodeName(entry.mid(7));
    }
    // The same path can appear on several /proc/net/unix lines.
    traces.Sockets.removeDuplicates();
    return traces;
}

}  // namespace tessaly::test
