// The start-up sequence over a window that logs what is done to it, the presence check of the
// suite, and the start-up's own small rules.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "base/Contact.h"
#include "base/ErrorReport.h"
#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "scan/RealFileSystem.h"
#include "startup/PresenceCheck.h"
#include "startup/SampleFiles.h"
#include "startup/StartUp.h"
#include "startup/WindowChannel.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempTree.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

/// A main window that logs what the start-up does to it; an operation named in Failing
/// throws instead. The draw and the suite check log into the same list, so that the order of
/// everything the start-up does can be seen at once.
class RecordingStartUpWindow : public StartUpWindow {
public:
    // What ProgramFolder returns; StartUpRun sets it to its temporary tree's root.
    QString Folder;
    QStringList Log;
    QSet<QString> Failing;

    // A failing operation throws before anything is logged, so it never shows in Log. The argument
    // follows after one space, and Without matches on the part before that space.
    void Do(const QString& operation, const QString& argument = {}) {
        if (Failing.contains(operation)) throw RunTimeError(operation + " failed");
        Log << (argument.isEmpty() ? operation : operation + ' ' + argument);
    }

    // Fails apart from Do, with "Path not found", so ProgramFolder is never logged even when it
    // works.
    QString ProgramFolder() const override {
        if (Failing.contains("ProgramFolder")) throw RunTimeError("Path not found");
        return Folder;
    }
    void SetBackgroundToButtonFace() override { Do("SetBackgroundToButtonFace"); }
    void ApplySkin(const QString& path) override { Do("ApplySkin", path); }
    void LoadCustomPointer(const QString& path) override { Do("LoadCustomPointer", path); }
    void SetCaption(const QString& caption) override { Do("SetCaption", caption); }
    void SetApplicationIcon() override { Do("SetApplicationIcon"); }
    void SetApplicationTitle(const QString& title) override { Do("SetApplicationTitle", title); }
    void AddListColumn(const QString& header) override { Do("AddListColumn", header); }
    // Width in twips, logged as a number; a full start logs 6500.
    void SetListColumnWidth(int twips) override {
        Do("SetListColumnWidth", QString::number(twips));
    }
};

// Both paths are relative to the program folder, and the skin sits in the subfolder x.
const QString SkinFile = "x/o.cjs";
const QString PointerFile = "HAND-M.CUR";

/// One start of the program from its own temporary program folder.
struct StartUpRun {
    TempTree Dir;
    RecordingStartUpWindow Window;
    RecordingReport Report;
    RecordingShell Browser;
    // Returned by the draw callback. 0.5 lies outside the band from 0.06 to below 0.07 that opens
    // the site in the OpenWebSiteByChance test, and no normal start here opens the browser.
    double Drawn = 0.5;
    // Returned by the presence check callback; a normal start returns it from Load.
    bool SuiteInstalled = true;
    SampleRecording Samples;

    StartUpRun() { Window.Folder = Dir.Root(); }
    QString Skin() const { return Dir.Path(SkinFile); }
    QString Pointer() const { return Dir.Path(PointerFile); }

    // The draw and check callbacks log through Window.Do, so they fail like window operations and
    // take their place in the same order.
    bool Load() {
        return RunStartUpSequence(
            Window, Report, Browser,
            [&] {
                Window.Do("draw");
                return Drawn;
            },
            [&] {
                Window.Do("check");
                return SuiteInstalled;
            },
            Samples);
    }

    /// What a start with the skin and the pointer file in place does, in order.
    QStringList FullLog() const {
        // Background and skin come first, then pointer and draw, then caption, icon and title,
        // then the list column, and the suite check comes last.
        return {"SetBackgroundToButtonFace",
                "ApplySkin " + Skin(),
                "LoadCustomPointer " + Pointer(),
                "draw",
                "SetCaption Tessaly",
                "SetApplicationIcon",
                "SetApplicationTitle Tessaly",
                "AddListColumn Calc File(s)",
                "SetListColumnWidth 6500",
                "check"};
    }
};

// Removes each entry whose first word is in operations. For example, "ApplySkin" removes
// "ApplySkin <path>". The log is taken by value, so the caller's list stays as it was.
QStringList Without(QStringList log, const QStringList& operations) {
    log.removeIf(
        [&](const QString& entry) { return operations.contains(entry.section(' ', 0, 0)); });
    return log;
}

}  // namespace

namespace {
// A socket file at the path, as a window that ended without removing it leaves one.
void LeaveSocketAt(const QString& path) {
    // Binds a UNIX socket at the path and closes it without unlinking, leaving a socket file that
    // nothing listens on. A failing bind stops the test through the ASSERT.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}
}  // namespace

TEST(WindowChannel, ASecondStartHandsItsFilesToTheWindowThatRunsAndNoOneElse) {
    int argc = 1;
    char name[] = "startup_tests";
    char* argv[] = {name};
    // An application object is needed for processEvents to deliver the channel's socket events
    // below.
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.filePath("window");

    // No window runs: the start opens its own.
    EXPECT_FALSE(WindowChannel(path).HandOver({"/a.ods"}));
    // One that ended left its socket behind: the next window takes the path over.
    LeaveSocketAt(path);
    // A leftover socket with no listener makes HandOver return false as well; the new window then
    // listens on the same path.
    EXPECT_FALSE(WindowChannel(path).HandOver({"/a.ods"}));
    WindowChannel running(path);
    QList<QStringList> taken;
    // Each handed-over list is collected in arrival order.
    ASSERT_TRUE(running.Listen([&](const QStringList& paths) { taken << paths; }));

    // Any name, and a start with no file (which brings the window forward).
    EXPECT_TRUE(WindowChannel(path).HandOver({"/d/a b.ods", "/d/line\nbreak.ods"}));
    EXPECT_TRUE(WindowChannel(path).HandOver({}));
    // Pumps events in 50 ms slices for up to ten seconds, until both hand-overs have arrived.
    const QDeadlineTimer deadline(10000);
    while (taken.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(taken, (QList<QStringList>{{"/d/a b.ods", "/d/line\nbreak.ods"}, {}}));

    // Anything at the path that is not this user's own socket is neither written to nor
    // removed.
    const QString planted = folder.filePath("planted");
    // A plain file at the channel path is refused by HandOver and Listen alike, and it is left in
    // place.
    QFile(planted).open(QIODevice::WriteOnly);
    EXPECT_FALSE(WindowChannel(planted).HandOver({"/secret.ods"}));
    EXPECT_FALSE(WindowChannel(planted).Listen([](const QStringList&) {}));
    EXPECT_TRUE(QFile::exists(planted));
    // Only root can give the socket another owner; a socket owned by another user is refused and
    // kept.
    if (getuid() == 0) {
        const QString foreign = folder.filePath("foreign");
        LeaveSocketAt(foreign);
        ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(WindowChannel(foreign).HandOver({"/secret.ods"}));
        EXPECT_FALSE(WindowChannel(foreign).Listen([](const QStringList&) {}));
        EXPECT_TRUE(QFile::exists(foreign));
    }
}

// A name is cut at its last space at least once, then again while longer than 40 characters. So
// "Tessaly Sheet Joiner" becomes "Tessaly Sheet", and a 40-character name still loses "files". The
// 69-character case loses words until "Tessaly stacks the sheets of many" (33) is reached. Without
// a space, nothing is cut, even past 40 characters, and a tab does not count as a space. "Tessaly
// Joiner" keeps the first of its two spaces, and " x" becomes empty.
TEST(ApplicationTitle, IsCutAtLastSpacesToFortyCharactersAtLeastOnce) {
    const struct {
        QString name;
        QString title;
    } cases[] = {
        {"Tessaly", "Tessaly"},
        {"Tessaly Sheet Joiner", "Tessaly Sheet"},
        {"Tessaly stacks sheets of many Calc files", "Tessaly stacks sheets of many Calc"},
        {"Tessaly stacks sheets of many Calc files x", "Tessaly stacks sheets of many Calc files"},
        {"Tessaly stacks the sheets of many spreadsheet files into one document",
         "Tessaly stacks the sheets of many"},
        {"Tessaly " + QString(45, 'x') + " tool", "Tessaly"},
        {QString(45, 'y') + " tool", QString(45, 'y')},
        {QString(45, 'z'), QString(45, 'z')},
        {"Tessaly  Joiner", "Tessaly "},
        {"Tessaly\tJoiner", "Tessaly\tJoiner"},
        {" x", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.name), c.title) << c.name;
}

// Links are followed: a link to a visible file is ordinary, and a broken link does not exist.
// Hidden files, folders and pipes exist but are not ordinary. A trailing "/" after a file name,
// and the empty path, exist as nothing.
TEST(StartUpFiles, OnlyAnOrdinaryVisibleFileCountsAsSkinButAnythingThereExists) {
    const TempTree tree({"skin.cjs", ".hidden.cjs", "folder/"});
    tree.Fifo("pipe");
    tree.Link("link", tree.Path("skin.cjs"));
    tree.Link("link-to-hidden", tree.Path(".hidden.cjs"));
    tree.Link("broken", tree.Path("gone"));
    const QString at = tree.Root() + '/';

    const struct {
        QString path;
        bool exists;
        bool ordinary;
    } cases[] = {
        {at + "skin.cjs", true, true},     {at + "link", true, true},
        {at + ".hidden.cjs", true, false}, {at + "link-to-hidden", true, false},
        {at + "folder", true, false},      {at + "pipe", true, false},
        {at + "broken", false, false},     {at + "missing", false, false},
        {at + "skin.cjs/", false, false},  {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathExists(c.path), c.exists) << c.path;
        EXPECT_EQ(IsOrdinaryFile(c.path), c.ordinary) << c.path;
    }
}

TEST(StartUpSequence, NormalStartPreparesTheWindowInOrderAndEndsOnlyWithoutTheSuite) {
    // Installed or not, the window gets the same full sequence, nothing is reported and no site
    // opens; only Load's result follows the check.
    for (const bool installed : {true, false}) {
        StartUpRun run;
        run.Dir.Add({SkinFile, PointerFile});
        run.SuiteInstalled = installed;

        EXPECT_EQ(run.Load(), installed);
        EXPECT_EQ(run.Window.Log, run.FullLog());
        EXPECT_TRUE(run.Report.Reports.empty());
        EXPECT_TRUE(run.Browser.Opened.isEmpty());
    }
}

TEST(StartUpSequence, WithoutSkinOrPointerFileLeavesThemOutSilently) {
    const struct {
        const char* atSkin;
        std::function<void(const TempTree&)> make;
    } cases[] = {
        {"nothing", [](const TempTree&) {}},
        {"a folder", [](const TempTree& dir) { dir.Add({SkinFile + "/"}); }},
        {"a pipe", [](const TempTree& dir) { dir.Fifo(SkinFile); }},
        {"a link to a hidden file",
         [](const TempTree& dir) {
             dir.Add({"x/.o.cjs"});
             dir.Link(SkinFile, dir.Path("x/.o.cjs"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atSkin);
        StartUpRun run;
        c.make(run.Dir);

        EXPECT_TRUE(run.Load());
        EXPECT_EQ(run.Window.Log, Without(run.FullLog(), {"SetBackgroundToButtonFace", "ApplySkin",
                                                          "LoadCustomPointer"}));
        EXPECT_TRUE(run.Report.Reports.empty());
    }
}

TEST(StartUpSequence, FailingStepIsReportedWithItsNumberAndLoadingGoesOn) {
    const struct {
        QStringList failing;
        std::vector<int> reported;
        // The failing operations, plus whatever later operations in the same step are skipped with
        // them.
        QStringList notDone;  // the failing operations and the rest of their step
    } cases[] = {
        {{"SetBackgroundToButtonFace"}, {102}, {"SetBackgroundToButtonFace", "ApplySkin"}},
        {{"ApplySkin"}, {102}, {"ApplySkin"}},
        // The pointer test fails, counts as passed, and the pointer step then fails too.
        {{"ProgramFolder"},
         {102, 104, 106},
         {"SetBackgroundToButtonFace", "ApplySkin", "LoadCustomPointer"}},
        {{"draw"}, {108}, {"draw"}},
        {{"SetCaption"}, {126}, {"SetCaption", "SetApplicationIcon", "SetApplicationTitle"}},
        {{"SetApplicationTitle"}, {126}, {"SetApplicationTitle"}},
        {{"LoadCustomPointer", "AddListColumn", "SetListColumnWidth"},
         {106, 128, 130},
         {"LoadCustomPointer", "AddListColumn", "SetListColumnWidth"}},
        {{"check"}, {132}, {"check"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing.join(", ").toStdString());
        StartUpRun run;
        run.Dir.Add({SkinFile, PointerFile});
        run.Window.Failing = QSet<QString>(c.failing.begin(), c.failing.end());

        EXPECT_TRUE(run.Load());
        EXPECT_EQ(run.Window.Log, Without(run.FullLog(), c.notDone));
        EXPECT_EQ(run.Report.Steps(), c.reported);
        for (const ShownReport& r : run.Report.Reports) EXPECT_EQ(r.Location, Location::FormLoad);
    }
}

TEST(StartUpSequence, RecordsTheSampleListOnlyWhileTheSnapshotIsEmpty) {
    StartUpRun run;
    QTemporaryDir settingsFolder;
    IniSettingsStore settings(settingsFolder.path());
    RealFileSystem files;
    // Settings and the real file system are given for the sample list, so the sequence records
    // into this INI store.
    run.Samples = {&settings, &files, {}};
    const QString samples = run.Dir.Path("Samples/");
    const QString none = "(none)";
    // Reads the snapshot and unscrambles it, or gives "(none)" when nothing is stored.
    const auto recorded = [&] {
        const QString value =
            settings.GetSetting(SettingsApplication, SettingsSection, SettingKey::Snapshot, none);
        return value == none ? none : UnscrambleText(value, "marigold");
    };

    // One program folder started again and again, its samples folder changing in between.
    const QString three = samples + "April.ods|" + samples + "march.ods|" + samples + "May.ods";
    const struct {
        const char* before;
        std::function<void()> change;
        std::vector<int> reported;
        QString recorded;
    } starts[] = {
        {"no samples folder: the listing fails, nothing is stored", [] {}, {108}, none},
        {"an empty folder: the empty text", [&] { run.Dir.Add({"Samples/"}); }, {}, ""},
        {"three files: recorded, as listed",
         [&] {
             run.Dir.Add({"Samples/May.ods", "Samples/April.ods", "Samples/march.ods"});
         },
         {},
         three},
        {"a file added later: left alone", [&] { run.Dir.Add({"Samples/June.ods"}); }, {}, three},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.before);
        start.change();
        // Reports are cleared per start, because the run and its recorder are reused.
        run.Report.Reports.clear();

        EXPECT_TRUE(run.Load());
        EXPECT_EQ(run.Report.Steps(), start.reported);
        EXPECT_EQ(recorded(), start.recorded);
    }
}

TEST(OpenWebSiteByChance, OpensTheMakersSiteOnlyWhenSevenIsDrawn) {
    const struct {
        double drawn;
        bool opens;
    } cases[] = {
        {0.0, false}, {0.0599, false}, {0.06, true}, {0.0699, true}, {0.07, false}, {0.9999, false},
    };
    for (const auto& c : cases) {
        RecordingShell shell;
        OpenWebSiteByChance(shell, [&] { return c.drawn; });
        const QList<QUrl> site{QUrl("https://tessaly.example/")};
        EXPECT_EQ(shell.Opened, c.opens ? site : QList<QUrl>{}) << c.drawn;
    }
    // The draw taken from the time of day lies in [0, 1).
    const double drawn = DrawFromTimeOfDay();
    EXPECT_TRUE(drawn >= 0.0 && drawn < 1.0) << drawn;
}

TEST(PresenceCheck, PassesOverFailuresButNotProgrammingErrors) {
    using State = SuitePresence::State;
    enum Failing { Check, Box, Browser };
    const struct {
        const char* name;
        State found;
        Failing failing;
    } cases[] = {
        {"the check", State::Reachable, Check},
        {"the question", State::NotInstalled, Box},
        {"the notice", State::NotAnswering, Box},
        {"the browser", State::NotInstalled, Browser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = std::make_exception_ptr(std::logic_error("broken"));
        RecordingBoxes boxes;
        boxes.AnswerYes = true;
        if (c.failing == Box) boxes.Failure = failure;
        RecordingShell shell;
        if (c.failing == Browser) shell.Failure = failure;
        const auto reachSuite = [&] {
            if (c.failing == Check) std::rethrow_exception(failure);
            return SuitePresence{c.found, {}};
        };
        EXPECT_THROW(CheckOfficeInstalled(reachSuite, boxes, shell), std::logic_error);
    }
}

TEST(PresenceCheck, QuestionTextIsExact) {
    // The exact text, with its mix of CR and CRLF breaks, and the address passed in.
    EXPECT_EQ(OfficeMissingQuestion("help@example.org"),
              "Error 214878392\r\n\r\n"
              "OpenOffice is required to run this software. It is not installed on this computer."
              "\r\r"
              "Woud you like to open this site now?"
              "\r\n\r\n"
              "(If you think this error is a mistake and you have OpenOffice installed, please "
              "email a screenshot of this error message and a screenshot of the OpenOffice "
              "'About' window to help@example.org)");
}

TEST(PresenceCheck, WithoutTheSuiteSaysWhyAndEndsWhateverTheAnswer) {
    const QList<QUrl> download{QUrl("https://www.libreoffice.org/download/")};
    const QString reason =
        "LibreOffice (/usr/bin/soffice) did not start: it stopped with exit code 1";
    enum class Shown { Nothing, Question, Notice };
    using State = SuitePresence::State;
    // What fails: the check, the question or the browser.
    enum Failing { None, Check, Question, Browser };
    const struct {
        const char* name;
        State found;
        Failing failing;
        bool yes;
        Shown shown;
        QList<QUrl> opened;
    } cases[] = {
        {"suite present", State::Reachable, None, true, Shown::Nothing, {}},
        {"absent, Yes", State::NotInstalled, None, true, Shown::Question, download},
        {"absent, No", State::NotInstalled, None, false, Shown::Question, {}},
        {"a failed check counts as absent", State::Reachable, Check, true, Shown::Question,
         download},
        {"no answer counts as No", State::NotInstalled, Question, true, Shown::Question, {}},
        {"browser fails silently", State::NotInstalled, Browser, true, Shown::Question, {}},
        {"found but not answering", State::NotAnswering, None, true, Shown::Notice, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingBoxes boxes;
        boxes.AnswerYes = c.yes;
        if (c.failing == Question)
            boxes.Failure = std::make_exception_ptr(RunTimeError("No display"));
        RecordingShell shell;
        if (c.failing == Browser)
            shell.Failure = std::make_exception_ptr(RunTimeError("No browser"));
        const auto reachSuite = [&] {
            if (c.failing == Check) throw RunTimeError("Automation error");
            return SuitePresence{c.found, c.found == State::NotAnswering ? reason : QString()};
        };

        // True only when the check itself succeeded and found the suite reachable.
        EXPECT_EQ(CheckOfficeInstalled(reachSuite, boxes, shell),
                  c.failing != Check && c.found == State::Reachable);
        const QStringList expected =
            c.shown == Shown::Question ? QStringList{OfficeMissingQuestion(SupportEmailAddress)}
            : c.shown == Shown::Notice
                ? QStringList{OfficeNotAnsweringNotice(reason, SupportEmailAddress)}
                : QStringList{};
        EXPECT_EQ(boxes.Shown, expected);
        EXPECT_EQ(shell.Opened, c.opened);
    }
    // The notice says what was found and why it cannot be used.
    EXPECT_TRUE(OfficeNotAnsweringNotice(reason, "help@example.org").contains(reason));
    EXPECT_TRUE(OfficeNotAnsweringNotice(reason, "help@example.org").contains("help@example.org"));
}
