#pragma once

// The connection to the office suite, for the suite's own C++ API: the UNO implementation, the
// programs that choose which suite they reach (the window, tessaly-join, the benchmark), and the
// tests that build documents through the suite include this. It brings the interrupts and the
// suite's pipe with it, since every program that holds a session takes interrupts and names
// its suite's pipe.

#include <sys/types.h>

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/OfficeSuite.h"
#include "uno/Interrupts.h"
#include "uno/SofficeProcess.h"
#include "uno/SuitePipe.h"
#include "uno/SuiteSettings.h"

class QTemporaryDir;

namespace tessaly {

class CallWatchdog;

/// No office suite is installed: there is nothing to start.
class SuiteNotInstalledError : public SuiteLostError {
public:
    using SuiteLostError::SuiteLostError;
};

/// One connection to the office suite, which it starts when needed. Used from one thread;
/// only Interrupt may be called from others.
class UnoSession {
public:
    explicit UnoSession(SuiteSettings settings);
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    /// The suite's component context: connects, starting the suite when nothing answers.
    /// Throws SuiteNotInstalledError when there is no suite to start, and SuiteLostError when
    /// the suite cannot be used: it did not start or answer in time, its pipe is not ours, the
    /// connection was lost, or the session was interrupted.
    css::uno::Reference<css::uno::XComponentContext> Context();

    /// True when a suite answers now; never starts one, nor connects to a pipe not ours.
    bool Answers();

    /// True while the connection we hold still answers; never connects. A call that failed
    /// asks this to tell a lost suite from a failed call.
    bool StillConnected();

    /// The error for a call, in `operation`, that found the connection gone: says why.
    SuiteLostError LostError(const QString& operation = {}) const;

    /// Closes the connection. Ends our private suite and removes what it left in the
    /// temporary folders; ends the user's suite only when we started it (not when our start
    /// handed the pipe to a suite started by hand) and no document is left open in it.
    void Shutdown();

    /// Gives up at once; safe from any thread. The connection is cut (a call waiting on the
    /// suite comes back), a suite that ends with us is killed, and every later call fails.
    void Interrupt();

    const SuiteSettings& Settings() const { return settings_; }

    /// While it lives, the calls into the suite are bounded: when they have taken longer than
    /// the limit (CallTimeoutMs unless given), the connection is cut, which releases the call
    /// that waits, and a suite that ends with us is killed. Limits nest; an inner one gives
    /// the outer one a fresh start when it ends. Costs no thread per call.
    class CallLimit {
    public:
        explicit CallLimit(UnoSession& session);
        CallLimit(UnoSession& session, int limitMs);
        ~CallLimit();
        CallLimit(const CallLimit&) = delete;
        CallLimit& operator=(const CallLimit&) = delete;

    private:
        UnoSession& session_;
        int previousMs_;
    };

private:
    enum class Attempt { Connected, NothingThere, NoAnswer };
    struct LeftFile {
        QString Path;
        dev_t Device;
        ino_t Inode;
    };

    /// True when the connection answered a moment ago, and is trusted without asking.
    bool CheckedMomentAgo() const;
    /// Connects to a suite that is already there; false when there is none. Throws when it
    /// does not answer, or when our private suite was lost.
    bool ConnectToRunningSuite();
    /// Starts the suite and waits for it to answer; ends it again when it never does.
    void StartAndConnect();
    void WaitForStartedSuite();
    /// A start program that has ended: started again when it asked to be, a failure unless
    /// it handed our pipe to a suite that runs already.
    void RestartOrFailWhenEnded();
    Attempt TryConnect(int limitMs);
    /// True when the connection we hold still answers; drops it when it does not.
    bool ConnectionAnswers();
    void DropConnection();
    /// Disposes the bridge we hold; `forget` drops it as well. Safe from any thread.
    void CutBridge(bool forget);
    void StartSuite();
    void PrepareKeptProfile();
    /// On the watchdog's thread: a call took longer than `limitMs`.
    void GiveUp(int limitMs);
    /// A private suite, or one we started that has never answered.
    bool EndsWithUs() const;
    void ThrowIfInterrupted();
    void NoteSuiteFiles(const std::optional<LeftFile>& pipe);
    void RemoveSuiteFiles();

    SuiteSettings settings_;
    css::uno::Reference<css::uno::XComponentContext> remote_;
    SofficeProcess process_;
    QString soffice_;
    std::unique_ptr<QTemporaryDir> suiteTemp_;
    std::vector<LeftFile> suiteFiles_;
    bool lost_ = false;
    std::atomic<bool> startedHere_{false};
    std::atomic<bool> answered_{false};
    std::atomic<bool> interrupted_{false};
    std::atomic<int> timedOutMs_{0};
    QElapsedTimer sinceChecked_;
    // The bridge that the watchdog and Interrupt cut, from their threads.
    std::mutex bridgeMutex_;
    css::uno::Reference<css::lang::XComponent> bridge_;
    std::unique_ptr<CallWatchdog> watchdog_;
};

/// The suite's own object behind one of ours; empty when there is none.
css::uno::Reference<css::uno::XInterface> UnoObjectOf(const SuiteRef& ref);

/// The local UNO runtime, bootstrapped once for the process. From then on SIGPIPE is ignored:
/// a suite that goes away is a lost connection, never the end of the program.
css::uno::Reference<css::uno::XComponentContext> LocalUnoContext();

}  // namespace tessaly
