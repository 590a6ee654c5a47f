#pragma once

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <mutex>

namespace tessaly {

/// One process of the office suite that we started, as our own child in a session (and so a
/// process group) of its own. Safe to end from another thread while it is being waited for.
class SofficeProcess {
public:
    struct Options {
        /// The process is ours alone: it is killed when we die, and everything it creates (its
        /// pipe, its profile, the files it saves) is readable by this user only. Otherwise it
        /// outlives us and keeps our umask.
        bool Private = false;
        /// "NAME=value" entries added to (or replacing those of) our environment.
        QStringList Environment;
    };

    SofficeProcess() = default;
    /// Ends the process group unless it was kept.
    ~SofficeProcess();
    SofficeProcess(const SofficeProcess&) = delete;
    SofficeProcess& operator=(const SofficeProcess&) = delete;

    /// Starts `program` with `arguments`. A process started before is forgotten first (ended
    /// unless kept). Throws RunTimeError when it cannot start.
    void Start(const QString& program, const QStringList& arguments, const Options& options);

    /// True while the process has not exited; sets `exitCode` once it has (128 + signal for a
    /// process ended by a signal). Never waits.
    bool Running(int* exitCode = nullptr);

    /// Waits up to `graceMs` for the process to exit, then ends its process group: SIGTERM,
    /// and SIGKILL when that is not enough. A kept process is only forgotten.
    void Stop(int graceMs);

    /// Sends `signal` to the process group while the process has not been reaped. Safe from
    /// any thread.
    void Signal(int signal);

    /// The process is the user's from now on: Stop and the destructor leave it running.
    void Keep();

    bool Started() const;
    /// The process id, which is also its process group id; -1 when none was started.
    pid_t Id() const;

private:
    bool RunningLocked(int* exitCode);

    mutable std::mutex mutex_;
    pid_t pid_ = -1;
    bool exited_ = false;
    bool kept_ = false;
    int exitCode_ = 0;
};

}  // namespace tessaly
