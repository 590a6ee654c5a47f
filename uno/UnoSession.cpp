#include "uno/UnoSession.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/ConnectionSetupException.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cstdlib>
#include <rtl/bootstrap.hxx>

#include "base/RunTimeError.h"
#include "uno/CallWatchdog.h"
#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly {

namespace {

// soffice.bin asks to be started again after it has set up a new profile.
constexpr int RestartRequested = 81;

QString Seconds(int ms) {
    const int seconds = (ms + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace

UnoSession::CallLimit::CallLimit(UnoSession& session)
    : CallLimit(session, session.settings_.CallTimeoutMs) {}

UnoSession::CallLimit::CallLimit(UnoSession& session, int limitMs)
    : session_(session), previousMs_(0) {
    // An interrupt may have come between two calls, or while the connection was being made.
    session.ThrowIfInterrupted();
    previousMs_ = session.watchdog_->Arm(limitMs);
}

UnoSession::CallLimit::~CallLimit() { session_.watchdog_->Disarm(previousMs_); }

uno::Reference<uno::XComponentContext> LocalUnoContext() {
    static const uno::Reference<uno::XComponentContext> context = [] {
        // Writing to a suite that has gone away raises SIGPIPE, which would end the program
        // without a word; the write fails instead, and the bridge reports the loss.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
        // The runtime finds the suite's types and services through the suite's fundamental ini
        // file; unorc alone lacks the office types. The variable is set among the runtime's
        // own bootstrap values: the environment, which other threads may be reading, is left
        // alone.
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            ToOUString(QStringLiteral(
                                "vnd.sun.star.pathname:" TESSALY_LO_PROGRAM_DIR "/fundamentalrc")));
        const QUrl unorc = QUrl::fromLocalFile(QStringLiteral(TESSALY_LO_PROGRAM_DIR "/unorc"));
        try {
            return cppu::defaultBootstrap_InitialComponentContext(
                ToOUString(QString::fromLatin1(unorc.toEncoded())));
        } catch (const uno::Exception& e) {
            throw RunTimeError(QStringLiteral("The office suite's runtime could not start: %1")
                                   .arg(ToQString(e.Message)));
        }
    }();
    return context;
}

UnoSession::UnoSession(SuiteSettings settings)
    : settings_(std::move(settings)),
      watchdog_(std::make_unique<CallWatchdog>([this](int limitMs) { GiveUp(limitMs); })) {
    interrupted_ = ListSession(*this);
}

UnoSession::~UnoSession() {
    // Still listed while it shuts down, so that an interrupt meanwhile waits for the clean-up
    // instead of ending the program before it.
    Shutdown();
    UnlistSession(*this);
    watchdog_.reset();
}

bool UnoSession::EndsWithUs() const {
    return settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless ||
           (startedHere_ && !answered_);
}

void UnoSession::CutBridge(bool forget) {
    uno::Reference<lang::XComponent> bridge;
    {
        std::lock_guard<std::mutex> lock(bridgeMutex_);
        bridge = bridge_;
        if (forget) bridge_.clear();
    }
    if (!bridge.is()) return;
    try {
        // Releases a call that waits on the other side with an exception.
        bridge->dispose();
    } catch (const uno::RuntimeException&) {
        // Already cut.
    }
}

void UnoSession::GiveUp(int limitMs) {
    timedOutMs_ = limitMs;
    // Killed first: a suite that is stopped or stuck may not let go of the connection, and
    // cutting it is then all that is left to do.
    if (EndsWithUs()) process_.Signal(SIGKILL);
    CutBridge(false);
}

void UnoSession::Interrupt() {
    interrupted_ = true;
    if (EndsWithUs()) process_.Signal(SIGKILL);
    CutBridge(false);
}

SuiteLostError UnoSession::LostError(const QString& operation) const {
    if (interrupted_)
        return SuiteLostError(
            QStringLiteral("Interrupted: the connection to LibreOffice was closed"));
    if (const int ms = timedOutMs_; ms > 0) {
        return SuiteLostError(
            QStringLiteral("LibreOffice did not answer within %1").arg(Seconds(ms)));
    }
    Q_UNUSED(operation);
    return SuiteLostError(
        QStringLiteral("The office suite has gone away (LibreOffice was closed, or crashed)"));
}

void UnoSession::ThrowIfInterrupted() {
    if (interrupted_) throw LostError();
}

void UnoSession::DropConnection() {
    if (remote_.is()) lost_ = true;
    remote_.clear();
    sinceChecked_.invalidate();
    CutBridge(true);
}

UnoSession::Attempt UnoSession::TryConnect(int limitMs) {
    const QString path = SuitePipePath(settings_.PipeName);
    const std::optional<PipeFile> before = CheckSuitePipe(path);
    if (!before) return Attempt::NothingThere;
    const auto local = LocalUnoContext();
    uno::Reference<connection::XConnection> connection;
    try {
        connection = connection::Connector::create(local)->connect(
            ToOUString(QStringLiteral("pipe,name=") + settings_.PipeName));
    } catch (const connection::NoConnectException&) {
        return Attempt::NothingThere;
    } catch (const connection::ConnectionSetupException&) {
        return Attempt::NothingThere;
    }
    // Nothing is sent before it is clear that the socket we reached is still the one checked.
    const std::optional<PipeFile> after = CheckSuitePipe(path);
    if (!after || after->Device != before->Device || after->Inode != before->Inode) {
        connection->close();
        throw SuiteLostError(
            QStringLiteral(
                "LibreOffice's pipe %1 was replaced while connecting to it; it was not used")
                .arg(path));
    }

    DropConnection();
    timedOutMs_ = 0;
    uno::Reference<uno::XComponentContext> context;
    try {
        // The bridge is made here rather than by a URL resolver, so that it is ours to cut
        // when the other side accepts and then never answers.
        const auto bridge =
            bridge::BridgeFactory::create(local)->createBridge({}, "urp", connection, {});
        {
            std::lock_guard<std::mutex> lock(bridgeMutex_);
            bridge_.set(bridge, uno::UNO_QUERY_THROW);
        }
        const CallLimit limit(*this, limitMs);
        context.set(bridge->getInstance("StarOffice.ComponentContext"), uno::UNO_QUERY);
        if (context.is()) context->getServiceManager();
    } catch (const uno::Exception&) {
        context.clear();
    }
    if (!context.is()) {
        const bool timedOut = timedOutMs_ > 0;
        DropConnection();
        lost_ = false;
        return timedOut ? Attempt::NoAnswer : Attempt::NothingThere;
    }
    remote_ = context;
    lost_ = false;
    sinceChecked_.start();
    if (startedHere_ && !answered_) {
        answered_ = true;
        NoteSuiteFiles(LeftFile{path, before->Device, before->Inode});
        // From here on a suite started for the user is the user's.
        if (settings_.SuiteMode == SuiteSettings::Mode::UserSuite) process_.Keep();
    }
    return Attempt::Connected;
}

bool UnoSession::ConnectionAnswers() {
    if (!remote_.is()) return false;
    if (interrupted_ || timedOutMs_ > 0) {
        DropConnection();
        return false;
    }
    try {
        const CallLimit limit(*this, settings_.ConnectTimeoutMs);
        remote_->getServiceManager();
        sinceChecked_.start();
        return true;
    } catch (const uno::Exception&) {
        DropConnection();
        return false;
    } catch (const SuiteLostError&) {
        // Interrupted just now.
        DropConnection();
        return false;
    }
}

bool UnoSession::StillConnected() { return ConnectionAnswers(); }

bool UnoSession::Answers() {
    if (interrupted_) return false;
    if (ConnectionAnswers()) return true;
    try {
        return TryConnect(settings_.ConnectTimeoutMs) == Attempt::Connected;
    } catch (const SuiteLostError&) {
        // A pipe that is not ours answers nothing we would use.
        return false;
    }
}

void UnoSession::StartSuite() {
    soffice_ = settings_.SofficePath.isEmpty() ? FindSoffice() : settings_.SofficePath;
    if (soffice_.isEmpty() || !QFileInfo(soffice_).isFile() ||
        !QFileInfo(soffice_).isExecutable()) {
        throw SuiteNotInstalledError(
            soffice_.isEmpty()
                ? QStringLiteral("LibreOffice is not installed: no \"soffice\" program was found")
                : QStringLiteral("LibreOffice is not installed: there is no program %1")
                      .arg(soffice_));
    }
    QStringList arguments = {
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--accept=pipe,name=%1;urp;").arg(settings_.PipeName),
    };
    startedHere_ = true;
    answered_ = false;
    const auto start = [&](const QString& program, const SofficeProcess::Options& options) {
        try {
            process_.Start(program, arguments, options);
        } catch (const RunTimeError& e) {
            throw SuiteLostError(QStringLiteral("LibreOffice (%1) did not start: %2")
                                     .arg(soffice_, e.Description()));
        }
    };
    if (settings_.SuiteMode == SuiteSettings::Mode::UserSuite) {
        start(soffice_, SofficeProcess::Options{});
        return;
    }
    if (!QDir().mkpath(settings_.ProfileFolder)) {
        throw SuiteLostError(
            QStringLiteral("Could not create the folder %1 for the office suite's profile")
                .arg(settings_.ProfileFolder));
    }
    // The suite's own temporary files (its lu*.tmp folder) go to a folder of ours, removed
    // when we are done, however the suite ended.
    if (!suiteTemp_) {
        suiteTemp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                     QStringLiteral("/tessaly-suite-XXXXXX"));
        if (!suiteTemp_->isValid()) {
            const QString reason = suiteTemp_->errorString();
            suiteTemp_.reset();
            throw SuiteLostError(
                QStringLiteral("Could not create a temporary folder for LibreOffice: %1")
                    .arg(reason));
        }
    }
    arguments << QStringLiteral("--headless") << QStringLiteral("--nolockcheck")
              << QStringLiteral("-env:UserInstallation=%1")
                     .arg(QString::fromLatin1(
                         QUrl::fromLocalFile(settings_.ProfileFolder).toEncoded()));
    // The real program, not its start script, so that the process we own is the suite itself
    // and ends with us.
    const QString binary = QFileInfo(QFileInfo(soffice_).canonicalFilePath()).absolutePath() +
                           QStringLiteral("/soffice.bin");
    SofficeProcess::Options options;
    options.Private = true;
    options.Environment << QStringLiteral("TMPDIR=") + suiteTemp_->path();
    start(QFileInfo(binary).isExecutable() ? binary : soffice_, options);
}

uno::Reference<uno::XComponentContext> UnoSession::Context() {
    ThrowIfInterrupted();
    if (CheckedMomentAgo() || ConnectionAnswers() || ConnectToRunningSuite()) return remote_;
    StartAndConnect();
    return remote_;
}

bool UnoSession::CheckedMomentAgo() const {
    // A join asks for the context several times per sheet; a connection that answered a
    // moment ago is trusted, and a call that finds it gone says so itself.
    return remote_.is() && sinceChecked_.isValid() && sinceChecked_.elapsed() < 1000;
}

bool UnoSession::ConnectToRunningSuite() {
    // A private suite that was lost, or cut off for not answering, is not started again: the
    // documents of the run were in it.
    if (settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless && (lost_ || timedOutMs_ > 0)) {
        throw LostError();
    }
    switch (TryConnect(settings_.ConnectTimeoutMs)) {
        case Attempt::Connected:
            return true;
        case Attempt::NoAnswer:
            throw LostError();
        case Attempt::NothingThere:
            break;
    }
    return false;
}

void UnoSession::StartAndConnect() {
    StartSuite();
    try {
        WaitForStartedSuite();
    } catch (const SuiteLostError&) {
        // A suite we started that never answered is ended, with what it left behind.
        if (!answered_) {
            NoteSuiteFiles(std::nullopt);
            process_.Stop(0);
            RemoveSuiteFiles();
        }
        throw;
    }
}

void UnoSession::WaitForStartedSuite() {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        ThrowIfInterrupted();
        const qint64 left = settings_.StartTimeoutMs - timer.elapsed();
        if (left <= 0) break;
        // A suite that is starting may take the rest of its start time to answer at first.
        const Attempt attempt = TryConnect(int(std::max<qint64>(left, settings_.ConnectTimeoutMs)));
        if (attempt == Attempt::Connected) {
            PrepareKeptProfile();
            return;
        }
        if (attempt == Attempt::NoAnswer) break;
        RestartOrFailWhenEnded();
        QThread::msleep(50);
    }
    throw SuiteLostError(QStringLiteral("LibreOffice (%1) did not answer within %2")
                             .arg(soffice_, Seconds(settings_.StartTimeoutMs)));
}

void UnoSession::RestartOrFailWhenEnded() {
    int exitCode = 0;
    if (process_.Running(&exitCode)) return;
    const bool ours = settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless;
    if (ours && exitCode == RestartRequested) {
        StartSuite();
    } else if (exitCode != 0 || ours) {
        throw SuiteLostError(
            QStringLiteral("LibreOffice (%1) did not start: it stopped with exit code %2")
                .arg(soffice_)
                .arg(exitCode));
    }
    // A start program that ends well has handed our pipe to a suite that already runs; that
    // suite answers on it soon.
}

void UnoSession::PrepareKeptProfile() {
    if (settings_.SuiteMode != SuiteSettings::Mode::PrivateHeadless || !settings_.ProfileKept)
        return;
    const QString marker = settings_.ProfileFolder + QStringLiteral("/.tessaly-prepared");
    if (QFileInfo::exists(marker)) return;
    // The suite finishes setting up a new profile only once a document has been opened in it
    // without "Hidden"; until then every start costs the best part of a second more.
    try {
        const CallLimit limit(*this);
        const uno::Reference<frame::XComponentLoader> loader(
            remote_->getServiceManager()->createInstanceWithContext(
                rtl::OUString("com.sun.star.frame.Desktop"), remote_),
            uno::UNO_QUERY_THROW);
        uno::Sequence<beans::PropertyValue> arguments(1);
        arguments.getArray()[0].Name = "Hidden";
        arguments.getArray()[0].Value <<= false;
        const uno::Reference<util::XCloseable> document(
            loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, arguments),
            uno::UNO_QUERY_THROW);
        document->close(true);
        QFile(marker).open(QIODevice::WriteOnly);
    } catch (const uno::Exception&) {
        // Only a slower start next time.
    }
}

void UnoSession::NoteSuiteFiles(const std::optional<LeftFile>& pipe) {
    if (settings_.SuiteMode != SuiteSettings::Mode::PrivateHeadless || !process_.Started()) return;
    // The suite's pipes are sockets in /tmp, outside the temporary folder we gave it; those it
    // holds now are the ones to remove should it not get to that itself.
    suiteFiles_.clear();
    if (pipe) suiteFiles_.push_back(*pipe);
    for (const QString& path : SocketPathsOfGroup(process_.Id())) {
        if (!QFileInfo(path).fileName().startsWith(QLatin1String("OSL_PIPE_"))) continue;
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0) continue;
        if (!S_ISSOCK(status.st_mode) || status.st_uid != getuid()) continue;
        suiteFiles_.push_back(LeftFile{path, status.st_dev, status.st_ino});
    }
}

void UnoSession::RemoveSuiteFiles() {
    for (const LeftFile& file : suiteFiles_) {
        const QByteArray path = QFile::encodeName(file.Path);
        struct stat status {};
        // Only the very socket the suite had open: a new one under the same name is left be.
        if (lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
            status.st_uid == getuid() && status.st_dev == file.Device &&
            status.st_ino == file.Inode) {
            unlink(path.constData());
        }
    }
    suiteFiles_.clear();
    suiteTemp_.reset();
}

void UnoSession::Shutdown() {
    const bool ours = settings_.SuiteMode == SuiteSettings::Mode::PrivateHeadless;
    // The start program runs as long as the suite it started. One that has ended handed our
    // pipe to a suite that was running already, started by hand on the same profile: the
    // user's, which is left as it is.
    const bool startedSuiteRuns = startedHere_ && process_.Running();
    if (remote_.is() && (ours || startedSuiteRuns) && !interrupted_ && timedOutMs_ == 0) {
        try {
            const CallLimit limit(*this, settings_.ConnectTimeoutMs);
            const auto factory = remote_->getServiceManager();
            const uno::Reference<frame::XDesktop> desktop(
                factory->createInstanceWithContext(rtl::OUString("com.sun.star.frame.Desktop"),
                                                   remote_),
                uno::UNO_QUERY);
            // A suite we started for the user stays while it shows any document.
            const bool idle =
                desktop.is() && !desktop->getComponents()->createEnumeration()->hasMoreElements();
            if (desktop.is() && (ours || idle)) desktop->terminate();
        } catch (const uno::Exception&) {
            // The bridge goes away with the suite; that ends the call.
        } catch (const SuiteLostError&) {
            // Interrupted just now: what ends with us is being ended anyway.
        }
    }
    DropConnection();
    if (ours) {
        process_.Stop(10000);
        RemoveSuiteFiles();
    } else {
        process_.Stop(0);
    }
    // Ended on purpose, not lost: a later call may start a suite again.
    lost_ = false;
    timedOutMs_ = 0;
}

}  // namespace tessaly
