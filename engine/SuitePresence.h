#pragma once

#include <QString>

namespace tessaly {

/// What an attempt to reach the office suite came to.
struct SuitePresence {
    enum class State {
        Reachable,
        /// There is no suite to start.
        NotInstalled,
        /// A suite was found but cannot be used: it did not start or answer in time, or what
        /// answers on its pipe is not ours.
        NotAnswering,
    };
    State Found = State::NotInstalled;
    /// Why it cannot be used, naming what was found.
    QString Reason;
};

}  // namespace tessaly
