// The connection to LibreOffice: whom it trusts, how long it waits, and what it leaves behind.
// Real headless suites of their own, stand-ins for a start program that fails, and sockets
// that take the suite's pipe first.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "tests/support/Processes.h"
#include "tests/support/QtPrinting.h"
#include "uno/SofficeProcess.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"

extern char** environ;

using namespace tessaly;
using namespace tessaly::test;

namespace {

constexpr int Forever = 600000;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString PipeArgument(const QString& pipeName) { return "name=" + pipeName + ";"; }

/// A private profile for the whole program, set up once, so that later suites start fast and
/// short limits only ever meet a suite that is already prepared.
QString PreparedProfile() {
    static QTemporaryDir folder;
    static const bool prepared = [] {
        SuiteSettings settings;
        settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
        settings.PipeName = PrivatePipeName("tessaly-session-test");
        settings.ProfileFolder = folder.path();
        settings.ProfileKept = true;
        UnoSession session(settings);
        session.Context();
        return true;
    }();
    Q_UNUSED(prepared);
    return folder.path();
}

SuiteSettings PrivateSuite() {
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.PipeName = PrivatePipeName("tessaly-session-test");
    settings.ProfileFolder = PreparedProfile();
    settings.ProfileKept = true;
    return settings;
}

/// A socket that takes the suite's pipe before the suite does; it accepts nothing itself, so
/// the connections made to it stay pending.
class Squatter {
public:
    explicit Squatter(const QString& path) : path_(QFile::encodeName(path)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.constData(), sizeof(address.sun_path) - 1);
        ::unlink(path_.constData());
        bound_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(fd_, 8) == 0;
    }
    ~Squatter() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.constData());
    }
    bool Bound() const { return bound_; }
    bool GiveTo(uid_t user) const { return ::chown(path_.constData(), user, user) == 0; }

    void WaitForConnection() const {
        pollfd waiting{fd_, POLLIN, 0};
        poll(&waiting, 1, 50);
    }

    /// Accepts, and at once closes, the connections made so far; gives how many there were.
    int PendingConnections() const {
        int count = 0;
        for (;;) {
            const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return count;
            ::close(connection);
            ++count;
        }
    }

private:
    QByteArray path_;
    int fd_ = -1;
    bool bound_ = false;
};

/// The description of the SuiteLostError that the call throws; empty when it throws none.
template <typename Call>
QString LostErrorOf(Call&& call) {
    try {
        call();
    } catch (const SuiteLostError& e) {
        return e.Description();
    }
    return {};
}

/// True when a suite answers on the settings' pipe and opens and closes a new document there.
bool MakesADocument(const SuiteSettings& settings) {
    try {
        UnoSession session(settings);
        const auto context = session.Context();
        const css::uno::Reference<css::frame::XComponentLoader> loader(
            context->getServiceManager()->createInstanceWithContext(
                rtl::OUString("com.sun.star.frame.Desktop"), context),
            css::uno::UNO_QUERY_THROW);
        css::uno::Sequence<css::beans::PropertyValue> hidden(1);
        hidden.getArray()[0].Name = "Hidden";
        hidden.getArray()[0].Value <<= true;
        const css::uno::Reference<css::util::XCloseable> document(
            loader->loadComponentFromURL("private:factory/scalc", "_blank", 0, hidden),
            css::uno::UNO_QUERY_THROW);
        document->close(true);
        return true;
    } catch (const css::uno::Exception&) {
        return false;
    } catch (const RunTimeError&) {
        return false;
    }
}

void WriteScript(const QString& path, const QByteArray& body) {
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

}  // namespace

TEST(LocalUnoRuntime, StartsWithoutWritingTheEnvironment) {
    // Another thread may read the environment at any time: writing it is a race. In a process
    // of its own, so that the runtime has not been started by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto environment = [] {
        std::set<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) entries.insert(*entry);
        return entries;
    };
    EXPECT_EXIT(
        {
            const std::set<std::string> before = environment();
            const bool started = LocalUnoContext().is();
            std::exit(started && environment() == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SuitePipe, OnlyASocketOfOursThatOthersCannotWriteIsUsed) {
    const bool root = getuid() == 0;
    const uid_t nobody = 65534;
    // On the machines the tests run on the user's group is named as the user: a private group.
    const struct {
        const char* name;
        bool socket;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const char* refusal;  // nullptr when the pipe is used
    } cases[] = {
        {"ours, for us alone", true, 0700, getuid(), getgid(), nullptr},
        {"ours, readable by all", true, 0755, getuid(), getgid(), nullptr},
        {"ours, writable by our private group", true, 0770, getuid(), getgid(), nullptr},
        {"writable by every user", true, 0777, getuid(), getgid(), "every user"},
        {"writable by another group", true, 0770, getuid(), nobody, "group"},
        {"another user's", true, 0700, nobody, nobody, "uid 65534"},
        {"not a socket", false, 0600, getuid(), getgid(), "not a socket"},
    };
    QTemporaryDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner != getuid() || c.group != getgid()) && !root) continue;
        const QString path = folder.filePath("pipe");
        std::unique_ptr<Squatter> socket;
        if (c.socket) {
            socket = std::make_unique<Squatter>(path);
            ASSERT_TRUE(socket->Bound());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QByteArray name = QFile::encodeName(path);
        ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
        ASSERT_EQ(::lchown(name.constData(), c.owner, c.group), 0);

        if (c.refusal == nullptr) {
            struct stat status {};
            ASSERT_EQ(::lstat(name.constData(), &status), 0);
            const auto pipe = CheckSuitePipe(path);
            ASSERT_TRUE(pipe.has_value());
            EXPECT_EQ(pipe->Inode, status.st_ino);
        } else {
            const QString refusal = LostErrorOf([&] { CheckSuitePipe(path); });
            EXPECT_TRUE(refusal.contains(path)) << refusal;
            EXPECT_TRUE(refusal.contains(c.refusal)) << refusal;
        }
        socket.reset();
        QFile::remove(path);
    }
    EXPECT_FALSE(CheckSuitePipe(folder.filePath("nothing here")).has_value());
}

class SquattedPipe : public testing::Test {
protected:
    void SetUp() override {
        WriteScript(folder_.filePath("soffice"),
                    "touch '" + QFile::encodeName(Marker()) + "'\nexec sleep 600\n");
        settings_.SuiteMode = SuiteSettings::Mode::UserSuite;
        settings_.PipeName = PrivatePipeName("tessaly-squat-test");
        settings_.SofficePath = folder_.filePath("soffice");
        // Any wait would be a long one.
        settings_.StartTimeoutMs = settings_.ConnectTimeoutMs = settings_.CallTimeoutMs = Forever;
    }
    QString Marker() const { return folder_.filePath("started"); }

    QTemporaryDir folder_;
    SuiteSettings settings_;
};

TEST_F(SquattedPipe, AnotherUsersPipeIsRefusedAtOnceAndNothingIsSentToIt) {
    if (getuid() != 0) GTEST_SKIP() << "making a socket of another user's needs root";
    const QString path = SuitePipePath(settings_.PipeName);
    Squatter squatter(path);
    ASSERT_TRUE(squatter.Bound());
    ASSERT_TRUE(squatter.GiveTo(65534));
    const auto session = std::make_shared<UnoSession>(settings_);

    EXPECT_FALSE(session->Answers());
    const SuitePresence presence = UnoOfficeSuite(session).Reachable();

    EXPECT_EQ(presence.Found, SuitePresence::State::NotAnswering);
    EXPECT_TRUE(presence.Reason.contains(path)) << presence.Reason;
    EXPECT_TRUE(presence.Reason.contains("uid 65534")) << presence.Reason;
    EXPECT_EQ(squatter.PendingConnections(), 0);
    EXPECT_FALSE(QFileInfo::exists(Marker())) << "a suite was started on a pipe that is taken";
}

TEST_F(SquattedPipe, OurOwnPipeThatNeverAnswersIsGivenUpAfterTheConnectLimit) {
    Squatter squatter(SuitePipePath(settings_.PipeName));
    ASSERT_TRUE(squatter.Bound());
    settings_.ConnectTimeoutMs = 500;
    UnoSession session(settings_);

    EXPECT_EQ(LostErrorOf([&] { session.Context(); }),
              "LibreOffice did not answer within 1 second");
    EXPECT_EQ(squatter.PendingConnections(), 1);
    EXPECT_FALSE(QFileInfo::exists(Marker()));
}

TEST_F(SquattedPipe, PipeThatHangsUpAtOnceIsNoSuiteAndNoEndOfTheProgram) {
    // What a suite that dies as we connect does: accept, and close before we have written.
    // Our first write then meets a broken pipe, which must come out as a failed connection.
    Squatter squatter(SuitePipePath(settings_.PipeName));
    ASSERT_TRUE(squatter.Bound());
    std::atomic<bool> done{false};
    std::thread hangUp([&] {
        while (!done) {
            squatter.WaitForConnection();
            squatter.PendingConnections();
        }
    });
    UnoSession session(settings_);

    int answered = 0;
    for (int attempt = 0; attempt < 20; ++attempt) answered += session.Answers();
    done = true;
    hangUp.join();

    EXPECT_EQ(answered, 0);
}

TEST(SofficeProcess, TheSuiteInheritsNoDescriptorButTheStandardOnes) {
    QTemporaryDir folder;
    const QString listing = folder.filePath("descriptors");
    WriteScript(folder.filePath("soffice"),
                "ls /proc/$$/fd > '" + QFile::encodeName(listing) + "'\n");
    // Open without close-on-exec, as a library or another thread may leave one.
    const int leaked = ::fcntl(::open("/dev/null", O_RDONLY), F_DUPFD, 100);
    ASSERT_GE(leaked, 100);
    SofficeProcess process;

    process.Start(folder.filePath("soffice"), {}, {});
    ASSERT_TRUE(WaitUntil([&] { return !process.Running(); }));
    ::close(leaked);

    const QList<QByteArray> descriptors = ReadAll(listing).simplified().split(' ');
    EXPECT_TRUE(descriptors.contains("0") && descriptors.contains("2"))
        << ReadAll(listing).toStdString();
    EXPECT_FALSE(descriptors.contains(QByteArray::number(leaked)))
        << ReadAll(listing).toStdString();
}

TEST(SofficeProcess, StopEndsTheWholeGroupUnlessTheProcessWasKept) {
    QTemporaryDir folder;
    const QString helper = folder.filePath("helper");
    // A start program that shrugs off SIGTERM, and a helper it started that does the same.
    WriteScript(folder.filePath("soffice"), "trap '' TERM\nsleep 600 &\necho $! > '" +
                                                QFile::encodeName(helper) +
                                                "'\nwhile :; do sleep 1; done\n");
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept" : "ours");
        QFile::remove(helper);
        SofficeProcess process;
        process.Start(folder.filePath("soffice"), {}, {});
        const pid_t group = process.Id();
        ASSERT_TRUE(WaitUntil([&] { return ReadAll(helper).trimmed().toInt() > 0; }));
        const int helperPid = ReadAll(helper).trimmed().toInt();
        if (kept) process.Keep();

        process.Stop(0);

        EXPECT_FALSE(process.Started());
        if (kept) {
            EXPECT_TRUE(LiveProcessesInGroup(group).contains(group));
            EXPECT_TRUE(LiveProcessesInGroup(group).contains(helperPid));
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
        } else {
            EXPECT_TRUE(LiveProcessesInGroup(group).isEmpty());
        }
    }
}

TEST(SuiteStart, StartProgramThatFailsSaysWhatHappened) {
    QTemporaryDir folder;
    const QString groupFile = folder.filePath("group");
    const struct {
        const char* name;
        QByteArray script;  // empty: there is no start program
        int startLimitMs;
        SuitePresence::State found;
        QString reason;
    } cases[] = {
        {"stops with an error", "exit 1\n", Forever, SuitePresence::State::NotAnswering,
         "LibreOffice (" + folder.filePath("stops with an error") +
             ") did not start: it stopped with exit code 1"},
        {"hangs", "echo $$ > '" + QFile::encodeName(groupFile) + "'\nsleep 600\n", 1000,
         SuitePresence::State::NotAnswering,
         "LibreOffice (" + folder.filePath("hangs") + ") did not answer within 1 second"},
        {"missing",
         {},
         Forever,
         SuitePresence::State::NotInstalled,
         "LibreOffice is not installed: there is no program " + folder.filePath("missing")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.script.isEmpty()) WriteScript(folder.filePath(c.name), c.script);
        SuiteSettings settings;
        settings.SuiteMode = SuiteSettings::Mode::UserSuite;
        settings.PipeName = PrivatePipeName("tessaly-start-test");
        settings.SofficePath = folder.filePath(c.name);
        settings.StartTimeoutMs = c.startLimitMs;

        const SuitePresence presence =
            UnoOfficeSuite(std::make_shared<UnoSession>(settings)).Reachable();

        EXPECT_EQ(presence.Found, c.found);
        EXPECT_EQ(presence.Reason, c.reason);
    }
    // The start program that never answered was ended, with all it had started.
    const pid_t group = ReadAll(groupFile).trimmed().toInt();
    ASSERT_GT(group, 0);
    // Signals take a moment to land; a process that outlived its group's end stays for good.
    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(group).isEmpty(); }));
}

TEST(UserSuite, ASuiteStartedByHandOnTheSameProfileIsLeftRunning) {
    // The user's LibreOffice, started by hand with no document: asked to accept our pipe, it
    // answers on it, and it would look idle to us.
    QTemporaryDir folder;
    // A profile set up already: a new one would have the suite start itself again meanwhile.
    const QString profile =
        "-env:UserInstallation=" + QUrl::fromLocalFile(PreparedProfile()).toString();
    const QStringList byHand = {profile, "--headless", "--nologo", "--norestore"};
    SofficeProcess user;
    user.Start(FindSoffice(), byHand, SofficeProcess::Options{});
    ASSERT_TRUE(WaitUntil([&] { return !SocketPathsOfGroup(user.Id()).isEmpty(); }))
        << "the suite started by hand made no pipe";
    WriteScript(folder.filePath("soffice"), "exec '" + QFile::encodeName(FindSoffice()) + "' '" +
                                                QFile::encodeName(profile) +
                                                "' --headless \"$@\"\n");

    for (const bool suiteByHand : {true, false}) {
        SCOPED_TRACE(suiteByHand ? "started by hand" : "started by us");
        SuiteSettings settings;
        settings.SuiteMode = SuiteSettings::Mode::UserSuite;
        settings.PipeName = PrivatePipeName("tessaly-user-test");
        settings.SofficePath = folder.filePath("soffice");
        if (!suiteByHand) {
            user.Stop(0);
            ASSERT_FALSE(user.Running());
        }
        UnoSession session(settings);
        ASSERT_TRUE(session.Context().is());
        session.Shutdown();

        if (suiteByHand) {
            // Still there, and still making documents: nothing asked it to end.
            SuiteSettings again = settings;
            again.SofficePath = folder.filePath("no start program");
            EXPECT_TRUE(MakesADocument(again));
            EXPECT_TRUE(user.Running());
        } else {
            // A suite we started ourselves, and left idle, is ended.
            EXPECT_TRUE(
                WaitUntil([&] { return TracesOfSuite(PipeArgument(settings.PipeName)).Pid <= 0; }));
        }
    }
}

TEST(PrivateSuite, LeavesNothingBehindWhenItEndsNormally) {
    const SuiteSettings settings = PrivateSuite();
    SuiteTraces traces;
    {
        UnoSession session(settings);
        session.Context();
        traces = TracesOfSuite(PipeArgument(settings.PipeName));
        ASSERT_GT(traces.Pid, 0);
        ASSERT_TRUE(traces.Sockets.contains(SuitePipePath(settings.PipeName))) << traces.Sockets;
        ASSERT_FALSE(traces.TemporaryFolder.isEmpty());
        // The suite's own temporary folder is made in the one it was given.
        EXPECT_FALSE(QDir(traces.TemporaryFolder).entryList({"lu*.tmp"}, QDir::Dirs).isEmpty());
        session.Shutdown();
    }
    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(traces.Pid).isEmpty(); }));
    EXPECT_EQ(traces.StillThere(), QStringList{});
}

TEST(PrivateSuite, SuiteThatAsksToBeStartedAgainIsStartedAgain) {
    // What the suite does after it has made a new profile: it ends with exit code 81.
    QTemporaryDir folder;
    const QByteArray starts = QFile::encodeName(folder.filePath("starts"));
    const QByteArray asked = QFile::encodeName(folder.filePath("asked"));
    const QByteArray suite = QFile::encodeName(
        QFileInfo(QFileInfo(FindSoffice()).canonicalFilePath()).absolutePath() + "/soffice.bin");
    WriteScript(folder.filePath("soffice"), "echo start >> '" + starts + "'\nif [ ! -e '" + asked +
                                                "' ]; then touch '" + asked +
                                                "'; exit 81; fi\nexec '" + suite + "' \"$@\"\n");
    SuiteSettings settings = PrivateSuite();
    settings.SofficePath = folder.filePath("soffice");
    UnoSession session(settings);

    EXPECT_TRUE(session.Context().is());

    EXPECT_EQ(ReadAll(QFile::decodeName(starts)).count("start"), 2);
    session.Shutdown();
}

TEST(PrivateSuite, SuiteThatNeverAnswersIsEndedWithItsTemporaryFolder) {
    QTemporaryDir folder;
    const QByteArray seen = QFile::encodeName(folder.filePath("seen"));
    // Writes its pid and the temporary folder it was given, starts a helper, and says nothing.
    WriteScript(folder.filePath("soffice"),
                "echo $$ \"$TMPDIR\" > '" + seen + "'\nsleep 600 &\nwhile :; do sleep 1; done\n");
    SuiteSettings settings = PrivateSuite();
    settings.SofficePath = folder.filePath("soffice");
    settings.StartTimeoutMs = 1000;
    UnoSession session(settings);

    EXPECT_EQ(LostErrorOf([&] { session.Context(); }),
              "LibreOffice (" + settings.SofficePath + ") did not answer within 1 second");

    const QList<QByteArray> fields = ReadAll(QFile::decodeName(seen)).simplified().split(' ');
    ASSERT_EQ(fields.size(), 2) << ReadAll(QFile::decodeName(seen)).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(fields[0].toInt()).isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(fields[1])));
}

TEST(PrivateSuite, HungSuiteIsGivenUpAfterTheCallLimitAndEnded) {
    SuiteSettings settings = PrivateSuite();
    settings.CallTimeoutMs = 2000;
    const auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);
    const SuiteRef manager = suite.CreateServiceManager();
    const SuiteTraces traces = TracesOfSuite(PipeArgument(settings.PipeName));
    ASSERT_GT(traces.Pid, 0);
    ASSERT_EQ(::kill(-traces.Pid, SIGSTOP), 0);

    EXPECT_EQ(LostErrorOf([&] { suite.createInstance(manager, "com.sun.star.frame.Desktop"); }),
              "LibreOffice did not answer within 2 seconds");
    // Every later call says so at once, and nothing starts the suite again.
    EXPECT_THROW(suite.CreateServiceManager(), SuiteLostError);
    session->Shutdown();

    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(traces.Pid).isEmpty(); }));
    EXPECT_EQ(traces.StillThere(), QStringList{});
}

TEST(PrivateSuite, SuiteKilledWhileCallsGoOnIsALostConnectionEveryTime) {
    // A suite that is being killed may still accept a connection and then die under the first
    // write to it: that raised SIGPIPE, which ended the program without a word. The program
    // must live on and see a lost connection. The kill falls after a different number of
    // calls each round; after it, the calls go on and the session is asked whether anything
    // answers, which tries to connect again.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const SuiteSettings settings = PrivateSuite();
        const auto session = std::make_shared<UnoSession>(settings);
        UnoOfficeSuite suite(session);
        const SuiteRef manager = suite.CreateServiceManager();
        const SuiteTraces traces = TracesOfSuite(PipeArgument(settings.PipeName));
        ASSERT_GT(traces.Pid, 0);

        for (int call = 0; call < round; ++call)
            suite.createInstance(manager, "com.sun.star.frame.DispatchHelper");
        ::kill(-traces.Pid, SIGKILL);
        int lost = 0;
        int answered = 0;
        for (int call = 0; call < 100; ++call) {
            answered += session->Answers();
            try {
                suite.createInstance(manager, "com.sun.star.frame.DispatchHelper");
            } catch (const SuiteLostError& e) {
                if (++lost == 1) {
                    EXPECT_TRUE(e.Description().contains("gone away")) << e.Description();
                }
            }
        }
        // The first question may still have been answered before the suite died; nothing after.
        EXPECT_LE(answered, 1);
        EXPECT_EQ(lost, 100);
        session->Shutdown();
        EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(traces.Pid).isEmpty(); }));
        EXPECT_EQ(traces.StillThere(), QStringList{});
    }
}
