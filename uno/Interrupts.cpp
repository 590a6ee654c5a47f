/*
 * Turns SIGINT, SIGTERM and SIGHUP into an interrupt of every listed session. The signal handler
 * only writes the signal's number into a pipe, and a detached thread reads it and interrupts the
 * sessions under the mutex. The list, the sticky interrupted flag and the pipe are shared by all
 * functions here. TakeInterrupts must run before any signal is expected, because until then the
 * write end is -1.
 */
#include "uno/Interrupts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/RunTimeError.h"
#include "uno/UnoSession.h"

namespace tessaly {

namespace {

std::mutex sessionsMutex;
std::vector<UnoSession*> sessions;
// Once set it is never cleared, so ListSession tells every session made after an interrupt that it
// is interrupted already.
bool sessionsInterrupted = false;

int interruptPipe[2] = {-1, -1};

void OnInterrupt(int signal) {
    // Only a write here: the rest is done on the thread that reads the pipe.
    const int saved = errno;
    // One byte per signal: the reader casts it back and passes it to the callback as the signal
    // number.
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(interruptPipe[1], &number, 1);
    errno = saved;
}

}  // namespace

int InterruptSessions() {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessionsInterrupted = true;
    for (UnoSession* session : sessions) session->Interrupt();
    return int(sessions.size());
}

void TakeInterrupts(std::function<void(int signal, int sessions)> interrupted) {
    if (pipe2(interruptPipe, O_CLOEXEC) != 0) {
        throw RunTimeError(QStringLiteral("Interrupts cannot be taken: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // The write end does not block, so a full pipe makes the handler drop a signal instead of
    // hanging inside it.
    fcntl(interruptPipe[1], F_SETFL, O_NONBLOCK);
    std::thread([interrupted = std::move(interrupted)] {
        for (;;) {
            unsigned char number = 0;
            const ssize_t n = read(interruptPipe[0], &number, 1);
            if (n == 1) {
                interrupted(number, InterruptSessions());
            } else if (n < 0 && errno != EINTR) {
                return;
            }
        }
    }).detach();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes the process's other system calls that a signal interrupts, instead of
    // failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool ListSession(UnoSession& session) {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    sessions.push_back(&session);
    return sessionsInterrupted;
}

void UnlistSession(UnoSession& session) {
    std::lock_guard<std::mutex> lock(sessionsMutex);
    std::erase(sessions, &session);
}

}  // namespace tessaly
