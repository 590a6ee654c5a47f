#pragma once

#include <QString>

namespace tessaly {

/// How the program reaches the office suite.
struct SuiteSettings {
    enum class Mode {
        /// The user's own suite and profile: documents open in windows the user sees. A suite
        /// started here keeps running after the program ends.
        UserSuite,
        /// A suite of our own, headless, with a private profile; stopped when we are done.
        PrivateHeadless,
    };
    Mode SuiteMode = Mode::UserSuite;
    /// Name of the pipe the suite accepts connections on.
    QString PipeName;
    /// PrivateHeadless only: the folder that holds the private profile.
    QString ProfileFolder;
    /// PrivateHeadless only: the profile is kept for later runs, so it is worth preparing for
    /// fast starts.
    bool ProfileKept = false;
    /// The suite's start program; empty to look for it.
    QString SofficePath;
    /// How long to wait for a suite that is starting.
    int StartTimeoutMs = 60000;
};

/// The suite's start program ("soffice"), or empty when none is installed.
QString FindSoffice();

/// The pipe name the desktop program uses for the user's suite.
QString UserSuitePipeName();

}  // namespace tessaly
