#include "tests/support/Processes.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace tessaly::test {

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The NUL-separated entries of a /proc file, without the empty one after the last NUL.
QList<QByteArray> Entries(const QByteArray& content) {
    QList<QByteArray> entries = content.split('\0');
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

}  // namespace tessaly::test
