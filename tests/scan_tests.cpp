/*
 * Tests the file-system layer, the folder walk it feeds, and the folder command built on both.
 * RealFileSystem is checked on a TempTree on disk for attribute values, case-blind listing, folder
 * identity and which files count as present, while WildcardMatches and ListFilesInFolder choose
 * names. GetSubDirectories2016 lists a tree's folders breadth-first, and CollectFolderTreeFiles
 * hands on each matching file, sending what it leaves out to a GuardedSteps report or a LeftOut
 * callable. FakeFileSystem lets tests inject failures and attribute values, and FolderRig stands
 * in for the dialogues so AddAllFilesInFolder's runs can be logged one after another.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "scan/FolderCommand.h"
#include "scan/FolderEnumeration.h"
#include "scan/FolderScan.h"
#include "scan/RealFileSystem.h"
#include "scan/Wildcard.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingList.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestPointer.h"

using namespace tessaly;
using namespace tessaly::test;
using Read = FakeFileSystem::Read;

namespace {

/// A walk with its report and handed-over paths.
struct Walk {
    // report is declared before context, so it is built first and the reference context takes to
    // it is valid; the context's third part is left empty.
    explicit Walk(FileSystem& files) : context{files, report, {}} {}

    RecordingReport report;
    ScanContext context;
    // Failures the walk does not handle itself are reported under the button's location, as the
    // cases' caller entries show.
    GuardedSteps steps{report, Location::PushButton4Click};
    QStringList handed;

    // Starts from the folder with a trailing separator, the form of the walk's own folder paths,
    // and lets GetSubDirectories2016 append the rest.
    QStringList Folders(const QString& start) {
        QStringList folders{start + QLatin1Char('/')};
        GetSubDirectories2016(context, folders, true);
        return folders;
    }
    void Collect(const QString& start, const QString& pattern) {
        CollectFolderTreeFiles(context, steps, start, pattern,
                               [&](const QString& path) { handed << path; });
    }
    // Location and step of each report, so cases can compare them without the descriptions.
    std::vector<std::pair<QString, int>> Reports() const {
        std::vector<std::pair<QString, int>> shown;
        for (const ShownReport& r : report.Reports) shown.emplace_back(r.Location, r.Step);
        return shown;
    }
};

/// Removes files and empty folders by their bytes when it goes.
struct RemovedAtEnd {
    std::vector<QByteArray> Paths;
    // unlink fails on a folder, which rmdir then removes. Folders must come after their contents
    // in Paths, so that they are empty by then.
    ~RemovedAtEnd() {
        for (const QByteArray& path : Paths) {
            if (::unlink(path.constData()) != 0) ::rmdir(path.constData());
        }
    }
};

// Creates the file by raw bytes, since its name need not be valid text; a failed ASSERT_GE returns
// from this function only.
void MakeEmptyFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

QStringList Prefixed(const QString& prefix, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) paths << prefix + name;
    return paths;
}

}  // namespace

// "*.*" matches names without a dot, and "report.*" matches "report", but "*.ods" rejects a longer
// extension. Case is ignored, beyond ASCII too. "?" takes one character even outside the BMP,
// where UTF-16 needs two units. "*ab" on "aab" must retry after a first start at the leading a
// fails.
TEST(Wildcard, MatchesByWindowsRules) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Matches;
    };
    const Case cases[] = {
        {"*.*", "a.ods", true},
        {"*.*", "README", true},
        {"*.*", ".hidden", true},
        {"*.ods", "X.ODS", true},
        {"*.ODS", "x.ods", true},
        {"*.ods", "a.odsx", false},
        {"*.ods", "a.ods.bak", false},
        {"*.ods", "ods", false},
        {"*.ods", ".ods", true},
        {"*.o?s", "a.ots", true},
        {"*.o?s", "a.os", false},
        {"*.txt", "a.b.txt", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*ab", "aab", true},  // a false start one character in
        {"report.*", "report", true},
        {"report.*", "reports", false},
        {"*.é", "X.É", true},
        {"?.txt", "\xF0\x9F\x98\x80.txt", true},  // one character outside the BMP
        {"*.c*", "a.csv", true},
        {"*", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " ~ " + c.Name);
        EXPECT_EQ(WildcardMatches(QString::fromUtf8(c.Pattern), QString::fromUtf8(c.Name)),
                  c.Matches);
    }
}

// Values read from disk: a plain file 32, read-only 33, a name starting with a dot 34, a folder
// 16, a dot folder 18. A link's value is its target's plus 1024, so 1040 = 16 + 1024 and 1056 = 32
// + 1024, and a dangling link is 1024 alone. A trailing separator after a file or a dangling link
// gives PathNotFound, with the path in the error's text.
TEST(RealFileSystem, AttributesAsTheWalkReadsThem) {
    TempTree tree;
    tree.Add({"file.ods", "readonly.ods", ".hidden.ods", "folder/", ".hiddenfolder/"});
    tree.Mode("readonly.ods", 0444);
    tree.Link("folderlink", tree.Path("folder"));
    tree.Link("filelink", tree.Path("file.ods"));
    tree.Link("dangling", tree.Path("missing"));
    tree.Fifo("fifo");

    struct Case {
        QString Path;
        std::optional<int> Attributes;  // none: the read fails with this number
        int Failure;
    };
    const Case cases[] = {
        {"file.ods", 32, 0},
        {"readonly.ods", 33, 0},
        {".hidden.ods", 34, 0},
        {"folder", 16, 0},
        {"folder/", 16, 0},
        {".hiddenfolder/", 18, 0},
        {"folderlink", 1040, 0},
        {"folderlink/", 1040, 0},
        {"filelink", 1056, 0},
        {"dangling", 1024, 0},
        {"fifo", 4, 0},
        {"missing", std::nullopt, PathNotFound},
        {"file.ods/", std::nullopt, PathNotFound},
        {"file.ods/inner", std::nullopt, PathNotFound},
        {"dangling/", std::nullopt, PathNotFound},
    };
    RealFileSystem files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        try {
            const int attributes = files.Attributes(tree.Path(c.Path));
            EXPECT_EQ(std::optional<int>(attributes), c.Attributes);
        } catch (const FileSystemError& e) {
            EXPECT_EQ(c.Attributes, std::nullopt) << e.Description();
            EXPECT_EQ(e.Number(), c.Failure);
            EXPECT_TRUE(e.Description().contains(tree.Path(c.Path))) << e.Description();
        }
    }
    // Both / and // count as the root; a temporary folder does not.
    EXPECT_TRUE(files.IsRootFolder("/"));
    EXPECT_TRUE(files.IsRootFolder("//"));
    EXPECT_FALSE(files.IsRootFolder(tree.Root()));
    // Reading // still gives the folder value.
    EXPECT_EQ(files.Attributes("//") & FileAttribute::Folder, FileAttribute::Folder);
}

// Names compare in capitals, so AAB comes before A_B because A (65) is below _ (95), and _X comes
// last. A link to a folder counts as a sub-folder. A dangling link and a fifo are listed among the
// files, but not as present.
TEST(RealFileSystem, ListsByNameIgnoringCaseAsNtfsDoes) {
    TempTree tree;
    // "_" sorts after the letters when compared in capitals, before them in lower case.
    tree.Add({"b/", "A/", "_x/", "a_b/", "aab/", "c.ods", "B.ods", "_y.ods"});
    tree.Link("Link", tree.Path("A"));
    tree.Link("gone", tree.Path("missing"));
    tree.Fifo("pipe");

    RealFileSystem files;
    EXPECT_EQ(files.SubFolderNames(tree.Root()),
              (QStringList{"A", "aab", "a_b", "b", "Link", "_x"}));
    QStringList listed;
    for (const ListedFile& file : files.FileNames(tree.Root() + "/")) {
        listed << file.Name + (file.IsPresent ? "" : " (not present)");
    }
    EXPECT_EQ(listed, (QStringList{"B.ods", "c.ods", "gone (not present)", "pipe (not present)",
                                   "_y.ods"}));

    try {
        files.SubFolderNames(tree.Path("missing"));
        ADD_FAILURE() << "listing a missing folder succeeded";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.Number(), PathNotFound);
    }
    // Access checks do not apply to root.
    if (geteuid() != 0) {
        // Mode 0 makes the listing fail with PermissionDenied; the mode is restored afterwards so
        // the tree can be removed.
        tree.Mode("b", 0);
        try {
            files.SubFolderNames(tree.Path("b"));
            ADD_FAILURE() << "listing a closed folder succeeded";
        } catch (const FileSystemError& e) {
            EXPECT_EQ(e.Number(), PermissionDenied);
        }
        tree.Mode("b", 0755);
    }
}

// Identity follows links, relative ones from the link's own folder, and .. inside a path. A file,
// a dangling link or a missing path has none.
TEST(RealFileSystem, IdentityIsTheFolderAPathLeadsTo) {
    TempTree tree;
    tree.Add({"folder/", "other/", "file.ods"});
    tree.Link("link", tree.Path("folder"));
    tree.Link("relative", "other/../folder");
    tree.Link("dangling", tree.Path("missing"));

    RealFileSystem files;
    const std::optional<FolderIdentity> folder = files.Identity(tree.Path("folder"));
    ASSERT_TRUE(folder.has_value());
    for (const char* path : {"folder/", "link", "link/", "relative/", "other/../link"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files.Identity(tree.Path(path)), folder);
    }
    EXPECT_NE(files.Identity(tree.Path("other")), folder);
    for (const char* path : {"file.ods", "dangling", "missing"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files.Identity(tree.Path(path)), std::nullopt);
    }
}

// A file with no permission bits is still present, with the read-only value 33. A folder, a fifo,
// a dangling link, or a file with a trailing separator is not present.
TEST(RealFileSystem, OnlyFilesThatOpenWithoutBlockingArePresent) {
    TempTree tree;
    tree.Add({"file.ods", "closed.ods", ".hidden.ods", "folder/"});
    tree.Mode("closed.ods", 0);
    tree.Link("filelink", tree.Path("file.ods"));
    tree.Link("dangling", tree.Path("missing"));
    tree.Fifo("fifo");

    // The acceptance's single look makes the open test and the attribute read.
    struct Case {
        QString Path;
        std::optional<int> PresentAttributes;  // none: not present
    };
    const Case cases[] = {
        {"file.ods", 32},           {"closed.ods", 33},        {".hidden.ods", 34},
        {"filelink", 1056},         {"folder", std::nullopt},  {"fifo", std::nullopt},
        {"dangling", std::nullopt}, {"missing", std::nullopt}, {"file.ods/", std::nullopt},
    };
    RealFileSystem files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(files.PresentFileAttributes(tree.Path(c.Path)), c.PresentAttributes);
    }
}

// Names padded to three digits, so name order is number order, f001 to f150; some holds the first
// 101. In mixed, the fifo, the dangling link and the folder named d.ods are left out, a link to a
// file is kept, and README matches only *.*. A trailing separator on the folder and the pattern's
// case change nothing.
TEST(ListFilesInFolder, MatchingFilesInListingOrder) {
    TempTree tree;
    QStringList many, some;
    for (int i = 1; i <= 150; ++i) {
        many << QStringLiteral("f%1.ods").arg(i, 3, 10, QLatin1Char('0'));
    }
    some = many.mid(0, 101);
    tree.Add(Prefixed("many/", many) + Prefixed("some/", some) +
             QStringList{"many/other.txt", "none/a.txt", "none/b.ods/"});
    tree.Add({"mixed/README", "mixed/X.ODS", "mixed/a.ods", "mixed/.h.ods", "mixed/d.ods/"});
    tree.Fifo("mixed/p.ods");
    tree.Link("mixed/link.ods", tree.Path("mixed/a.ods"));
    tree.Link("mixed/gone.ods", tree.Path("mixed/missing.ods"));

    struct Case {
        QString Folder;
        QString Pattern;
        QStringList Names;
    };
    const Case cases[] = {
        {"many", "*.ods", many},
        {"some/", "*.ods", some},
        {"none", "*.ods", {}},
        {"mixed", "*.*", {".h.ods", "a.ods", "link.ods", "README", "X.ODS"}},
        {"mixed/", "*.ods", {".h.ods", "a.ods", "link.ods", "X.ODS"}},
        {"mixed", "*.ODS", {".h.ods", "a.ods", "link.ods", "X.ODS"}},
    };
    RealFileSystem files;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Folder + " " + c.Pattern).toStdString());
        EXPECT_EQ(ListFilesInFolder(files, tree.Path(c.Folder), c.Pattern), c.Names);
    }
}

// Folders come level by level, each level in listing order: A2 was made before A1, yet A1 comes
// first. Files are handed over in the same folder order.
TEST(GetSubDirectories2016, BreadthFirstOnARealTree) {
    TempTree tree;
    tree.Add({"R/B/B1/", "R/A/A2/", "R/A/A1/X/"});
    for (const char* folder : {"R", "R/A", "R/B", "R/A/A1", "R/A/A2", "R/B/B1", "R/A/A1/X"}) {
        tree.Add({QString(folder) + "/file.ods"});
    }
    RealFileSystem files;
    Walk walk(files);
    const QString r = tree.Path("R");

    const QStringList folders =
        Prefixed(r + "/", {"", "A/", "B/", "A/A1/", "A/A2/", "B/B1/", "A/A1/X/"});
    EXPECT_EQ(walk.Folders(r), folders);
    walk.Collect(r, "*.ods");
    QStringList collected;
    for (const QString& folder : folders) collected << folder + "file.ods";
    EXPECT_EQ(walk.handed, collected);
    EXPECT_TRUE(walk.report.Reports.empty());
}

// Control characters, a question mark and non-Latin scripts all name ordinary folders to the walk.
// The folder named by code 1 is used only if mkdir can make it on this disk, and it then comes
// first in the listing.
TEST(CollectFolderTreeFiles, TakesEveryFolderNameTheDiskGives) {
    TempTree tree;
    tree.Add({"R/r.ods"});
    // In listing order, by the names in capitals.
    QStringList names = {QString("c1") + QChar(0x85),
                         QString("del") + QChar(0x7F),
                         "tab\tname",
                         "what?",
                         QString::fromUtf8("Ελλάδα"),
                         QString::fromUtf8("Отчёты"),
                         QString::fromUtf8("€uro"),
                         QString::fromUtf8("报告")};
    const QString control(QChar(0x01));
    if (mkdir(QFile::encodeName(tree.Path("R/" + control)).constData(), 0755) == 0) {
        names.prepend(control);
    }
    QStringList folders{""}, collected{"r.ods"};
    for (const QString& name : names) {
        tree.Add({"R/" + name + "/f.ods"});
        folders << name + "/";
        collected << name + "/f.ods";
    }
    // Below an odd name the walk goes on as anywhere else.
    const QString deeper = QString::fromUtf8("Ελλάδα/Отчёты/");
    tree.Add({"R/" + deeper + "deep.ods"});
    folders << deeper;
    collected << deeper + "deep.ods";

    RealFileSystem files;
    Walk walk(files);
    const QString r = tree.Path("R");
    EXPECT_EQ(walk.Folders(r), Prefixed(r + "/", folders));
    walk.Collect(r, "*.ods");
    EXPECT_EQ(walk.handed, Prefixed(r + "/", collected));
    EXPECT_TRUE(walk.report.Reports.empty());
}

TEST(CollectFolderTreeFiles, EachFolderOnceHoweverManyLinksLeadToIt) {
    TempTree tree;
    // Two links back up in one folder double the paths at every step they are followed; this
    // deep the path limit soon ends a walk that follows them again, rather than the memory.
    const QString base = QString(std::max<qsizetype>(1, 210 - tree.Root().size()), 'd') + "/";
    tree.Add(Prefixed(base, {"R/r.ods", "R/a/a.ods", "R/b/b.ods", "R/b/c/c.ods", "R/x/x.ods"}));
    tree.Link(base + "R/a/loop", ".");
    tree.Link(base + "R/a/up", "..");
    // Met on the first level, before the folder it leads to is met on the second: it wins.
    tree.Link(base + "R/k", "b/c");
    // Met on the second level, after the folder it leads to.
    tree.Link(base + "R/x/again", "../b");
    tree.Link(base + "L", "R");

    RealFileSystem files;
    // The starting folder counts as walked when it is reached through a link too.
    for (const QString start : {"R", "L"}) {
        SCOPED_TRACE(start.toStdString());
        Walk walk(files);
        const QString s = tree.Path(base + start);
        // k stands for b/c and wins. x/again leads to b, which was already walked, so it adds
        // nothing, and loop and up lead only to folders already walked.
        EXPECT_EQ(walk.Folders(s), Prefixed(s + "/", {"", "a/", "b/", "k/", "x/"}));
        walk.Collect(s, "*.ods");
        EXPECT_EQ(walk.handed,
                  Prefixed(s + "/", {"r.ods", "a/a.ods", "b/b.ods", "k/c.ods", "x/x.ods"}));
        EXPECT_TRUE(walk.report.Reports.empty());
    }
}

// When /r/b's identity cannot be read, the walk cannot tell that x/again is the same folder, and
// walks it twice.
TEST(CollectFolderTreeFiles, AFolderWhoseIdentityCannotBeReadIsWalkedByEveryPath) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "identity unreadable" : "identity read");
        FakeFileSystem files;
        files.Add({"/r/b/b.ods", "/r/x/"});
        files.Link("/r/x/again", "/r/b");
        if (hidden) files.HideIdentity("/r/b");
        Walk walk(files);
        walk.Collect("/r", "*.ods");
        const QStringList expected =
            hidden ? QStringList{"/r/b/b.ods", "/r/x/again/b.ods"} : QStringList{"/r/b/b.ods"};
        EXPECT_EQ(walk.handed, expected);
    }

    // A loop through such a folder is still ended by the length limit.
    FakeFileSystem files;
    files.Add({"/r/a/a.ods"});
    files.Link("/r/a/loop", "/r/a");
    files.HideIdentity("/r/a");
    Walk walk(files);
    // Each turn of the loop adds loop/ to the path, so only the length limit stops the walk.
    const QStringList folders = walk.Folders("/r");
    qsizetype longest = 0;
    QStringList collected;
    for (const QString& folder : folders.mid(1)) {
        longest = std::max(longest, folder.size());
        // The parent of a folder: lastIndexOf from the second-to-last character skips the trailing
        // separator, so /r/a/loop/ gives index 4 and the parent /r/a/.
        const QString parent = folder.left(folder.lastIndexOf('/', -2) + 1);
        EXPECT_LT(parent.size(), MaxPath) << folder;
        EXPECT_TRUE(folders.contains(parent)) << folder;
        collected << folder + "a.ods";
    }
    // Some folder reached the limit while every parent stayed below it, so folders are listed up
    // to the first length at the limit and none below such a folder.
    EXPECT_GE(longest, MaxPath);
    walk.Collect("/r", "*.ods");
    EXPECT_EQ(walk.handed, collected);
    EXPECT_TRUE(walk.report.Reports.empty());
}

// The walk goes level by level, and the cases check what each value, failure or limit drops, keeps
// and reports. A starting folder of value 22 keeps only its own files. Sub-folders of 22 or 1046
// are dropped with their subtrees, while 23, 54 and 1040 are walked. A listing that fails with
// PermissionDenied or PathNotFound drops the folder with its files; another failure number keeps
// the folder's own files.
TEST(CollectFolderTreeFiles, FollowsAttributesAndFailuresAsTheWalkRules) {
    const QStringList baseTree = {"/r/r.ods",   "/r/a/a.ods",       "/r/a/deep/deep.ods",
                                  "/r/b/b.ods", "/r/b/sub/sub.ods", "/r/c/c.ods"};
    const QStringList everything = {"/r/r.ods",   "/r/a/a.ods",         "/r/b/b.ods",
                                    "/r/c/c.ods", "/r/a/deep/deep.ods", "/r/b/sub/sub.ods"};
    const QString inner = Location::GetSubDirectories2016;
    const QString caller = Location::PushButton4Click;
    struct Case {
        const char* Name;
        std::function<void(FakeFileSystem&)> Arrange;
        QString Start;
        QStringList Handed;
        std::vector<std::pair<QString, int>> Reports;
    };
    const Case cases[] = {
        {"plain tree, breadth-first in listing order",
         [](FakeFileSystem&) {},
         "/r",
         everything,
         {}},
        {"a starting folder of value 22 keeps its own files only",
         [](FakeFileSystem& f) { f.SetAttributes("/r", 22); },
         "/r",
         {"/r/r.ods"},
         {}},
        {"hidden system sub-folders are left out with their subtrees",
         [](FakeFileSystem& f) {
             // Each folder under /s gets its number both as its name and as its value.
             f.Add({"/s/v22/in/f.ods", "/s/v1046/in/f.ods", "/s/v23/in/f.ods", "/s/v54/in/f.ods",
                    "/s/v1040/in/f.ods"});
             for (const int value : {22, 1046, 23, 54, 1040}) {
                 f.SetAttributes(QStringLiteral("/s/v%1").arg(value), value);
             }
         },
         "/s",
         {"/s/v23/in/f.ods", "/s/v54/in/f.ods", "/s/v1040/in/f.ods"},
         {}},
        {"folders closed to us or gone are dropped, each reported",
         [](FakeFileSystem& f) {
             f.Add({"/r/d/d.ods"});
             f.Fail(Read::SubFolderNames, "/r/b", PermissionDenied);
             f.Fail(Read::SubFolderNames, "/r/c", PathNotFound);
         },
         "/r",
         {"/r/r.ods", "/r/a/a.ods", "/r/d/d.ods", "/r/a/deep/deep.ods"},
         {{inner, 118}, {inner, 118}}},
        {"a closed starting folder gives nothing, and is reported",
         [](FakeFileSystem& f) { f.Fail(Read::SubFolderNames, "/r", PermissionDenied); },
         "/r",
         {},
         {{inner, 118}}},
        {"another listing failure keeps the folder and its own files, and is reported",
         [](FakeFileSystem& f) { f.Fail(Read::SubFolderNames, "/r/b", 5); },
         "/r",
         {"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods", "/r/c/c.ods", "/r/a/deep/deep.ods"},
         {{inner, 118}}},
        {"a failed test before listing begins is reported and counts as passed",
         [](FakeFileSystem& f) { f.Fail(Read::IsRootFolder, "/r", 5); },
         "/r",
         everything,
         {{inner, 116}}},
        {"the first folder of a level is still before listing begins",
         [](FakeFileSystem& f) { f.Fail(Read::IsRootFolder, "/r/a", 5); },
         "/r",
         everything,
         {{inner, 116}, {inner, 158}}},
        {"a later folder of a level ends its visit, its sub-folders reported as lost",
         [](FakeFileSystem& f) { f.Fail(Read::IsRootFolder, "/r/b", 5); },
         "/r",
         {"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods", "/r/c/c.ods", "/r/a/deep/deep.ods"},
         {{inner, 116}, {inner, 158}}},
        {"a sub-folder name of 260 characters is left out, one of 259 is not",
         [](FakeFileSystem& f) {
             f.Add({"/n/" + QString(259, 'a') + "/a.ods", "/n/" + QString(260, 'b') + "/b.ods"});
         },
         "/n",
         {"/n/" + QString(259, 'a') + "/a.ods"},
         {}},
        {"a folder whose files cannot be listed gives none, the walk goes on",
         [](FakeFileSystem& f) { f.Fail(Read::FileNames, "/r/b", PermissionDenied); },
         "/r",
         {"/r/r.ods", "/r/a/a.ods", "/r/c/c.ods", "/r/a/deep/deep.ods", "/r/b/sub/sub.ods"},
         {{caller, 122}}},
        {"a drive root is listed whatever its value, and keeps its doubled separator",
         [](FakeFileSystem& f) {
             f.Add({"/top.ods", "/s/s.ods"});
             // Even with value 22 the root is walked. Every path starts with // because the root
             // already ends in a separator.
             f.SetAttributes("/", 22);
         },
         "/",
         {"//top.ods", "//r/r.ods", "//s/s.ods", "//r/a/a.ods", "//r/b/b.ods", "//r/c/c.ods",
          "//r/a/deep/deep.ods", "//r/b/sub/sub.ods"},
         {}},
        {"scanned-file acceptance",
         [](FakeFileSystem& f) {
             // Of these, the dropped files are the ~$ file, ~old.ods with 33, h.ods with 34, and
             // the file whose attributes cannot be read. Only the failed read is reported, at the
             // caller; other.txt simply does not match.
             f.Add({"/t/~$lock.ods", "/t/~old.ods", "/t/h.ods", "/t/hr.ods", "/t/hs.ods",
                    "/t/bad.ods", "/t/next.ods", "/t/other.txt"});
             f.SetAttributes("/t/h.ods", 34);
             f.SetAttributes("/t/hr.ods", 35);
             f.SetAttributes("/t/hs.ods", 38);
             f.SetAttributes("/t/~old.ods", 33);
             f.Fail(Read::Attributes, "/t/bad.ods", 5);
         },
         "/t",
         {"/t/hr.ods", "/t/hs.ods", "/t/next.ods"},
         {{caller, 132}}},
    };
    // Each case starts from the same base tree, which Arrange then changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeFileSystem files;
        files.Add(baseTree);
        c.Arrange(files);
        Walk walk(files);
        walk.Collect(c.Start, "*.ods");
        EXPECT_EQ(walk.handed, c.Handed);
        EXPECT_EQ(walk.Reports(), c.Reports);
    }
}

// Each case runs twice. With a LeftOut callable, every part left out goes to it with its path and
// reason, and nothing is reported. Without one, each part becomes one report at the case's step
// and location, and the report's text holds the path.
TEST(CollectFolderTreeFiles, TellsEveryPartItLeavesOutByPathAndWhy) {
    const QString inner = Location::GetSubDirectories2016;
    const QString caller = Location::PushButton4Click;
    struct Case {
        const char* Name;
        std::function<void(FakeFileSystem&)> Arrange;
        QStringList Handed;
        std::vector<std::pair<QString, QString>> LeftOut;
        int Step;
        QString Location;
    };
    const Case cases[] = {
        {"a closed sub-folder, with everything below it",
         [](FakeFileSystem& f) { f.Fail(Read::SubFolderNames, "/r/b", PermissionDenied); },
         {"/r/r.ods", "/r/a/a.ods"},
         {{"/r/b", "cannot be read (Failure 70 on /r/b/)"}},
         118,
         inner},
        {"the folder given, closed",
         [](FakeFileSystem& f) { f.Fail(Read::SubFolderNames, "/r", PermissionDenied); },
         {},
         {{"/r", "cannot be read (Failure 70 on /r/)"}},
         118,
         inner},
        {"a folder whose sub-folders cannot be read keeps its own files",
         [](FakeFileSystem& f) { f.Fail(Read::SubFolderNames, "/r/b", 5); },
         {"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods"},
         {{"/r/b", "its sub-folders cannot be read (Failure 5 on /r/b/)"}},
         118,
         inner},
        {"a folder whose files cannot be listed",
         [](FakeFileSystem& f) { f.Fail(Read::FileNames, "/r/b", 5); },
         {"/r/r.ods", "/r/a/a.ods", "/r/b/sub/sub.ods"},
         {{"/r/b", "cannot be read (Failure 5 on /r/b/)"}},
         122,
         caller},
        {"links to folders outside the folder given; one inside is followed",
         [](FakeFileSystem& f) {
             // The links to / and to /elsewhere are told in walk order: /r/top on the first level,
             // before /r/a/out on the second. /r/inside leads into /r/b/sub and is walked, so
             // sub.ods comes through it.
             f.Add({"/elsewhere/e.ods"});
             f.Link("/r/a/out", "/elsewhere");
             f.Link("/r/top", "/");
             f.Link("/r/inside", "/r/b/sub");
         },
         {"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods", "/r/inside/sub.ods"},
         {{"/r/top", "a link to /, outside the folder given; not followed"},
          {"/r/a/out", "a link to /elsewhere, outside the folder given; not followed"}},
         132,
         inner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool told : {true, false}) {
            FakeFileSystem files;
            files.Add({"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods", "/r/b/sub/sub.ods"});
            c.Arrange(files);
            Walk walk(files);
            std::vector<std::pair<QString, QString>> leftOut;
            if (told) {
                // The callable gets the path that was left out and the reason's text.
                walk.context.LeftOut = [&](const QString& path, const QString& reason) {
                    leftOut.emplace_back(path, reason);
                };
            }
            walk.Collect("/r", "*.ods");
            EXPECT_EQ(walk.handed, c.Handed);
            // Parts that are told are no failures, so the reports must stay empty.
            if (told) {
                EXPECT_EQ(leftOut, c.LeftOut);
                EXPECT_TRUE(walk.report.Reports.empty());
                continue;
            }
            // Without anyone to tell, each is a failure of the step that met it.
            ASSERT_EQ(walk.report.Reports.size(), c.LeftOut.size());
            for (std::size_t i = 0; i < c.LeftOut.size(); ++i) {
                const ShownReport& r = walk.report.Reports[i];
                EXPECT_EQ(r.Location, c.Location);
                EXPECT_EQ(r.Step, c.Step);
                EXPECT_TRUE(r.Description.contains(c.LeftOut[i].first)) << r.Description;
            }
        }
    }
}

// On disk, up, root and in/away lead out of R and are told. a_link reaches in/deep on the first
// level, so that folder is walked through a_link and not again as in/deep. Starting from the link
// Start gives the same, with paths under Start.
TEST(CollectFolderTreeFiles, LinksLeadingOutOfTheTreeOnDiskAreNotFollowed) {
    TempTree tree;
    tree.Add({"R/r.ods", "R/in/i.ods", "R/in/deep/d.ods", "outside/o.ods", "outside/sub/s.ods"});
    tree.Link("R/up", "..");
    tree.Link("R/root", "/");
    tree.Link("R/in/away", tree.Path("outside/sub"));
    tree.Link("R/a_link", "in/deep");
    // A link to a file is followed wherever the file lies.
    tree.Link("R/o.ods", tree.Path("outside/o.ods"));
    tree.Link("Start", "R");

    RealFileSystem files;
    for (const QString start : {"R", "Start"}) {
        SCOPED_TRACE(start.toStdString());
        Walk walk(files);
        QStringList leftOut;
        walk.context.LeftOut = [&](const QString& path, const QString& reason) {
            leftOut << path + ": " + reason;
        };
        const QString s = tree.Path(start);
        walk.Collect(s, "*.ods");
        // By capitals, o.ods sorts before r.ods, and a_link before in.
        EXPECT_EQ(walk.handed, Prefixed(s + "/", {"o.ods", "r.ods", "a_link/d.ods", "in/i.ods"}));
        const QString note = ", outside the folder given; not followed";
        EXPECT_EQ(leftOut,
                  (QStringList{s + "/root: a link to /" + note,
                               s + "/up: a link to " + tree.Root() + note,
                               s + "/in/away: a link to " + tree.Path("outside/sub") + note}));
    }
}

// Names that are not UTF-8 show as escaped bytes and are never present. The walk leaves them out
// with a note, files and folders alike; other\xE9.txt gets no note because *.ods does not match
// it.
TEST(CollectFolderTreeFiles, NamesThatAreNoTextAreToldNotLost) {
    TempTree tree;
    tree.Add({"R/good.ods", "R/sub/"});
    const QByteArray root = QFile::encodeName(tree.Path("R"));
    // Bytes of Windows-1252 ("é" alone), as an old archive may hold them.
    const QByteArray file = root + "/caf\xE9.ods";
    const QByteArray folder = root + "/sub/d\xFF\xC3";
    const QByteArray inside = folder + "/inside.ods";
    const QByteArray other = root + "/other\xE9.txt";
    // The temporary folder cannot remove what it cannot name.
    const RemovedAtEnd removed{{file, inside, other, folder}};
    ASSERT_EQ(mkdir(folder.constData(), 0755), 0);
    for (const QByteArray& path : {file, inside, other}) MakeEmptyFile(path);

    RealFileSystem files;
    QStringList listed;
    for (const ListedFile& f : files.FileNames(tree.Path("R"))) {
        listed << f.Name + (f.IsPresent ? "" : " (not present)") + (f.NameIsText ? "" : " (bytes)");
    }
    EXPECT_EQ(listed, (QStringList{"caf\\xE9.ods (not present) (bytes)", "good.ods",
                                   "other\\xE9.txt (not present) (bytes)"}));
    // The folder with the byte name is not listed as a sub-folder at all.
    EXPECT_EQ(files.SubFolderNames(tree.Path("R/sub")), QStringList{});

    Walk walk(files);
    QStringList leftOut;
    walk.context.LeftOut = [&](const QString& path, const QString& reason) {
        leftOut << path + ": " + reason;
    };
    const QString r = tree.Path("R");
    walk.Collect(r, "*.ods");
    EXPECT_EQ(walk.handed, QStringList{r + "/good.ods"});
    const QString note = ": its name is no UTF-8 text; rename it to take it";
    EXPECT_EQ(leftOut, (QStringList{r + "/caf\\xE9.ods" + note, r + "/sub/d\\xFF\\xC3" + note}));
}

// Break makes the read throw something other than a disk failure. The walk stops at once, handing
// over only the starting folder's own file, and the caller's GuardedSteps gives the single report
// with the thrown text.
TEST(CollectFolderTreeFiles, AProgrammingErrorEndsTheWalkAndIsReportedByTheCaller) {
    // Failures of the disk are the walk's to handle; anything else ends it, whatever the level.
    const struct {
        const char* Name;
        Read What;
        QString Path;
    } cases[] = {
        {"whether a folder is one", Read::Attributes, "/r/b"},
        {"the listing of the starting folder", Read::SubFolderNames, "/r"},
        {"a listing on a deeper level", Read::SubFolderNames, "/r/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeFileSystem files;
        files.Add({"/r/r.ods", "/r/a/a.ods", "/r/b/b.ods", "/r/b/sub/sub.ods"});
        files.Break(c.What, c.Path);
        Walk walk(files);
        walk.Collect("/r", "*.ods");
        EXPECT_EQ(walk.handed, QStringList{"/r/r.ods"});
        EXPECT_EQ(walk.Reports(),
                  (std::vector<std::pair<QString, int>>{{Location::PushButton4Click, 116}}));
        for (const ShownReport& r : walk.report.Reports) EXPECT_EQ(r.Description, "broken read");
    }
}

// The folder command: the settings it remembers in a temporary folder, the tree it adds on
// the real disk.

namespace {

// Mixed case, ~ files, files two levels down and empty folders, for the folder command's runs.
const QStringList Files = {
    "a.ods",       "B.ODS",     "notes.txt",        "README",
    "~lock.ods",   "sub/c.ods", "sub/deeper/d.ods", "sub2/e.txt",
    "sub2/~f.txt", "empty/",    "bare/nothing/",
};

QString Stored(SettingsStore& store, const QString& key, const QString& defaultValue = "<none>") {
    return store.GetSetting(SettingsApplication, SettingsSection, key, defaultValue);
}

// One object answers as input box, folder chooser, settings store and message boxes, and logs each
// question and save. LoggingList and TestPointer write into the same log. Ask and ChooseFolder
// return whatever Run last set.
struct FolderRig : InputBox, FolderChooser, SettingsStore, MessageBoxes {
    explicit FolderRig(const QString& settingsFolder) : store(settingsFolder) {
        // The pointer writes its changes into the shared log, so they interleave with the
        // dialogue.
        pointer.Log = &log;
    }

    QStringList log;
    IniSettingsStore store;
    LoggingList list{log};
    TestPointer pointer;
    RecordingReport report;
    RealFileSystem files;
    // The scan's third part logs "yield" each time it is called; Run filters those out.
    ScanContext scan{files, report, [this] { log << "yield"; }};
    QString answer;
    QString folder;

    QString Ask(const QString& prompt, const QString& title, const QString& defaultText) override {
        EXPECT_EQ(prompt,
                  "Enter file extension to load:\r\r(* for all files, txt for all txt "
                  "files, doc for all doc files, etc.)");
        EXPECT_EQ(title, "Tessaly Title");
        log << "ask " + defaultText;
        return answer;
    }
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

    void Notice(const QString& text) override { log << "notice " + text; }
    bool AskYesNo(const QString& text) override {
        log << "ask yes/no " + text;
        return false;
    }

    /// The log of one run, without its yields and appends.
    QStringList Run(const QString& extension, const QString& chosenFolder) {
        // Sets what the input box and the chooser will answer in this run.
        answer = extension;
        folder = chosenFolder;
        // Cleared for each run, so Appended sees only this run's appends.
        log.clear();
        // this fills several parts at once, since FolderRig implements each of those interfaces.
        AddAllFilesInFolder(
            {*this, *this, list, pointer, *this, scan, report, "Tessaly Title", this});
        QStringList calls;
        for (const QString& call : log) {
            if (call != "yield" && !call.startsWith("append ")) calls << call;
        }
        return calls;
    }
    // mid(7) drops the "append " prefix.
    QStringList Appended() const {
        QStringList appended;
        for (const QString& call : log) {
            if (call.startsWith("append ")) appended << call.mid(7);
        }
        return appended;
    }
};

}  // namespace

// One user's runs in a row, each seeing what the ones before remembered.
TEST(AddAllFilesInFolder, RemembersTheAnswersAndAddsTheMatchingFilesBreadthFirst) {
    // Runs share one rig and one settings folder, in order. Each ask shows the extension saved
    // before, ods when none is saved, and each choose starts at the last saved folder, empty at
    // first. An empty answer ends a run before anything is saved; an empty folder ends it after
    // the extension is saved.
    const TempTree tree(Files);
    QTemporaryDir settingsFolder;
    FolderRig rig(settingsFolder.path());
    const QString root = tree.Root();
    const QString sub = tree.Path("sub");
    const QStringList scanned = {"pointer 11", "pointer 0"};
    const QStringList ods = {"a.ods", "B.ODS", "sub/c.ods", "sub/deeper/d.ods"};
    struct Case {
        const char* Name;
        QString Answer;
        QString Folder;
        QStringList Calls;
        QStringList Added;
    };
    // Extensions are stored without a leading space, a dot or a "*." prefix, and their case is
    // kept. The "*" extension matches every file except those starting with ~. Files are added
    // level by level, top folder first, and the folder is stored exactly as chosen.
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
        {"no matching file, which is told",
         "xls",
         root,
         QStringList{"ask xls", "save Extension=xls", "choose " + root, "save LastFolder=" + root} +
             scanned + QStringList{"notice No .xls files in " + root + " or its sub-folders."},
         {}},
        {"an extension typed with its dot", " .ods", root,
         QStringList{"ask xls", "save Extension=ods", "choose " + root, "save LastFolder=" + root} +
             scanned,
         ods},
        {"an extension typed as a pattern", "*.ods", root,
         QStringList{"ask ods", "save Extension=ods", "choose " + root, "save LastFolder=" + root} +
             scanned,
         ods},
        {"another case", "ODS", root,
         QStringList{"ask ods", "save Extension=ODS", "choose " + root, "save LastFolder=" + root} +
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
    QStringList all;
    for (const Case& c : runs) {
        SCOPED_TRACE(c.Name);
        // The expected log is the dialogue plus the pointer changes, without yields or appends.
        EXPECT_EQ(rig.Run(c.Answer, c.Folder), c.Calls);
        EXPECT_EQ(rig.Appended(), tree.Paths(c.Added));
        EXPECT_TRUE(rig.report.Reports.empty());
        all += tree.Paths(c.Added);
    }
    // The list holds every run's appends, in run order.
    EXPECT_EQ(rig.list.Texts(), all);
    EXPECT_EQ(Stored(rig.store, SettingKey::Extension), "*");
    EXPECT_EQ(Stored(rig.store, SettingKey::LastFolder), root);
}

// Each failure is reported and the run goes on; the log always ends with the pointer back at 0.
TEST(AddAllFilesInFolder, FailuresAreReportedAndTheRunGoesOnToTheDefaultPointer) {
    const TempTree tree(Files);
    QTemporaryDir settingsFolder;
    // An empty regular file named file, so no settings folder can be made under it and every save
    // fails.
    QFile(settingsFolder.filePath("file")).open(QIODevice::WriteOnly);
    struct Case {
        const char* Name;
        QString SettingsFolder;
        QString FailOn;
        std::vector<int> Steps;
        QStringList Added;
    };
    // When settings cannot be stored, the files are still added. When B.ODS cannot be appended,
    // only that file is absent and it is reported once.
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
        FolderRig rig(c.SettingsFolder);
        rig.list.FailOn = c.FailOn;
        const QStringList calls = rig.Run("ods", tree.Root());
        EXPECT_EQ(rig.report.Steps(), c.Steps);
        for (const ShownReport& r : rig.report.Reports) {
            EXPECT_EQ(r.Location, Location::PushButton4Click);
        }
        // Whatever failed, the pointer's return to 0 is the log's last entry.
        EXPECT_EQ(calls.last(), "pointer 0");
        EXPECT_EQ(rig.Appended(), tree.Paths(c.Added));
    }
}
