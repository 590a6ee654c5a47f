#pragma once

// The connection to the office suite, for the suite's own C++ API. Only the UNO
// implementation and tests that build documents through the suite include this.

#include <com/sun/star/uno/XComponentContext.hpp>

#include <QElapsedTimer>
#include <memory>

#include "OfficeSuite.h"
#include "SofficeProcess.h"
#include "SuiteSettings.h"

namespace tessaly {

class UnoSession {
public:
    explicit UnoSession(SuiteSettings settings);
    ~UnoSession();

    /// The suite's component context: connects, starting the suite when nothing answers.
    /// Throws RunTimeError when the suite cannot be reached in time.
    css::uno::Reference<css::uno::XComponentContext> Context();

    /// True when a suite answers now; never starts one.
    bool Answers();

    /// Closes the connection. Ends our private suite; ends the user's suite only when we
    /// started it and no document is left open in it.
    void Shutdown();

    /// Called when a call found the connection gone.
    void ConnectionLost();

    const SuiteSettings& Settings() const { return settings_; }

private:
    css::uno::Reference<css::uno::XComponentContext> TryConnect();
    /// True when the connection we hold still answers; drops it when it does not.
    bool ConnectionAnswers();
    void StartSuite();
    void PrepareKeptProfile();

    SuiteSettings settings_;
    css::uno::Reference<css::uno::XComponentContext> remote_;
    SofficeProcess process_;
    bool lost_ = false;
    bool startedHere_ = false;
    QElapsedTimer sinceChecked_;
};

/// The suite's own object behind one of ours; empty when there is none.
css::uno::Reference<css::uno::XInterface> UnoObjectOf(const SuiteRef& ref);

/// The local UNO runtime, bootstrapped once for the process.
css::uno::Reference<css::uno::XComponentContext> LocalUnoContext();

}  // namespace tessaly
