/*
 * Starts the office suite with fork and exec, keeps watch on the owned child with a waitpid that
 * does not block, and ends it by signalling its whole process group. Start builds argv from local
 * 8-bit copies, which must stay alive until exec. A detached start forks twice, so the only child
 * reaped here is the short-lived middle one. Running keeps the exit status once the child is
 * reaped, because waitpid cannot report it a second time. Stop and the destructor rely on that
 * kept status.
 */
#include "SofficeProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <vector>

#include "RunTimeError.h"

namespace tessaly {

namespace {
void ExecChild(const std::vector<char*>& argv, bool detached, pid_t parent) {
    // Only async-signal-safe calls between fork and exec.
    setsid();
    if (!detached) {
        // The suite's pipe is a socket that anybody with write access may connect to and
        // then drive the suite: keep it, and the rest, to this user.
        umask(077);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before the death signal was armed, that signal would never come, so a
        // child that already has a different parent quits instead.
        if (getppid() != parent) _exit(127);
    }
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
    }
    // execv returns only when it fails; _exit skips the atexit handlers and the stdio buffers
    // copied from the parent.
    execv(argv[0], argv.data());
    _exit(127);
}
}  // namespace

SofficeProcess::~SofficeProcess() {
    // A grace of 0 sends SIGTERM to the group at once.
    if (pid_ > 0) Stop(0);
}

void SofficeProcess::Start(const QString& program, const QStringList& arguments, bool detached) {
    // The argv pointers point into these buffers, so storage has to outlive the fork.
    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString& a : arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Taken before the fork so that the child can compare its getppid() against it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw RunTimeError(QStringLiteral("Could not start the office suite: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (pid == 0) {
        if (detached) {
            // A second fork leaves the suite to init, so it is no child of ours to reap.
            const pid_t grandchild = fork();
            // The middle child exits 0, or 127 when the second fork failed, and the parent reaps
            // it below.
            if (grandchild != 0) _exit(grandchild < 0 ? 127 : 0);
        }
        ExecChild(argv, detached, parent);
    }
    if (detached) {
        int status = 0;
        // Retried on EINTR; the suite itself belongs to init and is never a child of ours.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    pid_ = pid;
    exited_ = false;
}

bool SofficeProcess::Running(int* exitCode) {
    if (pid_ <= 0) return false;
    if (!exited_) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            // A child ended by a signal reports 128 plus the signal number, so SIGTERM (15) gives
            // 143.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    if (exited_ && exitCode) *exitCode = exitCode_;
    return !exited_;
}

void SofficeProcess::Stop(int graceMs) {
    if (pid_ <= 0) return;
    QElapsedTimer timer;
    timer.start();
    while (Running() && timer.elapsed() < graceMs) QThread::msleep(20);
    if (Running()) {
        // A negative pid signals the whole group; the child's setsid made pid the group's id.
        kill(-pid_, SIGTERM);
        timer.restart();
        while (Running() && timer.elapsed() < 5000) QThread::msleep(20);
    }
    if (Running()) {
        kill(-pid_, SIGKILL);
        int status = 0;
        // Reaps the killed child so that it does not stay behind as a zombie.
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    exited_ = false;
}

}  // namespace tessaly
