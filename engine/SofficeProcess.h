#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace tessaly {

/// One process of the office suite that we started.
class SofficeProcess {
public:
    SofficeProcess() = default;
    ~SofficeProcess();
    SofficeProcess(const SofficeProcess&) = delete;
    SofficeProcess& operator=(const SofficeProcess&) = delete;

    /// Starts `program` with `arguments` in a process group of its own. An owned process is
    /// killed when we die, and everything it creates (its pipe, its profile, the files it
    /// saves) is readable by this user only; a detached one outlives us and keeps our umask.
    /// Throws RunTimeError when it cannot start.
    void Start(const QString& program, const QStringList& arguments, bool detached);

    /// True while the owned process has not exited; sets `exitCode` once it has.
    bool Running(int* exitCode = nullptr);

    /// Waits up to `graceMs` for the owned process to exit, then ends its process group.
    void Stop(int graceMs);

    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = 0;
};

}  // namespace tessaly
