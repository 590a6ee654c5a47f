/*
 * Tests two ways files reach the input list: a folder command that asks for an extension and a
 * folder, remembers both in settings and appends the matching files, and a shell drop that turns a
 * dropped URI list into paths and appends files or the contents of folders. FolderRig acts as
 * input box, folder chooser and settings store at once, and writes each prompt, save, pointer
 * change, yield and append into one shared log, so a run's order of calls can be compared as
 * strings. LoggingList shares that log and can refuse one file to force a failing step. In the
 * first test the runs share one rig, so each run sees what earlier runs saved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <stdexcept>

#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "filelist/ShellDrop.h"
#include "scan/FolderCommand.h"
#include "scan/RealFileSystem.h"
#include "tests/support/InputList.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestPointer.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

QString Stored(SettingsStore& store, const QString& key, const QString& defaultValue = "<none>") {
    return store.GetSetting(SettingsApplication, SettingsSection, key, defaultValue);
}

// Entries ending in "/" are folders, and "empty/" and "bare/nothing/" hold no file. Upper-case
// names, a name without extension and "~" names test the filter: no folder walk below ever appends
// "~lock.ods" or "sub2/~f.txt", while a direct drop of "~lock.ods" keeps it.
const QStringList Files = {
    "a.ods",       "B.ODS",     "notes.txt",        "README",
    "~lock.ods",   "sub/c.ods", "sub/deeper/d.ods", "sub2/e.txt",
    "sub2/~f.txt", "empty/",    "bare/nothing/",
};

// An input list that logs each append with the window's other calls, and can refuse one.
class LoggingList : public InputList {
public:
    explicit LoggingList(QStringList& log) : log_(log) {}
    QString FailOn;
    void Append(const QString& text) override {
        // Matching on the end of the text lets a case name a single file such as "B.ODS". The
        // throw comes before the log line and the base append, so a refused file is in neither the
        // log nor the list.
        if (!FailOn.isEmpty() && text.endsWith(FailOn)) throw RunTimeError("List is full");
        log_ << "append " + text;
        InputList::Append(text);
    }

private:
    // The rig's own log, so appends sit in one order with asks, saves and pointer changes.
    QStringList& log_;
};

// The rig is passed to AddAllFilesInFolder in three roles at once, so that all its answers and
// saves land in one log.
struct FolderRig : InputBox, FolderChooser, SettingsStore {
    explicit FolderRig(const QString& settingsFolder) : store(settingsFolder) {
        // Pointer changes are logged into the same list; they show up as the "pointer 11" and
        // "pointer 0" entries that the tests expect.
        pointer.Log = &log;
    }

    QStringList log;
    IniSettingsStore store;
    LoggingList list{log};
    TestPointer pointer;
    RecordingReport report;
    RealFileSystem files;
    // The yield callback only logs "yield"; Run drops these entries because their count depends on
    // the walk.
    ScanContext scan{files, report, [this] { log << "yield"; }};
    QString answer;
    QString folder;

    // Checks the exact prompt and title on each call and logs the default text, which is the
    // remembered extension ("ods" before anything is saved, as the first run shows). An empty
    // answer acts as a cancel.
    QString Ask(const QString& prompt, const QString& title, const QString& defaultText) override {
        EXPECT_EQ(prompt,
                  "Enter file extension to load:\r\r(* for all files, txt for all txt "
                  "files, doc for all doc files, etc.)");
        EXPECT_EQ(title, "Tessaly Title");
        log << "ask " + defaultText;
        return answer;
    }
    // Logs the folder the chooser starts in: empty on the first run, then the last saved folder as
    // given, a trailing "/" included.
    QString ChooseFolder(const QString& instruction, const QString& initialFolder) override {
        EXPECT_EQ(instruction, "Please select folder:");
        log << "choose " + initialFolder;
        return folder;
    }
    QString GetSetting(const QString& application, const QString& section, const QString& key,
                       const QString& defaultValue) override {
        return store.GetSetting(application, section, key, defaultValue);
    }
    void SaveSetting(const QString& application, const QString& section, const QString& key,
                     const QString& value) override {
        log << "save " + key + "=" + value;
        store.SaveSetting(application, section, key, value);
    }

    /// The log of one run, without its yields and appends.
    QStringList Run(const QString& extension, const QString& chosenFolder) {
        answer = extension;
        folder = chosenFolder;
        // Cleared per run, so Appended sees only this run's files.
        log.clear();
        AddAllFilesInFolder({*this, *this, list, pointer, *this, scan, report, "Tessaly Title"});
        QStringList calls;
        for (const QString& call : log) {
            if (call != "yield" && !call.startsWith("append ")) calls << call;
        }
        return calls;
    }
    QStringList Appended() const {
        QStringList appended;
        for (const QString& call : log) {
            // mid(7) strips the seven characters of "append ".
            if (call.startsWith("append ")) appended << call.mid(7);
        }
        return appended;
    }
};

}  // namespace

// One user's runs in a row, each seeing what the ones before remembered.
TEST(PushButton4Click, RemembersTheAnswersAndAddsTheMatchingFilesBreadthFirst) {
    const TempTree tree(Files);
    QTemporaryDir settingsFolder;
    FolderRig rig(settingsFolder.path());
    const QString root = tree.Root();
    const QString sub = tree.Path("sub");
    // Every run that walks a folder sets pointer 11 and restores pointer 0, both after the folder
    // is saved.
    const QStringList scanned = {"pointer 11", "pointer 0"};
    const QStringList ods = {"a.ods", "B.ODS", "sub/c.ods", "sub/deeper/d.ods"};
    struct Case {
        const char* Name;
        QString Answer;
        QString Folder;
        QStringList Calls;
        QStringList Added;
    };
    // Each run's expected "ask" default and "choose" folder come from earlier runs. For example,
    // cancelling the extension stops before any save or choose. A new extension with a cancelled
    // folder saves "xls" but keeps root as the folder. "ODS" matches a.ods and B.ODS alike. The
    // last run lists the root's files, then those of sub and sub2, and only then sub/deeper/d.ods,
    // one folder level at a time.
    const Case runs[] = {
        {"first run",
         "txt",
         root,
         QStringList{"ask ods", "save Extension=txt", "choose ", "save LastFolder=" + root} +
             scanned,
         {"notes.txt", "sub2/e.txt"}},
        {"cancelled extension", "", "", {"ask txt"}, {}},
        {"new extension, cancelled folder",
         "xls",
         "",
         {"ask txt", "save Extension=xls", "choose " + root},
         {}},
        {"no matching file",
         "xls",
         root,
         QStringList{"ask xls", "save Extension=xls", "choose " + root, "save LastFolder=" + root} +
             scanned,
         {}},
        {"another case", "ODS", root,
         QStringList{"ask xls", "save Extension=ODS", "choose " + root, "save LastFolder=" + root} +
             scanned,
         ods},
        {"same again, the folder ending in a separator", "ODS", root + "/",
         QStringList{"ask ODS", "save Extension=ODS", "choose " + root,
                     "save LastFolder=" + root + "/"} +
             scanned,
         ods},
        {"every file",
         "*",
         sub,
         QStringList{"ask ODS", "save Extension=*", "choose " + root + "/",
                     "save LastFolder=" + sub} +
             scanned,
         {"sub/c.ods", "sub/deeper/d.ods"}},
        {"every file, from the top",
         "*",
         root,
         QStringList{"ask *", "save Extension=*", "choose " + sub, "save LastFolder=" + root} +
             scanned,
         {"a.ods", "B.ODS", "notes.txt", "README", "sub/c.ods", "sub2/e.txt", "sub/deeper/d.ods"}},
    };
    // The list is never cleared between runs, so at the end it holds every run's additions in
    // turn.
    QStringList all;
    for (const Case& c : runs) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(rig.Run(c.Answer, c.Folder), c.Calls);
        EXPECT_EQ(rig.Appended(), tree.Paths(c.Added));
        EXPECT_TRUE(rig.report.Reports.empty());
        all += tree.Paths(c.Added);
    }
    EXPECT_EQ(rig.list.Texts(), all);
    // The last run's answers are what stays stored.
    EXPECT_EQ(Stored(rig.store, SettingKey::Extension), "*");
    EXPECT_EQ(Stored(rig.store, SettingKey::LastFolder), root);
}

TEST(PushButton4Click, FailuresAreReportedAndTheRunGoesOnToTheDefaultPointer) {
    const TempTree tree(Files);
    QTemporaryDir settingsFolder;
    // A plain file named "file" makes the settings folder "file/x" impossible to create, so every
    // save fails.
    QFile(settingsFolder.filePath("file")).open(QIODevice::WriteOnly);
    struct Case {
        const char* Name;
        QString SettingsFolder;
        QString FailOn;
        std::vector<int> Steps;
        QStringList Added;
    };
    // Storing settings fails as steps 100 and 334, yet the files are still added. Refusing B.ODS
    // reports step 132, and the walk goes on to the files after it.
    const Case cases[] = {
        {"settings cannot be stored",
         settingsFolder.filePath("file/x"),
         "",
         {100, 334},
         {"a.ods", "B.ODS", "sub/c.ods", "sub/deeper/d.ods"}},
        {"a file cannot be appended",
         settingsFolder.path(),
         "B.ODS",
         {132},
         {"a.ods", "sub/c.ods", "sub/deeper/d.ods"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh rig per case, each with its own settings folder.
        FolderRig rig(c.SettingsFolder);
        rig.list.FailOn = c.FailOn;
        const QStringList calls = rig.Run("ods", tree.Root());
        EXPECT_EQ(rig.report.Steps(), c.Steps);
        for (const ShownReport& r : rig.report.Reports) {
            EXPECT_EQ(r.Location, Location::PushButton4Click);
        }
        // The pointer is restored even when a step failed.
        EXPECT_EQ(calls.last(), "pointer 0");
        EXPECT_EQ(rig.Appended(), tree.Paths(c.Added));
    }
}

TEST(ShellDrop, OnlyAListOfLocalFilesIsAccepted) {
    struct Case {
        const char* Name;
        QString Format;
        QByteArray Content;
        QStringList Paths;
    };
    const QString uris = "text/uri-list";
    // Only text/uri-list holding nothing but file URIs gives paths, in drop order, with percent
    // escapes decoded (the second name comes back with #, %, ?, a space and ä) and a trailing "/"
    // kept. A single non-file URI rejects the whole drop, and an empty list is refused.
    const Case cases[] = {
        {"files in drop order",
         uris,
         "file:///b/z.ods\r\nfile:///a/%23%25%3F%20%C3%A4.txt\r\nfile:///c\r\n",
         {"/b/z.ods", "/a/#%? ä.txt", "/c"}},
        {"a folder", uris, "file:///data/\r\n", {"/data/"}},
        {"text", "text/plain", "/a/b.ods", {}},
        {"a web address", uris, "https://example.org/a.ods\r\n", {}},
        {"files and a web address", uris, "file:///a.ods\r\nhttps://x/b.ods\r\n", {}},
        {"an empty list", uris, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QMimeData data;
        data.setData(c.Format, c.Content);
        // AcceptsDrop holds exactly when DroppedPaths gives at least one path.
        EXPECT_EQ(AcceptsDrop(data), !c.Paths.isEmpty());
        EXPECT_EQ(DroppedPaths(data), c.Paths);
    }
}

namespace {

struct DropRig {
    // Existing entries go in before the log is cleared, so the drop's own appends are all the log
    // holds.
    explicit DropRig(const QStringList& existing = {}) : list(log) {
        for (const QString& text : existing) list.Append(text);
        log.clear();
    }
    QStringList log;
    LoggingList list;
    RecordingReport report;
    RealFileSystem files;
    // An empty yield callback; nothing here watches yields.
    ScanContext scan{files, report, {}};
    ScanDropFolders folders{scan};

    void Drop(const QStringList& paths) { AddDroppedPaths(paths, list, folders, report); }
};

}  // namespace

TEST(ShellDrop, AppendsFilesAsDroppedAndTheFilesOfFoldersInDropOrder) {
    const TempTree tree(Files);
    tree.Link("link", tree.Path("sub"));
    const QStringList subFiles = {"sub/c.ods", "sub/deeper/d.ods"};
    struct Case {
        const char* Name;
        QStringList Dropped;
        QStringList Added;
    };
    // Dropped files are appended verbatim, a doubled separator included, and folders are expanded
    // in place, in drop order. The same folder twice adds its files twice. A link to a folder
    // expands under the link's own path, and a missing path is skipped without a report.
    const Case cases[] = {
        {"three files", {"sub2/e.txt", "README", "a.ods"}, {"sub2/e.txt", "README", "a.ods"}},
        {"a ~ file, a doubled separator", {"~lock.ods", "sub//c.ods"}, {"~lock.ods", "sub//c.ods"}},
        {"two folders", {"sub", "sub2"}, subFiles + QStringList{"sub2/e.txt"}},
        {"folder then file", {"sub2", "a.ods"}, {"sub2/e.txt", "a.ods"}},
        {"the same folder twice",
         {"sub/deeper", "sub/deeper"},
         {"sub/deeper/d.ods", "sub/deeper/d.ods"}},
        {"a folder with a trailing separator", {"sub/"}, subFiles},
        {"a tree without files", {"bare"}, {}},
        {"an empty folder adds nothing", {"empty"}, {}},
        {"a link to a folder", {"link"}, {"link/c.ods", "link/deeper/d.ods"}},
        {"a missing path between files", {"a.ods", "gone", "README"}, {"a.ods", "README"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from "/old.ods", showing that a drop appends after existing entries.
        DropRig rig({"/old.ods"});
        rig.Drop(tree.Paths(c.Dropped));
        EXPECT_EQ(rig.list.Texts(), QStringList{"/old.ods"} + tree.Paths(c.Added));
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

TEST(ShellDrop, APathThatCannotBeReadIsPassedOverButAProgrammingErrorIsNot) {
    // A stub scan throws a FileSystemError for "/closed" and a std::logic_error for "/broken";
    // every other path counts as a file.
    struct Scan : DropFolderScan {
        bool IsDroppedFolder(const QString& path) override {
            if (path == "/closed") throw FileSystemError(PermissionDenied, "Permission denied");
            if (path == "/broken") throw std::logic_error("broken");
            return false;
        }
        void CollectFolderTreeFiles(GuardedSteps&, const QString&, const QString&,
                                    const std::function<void(const QString&)>&) override {}
    } scan;
    InputList list;
    RecordingReport report;
    // "/closed" is skipped with no report, and both files around it are added.
    AddDroppedPaths({"/a.ods", "/closed", "/b.ods"}, list, scan, report);
    EXPECT_EQ(list.Texts(), (QStringList{"/a.ods", "/b.ods"}));
    // The logic error leaves AddDroppedPaths, and nothing is reported for it either.
    EXPECT_THROW(AddDroppedPaths({"/broken", "/c.ods"}, list, scan, report), std::logic_error);
    EXPECT_TRUE(report.Reports.empty());
}

TEST(ShellDrop, AFailingWalkStepIsReportedAndTheDropGoesOn) {
    const TempTree tree(Files);
    DropRig rig;
    // The refused c.ods inside the dropped folder is reported as step 132. Then d.ods in the same
    // walk and the a.ods dropped after it still arrive.
    rig.list.FailOn = "c.ods";
    rig.Drop(tree.Paths({"sub", "a.ods"}));
    EXPECT_EQ(rig.list.Texts(), tree.Paths({"sub/deeper/d.ods", "a.ods"}));
    ASSERT_EQ(rig.report.Steps(), std::vector<int>{132});
    // The drop reports under its own location text, which differs from the folder command's.
    EXPECT_EQ(rig.report.Reports[0].Location, "in Tessaly2021/08/31.Form1.ListView1_OLEDragDrop ");
}
