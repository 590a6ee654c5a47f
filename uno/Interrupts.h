#pragma once

#include <functional>

namespace tessaly {

class UnoSession;

/// Interrupts every session of the process (see UnoSession::Interrupt), and every session
/// made later; gives how many there were.
int InterruptSessions();

/// From now on SIGINT, SIGTERM and SIGHUP interrupt every session, on a thread of their own,
/// which then calls `interrupted` with the signal and the number of sessions interrupted.
/// Called once, early in main.
void TakeInterrupts(std::function<void(int signal, int sessions)> interrupted);

/// Puts a new session on the list that interrupts reach; true when it comes interrupted already.
bool ListSession(UnoSession& session);

/// Takes an ending session off the list that interrupts reach.
void UnlistSession(UnoSession& session);

}  // namespace tessaly
