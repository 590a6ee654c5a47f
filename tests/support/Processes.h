#pragma once

#include <QByteArray>
#include <QList>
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

}  // namespace tessaly::test
