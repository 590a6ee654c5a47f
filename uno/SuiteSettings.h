#pragma once

#include <QString>

namespace tessaly {

/// How the program reaches the office suite.
struct SuiteSettings {
    enum class Mode {
        /// The user's own suite and profile: documents open in windows the user sees. A suite
        /// started here keeps running after the program ends, once it has answered.
        UserSuite,
        /// A suite of our own, headless, with a private profile; stopped when we are done.
        PrivateHeadless,
    };
    Mode SuiteMode = Mode::UserSuite;
    /// Name of the pipe the suite accepts connections on. A private suite's name should be
    /// hard to guess (PrivatePipeName), so that nobody can take it first.
    QString PipeName;
    /// PrivateHeadless only: the folder that holds the private profile.
    QString ProfileFolder;
    /// PrivateHeadless only: the profile is kept for later runs, so it is worth preparing for
    /// fast starts.
    bool ProfileKept = false;
    /// The suite's start program; empty to look for it.
    QString SofficePath;
    /// PrivateHeadless only: the sheet mover library to load into the suite (see
    /// UnoOfficeSuite::HasSheetMover); empty for none.
    QString SheetMoverLibrary;
    /// How long to wait for a suite that is starting.
    int StartTimeoutMs = 60000;
    /// How long a suite that is already there may take to answer our first call after we
    /// connect: whatever holds the pipe may accept and then say nothing.
    int ConnectTimeoutMs = 10000;
    /// How long one call into the suite may take before the suite counts as hung. Generous,
    /// since opening a big file is slow.
    int CallTimeoutMs = 300000;
};

/// The suite's start program ("soffice"), or empty when none is installed.
QString FindSoffice();

}  // namespace tessaly
