#include <unistd.h>

#include <QCoreApplication>
#include <QTextStream>
#include <atomic>
#include <cstdio>

#include "tools/tessaly-join/JoinCommand.h"
#include "uno/UnoSession.h"

namespace {
std::atomic<int> interruptedBy{0};
tessaly::OutputGate outputGate;
}  // namespace

int main(int argc, char* argv[]) {
    // An interrupt ends the private suite; the call waiting on it comes back as a lost
    // connection, the run unwinds and cleans up after the suite, and we exit as interrupted.
    // With no session yet there is nothing to clean up, and a second interrupt does not wait.
    // Once the output is in place the run has done what it was asked: its own status stands.
    tessaly::TakeInterrupts([](int signal, int sessions) {
        if (outputGate.Interrupt(signal)) return;
        if (interruptedBy.exchange(signal) != 0 || sessions == 0) _exit(128 + signal);
    });
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessaly-join"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = tessaly::RunJoinCommand(QCoreApplication::arguments(), out, err, &outputGate);
    out.flush();
    err.flush();
    if (const int signal = interruptedBy.load(); signal != 0) return 128 + signal;
    return code;
}
