#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

namespace tessaly::test {

/// One running process as /proc shows it.
struct ProcessInfo {
    int Pid = 0;
    /// Its state letter ('Z' once it has ended but is not yet reaped), parent and group.
    char State = 0;
    int Parent = 0;
    int Group = 0;
    /// Its arguments, the program first.
    QList<QByteArray> Arguments;
    /// Its environment, one "NAME=value" an entry; empty for a process of another user.
    QList<QByteArray> Environment;
};

/// The ids of the running processes for which `matches` is true.
QList<int> FindProcesses(const std::function<bool(const ProcessInfo&)>& matches);

/// The processes whose command line holds the text.
QList<int> ProcessesWhoseCommandLineHolds(const QString& text);

/// The processes whose parent is `pid`.
QList<int> ChildProcessesOf(int pid);

/// The processes of a process group that have not ended (zombies count as ended).
QList<int> LiveProcessesInGroup(pid_t group);

/// Waits, within a generous bound, until `done` is true; gives whether it came true.
template <typename Condition>
bool WaitUntil(Condition&& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QThread::msleep(10);
    }
    return true;
}

/// What a running suite holds in the file system: the sockets it listens on and its
/// temporary folder.
struct SuiteTraces {
    pid_t Pid = -1;
    QStringList Sockets;
    QString TemporaryFolder;

    /// Those of them that are still there.
    QStringList StillThere() const;
};

/// The traces of the suite whose command line holds `fragment`, read while it runs.
SuiteTraces TracesOfSuite(const QString& fragment);

}  // namespace tessaly::test
