// tessaly-join: its command line, and the real program end to end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "tests/support/LoopbackServer.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/Recorders.h"
#include "tools/tessaly-join/JoinCommand.h"
#include "tools/tessaly-join/OutputFile.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Rows = std::vector<QStringList>;

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

/// The permission bits of the file itself, not of a link's target; -1 when there is none.
int ModeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

mode_t CurrentTestUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

TEST(JoinArguments, ParsesOptionsAndKeepsInputOrder) {
    const JoinArguments a =
        ParseJoinArguments({"tessaly-join", "-o", "/out/r.ods", "/in/b.ods", "/in/a.ods"});
    EXPECT_TRUE(a.Error.isEmpty());
    EXPECT_FALSE(a.Visible);
    EXPECT_EQ(a.Output, "/out/r.ods");
    EXPECT_EQ(a.Inputs, (QStringList{"/in/b.ods", "/in/a.ods"}));

    // After "--" nothing is an option; an empty argument stays an input of its own.
    const JoinArguments b = ParseJoinArguments(
        {"tessaly-join", "--visible", "--output=/o.xlsx", "--", "-dash.ods", "", "-o"});
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Output, "/o.xlsx");
    EXPECT_EQ(b.Inputs, (QStringList{QDir::current().absoluteFilePath("-dash.ods"), "",
                                     QDir::current().absoluteFilePath("-o")}));
}

TEST(JoinArguments, RejectsUnusableCommandLines) {
    const std::vector<QStringList> cases = {
        {"tessaly-join"},
        {"tessaly-join", "a.ods"},
        {"tessaly-join", "-o", "out.ods"},
        {"tessaly-join", "a.ods", "-o"},
        {"tessaly-join", "--bogus", "-o", "out.ods", "a.ods"},
        {"tessaly-join", "-e", "", "-o", "out.ods", "a.ods"},
        {"tessaly-join", "-vh"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_FALSE(ParseJoinArguments(arguments).Error.isEmpty())
            << arguments.join(' ').toStdString();
    }
}

TEST(JoinArguments, FormatFollowsTheExtension) {
    EXPECT_EQ(ExportFormatFor("/x/r.ods").FilterName, "calc8");
    EXPECT_EQ(ExportFormatFor("/x/r.XLSX").FilterName, "Calc MS Excel 2007 XML");
    EXPECT_EQ(ExportFormatFor("/x/r.csv").FilterName, "Text - txt - csv (StarCalc)");
    EXPECT_TRUE(ExportFormatFor("/x/r.txt").FilterName.isEmpty());
    EXPECT_TRUE(ExportFormatFor("/x/ods").FilterName.isEmpty());
}

TEST(JoinArguments, FoldersStandForTheirTreesFiles) {
    QTemporaryDir tree;
    QDir(tree.path()).mkpath("sub/deeper");
    for (const QString name :
         {"b.ods", "a.ODS", "notes.txt", "~lock.ods", "sub/c.ods", "sub/deeper/d.ods"}) {
        QFile file(tree.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    tessaly::test::RecordingReport report;
    const QString single = tree.filePath("notes.txt");

    EXPECT_EQ(ExpandInputs({single, tree.path()}, "ods", report),
              (QStringList{single, tree.filePath("a.ODS"), tree.filePath("b.ods"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    EXPECT_EQ(ExpandInputs({tree.filePath("sub")}, "*", report).size(), 2);
    EXPECT_TRUE(ExpandInputs({tree.filePath("sub")}, "xlsx", report).isEmpty());
    EXPECT_TRUE(report.Reports.empty());

    const JoinArguments parsed =
        ParseJoinArguments({"tessaly-join", "-e", "*", "-o", "/o.ods", "/in"});
    EXPECT_EQ(parsed.Extension, "*");
    EXPECT_FALSE(ParseJoinArguments({"tessaly-join", "--extension=", "-o", "/o.ods", "/in"})
                     .Error.isEmpty());
}

TEST(ConsoleJoinWindow, ShowsTheFileItIsToldOfAndTheNotices) {
    QString shown;
    QTextStream out(&shown);
    ConsoleJoinWindow window({"/in/a.ods", "/in/b b.ods"}, out);

    // The progress text is the window's; the file is told of on its own.
    window.SetProgressText("Processing: elsewhere.ods");
    window.FileStarts(2, "/in/b b.ods");
    window.ShowNotice("Done.");

    EXPECT_EQ(shown, "[2/2] Processing: b b.ods\nDone.\n");
}

// Putting the saved file in place, on real folders, without the suite.

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

/// A folder to place the output in, a saved file elsewhere, and a third folder for a victim.
struct Placing {
    Placing() { WriteBytes(saved, "new bytes"); }
    QStringList Entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir folder, savedFolder, elsewhere;
    QString saved = savedFolder.filePath("saved.ods");
    QString output = folder.filePath("out.ods");
    QString victim = elsewhere.filePath("victim");
};

TEST(FileBeside, NameIsRandomAndTheFileOnlyOurs) {
    Placing p;
    {
        FileBeside first(p.output), second(p.output);
        // Two files of one process get different names: the name is not a function of the pid.
        EXPECT_NE(first.Path(), second.Path());
        for (const FileBeside* file : {&first, &second}) {
            const QFileInfo info(file->Path());
            EXPECT_EQ(info.absolutePath(), p.folder.path());
            EXPECT_TRUE(QRegularExpression(R"(^\.out\.[A-Za-z0-9]{6}\.ods$)")
                            .match(info.fileName())
                            .hasMatch())
                << info.fileName().toStdString();
            EXPECT_EQ(ModeOf(file->Path()), 0600);
        }
    }
    EXPECT_TRUE(p.Entries().isEmpty()) << p.Entries().join(' ').toStdString();
}

TEST(FileBeside, RemovesOnlyTheFileItCreated) {
    Placing p;
    QString name;
    {
        FileBeside temporary(p.output);
        name = temporary.Path();
        const QString moved = p.elsewhere.filePath("moved");
        ASSERT_EQ(
            ::rename(QFile::encodeName(name).constData(), QFile::encodeName(moved).constData()), 0);
        WriteBytes(name, "someone else's");
    }
    EXPECT_EQ(ReadBytes(name), "someone else's");
}

TEST(PlaceOutputFile, WritesTheSavedBytesWithTheOutputsMode) {
    const ScopedUmask umask(002);
    struct Case {
        const char* Name;
        std::function<void(Placing&)> Before;
        int Mode;
    };
    const std::vector<Case> cases = {
        {"new output", [](Placing&) {}, 0664},
        {"existing 0640 output",
         [](Placing& p) {
             WriteBytes(p.output, "old bytes");
             ASSERT_EQ(::chmod(QFile::encodeName(p.output).constData(), 0640), 0);
         },
         0640},
        // The link is replaced, not written through.
        {"output is a link to a 0600 file",
         [](Placing& p) {
             WriteBytes(p.victim, "victim's bytes");
             ASSERT_EQ(::chmod(QFile::encodeName(p.victim).constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(p.victim, p.output));
         },
         0664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        c.Before(p);

        PlaceOutputFile(p.saved, p.output);

        EXPECT_TRUE(QFileInfo(p.output).isFile() && !QFileInfo(p.output).isSymLink());
        EXPECT_EQ(ReadBytes(p.output), "new bytes");
        EXPECT_EQ(ModeOf(p.output), c.Mode);
        EXPECT_EQ(p.Entries(), QStringList{"out.ods"});
        if (QFileInfo::exists(p.victim)) {
            EXPECT_EQ(ReadBytes(p.victim), "victim's bytes");
            EXPECT_EQ(ModeOf(p.victim), 0600);
        }
    }
}

TEST(PlaceOutputFile, AFailureLeavesTheOutputAsItWasAndNothingBeside) {
    struct Case {
        const char* Name;
        std::function<void(Placing&)> Before;
    };
    std::vector<Case> cases = {
        {"saved file missing", [](Placing& p) { QFile::remove(p.saved); }},
        // Fails after our file is written, when it is renamed.
        {"output is a folder",
         [](Placing& p) {
             QFile::remove(p.output);
             ASSERT_TRUE(QDir().mkdir(p.output));
         }},
    };
    // Root writes into read-only folders too.
    if (::geteuid() != 0) {
        cases.push_back({"output's folder read-only", [](Placing& p) {
                             ASSERT_EQ(
                                 ::chmod(QFile::encodeName(p.folder.path()).constData(), 0500), 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        WriteBytes(p.output, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(p.output).constData(), 0640), 0);
        c.Before(p);
        auto outputState = [&] {
            return std::make_pair(
                QFileInfo(p.output).isDir() ? QByteArray("(folder)") : ReadBytes(p.output),
                ModeOf(p.output));
        };
        const auto before = outputState();

        EXPECT_THROW(PlaceOutputFile(p.saved, p.output), RunTimeError);

        EXPECT_EQ(outputState(), before);
        EXPECT_EQ(p.Entries(), QStringList{"out.ods"});
        // So that the folder can be removed.
        ::chmod(QFile::encodeName(p.folder.path()).constData(), 0700);
    }
}

struct Outcome {
    int ExitCode = -1;
    QString Out;
    QString Err;
    qint64 Pid = 0;
};

class JoinProgram : public testing::Test {
protected:
    void SetUp() override {
        a_ = folder_.filePath("a.ods");
        b_ = folder_.filePath("b b.ods");
        WriteSpreadsheet(a_, {{"One", {{"A1", "a1"}, {"B2", "=1+1"}}}, {"Two", {{"A1", "a2"}}}});
        WriteSpreadsheet(b_, {{"One", {{"A1", "b1"}}}});
    }

    /// Runs the program; `temporaryFolder` stands for $TMPDIR, and `inChild` runs in the new
    /// process just before the program starts (async-signal-safe calls only).
    Outcome Run(const QStringList& arguments, const QString& temporaryFolder = {},
                const std::function<void()>& inChild = {}) {
        QProcess process;
        if (!workingFolder_.isEmpty()) process.setWorkingDirectory(workingFolder_);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program keeps its suite profile in the cache folder; keep the tests' apart.
        environment.insert("XDG_CACHE_HOME", cacheFolder_);
        if (!temporaryFolder.isEmpty()) environment.insert("TMPDIR", temporaryFolder);
        process.setProcessEnvironment(environment);
        if (inChild) process.setChildProcessModifier(inChild);
        process.start(QStringLiteral(TESSALY_JOIN_PROGRAM), arguments);
        Outcome outcome;
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "tessaly-join did not start";
            return {};
        }
        // Known only while it runs.
        const qint64 pid = process.processId();
        if (whileRunning_) whileRunning_(process);
        if (!process.waitForFinished(240000)) {
            ADD_FAILURE() << "tessaly-join did not finish";
            process.kill();
            return outcome;
        }
        outcome.Pid = pid;
        outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.Err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    static Rows Contents(const QString& path) {
        const auto document = OpenDocument(path);
        const Rows rows = SheetContents(document);
        CloseDocument(document);
        return rows;
    }

    QTemporaryDir folder_;
    QString a_, b_;
    QString workingFolder_;
    /// Where the program keeps its suite profile.
    QString cacheFolder_ = QStringLiteral(TESSALY_TEST_CACHE);
    /// Runs once the program has started, before it is waited for.
    std::function<void(QProcess&)> whileRunning_;
};

TEST_F(JoinProgram, JoinsToOdsAndXlsx) {
    for (const QString name : {"joined.ods", "joined.xlsx"}) {
        const QString output = folder_.filePath(name);

        const Outcome o = Run({"-o", output, a_, b_});

        ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
        EXPECT_EQ(o.Out, output + "\n");
        EXPECT_TRUE(o.Err.contains("[1/2] Processing: a.ods")) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("[2/2] Processing: b b.ods"));
        EXPECT_TRUE(o.Err.contains("Done."));
        EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}))
            << name;
    }
    // Nothing but the output was left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.ods", "b b.ods", "joined.ods", "joined.xlsx"}));
}

TEST_F(JoinProgram, BadInputIsReportedAndTheOthersStillJoined) {
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_, folder_.filePath("missing.ods"), b_});

    EXPECT_EQ(o.ExitCode, JoinExit::StepsFailed);
    EXPECT_TRUE(o.Err.contains("File not found: " + folder_.filePath("missing.ods")))
        << o.Err.toStdString();
    EXPECT_TRUE(o.Err.contains("in Tessaly2021/08/31.Form1.PushButton2_Click at line 128"));
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));
}

TEST_F(JoinProgram, RefusesToWriteOverAnInput) {
    QFile before(a_);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();

    const Outcome o = Run({"-o", a_, b_, a_});

    EXPECT_EQ(o.ExitCode, JoinExit::BadUsage);
    EXPECT_TRUE(o.Err.contains("also an input"));
    QFile after(a_);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(JoinProgram, ExitCodesForHelpVersionAndBadUsage) {
    EXPECT_EQ(Run({"--help"}).ExitCode, 0);
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_TRUE(version.Out.startsWith("tessaly-join "));
    EXPECT_EQ(Run({}).ExitCode, JoinExit::BadUsage);
    EXPECT_EQ(Run({"-o", folder_.filePath("out.txt"), a_}).ExitCode, JoinExit::BadUsage);
    EXPECT_EQ(Run({"-o", folder_.filePath("no such folder/out.ods"), a_}).ExitCode,
              JoinExit::BadUsage);
}

// A name derived from the process id can be known before the run: another user of a shared
// folder may plant a link under it. The link here is planted by the program's own process, so
// that it is in place, under the right pid, whenever the save comes.
TEST_F(JoinProgram, SavesThroughAPrivateFolderAndNeverThroughAPlantedLink) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    WriteBytes(victim, "victim's bytes");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    const QByteArray target = QFile::encodeName(victim);
    const QByteArray before = QFile::encodeName(folder_.filePath(".joined."));
    const QByteArray after = ".partial.ods";
    // Filled in by the child, which may run on a small stack shared with nothing else.
    QByteArray link(before.size() + 24 + after.size(), '\0');
    char* const name = link.data();
    QTemporaryDir temporaryFolder;
    const QString output = folder_.filePath("joined.ods");

    const Outcome o = Run({"-o", output, a_}, temporaryFolder.path(), [&] {
        char* end = name;
        for (char c : before) *end++ = c;
        char* const digits = end;
        for (pid_t pid = ::getpid(); pid > 0; pid /= 10) *end++ = static_cast<char>('0' + pid % 10);
        std::reverse(digits, end);
        for (char c : after) *end++ = c;
        *end = '\0';
        // A failure shows in the test: the victim must then be untouched all the same.
        if (::symlink(target.constData(), name) != 0) return;
    });

    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
    EXPECT_EQ(ReadBytes(victim), "victim's bytes");
    EXPECT_EQ(ModeOf(victim), 0600);
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    EXPECT_EQ(ModeOf(output), 0666 & ~CurrentTestUmask());
    EXPECT_TRUE(QDir(temporaryFolder.path())
                    .entryList({"tessaly-join-*"}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

TEST_F(JoinProgram, LeavesNoSuiteRunning) {
    const Outcome o = Run({"-o", folder_.filePath("out.ods"), a_});
    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();

    // The program's private suite listens on a pipe named after the program's process, with
    // a random tail nobody can guess.
    const QString pipe = QStringLiteral("name=tessaly-join-%1-%2-").arg(getuid()).arg(o.Pid);
    EXPECT_TRUE(ProcessesWhoseCommandLineHolds(pipe).isEmpty());
}

TEST_F(JoinProgram, NothingJoinedLeavesAnExistingOutputAsItWas) {
    const QString output = folder_.filePath("out.ods");
    QFile previous(output);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("an earlier result");
    previous.close();
    // An empty argument must not stand for the current folder, which holds a.ods.
    workingFolder_ = folder_.path();

    for (const QStringList& inputs :
         {QStringList{folder_.filePath("missing.ods")}, QStringList{""}}) {
        const Outcome o = Run(QStringList{"-o", output} + inputs);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("nothing could be joined")) << o.Err.toStdString();
        EXPECT_TRUE(o.Out.isEmpty());
        QFile after(output);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "an earlier result");
    }
}

TEST_F(JoinProgram, SuiteThatGoesAwayMidRunWritesNothing) {
    const QString output = folder_.filePath("out.ods");
    whileRunning_ = [](QProcess& process) {
        // Once the program is at work on its files, its suite dies as in a crash.
        process.setReadChannel(QProcess::StandardError);
        while (!process.peek(1 << 20).contains("[2/") && process.waitForReadyRead(60000)) {
        }
        for (const int pid : ChildProcessesOf(int(process.processId()))) kill(pid, SIGKILL);
    };
    QStringList inputs{"-o", output};
    for (int i = 0; i < 40; ++i) inputs << (i % 2 ? a_ : b_);
    for (int round = 1; round <= 3; ++round) {
        const Outcome o = Run(inputs);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_EQ(o.Err.count("Application Error"), 1) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("not joined: " + b_)) << o.Err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
        EXPECT_TRUE(ChildProcessesOf(int(o.Pid)).isEmpty());
        // Inputs are opened read-only: an interrupted run leaves no lock file beside them.
        EXPECT_TRUE(
            QDir(folder_.path()).entryList({".~lock*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(JoinProgram, SecondRunAtTheSameTimeGetsATemporaryProfile) {
    QTemporaryDir cache, temporaryFolder;
    cacheFolder_ = cache.path();
    ASSERT_TRUE(QDir().mkpath(cache.filePath("tessaly")));
    // The lock a first run holds for as long as it uses the kept profile.
    const int lock = ::open(QFile::encodeName(cache.filePath("tessaly/profile.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_}, temporaryFolder.path());
    ::close(lock);

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("tessaly/libreoffice-profile")));
    // The temporary profile went with the run.
    EXPECT_TRUE(QDir(temporaryFolder.path())
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(temporaryFolder.path())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
}

TEST_F(JoinProgram, NothingWrittenLeavesTheOutputAsItWasAndNoPartialFile) {
    struct Case {
        const char* Name;
        QString Said;
        // What happens to the run: given the temporary folder it is to use, and the output.
        std::function<void(QString&, const QString&)> Arrange;
    };
    const std::vector<Case> cases = {
        {"no suite can be started", "cannot reach LibreOffice",
         [](QString& temporaryFolder, const QString&) {
             // Nothing can be made in a "folder" that is a file, not even the suite's own.
             temporaryFolder += "/file";
             WriteBytes(temporaryFolder, "a file");
         }},
        {"the save cannot replace the output", "could not save",
         [this](QString&, const QString& output) {
             // Once the checks are passed and the join is at work, the output becomes a folder
             // that nothing can be renamed onto.
             whileRunning_ = [output](QProcess& process) {
                 process.setReadChannel(QProcess::StandardError);
                 while (!process.peek(1 << 20).contains("[1/") && process.waitForReadyRead(60000)) {
                 }
                 QFile::remove(output);
                 QDir().mkpath(output);
                 WriteBytes(output + "/inside", "kept");
             };
         }},
    };
    QStringList inputs;
    for (int i = 0; i < 10; ++i) inputs << (i % 2 ? a_ : b_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir temporary, outputFolder;
        QString temporaryFolder = temporary.path();
        const QString output = outputFolder.filePath("out.ods");
        WriteBytes(output, "an earlier result");
        whileRunning_ = {};
        c.Arrange(temporaryFolder, output);

        const Outcome o = Run(QStringList{"-o", output} + inputs, temporaryFolder);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains(c.Said)) << o.Err.toStdString();
        EXPECT_TRUE(o.Out.isEmpty());
        if (QFileInfo(output).isDir()) {
            EXPECT_EQ(ReadBytes(output + "/inside"), "kept");
        } else {
            EXPECT_EQ(ReadBytes(output), "an earlier result");
        }
        EXPECT_EQ(QDir(outputFolder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"out.ods"});
    }
}

TEST_F(JoinProgram, JoiningAndSavingFetchNothingFromTheNetwork) {
    LoopbackServer server;
    const QString web = folder_.filePath("web.ods");
    WriteSpreadsheet(
        web, {{"S", {{"A1", "=WEBSERVICE(\"" + server.Url("rate") + "\")"}, {"B1", "=A1&\"!\""}}}});
    ASSERT_GT(server.Requests(), 0);
    server.ResetCount();
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_, web});

    EXPECT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_TRUE(o.Err.contains("AutoCalculate")) << o.Err.toStdString();
    EXPECT_EQ(server.Requests(), 0);
    const auto document = OpenDocument(output);
    EXPECT_EQ(TextAt(document, "A4"), "fresh");
    EXPECT_EQ(TextAt(document, "B4"), "fresh!");
    CloseDocument(document);
    EXPECT_EQ(server.Requests(), 0);
}

}  // namespace