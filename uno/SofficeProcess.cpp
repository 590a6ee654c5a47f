#include "uno/SofficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/RunTimeError.h"

extern char** environ;

namespace tessaly {

namespace {

// Whatever we hold open without close-on-exec (a descriptor another thread opened a moment
// ago, one a library made) would live on in the suite, and outlive us in a suite that is
// kept. Async-signal-safe: `openMax` is read before the fork.
void CloseDescriptorsAboveStandard(long openMax) {
    if (close_range(3, ~0U, 0) == 0) return;
    // Kernels before 5.9 have no close_range.
    for (long fd = 3; fd < openMax; ++fd) close(int(fd));
}

void ExecChild(char* const* argv, char* const* envp, bool isPrivate, pid_t parent, long openMax) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    // We ignore SIGPIPE and may hold interrupts back; the suite must not inherit either.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGPIPE, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (isPrivate) {
        // The suite's pipe is a socket that anybody with write access may connect to and
        // then drive the suite: keep it, and the rest, to this user.
        umask(077);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
    }
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    CloseDescriptorsAboveStandard(openMax);
    execve(argv[0], argv, envp);
    _exit(127);
}

QByteArray NameOf(const QByteArray& entry) { return entry.left(entry.indexOf('=')); }

// Zombies do not count: nobody may be there to reap the ones that lost their parent.
bool GroupHasLiveMembers(pid_t group) {
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        QFile stat(processes.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The fields after the name, which may hold spaces and brackets: state, ppid, pgrp.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 3 && fields[2].toInt() == group && fields[0] != "Z") return true;
    }
    return false;
}

}  // namespace

SofficeProcess::~SofficeProcess() {
    if (Started()) Stop(0);
}

void SofficeProcess::Start(const QString& program, const QStringList& arguments,
                           const Options& options) {
    if (Started()) Stop(0);

    // Everything the child needs is made before the fork: it may only make safe calls.
    std::vector<QByteArray> argStorage;
    argStorage.push_back(program.toLocal8Bit());
    for (const QString& a : arguments) argStorage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : argStorage) argv.push_back(s.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envStorage;
    for (const QString& entry : options.Environment) envStorage.push_back(entry.toLocal8Bit());
    const std::size_t added = envStorage.size();
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const QByteArray entry(*e);
        bool replaced = false;
        for (std::size_t i = 0; i < added && !replaced; ++i)
            replaced = NameOf(envStorage[i]) == NameOf(entry);
        if (!replaced) envStorage.push_back(entry);
    }
    std::vector<char*> envp;
    for (QByteArray& s : envStorage) envp.push_back(s.data());
    envp.push_back(nullptr);

    const long openMax = sysconf(_SC_OPEN_MAX);

    std::lock_guard<std::mutex> lock(mutex_);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw RunTimeError(QStringLiteral("Could not start the office suite: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (pid == 0) ExecChild(argv.data(), envp.data(), options.Private, parent, openMax);
    pid_ = pid;
    exited_ = false;
    kept_ = false;
    exitCode_ = 0;
}

bool SofficeProcess::RunningLocked(int* exitCode) {
    if (pid_ <= 0) return false;
    if (!exited_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (r < 0 && errno == ECHILD) {
            // Reaped by someone else: it is gone all the same.
            exited_ = true;
            exitCode_ = 0;
        }
    }
    if (exited_ && exitCode) *exitCode = exitCode_;
    return !exited_;
}

bool SofficeProcess::Running(int* exitCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    return RunningLocked(exitCode);
}

void SofficeProcess::Signal(int signal) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unreaped child keeps its process group id from being reused. A child that has not
    // yet made its group is reached directly.
    if (pid_ > 0 && !exited_ && kill(-pid_, signal) != 0 && errno == ESRCH) kill(pid_, signal);
}

void SofficeProcess::Keep() {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_ = true;
}

bool SofficeProcess::Started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pid_ > 0;
}

pid_t SofficeProcess::Id() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pid_;
}

void SofficeProcess::Stop(int graceMs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pid_ <= 0) return;
        if (kept_) {
            // The user's suite; if it has ended, it is reaped now rather than left a zombie.
            RunningLocked(nullptr);
            pid_ = -1;
            return;
        }
    }
    QElapsedTimer timer;
    timer.start();
    while (Running() && timer.elapsed() < graceMs) QThread::msleep(20);
    if (Running()) {
        Signal(SIGTERM);
        timer.restart();
        while (Running() && timer.elapsed() < 5000) QThread::msleep(20);
    }
    while (Running()) {
        Signal(SIGKILL);
        QThread::msleep(10);
    }
    // What the leader started (the children of a start script, the helpers the suite runs)
    // goes with it, and is waited for: nothing may write into the suite's folders once they
    // are cleaned up.
    const pid_t group = Id();
    timer.restart();
    do {
        kill(-group, SIGKILL);
        if (!GroupHasLiveMembers(group)) break;
        QThread::msleep(10);
    } while (timer.elapsed() < 2000);
    std::lock_guard<std::mutex> lock(mutex_);
    pid_ = -1;
    exited_ = false;
}

}  // namespace tessaly
