/*
 * Reaches an office suite over a named pipe, starting it when nothing answers, and shuts it down.
 * Context is the entry point: a connection checked within the last second is reused; otherwise it
 * is probed again, then reconnected, and failing that the suite is started and polled until it
 * answers or the start timeout passes. A private headless suite runs on its own profile folder as
 * a child process and, once lost, is not restarted; a user suite is started detached. The shared
 * state remote_, sinceChecked_, lost_ and startedHere_ ties these calls together, and
 * LocalUnoContext bootstraps the local runtime that the bridge needs.
 */
#include "UnoSession.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <cstdlib>

#include "RunTimeError.h"
#include "UnoStrings.h"

using namespace css;

namespace tessaly {

namespace {
// soffice.bin asks to be started again after it has set up a new profile.
constexpr int RestartRequested = 81;

// Same pipe name as the --accept argument in StartSuite. It asks the other end for its component
// context.
QString ConnectUrl(const QString& pipeName) {
    return QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipeName);
}
}  // namespace

// Looks first in the build-time program folder, then on PATH for "soffice" and then "libreoffice".
// The first existing executable file wins, and empty lookups are skipped; the result is empty when
// none is found.
QString FindSoffice() {
    const QStringList candidates = {
        QStringLiteral(TESSALY_LO_PROGRAM_DIR "/soffice"),
        QStandardPaths::findExecutable(QStringLiteral("soffice")),
        QStandardPaths::findExecutable(QStringLiteral("libreoffice")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!candidate.isEmpty() && info.isFile() && info.isExecutable()) return candidate;
    }
    return {};
}

// Includes the user id, so different users on one machine use different pipes.
QString UserSuitePipeName() { return QStringLiteral("tessaly-%1").arg(getuid()); }

// Static initialisation runs once per process. If bootstrapping throws, the static stays
// uninitialised and the next call tries again.
uno::Reference<uno::XComponentContext> LocalUnoContext() {
    static const uno::Reference<uno::XComponentContext> context = [] {
        // The runtime finds its type library and services through this variable; without it
        // bootstrapping fails, so the program sets it for itself.
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" TESSALY_LO_PROGRAM_DIR "/fundamentalrc", 1);
        try {
            return cppu::defaultBootstrap_InitialComponentContext();
        } catch (const uno::Exception& e) {
            throw RunTimeError(QStringLiteral("The office suite's runtime could not start: %1")
                                   .arg(ToQString(e.Message)));
        }
    }();
    return context;
}

UnoSession::UnoSession(SuiteSettings settings) : settings_(std::move(settings)) {}

// A destructor must not throw, so shutdown failures are dropped.
UnoSession::~UnoSession() {
    try {
        Shutdown();
    } catch (...) {
    }
}

// Any failure, including the usual NoConnectException when nothing listens on the pipe, gives a
// null reference.
uno::Reference<uno::XComponentContext> UnoSession::TryConnect() {
    try {
        const auto resolver = bridge::UnoUrlResolver::create(LocalUnoContext());
        const auto answer = resolver->resolve(ToOUString(ConnectUrl(settings_.PipeName)));
        return uno::Reference<uno::XComponentContext>(answer, uno::UNO_QUERY);
    } catch (const connection::NoConnectException&) {
        return {};
    } catch (const uno::Exception&) {
        return {};
    }
}

// A cheap remote call serves as the probe. On failure the connection is forgotten, but marking it
// lost is left to the caller.
bool UnoSession::ConnectionAnswers() {
    if (!remote_.is()) return false;
    try {
        remote_->getServiceManager();
        sinceChecked_.start();
        return true;
    } catch (const uno::Exception&) {
        remote_.clear();
        sinceChecked_.invalidate();
        return false;
    }
}

// Unlike Context, this never starts the suite.
bool UnoSession::Answers() {
    if (ConnectionAnswers()) return true;
    remote_ = TryConnect();
    if (remote_.is()) sinceChecked_.start();
    return remote_.is();
}

// lost_ stays set until a start succeeds in Context.
void UnoSession::ConnectionLost() {
    remote_.clear();
    sinceChecked_.invalidate();
    lost_ = true;
}

// In user mode the suite is started detached and remembered as started here, so Shutdown may later
// close it. In private mode it also runs headless on the profile folder, which is passed as a file
// URL.
void UnoSession::StartSuite() {
    const QString soffice = settings_.SofficePath.isEmpty() ? FindSoffice() : settings_.SofficePath;
    if (soffice.isEmpty()) {
        throw RunTimeError(
            QStringLiteral("LibreOffice is not installed: no \"soffice\" program was found"));
    }
    QStringList arguments = {
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--accept=pipe,name=%1;urp;").arg(settings_.PipeName),
    };
    if (settings_.SuiteMode == SuiteSettings::Mode::UserSuite) {
        process_.Start(soffice, arguments, /*detached=*/true);
        startedHere_ = true;
        return;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(settings_.ProfileFolder)) {
        throw RunTimeError(
            QStringLiteral("Could not create the folder %1 for the office suite's profile")
                .arg(settings_.ProfileFolder));
    }
    arguments << QStringLiteral("--headless") << QStringLiteral("--nolockcheck")
              << QStringLiteral("-env:UserInstallation=%1")
                     .arg(QString::fromLatin1(
                         QUrl::fromLocalFile(settings_.ProfileFolder).toEncoded()));
    // The real program, not its start script, so that the process we own is the suite itself
    // and ends with us.
    const QString binary =
        QFileInfo(QFileInfo(soffice).canonicalFilePath()).absolutePath() + QStringLiteral("/soffice.bin");
    process_.Start(QFileInfo(binary).isExecutable() ? binary : soffice, arguments,
                   /*detached=*/false);
}

uno::Reference<uno::XComponentContext> UnoSession::Context() {
    // A join asks for the context several times per sheet; a connection that answered a
    // moment ago is trusted, and a call that finds it gone says so itself.
    if (remote_.is() && sinceChecked_.isValid() && sinceChecked_.elapsed() < 1000) return remote_;
    const bool wasConnected = remote_.is();
    if (ConnectionAnswers()) return remote_;
    // Only a connection that existed and stopped answering counts as lost.
    if (wasConnected) ConnectionLost();
    // A private suite that went away is reported rather than replaced by a fresh one.
    if (lost_ && settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless) {
        throw RunTimeError(QStringLiteral("The office suite has gone away"));
    }
    remote_ = TryConnect();
    if (remote_.is()) {
        sinceChecked_.start();
        return remote_;
    }

    StartSuite();
    QElapsedTimer timer;
    timer.start();
    // Polls every 50 ms. The timer is not reset by a restart, so restarts count against the same
    // timeout, and the message rounds down: 15500 gives "15 seconds".
    while (timer.elapsed() < settings_.StartTimeoutMs) {
        remote_ = TryConnect();
        if (remote_.is()) {
            lost_ = false;
            PrepareKeptProfile();
            sinceChecked_.start();
            return remote_;
        }
        int exitCode = 0;
        if (process_.Started() && !process_.Running(&exitCode)) {
            // Exit code 81 is the one case that starts the suite again; any other exit ends the
            // wait with an error.
            if (exitCode != RestartRequested) {
                process_.Stop(0);
                throw RunTimeError(
                    QStringLiteral("The office suite stopped while starting (exit code %1)")
                        .arg(exitCode));
            }
            process_.Stop(0);
            StartSuite();
        }
        QThread::msleep(50);
    }
    process_.Stop(0);
    throw RunTimeError(QStringLiteral("The office suite did not answer within %1 seconds")
                           .arg(settings_.StartTimeoutMs / 1000));
}

// Runs only for a kept private profile, and only until the marker file exists. On failure no
// marker is written, so the next start tries again; the opened document is closed straight away.
void UnoSession::PrepareKeptProfile() {
    if (settings_.SuiteMode != SuiteSettings::Mode::PrivateHeadless || !settings_.ProfileKept) return;
    const QString marker = settings_.ProfileFolder + QStringLiteral("/.tessaly-prepared");
    if (QFileInfo::exists(marker)) return;
    // The suite finishes setting up a new profile only once a document has been opened in it
    // without "Hidden"; until then every start costs the best part of a second more.
    try {
        const uno::Reference<frame::XComponentLoader> loader(
            remote_->getServiceManager()->createInstanceWithContext(rtl::OUString("com.sun.star.frame.Desktop"),
                                                                   remote_),
            uno::UNO_QUERY_THROW);
        uno::Sequence<beans::PropertyValue> arguments(1);
        arguments.getArray()[0].Name = "Hidden";
        arguments.getArray()[0].Value <<= false;
        const uno::Reference<util::XCloseable> document(
            loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, arguments), uno::UNO_QUERY_THROW);
        document->close(true);
        // Opening for writing creates the empty marker file.
        QFile(marker).open(QIODevice::WriteOnly);
    } catch (const uno::Exception&) {
        // Only a slower start next time.
    }
}

// A private suite is always terminated. A suite started for the user is terminated only when it
// shows no components, and one that was already running is left alone. The connection is always
// dropped, and only a private process is stopped here.
void UnoSession::Shutdown() {
    const bool ours = settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless;
    if (remote_.is() && (ours || startedHere_)) {
        try {
            const auto factory = remote_->getServiceManager();
            const uno::Reference<frame::XDesktop> desktop(
                factory->createInstanceWithContext(rtl::OUString("com.sun.star.frame.Desktop"), remote_),
                uno::UNO_QUERY);
            // A suite we started for the user stays while it shows any document.
            const bool idle = desktop.is() && !desktop->getComponents()->createEnumeration()->hasMoreElements();
            if (desktop.is() && (ours || idle)) desktop->terminate();
        } catch (const uno::Exception&) {
            // The bridge goes away with the suite; that ends the call.
        }
    }
    remote_.clear();
    if (ours) process_.Stop(10000);
}

}  // namespace tessaly
