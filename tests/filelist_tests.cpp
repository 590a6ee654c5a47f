/*
 * Tests the file-list feature: the remove, move and clear commands, the path cleanup helpers,
 * adding files through an open-files dialog, and shell drops of files and folders. Each test
 * builds a small rig of recording fakes around the code under test and runs one command. It then
 * compares the list's texts, the recorded view calls and the reported step numbers with a table of
 * cases. A failing step is expected to be reported with its number and the command's location
 * while the later steps still run.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "filelist/AddFilesDialog.h"
#include "filelist/ListCommands.h"
#include "filelist/PathCleanup.h"
#include "filelist/ShellDrop.h"
#include "scan/FileSystem.h"
#include "scan/FolderCommand.h"
#include "scan/RealFileSystem.h"
#include "tests/support/InputList.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/RecordingList.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestPointer.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The five commands ListRig::Run can dispatch; AllCommands holds each of them so
// NothingChangesWhileWaiting covers every one.
enum class Command { DoubleClick, DeleteKey, MoveUp, MoveDown, Clear };
const Command AllCommands[] = {Command::DoubleClick, Command::DeleteKey, Command::MoveUp,
                               Command::MoveDown, Command::Clear};

// Holds a recording list, pointer and report, and the ListCommands that edits them; commands is
// declared last because members are built in declaration order and it binds references to the
// three before it.
struct ListRig {
    RecordingList list;
    TestPointer pointer;
    RecordingReport report;
    ListCommands commands{list, pointer, report};

    // selected is a 1-based position and 0 means none, so Select is skipped for 0; Calls is
    // cleared so the setup selection is not counted among the expected view calls.
    ListRig(const QStringList& texts, int selected) : list(texts) {
        if (selected != 0) list.Select(selected);
        list.Calls.clear();
    }
    void Run(Command command) {
        switch (command) {
            case Command::DoubleClick:
                // Double click and the delete key both remove the selected entry and differ only
                // in the location that a report would carry.
                commands.RemoveSelected(Location::ListView1DblClick);
                break;
            case Command::DeleteKey:
                commands.RemoveSelected(Location::ListView1KeyDown);
                break;
            case Command::MoveUp:
                commands.MoveUp();
                break;
            case Command::MoveDown:
                commands.MoveDown();
                break;
            case Command::Clear:
                commands.ClearList();
                break;
        }
    }
};

const QStringList Abc = {"a.ods", "b.ods", "c.ods"};

// View calls expected after a successful move: select and scroll to the new position, then focus;
// MovedTo(1) gives {"select 1", "scroll 1", "focus"}.
QStringList MovedTo(int position) {
    return {QString("select %1").arg(position), QString("scroll %1").arg(position), "focus"};
}

}  // namespace

TEST(ListCommands, EditTheListAndItsViewAsTheStepsSay) {
    const QStringList none;
    struct Case {
        const char* Name;
        QStringList Before;
        int Selected;
        Command Run;
        QStringList After;
        QStringList Calls;
    };
    // Removing makes no view calls, a move at an edge only focuses, and no selection or an empty
    // list leaves both the texts and the calls untouched. Moves go by position, not text: in
    // {"a","b","a"} with 3 selected, MoveUp gives {"a","a","b"} and selects 2.
    const Case cases[] = {
        {"remove top", Abc, 1, Command::DoubleClick, {"b.ods", "c.ods"}, none},
        {"remove middle", Abc, 2, Command::DeleteKey, {"a.ods", "c.ods"}, none},
        {"remove bottom", Abc, 3, Command::DoubleClick, {"a.ods", "b.ods"}, none},
        {"remove one of duplicates", {"x", "a", "x"}, 3, Command::DeleteKey, {"x", "a"}, none},
        {"up at top", Abc, 1, Command::MoveUp, Abc, {"focus"}},
        {"up from middle", Abc, 2, Command::MoveUp, {"b.ods", "a.ods", "c.ods"}, MovedTo(1)},
        {"up from bottom", Abc, 3, Command::MoveUp, {"a.ods", "c.ods", "b.ods"}, MovedTo(2)},
        {"up past a duplicate", {"a", "b", "a"}, 3, Command::MoveUp, {"a", "a", "b"}, MovedTo(2)},
        {"down from top", Abc, 1, Command::MoveDown, {"b.ods", "a.ods", "c.ods"}, MovedTo(2)},
        {"down from middle", Abc, 2, Command::MoveDown, {"a.ods", "c.ods", "b.ods"}, MovedTo(3)},
        {"down at bottom", Abc, 3, Command::MoveDown, Abc, {"focus"}},
        {"down past a duplicate",
         {"a", "b", "a"},
         1,
         Command::MoveDown,
         {"b", "a", "a"},
         MovedTo(2)},
        {"clear", Abc, 2, Command::Clear, {}, none},
        {"remove, none selected", Abc, 0, Command::DoubleClick, Abc, none},
        {"up, none selected", Abc, 0, Command::MoveUp, Abc, none},
        {"down, none selected", Abc, 0, Command::MoveDown, Abc, none},
        {"remove, empty", {}, 0, Command::DeleteKey, {}, none},
        {"up, empty", {}, 0, Command::MoveUp, {}, none},
        {"down, empty", {}, 0, Command::MoveDown, {}, none},
        {"clear, empty", {}, 0, Command::Clear, {}, none},
    };
    // Each case gets a fresh rig, and SCOPED_TRACE names the case in any failure; none of these
    // cases may produce a report.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ListRig rig(c.Before, c.Selected);
        rig.Run(c.Run);
        EXPECT_EQ(rig.list.Texts(), c.After);
        EXPECT_EQ(rig.list.Calls, c.Calls);
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

TEST(ListCommands, NothingChangesWhileWaiting) {
    for (const Command command : AllCommands) {
        SCOPED_TRACE(int(command));
        ListRig rig(Abc, 2);
        // While the pointer shows Wait, each command must leave the texts, the selection and the
        // view calls as they were.
        rig.pointer.Value = MousePointer::Wait;
        rig.Run(command);
        EXPECT_EQ(rig.list.Texts(), Abc);
        EXPECT_EQ(rig.list.SelectedPosition(), 2);
        EXPECT_TRUE(rig.list.Calls.isEmpty());
    }
}

TEST(ListCommands, RepeatedMovesUpCarryTheSameFile) {
    ListRig rig({"a", "b", "c", "d"}, 4);
    // Selecting 4 and moving up three times carries "d" from 4 to 3, 2 and 1, and the selection
    // follows it each time.
    for (int i = 0; i < 3; ++i) rig.commands.MoveUp();
    EXPECT_EQ(rig.list.Texts(), (QStringList{"d", "a", "b", "c"}));
    EXPECT_EQ(rig.list.SelectedPosition(), 1);

    rig.list.Calls.clear();
    // A fourth move with the file already at the top changes nothing and only focuses.
    rig.commands.MoveUp();
    EXPECT_EQ(rig.list.Texts(), (QStringList{"d", "a", "b", "c"}));
    EXPECT_EQ(rig.list.Calls, QStringList{"focus"});
}

TEST(ListCommands, FailingStepIsReportedWithItsNumberAndTheNextRuns) {
    struct Case {
        const char* Name;
        Command Run;
        QString FailOn;  // empty: the pointer cannot be read
        QString Location;
        std::vector<int> Steps;
        QStringList After;
        QStringList Calls;
    };
    // Step numbers: 100 is reading the pointer, 102 the count, 104 the remove and 112 the select
    // after a move. When select fails, the move has already happened and only "select" is missing
    // from the calls; when count fails, the list and the view stay untouched.
    const Case cases[] = {
        {"select after up",
         Command::MoveUp,
         "select",
         Location::PushButton3Click,
         {112},
         {"b.ods", "a.ods", "c.ods"},
         {"scroll 1", "focus"}},
        {"select after down",
         Command::MoveDown,
         "select",
         Location::PushButton5Click,
         {112},
         {"a.ods", "c.ods", "b.ods"},
         {"scroll 3", "focus"}},
        {"remove", Command::DeleteKey, "remove", Location::ListView1KeyDown, {104}, Abc, {}},
        // A failed test counts as passed: "waiting" and "empty" then stop the command.
        {"pointer", Command::Clear, "", Location::PushButton6Click, {100}, Abc, {}},
        {"count", Command::MoveUp, "count", Location::PushButton3Click, {102}, Abc, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ListRig rig(Abc, 2);
        rig.list.FailOn = c.FailOn;
        // An empty FailOn makes the pointer read fail instead of a list call.
        rig.pointer.Fails = c.FailOn.isEmpty();
        rig.Run(c.Run);
        EXPECT_EQ(rig.report.Steps(), c.Steps);
        // Every report must carry the location of the command that ran, such as PushButton3Click
        // for MoveUp.
        for (const ShownReport& r : rig.report.Reports) EXPECT_EQ(r.Location, c.Location);
        EXPECT_EQ(rig.list.Texts(), c.After);
        EXPECT_EQ(rig.list.Calls, c.Calls);
    }
}

// Positions are 1-based. On a two-entry list, TextAt(0) and TextAt(3) are refused, and InsertAt(4)
// is refused too, while InsertAt(3) appends.
TEST(InputList, PositionsOutsideTheListAreRefused) {
    InputList list({"a", "b"});
    // Select(0) is refused, which is why ListRig treats 0 as no selection and does not call Select
    // for it.
    const std::function<void()> calls[] = {
        [&] { list.TextAt(0); },        [&] { list.TextAt(3); }, [&] { list.RemoveAt(3); },
        [&] { list.InsertAt(4, "x"); }, [&] { list.Select(0); }, [&] { list.SetTextAt(3, "x"); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const RunTimeError& e) {
            EXPECT_TRUE(e.Description().startsWith("Index out of bounds")) << e.Description();
        }
    }
    // The refused calls must have left the list unchanged.
    EXPECT_EQ(list.Texts(), (QStringList{"a", "b"}));
    list.InsertAt(3, "c");
    EXPECT_EQ(list.Texts(), (QStringList{"a", "b", "c"}));
}

TEST(PathCleanup, RemoveDoubleBackslashes) {
    struct Case {
        PathStyle Style;
        QString Path;
        QString Expected;
    };
    // Windows style collapses doubled backslashes pair by pair, so four inner backslashes become
    // two and three become two, while a path's leading backslashes always end as two, even from
    // one as in `\x`. Forward slashes are left alone. Posix style does the same with slashes, so
    // "///a" becomes "//a" and "/a////b" becomes "/a//b", and it leaves backslashes alone.
    const Case cases[] = {
        {PathStyle::Windows, R"(C:\\a.ods)", R"(C:\a.ods)"},
        {PathStyle::Windows, R"(\\\\server\share)", R"(\\server\share)"},
        {PathStyle::Windows, R"(\\\server\\share\\\\a.ods)", R"(\\server\share\\a.ods)"},
        {PathStyle::Windows, R"(C:\Data\a.ods)", R"(C:\Data\a.ods)"},
        {PathStyle::Windows, "", ""},
        {PathStyle::Windows, R"(\x)", R"(\\x)"},
        {PathStyle::Windows, R"(C:\Data\\\a.ods)", R"(C:\Data\\a.ods)"},
        {PathStyle::Windows, "C:/a//b", "C:/a//b"},
        {PathStyle::Posix, "/a//b", "/a/b"},
        {PathStyle::Posix, "//a/b", "/a/b"},
        {PathStyle::Posix, "///a", "//a"},
        {PathStyle::Posix, "/a////b", "/a//b"},
        {PathStyle::Posix, "/data/a.ods", "/data/a.ods"},
        {PathStyle::Posix, "", ""},
        {PathStyle::Posix, R"(/a\\b)", R"(/a\\b)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveDoubleBackslashes(c.Path, c.Style), c.Expected) << c.Path;
    }
}

// The match is exact and case-sensitive: "A.ods" does not match "a.ods", a prefix does not count,
// and an empty list contains not even the empty path.
TEST(PathCleanup, ListContainsPathComparesExactlyWithEveryEntry) {
    const InputList list({"/data/A.ods", "/data/b.ods"});
    EXPECT_TRUE(ListContainsPath(list, "/data/A.ods"));
    EXPECT_TRUE(ListContainsPath(list, "/data/b.ods"));
    EXPECT_FALSE(ListContainsPath(list, "/data/a.ods"));
    EXPECT_FALSE(ListContainsPath(list, "/data/b.od"));
    EXPECT_FALSE(ListContainsPath(InputList(), ""));
}

namespace {

// Records the title, filter and folder it is given and returns Chosen, or throws RunTimeError when
// Fails is set, so tests can check both the dialog's inputs and the failure path.
class TestDialog : public OpenFilesDialog {
public:
    QStringList Chosen;
    bool Fails = false;
    QString Title;
    QString Filter;
    QString Folder;
    QStringList GetOpenFileNames(const QString& title, const QString& filter,
                                 const QString& folder) override {
        Title = title;
        Filter = filter;
        Folder = folder;
        if (Fails) throw RunTimeError("Dialog failed");
        return Chosen;
    }
};

struct AddRig {
    RecordingList list;
    TestDialog dialog;
    RecordingBoxes boxes;
    RecordingReport report;

    // Selects the first existing entry so tests can check that adding leaves the selection where
    // it was; setup calls are cleared.
    explicit AddRig(const QStringList& existing) : list(existing) {
        if (!existing.isEmpty()) list.Select(1);
        list.Calls.clear();
    }
    void Add(const QStringList& chosen, PathStyle style = PathStyle::Posix) {
        dialog.Chosen = chosen;
        // Passes no settings store, so no folder is remembered between adds.
        AddCalcFiles(list, dialog, boxes, report, style);
    }
};

// Paths of `count` files of the same name length in one folder, for the name buffer's limit.
QStringList FilesIn(const QString& folder, int count) {
    QStringList paths;
    // Zero-padding to four digits gives every name nine characters, such as "f0000.ods", so each
    // name adds ten characters with its separator.
    for (int i = 0; i < count; ++i) paths << folder + QString("/f%1.ods").arg(i, 4, 10, QChar('0'));
    return paths;
}

}  // namespace

TEST(AddCalcFiles, AppendsTheChosenFilesAfterTheEntries) {
    // Joins parts with NUL characters, the form of the result text for several files: the common
    // folder first, then each file name.
    const auto nul = [](const QStringList& parts) { return parts.join(QChar(0)); };
    struct Case {
        const char* Name;
        QStringList Existing;
        QStringList Chosen;
        PathStyle Style;
        QString Result;
        QStringList After;
    };
    // One file keeps its path exactly as chosen, doubled backslashes included. For several files,
    // a root such as "/" or `C:\` keeps its trailing separator, while a network folder does not. A
    // cancel gives an empty text and leaves the list alone.
    const Case cases[] = {
        {"cancel", {"/old.ods"}, {}, PathStyle::Posix, "", {"/old.ods"}},
        {"one file kept as chosen",
         {},
         {R"(C:\Data\\a.ods)"},
         PathStyle::Windows,
         R"(C:\Data\\a.ods)",
         {R"(C:\Data\\a.ods)"}},
        {"several in the root",
         {},
         {"/a.ods", "/b.ods"},
         PathStyle::Posix,
         nul({"/", "a.ods", "b.ods"}),
         {"/a.ods", "/b.ods"}},
        {"several in a drive root",
         {},
         {R"(C:\a.ods)", R"(C:\b.ods)"},
         PathStyle::Windows,
         nul({R"(C:\)", "a.ods", "b.ods"}),
         {R"(C:\a.ods)", R"(C:\b.ods)"}},
        {"several in a network folder",
         {},
         {R"(\\server\share\a.ods)", R"(\\server\share\b.ods)"},
         PathStyle::Windows,
         nul({R"(\\server\share)", "a.ods", "b.ods"}),
         {R"(\\server\share\a.ods)", R"(\\server\share\b.ods)"}},
        {"several after the entries, in order",
         {"/old.ods"},
         {"/d/c.ods", "/d/a.ods", "/d/b.ods"},
         PathStyle::Posix,
         nul({"/d", "c.ods", "a.ods", "b.ods"}),
         {"/old.ods", "/d/c.ods", "/d/a.ods", "/d/b.ods"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AddFilesResultText(c.Chosen, c.Style), c.Result);
        AddRig rig(c.Existing);
        rig.Add(c.Chosen, c.Style);
        EXPECT_EQ(rig.list.Texts(), c.After);
        // Adding must not move the selection, make view calls, show boxes or report.
        EXPECT_EQ(rig.list.SelectedPosition(), c.Existing.isEmpty() ? 0 : 1);
        EXPECT_TRUE(rig.list.Calls.isEmpty());
        EXPECT_TRUE(rig.boxes.Shown.isEmpty());
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

TEST(AddCalcFiles, ResultTextOverTheNameBufferIsRefusedWithANotice) {
    // longest has 30000 characters and is accepted, while one more character is refused. In the
    // same way, 2999 files give 10 + 2999 × 10 = 30000 characters and are accepted, but 3000 files
    // give 30010 and are refused.
    const QString longest = "/" + QString(29999, 'n');
    struct Case {
        const char* Name;
        QStringList Chosen;
        bool Accepted;
    };
    const Case cases[] = {
        {"one path of the limit", {longest}, true},
        {"one path over it", {longest + "n"}, false},
        // The folder of ten characters and 2999 names of ten with their separators.
        {"many files up to the limit", FilesIn("/data/abcd", 2999), true},
        {"many files over it", FilesIn("/data/abcd", 3000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AddRig rig({});
        rig.Add(c.Chosen);
        // A refused add appends nothing and shows the notice once, without a report.
        EXPECT_EQ(rig.list.Texts(), c.Accepted ? c.Chosen : QStringList());
        EXPECT_EQ(rig.boxes.Shown,
                  c.Accepted ? QStringList()
                             : QStringList{"You've selected too many files to add.\r\r"
                                           "Please try adding via the \"Add All\" button."});
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

TEST(AddCalcFiles, FailingStepIsReportedAndTheOtherFilesAreAdded) {
    AddRig rig({});
    // Only the append of b fails: it is reported as step 110 at the add button's location, and c
    // is still appended after it.
    rig.list.FailOn = "append /d/b.ods";
    rig.Add({"/d/a.ods", "/d/b.ods", "/d/c.ods"});
    EXPECT_EQ(rig.list.Texts(), (QStringList{"/d/a.ods", "/d/c.ods"}));
    EXPECT_EQ(rig.report.Steps(), std::vector<int>{110});
    EXPECT_EQ(rig.report.Reports[0].Location, Location::PushButton1Click);

    AddRig failing({"/old.ods"});
    // A failing dialog is reported as step 100 and leaves the existing entries untouched.
    failing.dialog.Fails = true;
    failing.Add({"/d/a.ods"});
    EXPECT_EQ(failing.list.Texts(), QStringList{"/old.ods"});
    EXPECT_EQ(failing.report.Steps(), std::vector<int>{100});
}

// The filter must reach Qt's file dialog as two filters with the patterns meant, and show the
// descriptions alone when the dialog hides the filters' details.
TEST(AddCalcFiles, DialogGetsItsTitleAndFiltersQtUnderstands) {
    AddRig rig({});
    rig.Add({});
    EXPECT_EQ(rig.dialog.Title, "Add File(s) - Hold Ctrl to select multiple files");

    // A real, non-native Qt dialog is given the captured filter, so Qt's own parsing decides the
    // names and patterns checked below.
    QFileDialog dialog(nullptr, rig.dialog.Title, QString(), rig.dialog.Filter);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    // The dialog's file system model shows which patterns Qt actually applies; the test stops here
    // if there is none.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);

    QStringList shown;
    QStringList patterns;
    // Selects each filter in turn and records the filter's text and the model's patterns, joined
    // by spaces.
    for (const QString& filter : dialog.nameFilters()) {
        dialog.selectNameFilter(filter);
        shown << dialog.selectedNameFilter();
        patterns << model->nameFilters().join(' ');
    }
    // Every type the suite joins first; the Calc filter and All Files as they were.
    EXPECT_EQ(shown,
              (QStringList{"Spreadsheets (*.ods;*.xlsx;*.xls;*.csv;…)",
                           "Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc)", "All Files (*.*)"}));
    ASSERT_EQ(patterns.size(), 3);
    // Only these types are required in the first filter, since its shown text ends in "…" and it
    // may hold more.
    for (const char* type : {"*.ods", "*.xlsx", "*.xls", "*.csv", "*.fods"})
        EXPECT_TRUE(patterns[0].split(' ').contains(type)) << type;
    EXPECT_EQ(patterns.mid(1), (QStringList{"*.ods *.ots *.sxc *.stc", "*"}));
}

// Four runs choose two files in march, cancel, choose one file in april, then cancel. Each run's
// dialog opens at the folder stored by the earlier runs, which is empty at first.
TEST(AddCalcFiles, OpensWhereFilesWereLastAddedFromAcrossRuns) {
    QTemporaryDir settingsFolder;
    const QStringList folders = [&] {
        QStringList seen;
        for (const QStringList& chosen :
             {QStringList{"/data/march/a.ods", "/data/march/b.ods"}, QStringList{},
              QStringList{"/data/april/c.ods"}, QStringList{}}) {
            // A new store each time, as a new run of the program reads it.
            IniSettingsStore settings(settingsFolder.path());
            AddRig rig({});
            rig.dialog.Chosen = chosen;
            // Passing the store is what makes the add read and save the last folder.
            AddCalcFiles(rig.list, rig.dialog, rig.boxes, rig.report, PathStyle::Posix, &settings);
            seen << rig.dialog.Folder;
        }
        return seen;
    }();
    // A cancelled dialog leaves the folder as it was.
    EXPECT_EQ(folders, (QStringList{"", "/data/march", "/data/march", "/data/april"}));
}

// What the shell's drop data holds.
TEST(DroppedPaths, OnlyAListOfLocalFilesIsAccepted) {
    struct Case {
        const char* Name;
        QString Format;
        QByteArray Content;
        QStringList Paths;
    };
    const QString uris = "text/uri-list";
    // File URLs are decoded, including percent escapes, and a folder keeps its trailing slash.
    // Plain text, an empty list, or any URL that is not a file is refused, and one web address
    // refuses the whole drop. AcceptsDrop agrees with DroppedPaths being non-empty.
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
        EXPECT_EQ(AcceptsDrop(data), !c.Paths.isEmpty());
        EXPECT_EQ(DroppedPaths(data), c.Paths);
    }
}

// The drop on the list: real trees through the folder scanner, and a scanner that fails.

namespace {

// Names ending in "/" are folders: "empty" holds nothing, and "bare" holds only the empty folder
// "nothing".
const QStringList Files = {
    "a.ods",       "B.ODS",     "notes.txt",        "README",
    "~lock.ods",   "sub/c.ods", "sub/deeper/d.ods", "sub2/e.txt",
    "sub2/~f.txt", "empty/",    "bare/nothing/",
};

struct DropRig {
    // The existing entries are appended first and the log is cleared, so only the drop's calls
    // remain; log is declared before list, so it exists when list binds to it.
    explicit DropRig(const QStringList& existing = {}) : list(log) {
        for (const QString& text : existing) list.Append(text);
        log.clear();
    }
    QStringList log;
    LoggingList list;
    RecordingReport report;
    RealFileSystem files;
    ScanContext scan{files, report, {}};
    // folders decides which dropped paths are folders and walks them through the real file system,
    // sending failures to the same report.
    ScanDropFolders folders{scan};

    void Drop(const QStringList& paths) { AddDroppedPaths(paths, list, folders, report); }
};

}  // namespace

TEST(AddDroppedPaths, AppendsFilesAsDroppedAndTheFilesOfFoldersInDropOrder) {
    const TempTree tree(Files);
    // "link" points to the sub folder, to check that a linked folder is walked under the link's
    // own name.
    tree.Link("link", tree.Path("sub"));
    const QStringList subFiles = {"sub/c.ods", "sub/deeper/d.ods"};
    struct Case {
        const char* Name;
        QStringList Dropped;
        QStringList Added;
    };
    // Dropped files, "~" names and doubled separators included, are added as given. Inside
    // folders, "~" files such as sub2/~f.txt are passed over and subfolders are walked. "sub/"
    // adds paths without a doubled separator, the same folder twice adds its files twice, and a
    // missing path is passed over without a report.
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
        DropRig rig({"/old.ods"});
        rig.Drop(tree.Paths(c.Dropped));
        // The old entry stays first, and tree.Paths turns the relative names into paths inside the
        // tree.
        EXPECT_EQ(rig.list.Texts(), QStringList{"/old.ods"} + tree.Paths(c.Added));
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

TEST(AddDroppedPaths, APathThatCannotBeReadIsPassedOverButAProgrammingErrorIsNot) {
    struct Scan : DropFolderScan {
        // A FileSystemError for /closed makes the drop pass that path over, while the logic_error
        // for /broken must leave AddDroppedPaths; neither may produce a report.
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
    AddDroppedPaths({"/a.ods", "/closed", "/b.ods"}, list, scan, report);
    EXPECT_EQ(list.Texts(), (QStringList{"/a.ods", "/b.ods"}));
    EXPECT_THROW(AddDroppedPaths({"/broken", "/c.ods"}, list, scan, report), std::logic_error);
    EXPECT_TRUE(report.Reports.empty());
}

TEST(AddDroppedPaths, AFailingWalkStepIsReportedAndTheDropGoesOn) {
    const TempTree tree(Files);
    DropRig rig;
    // Appending sub/c.ods fails: it is reported once as step 132 with the drop's location, and the
    // walk goes on to d.ods and then the dropped a.ods.
    rig.list.FailOn = "c.ods";
    rig.Drop(tree.Paths({"sub", "a.ods"}));
    EXPECT_EQ(rig.list.Texts(), tree.Paths({"sub/deeper/d.ods", "a.ods"}));
    ASSERT_EQ(rig.report.Steps(), std::vector<int>{132});
    EXPECT_EQ(rig.report.Reports[0].Location, "in Tessaly2021/08/31.Form1.ListView1_OLEDragDrop ");
}
