// tessaly-join's parts that need no suite: its command line, its folder inputs, what it prints,
// and how it puts the saved file in place.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "base/ReportLocations.h"
#include "tests/support/FakeFileSystem.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/Recorders.h"
#include "tools/tessaly-join/ConsoleOutput.h"
#include "tools/tessaly-join/FolderInputs.h"
#include "tools/tessaly-join/JoinCommand.h"
#include "tools/tessaly-join/JoinCommandLine.h"
#include "tools/tessaly-join/JoinRecord.h"
#include "tools/tessaly-join/OutputAppending.h"
#include "tools/tessaly-join/OutputFile.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// ParseJoinArguments takes the word after -o as the output and keeps the other words as inputs, in
// the order they were given and not sorted. Paths that are already absolute come back unchanged,
// and the window stays hidden unless --visible is passed.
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
    // The long option takes its value after "=". Every word after "--" is read as an input, even
    // "-o" and "-dash.ods".
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Output, "/o.xlsx");
    // Relative inputs are made absolute against the current folder, but the empty argument is
    // returned as an empty string rather than as the folder itself.
    EXPECT_EQ(b.Inputs, (QStringList{QDir::current().absoluteFilePath("-dash.ods"), "",
                                     QDir::current().absoluteFilePath("-o")}));
}

// Each command line here must fail as usage: no input or no output, an unknown option, an option
// value that is missing, not a whole number or too large, a sheet list that cannot be read, or
// options that do not go together. Examples are --to-sheet without --append, next-sheet overflow
// with the sheets layout, a .csv output or --append, and --list with no input. A skip of 1048577
// rows is refused, while 1048576 is accepted elsewhere in this file.
TEST(JoinArguments, UnusableCommandLinesAreUsageErrors) {
    const std::vector<QStringList> cases = {
        {},
        {"a.ods"},
        {"-o", "out.ods"},
        {"a.ods", "-o"},
        {"--bogus", "-o", "out.ods", "a.ods"},
        {"-e", "", "-o", "out.ods", "a.ods"},
        {"-e", ".", "-o", "out.ods", "a.ods"},
        {"-vh"},
        {"--visible=yes", "-o", "out.ods", "a.ods"},
        {"-o", "out.ods", "--sheets"},
        {"-o", "out.ods", "--skip-rows", "-1", "a.ods"},
        {"-o", "out.ods", "--header-rows", "1.5", "a.ods"},
        {"-o", "out.ods", "--header-rows", "2147483647", "a.ods"},
        {"-o", "out.ods", "--skip-rows", "1048577", "a.ods"},
        {"-o", "out.ods", "--skip-rows", "99999999999999999999", "a.ods"},
        {"-o", "out.ods", "--sheets", "2024-01", "a.ods"},
        {"-o", "out.ods", "--sheets", "[", "a.ods"},
        {"-o", "out.ods", "--skip-rows=", "a.ods"},
        {"-o", "out.ods", "--match-columns", "a.ods"},
        {"-o", "out.ods", "--match-columns", "--header-rows", "0", "a.ods"},
        {"-o", "out.ods", "--sort", "size", "a.ods"},
        {"-o", "out.ods", "--source-column=name", "a.ods"},
        {"-o", "out.ods", "--source-column=", "a.ods"},
        {"-o", "out.ods", "--sheets", "2,,3", "a.ods"},
        {"-o", "out.ods", "--sheets", "0-2", "a.ods"},
        {"-o", "out.ods", "--to-sheet", "S", "a.ods"},
        {"-o", "out.ods", "--append", "--to-sheet", "", "a.ods"},
        {"-o", "out.ods", "--append", "--to-sheet", "[S]", "a.ods"},
        {"-o", "out.ods", "--append", "--to-sheet", "'S", "a.ods"},
        {"-o", "out.ods", "--append", "--layout", "sheets", "a.ods"},
        {"-o", "out.ods", "--overflow", "stop", "a.ods"},
        {"-o", "out.ods", "--overflow", "next-sheet", "--layout", "sheets", "a.ods"},
        {"-o", "out.csv", "--overflow", "next-sheet", "a.ods"},
        {"-o", "out.ods", "--append", "--overflow", "next-sheet", "a.ods"},
        {"--list"},
    };
    // A fresh pair of streams for each case keeps one case's text from showing up in the next
    // case's checks.
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QString out, err;
        QTextStream outStream(&out), errStream(&err);

        // RunJoinCommand reads its first word as the program name, so the cases leave it out and
        // it is added here.
        const int exitCode =
            RunJoinCommand(QStringList{"tessaly-join"} + arguments, outStream, errStream);

        // A usage error writes nothing to standard output and exactly two lines to the error
        // stream: the message, led by the program name, and then the pointer to --help.
        EXPECT_EQ(exitCode, JoinExit::BadUsage);
        EXPECT_TRUE(out.isEmpty());
        // Empty parts are skipped so that the final newline is not counted as a third line.
        const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("tessaly-join: ")) << err.toStdString();
        EXPECT_EQ(lines[1], "Try 'tessaly-join --help'.");
    }
}

// Each case pairs a command line with a check on what was parsed. Before its check runs, every
// case must parse without an error.
TEST(JoinArguments, AcceptsTheDocumentedForms) {
    struct Case {
        QStringList Arguments;
        std::function<void(const JoinArguments&)> Check;
    };
    const std::vector<Case> cases = {
        {{"-o/out/r.ods", "/in/a.ods"},
         [](const JoinArguments& a) { EXPECT_EQ(a.Output, "/out/r.ods"); }},
        {{"--output=/out/r.ods", "/in/a.ods"},
         [](const JoinArguments& a) { EXPECT_EQ(a.Output, "/out/r.ods"); }},
        {{"-output", "/out/r.ods", "/in/a.ods"},
         [](const JoinArguments& a) { EXPECT_EQ(a.Output, "/out/r.ods"); }},
        {{"-o", "/o.ods", "-e", ".XLSX", "/in"},
         [](const JoinArguments& a) { EXPECT_EQ(a.Extension, "XLSX"); }},
        {{"-o", "/o.ods", "-e.csv", "/in"},
         [](const JoinArguments& a) { EXPECT_EQ(a.Extension, "csv"); }},
        {{"-o", "/o.ods", "-e", "ods, .xlsx,*.csv", "--include", "sales-*", "--include=q?.*",
          "--exclude", "*draft*", "/in"},
         [](const JoinArguments& a) {
             // The extension list is split on commas, and the spaces, leading dots and "*." are
             // stripped from each item. Repeated --include options add up instead of replacing
             // each other.
             EXPECT_EQ(a.Filter.Extensions, (QStringList{"ods", "xlsx", "csv"}));
             EXPECT_EQ(a.Filter.Include, (QStringList{"sales-*", "q?.*"}));
             EXPECT_EQ(a.Filter.Exclude, QStringList{"*draft*"});
         }},
        // Alone it names the file; a kind only follows "=", so "path" here is an input.
        {{"-o", "/o.ods", "--source-column", "path"},
         [](const JoinArguments& a) {
             // --source-column with no "=" sets the source kind to File, and the word after it
             // stays an input.
             EXPECT_EQ(a.Shaping.SourceColumn, ShapingOptions::Source::File);
             EXPECT_EQ(a.Inputs, QStringList{QDir::current().absoluteFilePath("path")});
         }},
        {{"-o", "/o.ods", "--source-column=path", "--source-column=sheet", "/a.ods"},
         [](const JoinArguments& a) {
             // When --source-column is given twice, the later one wins.
             EXPECT_EQ(a.Shaping.SourceColumn, ShapingOptions::Source::Sheet);
         }},
        {{"-o", "/o.ods", "--sheets", "2-3,sales*", "--skip-rows=2", "--header-rows", "1",
          "--match-columns", "--values-only", "/a.ods"},
         [](const JoinArguments& a) {
             // "2-3" takes sheets by position, so sheet 1 is refused and sheet 3 is taken whatever
             // its name.
             EXPECT_FALSE(a.Shaping.Sheets.Takes(1, "Notes"));
             EXPECT_TRUE(a.Shaping.Sheets.Takes(3, "Notes"));
             // The "sales*" pattern matches "SALES 2024", so sheet-name patterns ignore case. The
             // sheet is taken by name even though position 7 is outside the range.
             EXPECT_TRUE(a.Shaping.Sheets.Takes(7, "SALES 2024"));
             EXPECT_EQ(a.Shaping.SkipRows, 2);
             EXPECT_EQ(a.Shaping.HeaderRows, 1);
             EXPECT_TRUE(a.Shaping.MatchColumns);
             EXPECT_TRUE(a.Shaping.ValuesOnly);
         }},
        {{"-o", "/o.ods", "/a.ods"},
         [](const JoinArguments& a) {
             // These are the defaults when only an output and an input are given: every sheet, no
             // block shaping, no overflow, the scan order, no report, and no listing, quiet or
             // verbose mode.
             EXPECT_TRUE(a.Shaping.Sheets.TakesAll());
             EXPECT_FALSE(a.Shaping.ShapesBlocks());
             EXPECT_FALSE(a.Shaping.OverflowToNextSheet);
             EXPECT_EQ(a.Order, FolderOrder::Scan);
             EXPECT_TRUE(a.Report.isEmpty());
             EXPECT_FALSE(a.List || a.Quiet || a.Verbose);
         }},
        {{"-q", "--verbose", "--sort", "natural", "--report", "r.json", "-o", "/o.ods", "/a"},
         [](const JoinArguments& a) {
             // --quiet and --verbose may be given together; both are kept.
             EXPECT_TRUE(a.Quiet && a.Verbose);
             EXPECT_EQ(a.Order, FolderOrder::Natural);
             // A relative report path is made absolute, just as the inputs are.
             EXPECT_EQ(a.Report, QDir::current().absoluteFilePath("r.json"));
         }},
        // As many rows as a sheet has; a sheet whose name looks like a number or holds a comma.
        {{"-o", "/o.ods", "--skip-rows", "1048576", "--sheets", R"("2024-01","North, South")",
          "/a.ods"},
         [](const JoinArguments& a) {
             // A quoted entry in --sheets is read as a name even if it looks like a range, and the
             // comma inside the quotes does not split it. Only whole names match, so "North" alone
             // is not taken.
             EXPECT_EQ(a.Shaping.SkipRows, 1048576);
             EXPECT_TRUE(a.Shaping.Sheets.Takes(5, "2024-01"));
             EXPECT_TRUE(a.Shaping.Sheets.Takes(6, "North, South"));
             EXPECT_FALSE(a.Shaping.Sheets.Takes(2, "North"));
         }},
        {{"-o", "/o.xlsx", "--overflow=next-sheet", "--header-rows", "1", "/a.ods"},
         [](const JoinArguments& a) { EXPECT_TRUE(a.Shaping.OverflowToNextSheet); }},
        // Listing needs no output.
        {{"--list", "--sort=mtime", "/in"},
         [](const JoinArguments& a) {
             // With --list, the output may be left out, and "mtime" chooses the Modified order.
             EXPECT_TRUE(a.List);
             EXPECT_EQ(a.Order, FolderOrder::Modified);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        // The program name is added in front so the cases can be written without it.
        const JoinArguments parsed = ParseJoinArguments(QStringList{"tessaly-join"} + c.Arguments);
        ASSERT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
        c.Check(parsed);
    }
}

// An encoding is accepted only if its name is one the office suite can read text in; the name is
// then kept exactly as written.
TEST(JoinArguments, EncodingNamesACharacterSetLibreOfficeReads) {
    const std::pair<const char*, bool> cases[] = {
        {"windows-1251", true},
        {"ISO-8859-2", true},
        {"koi8-r", true},
        {"Shift_JIS", true},
        {"UTF-8", true},
        {"utf-16", true},
        {"UTF-16LE", true},
        // Without a mark the suite reads UTF-16 in little-endian order only, UTF-32 not at all.
        {"UTF-16BE", false},
        {"UTF-32", false},
        {"no-such-set", false},
        {"", false},
    };
    for (const auto& [name, known] : cases) {
        SCOPED_TRACE(name);
        const JoinArguments parsed =
            ParseJoinArguments({"tessaly-join", "--encoding", name, "-o", "/o.ods", "/a.csv"});
        EXPECT_EQ(parsed.Error.isEmpty(), known) << parsed.Error.toStdString();
        if (known) {
            // The name is kept as given, including its case, for example "koi8-r" in lower case.
            EXPECT_EQ(parsed.TextEncoding, name);
        }
    }
}

// ExportFormatFor chooses the suite's save filter from the output's extension, ignoring case. An
// extension it does not know, or a name with no dot, gives an empty filter name.
TEST(JoinArguments, FormatFollowsTheExtension) {
    EXPECT_EQ(ExportFormatFor("/x/r.ods").FilterName, "calc8");
    EXPECT_EQ(ExportFormatFor("/x/r.XLSX").FilterName, "Calc MS Excel 2007 XML");
    EXPECT_EQ(ExportFormatFor("/x/r.csv").FilterName, "Text - txt - csv (StarCalc)");
    EXPECT_TRUE(ExportFormatFor("/x/r.txt").FilterName.isEmpty());
    EXPECT_TRUE(ExportFormatFor("/x/ods").FilterName.isEmpty());
}

// A folder input stands for the files of its whole tree that pass the extension filter. A file
// given by name is kept whatever its extension.
TEST(JoinArguments, FoldersStandForTheirTreesFiles) {
    QTemporaryDir tree;
    QDir(tree.path()).mkpath("sub/deeper");
    // Written in this order, each a minute older than the one before.
    const QStringList names = {"b.ods",     "a.ODS",     "notes.txt",
                               "~lock.ods", "sub/c.ods", "sub/deeper/d.ods"};
    // Because each file is a minute older than the one before, b.ods is the newest and
    // sub/deeper/d.ods is the oldest, which decides the Modified order below.
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(tree.filePath(names[i]));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime));
    }
    tessaly::test::RecordingReport report;
    const QString single = tree.filePath("notes.txt");

    // "~lock.ods" ends in .ods but never appears in the results, while "a.ODS" matches "ods" in
    // spite of its case. The explicitly named notes.txt leads because the inputs keep their order.
    EXPECT_EQ(ExpandInputs({single, tree.path()}, "ods", report),
              (QStringList{single, tree.filePath("a.ODS"), tree.filePath("b.ods"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    // With "*" every file in sub's tree is taken, which is c.ods and d.ods.
    EXPECT_EQ(ExpandInputs({tree.filePath("sub")}, "*", report).size(), 2);
    EXPECT_TRUE(ExpandInputs({tree.filePath("sub")}, "xlsx", report).isEmpty());
    // An order sorts each folder's files, not the inputs.
    EXPECT_EQ(
        ExpandInputs({tree.filePath("sub"), tree.path()}, "ods", report, FolderOrder::Modified),
        (QStringList{tree.filePath("sub/deeper/d.ods"), tree.filePath("sub/c.ods"),
                     tree.filePath("sub/deeper/d.ods"), tree.filePath("sub/c.ods"),
                     tree.filePath("a.ODS"), tree.filePath("b.ods")}));
    // The Name order sorts the paths of the tree, and "a.ODS" comes before "b.ods".
    EXPECT_EQ(ExpandInputs({tree.path()}, "ods", report, FolderOrder::Name),
              (QStringList{tree.filePath("a.ODS"), tree.filePath("b.ods"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    // Exclude removes b.ods, which passes the extension list; notes.txt is now taken because "txt"
    // is in that list.
    FolderFilter notB("ods,txt");
    notB.Exclude = {"b*"};
    EXPECT_EQ(ExpandInputs({tree.path()}, notB, report),
              (QStringList{tree.filePath("a.ODS"), tree.filePath("notes.txt"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    // Nothing here failed to read, so none of the expansions reported anything.
    EXPECT_TRUE(report.Reports.empty());

    // "-e *" is accepted as an extension, while an empty extension given with "=" is refused.
    const JoinArguments parsed =
        ParseJoinArguments({"tessaly-join", "-e", "*", "-o", "/o.ods", "/in"});
    EXPECT_EQ(parsed.Extension, "*");
    EXPECT_FALSE(ParseJoinArguments({"tessaly-join", "--extension=", "-o", "/o.ods", "/in"})
                     .Error.isEmpty());
}

// FitUnderHeader decides whether the joined rows can go under a sheet's existing header. LeaveOut
// is the number of joined rows to drop, and NewFrom to NewTo is the range of columns to add.
TEST(FitUnderHeader, RowsGoUnderAHeaderThatSaysTheSameOrStartsTheSameWithMatchedColumns) {
    // The trailing empty cell checks that blank cells at the end of the sheet's header are
    // ignored.
    const SheetTop sheet{.Name = "Data", .Rows = {{"Month", "Units", ""}}};
    struct Case {
        const char* Name;
        SheetTop Sheet;
        std::vector<QStringList> Joined;
        bool NewColumns;
        // LeaveOut, NewFrom, NewTo; and whether refused.
        std::array<int, 3> Expected;
        bool Refused;
    };
    // With one header row, a header that matches apart from case and spaces drops that one joined
    // row, and adds no columns, so NewFrom equals NewTo at 2. When new columns are allowed, the
    // extra "Note" column becomes the range 2 to 3. A header with fewer columns, or in a different
    // order, is refused.
    const Case cases[] = {
        {"an empty sheet takes the joined header",
         {.Name = "New"},
         {{"A"}},
         false,
         {0, 0, 0},
         false},
        {"the same header, case and spaces aside",
         sheet,
         {{" month", "UNITS"}},
         false,
         {1, 2, 2},
         false},
        {"another header", sheet, {{"Units", "Month"}}, false, {0, 0, 0}, true},
        {"a column more", sheet, {{"Month", "Units", "Note"}}, false, {0, 0, 0}, true},
        {"a column more, matched", sheet, {{"Month", "Units", "Note"}}, true, {1, 2, 3}, false},
        {"a column fewer, matched", sheet, {{"Month"}}, true, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The 1 is the number of header rows. The path is used only in the refusal text.
        const UnderHeader fit =
            FitUnderHeader(c.Sheet, {.Rows = c.Joined}, 1, c.NewColumns, "/data/year.ods");
        EXPECT_EQ(!fit.Refused.isEmpty(), c.Refused) << fit.Refused.toStdString();
        if (c.Refused) continue;
        // The three numbers are checked only for fits that were not refused.
        EXPECT_EQ((std::array<int, 3>{fit.LeaveOut, fit.NewFrom, fit.NewTo}), c.Expected);
    }
    // A refusal gives both headers with their cells joined by ", ", and the sheet's trailing empty
    // cell is dropped from the text.
    EXPECT_EQ(
        FitUnderHeader(sheet, {.Rows = {{"Units", "Month"}}}, 1, false, "/data/year.ods").Refused,
        "the joined header \"Units, Month\" is not the header of sheet \"Data\" of "
        "/data/year.ods (\"Month, Units\"), and its rows would go under columns that say "
        "otherwise");
}

// A name must have one of the extensions (case ignored), match an Include pattern (case kept) and
// match no Exclude pattern.
TEST(FolderFilter, TakesTheExtensionsCaseIgnoredAndTheNamePatternsCaseKept) {
    FolderFilter filter("ods,xlsx");
    filter.Include = {"sales-*", "Q?.*"};
    filter.Exclude = {"*draft*"};
    // "q1.ods" fails "Q?.*" and "Sales-1.ods" fails "sales-*", which shows patterns keep case.
    // "sales-draft.ods" matches the include but is still excluded.
    const std::pair<const char*, bool> names[] = {
        {"sales-1.ods", true},  {"sales-2.XLSX", true}, {"Q1.ods", true},
        {"q1.ods", false},      {"Sales-1.ods", false}, {"sales-draft.ods", false},
        {"sales-1.csv", false}, {"other.ods", false},
    };
    for (const auto& [name, taken] : names) EXPECT_EQ(filter.Takes(name), taken) << name;
    // With "*" as the extension, even a name with no dot is taken.
    EXPECT_TRUE(FolderFilter("*").Takes("notes"));
}

TEST(JoinArguments, ListsOfInputsAreReadByLineOrByNulByteAndFollowTheArguments) {
    struct Case {
        QByteArray Bytes;
        bool Nul;
        QStringList Paths;
    };
    // In line mode, "\r\n" counts as a line end and empty lines are dropped. In nul mode only nul
    // bytes split, so a newline stays inside a name. Empty input gives no paths.
    const Case cases[] = {
        {"a.ods\nb b.ods\r\n\nc.ods", false, {"a.ods", "b b.ods", "c.ods"}},
        {QByteArray("a\nb.ods\0c.ods\0", 14), true, {"a\nb.ods", "c.ods"}},
        {"", false, {}},
    };
    // Each case is read from its own buffer, opened read-only.
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.Bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(ReadInputList(buffer, c.Nul), c.Paths) << c.Bytes.toStdString();
    }
    QBuffer standardInput;
    standardInput.setData("/in/b.ods\nrelative.ods\n");
    ASSERT_TRUE(standardInput.open(QIODevice::ReadOnly));
    // "-" for --files-from reads the device that is passed in as standard input.
    const JoinArguments parsed = ParseJoinArguments(
        {"tessaly-join", "-o", "/o.ods", "--files-from", "-", "/in/a.ods"}, &standardInput);
    EXPECT_EQ(parsed.Error, "");
    // Listed paths come after the inputs given as arguments, and relative ones are made absolute.
    EXPECT_EQ(parsed.Inputs, (QStringList{"/in/a.ods", "/in/b.ods",
                                          QDir::current().absoluteFilePath("relative.ods")}));
    // A list file that cannot be opened is an error.
    EXPECT_FALSE(ParseJoinArguments({"tessaly-join", "-o", "/o.ods", "--files-from", "/no/such"})
                     .Error.isEmpty());
    // -0 on its own, with no --files-from, is an error.
    EXPECT_FALSE(
        ParseJoinArguments({"tessaly-join", "-o", "/o.ods", "-0", "/a.ods"}).Error.isEmpty());
}

// FakeFileSystem lets a folder's subfolders fail to list, without needing real permissions on real
// folders.
TEST(JoinArguments, PartsOfFoldersThatCannotBeReadStandAmongTheFilesAndSayWhy) {
    FakeFileSystem files;
    files.Add({"/in/a.ods", "/in/closed/c.ods", "/in/z.ods", "/shut/s.ods", "/file.ods"});
    // Listing the subfolders fails both for a folder inside an input and for a whole input folder.
    files.Fail(FakeFileSystem::Read::SubFolderNames, "/in/closed", PermissionDenied);
    files.Fail(FakeFileSystem::Read::SubFolderNames, "/shut", PermissionDenied);
    RecordingReport report;
    LeftOutParts leftOut;

    // Sorted with the files of their folder, as the files they hide would have been.
    EXPECT_EQ(ExpandInputs({"/shut", "/in", "/file.ods"}, "ods", report, FolderOrder::Name,
                           &leftOut, &files),
              (QStringList{"/shut", "/in/a.ods", "/in/closed", "/in/z.ods", "/file.ods"}));
    EXPECT_EQ(leftOut, (LeftOutParts{
                           {"/in/closed", "cannot be read (Failure 70 on /in/closed/)"},
                           {"/shut", "cannot be read (Failure 70 on /shut/)"},
                       }));
    EXPECT_TRUE(report.Reports.empty());

    // Without anyone to take them, they are reported.
    EXPECT_EQ(ExpandInputs({"/in"}, "ods", report, FolderOrder::Scan, nullptr, &files),
              (QStringList{"/in/a.ods", "/in/z.ods"}));
    // With no LeftOutParts, the unreadable folder is dropped from the list and one report is made,
    // with the step the test expects.
    EXPECT_EQ(report.Steps(), std::vector<int>{118});
}

// CompareNatural compares runs of digits by their value and letters without regard to case. Equal
// values sort with fewer leading zeros first, so "7" comes before "007" and "007" before "8".
TEST(CompareNatural, CountsRunsOfDigitsAsNumbersAndIgnoresCase) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    };
    // Each pair is also checked in reverse, so every case tests that the comparison is
    // antisymmetric.
    const Case cases[] = {
        {"2", "10", -1},
        {"file9.ods", "file10.ods", -1},
        {"File2.ods", "file10.ods", -1},
        {"report-2024-3", "report-2024-12", -1},
        {"a", "a1", -1},
        {"abc", "ABD", -1},
        {"x.ods", "X.ODS", 0},
        {"7", "007", -1},
        {"007", "8", -1},
        // Longer than any integer type holds.
        {"99999999999999999999999", "100000000000000000000000", -1},
        {"b1", "a2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " <=> " + c.B);
        // The sign reduces any result to -1, 0 or 1, so only the order matters and the size of the
        // result does not.
        const auto sign = [](int n) { return (n > 0) - (n < 0); };
        EXPECT_EQ(sign(CompareNatural(c.A, c.B)), c.Sign);
        EXPECT_EQ(sign(CompareNatural(c.B, c.A)), -c.Sign);
    }
}

// SummaryLine writes counts with comma thousands separators and uses the singular for a count of
// 1. The failed and skipped parts appear only when they are not zero.
TEST(SummaryLine, CountsFilesSheetsAndRows) {
    const std::pair<JoinTotals, QString> cases[] = {
        {{.Files = 100, .Joined = 98, .Failed = 2, .Sheets = 312, .Rows = 60132},
         "joined 98 of 100 files (312 sheets, 60,132 rows); 2 failed"},
        {{.Files = 3, .Joined = 2, .Skipped = 1, .Sheets = 2, .Rows = 1234567},
         "joined 2 of 3 files (2 sheets, 1,234,567 rows); 1 skipped"},
        {{.Files = 1, .Joined = 1, .Sheets = 1, .Rows = 1}, "joined 1 of 1 file (1 sheet, 1 row)"},
    };
    for (const auto& [totals, line] : cases) EXPECT_EQ(SummaryLine(totals), line);
}

// A name with spaces, apostrophes or letters outside ASCII is shown as it is. Only control and
// text-direction characters make ShellQuoted quote it: plain runs go in '...', and unsafe bytes go
// in $'...'.
TEST(ShellQuoted, QuotesOnlyNamesThatWouldBreakALineOrTurnTheText) {
    const std::pair<QString, QString> cases[] = {
        {"b b.ods", "b b.ods"},
        {"it's.ods", "it's.ods"},
        {QString::fromUtf8("M\u00e4rz.ods"), QString::fromUtf8("M\u00e4rz.ods")},
        {"a\nb", "'a'$'\\n''b'"},
        {"\tx\r\n", "$'\\t''x'$'\\r\\n'"},
        {"it's\n", "'it'\\''s'$'\\n'"},
        // A right-to-left override would show "evil.ods" as "sdo.live"-like text.
        {QString::fromUtf8("a\u202eb.ods"), "'a'$'\\342\\200\\256''b.ods'"},
        {QString::fromUtf8("\u2067x"), "$'\\342\\201\\247''x'"},
        {"\x1b[31m", "$'\\033''[31m'"},
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(ShellQuoted(name), shown) << name.toStdString();
    }
}

// NotJoinedLine names files by their base name, quoted with ShellQuoted. After the first three
// names it adds "and N more", so for 1300 files that is 1,300 - 3 = 1,297 more.
TEST(NotJoinedLine, CountsTheFilesAndNamesTheFirstFew) {
    EXPECT_EQ(NotJoinedLine({"/in/a.ods"}), "tessaly-join: 1 file not joined: a.ods\n");
    EXPECT_EQ(NotJoinedLine({"/in/a.ods", "/in/x\ny.ods", "/in/c.ods"}),
              "tessaly-join: 3 files not joined: a.ods, 'x'$'\\n''y.ods', c.ods\n");
    QStringList many;
    for (int i = 1; i <= 1300; ++i) many << QStringLiteral("/in/f%1.ods").arg(i);
    EXPECT_EQ(NotJoinedLine(many),
              "tessaly-join: 1,300 files not joined: f1.ods, f2.ods, f3.ods and 1,297 more\n");
}

// The window prints a progress line for each file unless quiet. Notices are printed either way,
// but the closing notice never is.
TEST(ConsoleJoinWindow, ShowsTheFileItIsToldOfAndTheNotices) {
    for (const bool quiet : {false, true}) {
        QString shown;
        QTextStream out(&shown);
        ConsoleJoinWindow window({"/in/a.ods", "/in/b b.ods"}, out, quiet);

        // The progress text is the window's; the file is told of on its own.
        window.SetProgressText("Processing: elsewhere.ods");
        // The line shows the position against the number of inputs, here [2/2], with the base name
        // of the file. It does not use the progress text set above.
        window.FileStarts(2, "/in/b b.ods");
        window.ShowNotice("Automatic calculation was left off.");
        // The command closes with its summary instead.
        window.ShowClosingNotice("Done.");

        EXPECT_EQ(shown, QString(quiet ? "" : "[2/2] Processing: b b.ods\n") +
                             "Automatic calculation was left off.\n");
    }

    // A name that would break the line is quoted, in progress and failure lines alike.
    QString shown;
    QTextStream out(&shown);
    // Quiet defaults to false, so the progress line is printed here.
    ConsoleJoinWindow window({"/in/x\ny.ods"}, out);
    window.FileStarts(1, "/in/x\ny.ods");
    // A failure line names the file by its full path, quoted like the progress line.
    window.FileFinished({.Position = 1,
                         .Path = "/in/x\ny.ods",
                         .Result = InputOutcome::Status::Failed,
                         .Error = "it is damaged",
                         .Problems = {"it is damaged"}});
    EXPECT_EQ(shown,
              "[1/1] Processing: 'x'$'\\n''y.ods'\n"
              "tessaly-join: '/in/x'$'\\n''y.ods': it is damaged\n");
}

// Quiet as it is, the window prints nothing for a file that joined cleanly. It prints one line for
// each failure or problem of a file, for each problem of the run, and for the run's ending.
TEST(ConsoleJoinWindow, TellsEachFailureInALineByTheFileItIsAboutOrAsTheRuns) {
    const InputOutcome damaged{.Position = 2,
                               .Path = "/in/b.ods",
                               .Result = InputOutcome::Status::Failed,
                               .Error = "it is damaged",
                               .Problems = {"it is damaged"}};
    const InputOutcome partly{
        .Position = 3,
        .Path = "/in/a.ods",
        .Problems = {"sheet \"Tall\" (1000 rows) does not fit below row 5 of the joined sheet, "
                     "which ends at row 1048576; it was not joined"}};
    // The same path appears twice among the inputs; each outcome is told by its own Position.
    const InputOutcome joined{.Position = 1, .Path = "/in/a.ods"};
    const std::vector<InputOutcome> left = {
        {.Position = 4, .Path = "/in/c.ods", .Result = InputOutcome::Status::Failed}};
    const QString ending =
        "the office suite has gone away. The join stopped; this file was not joined: c.ods";
    const auto tell = [&](ConsoleJoinWindow& window) {
        window.FileFinished(joined);
        window.FileFinished(damaged);
        window.FileFinished(partly);
        window.RunProblem("the document has no sheets");
        window.RunEnded(ending, left);
    };

    QString shown;
    QTextStream out(&shown);
    // The third argument makes the window quiet, so only the failure lines appear.
    ConsoleJoinWindow window({"/in/a.ods", "/in/b.ods", "/in/a.ods", "/in/c.ods"}, out, true);
    tell(window);
    EXPECT_EQ(shown,
              "tessaly-join: /in/b.ods: it is damaged\n"
              "tessaly-join: /in/a.ods: sheet \"Tall\" (1000 rows) does not fit below row 5 of "
              "the joined sheet, which ends at row 1048576; it was not joined\n"
              "tessaly-join: the document has no sheets\n"
              "tessaly-join: " +
                  ending + "\n");

    // Verbose, the full reports tell it all instead.
    QString verboseShown;
    QTextStream verboseOut(&verboseShown);
    // The fourth argument is verbose; it makes these lines print nothing, because the full reports
    // carry the same news.
    ConsoleJoinWindow verbose({"/in/a.ods"}, verboseOut, true, true);
    tell(verbose);
    EXPECT_TRUE(verboseShown.isEmpty()) << verboseShown.toStdString();
}

// Line style prints the message on one line behind the program name, with its first letter
// lowered. Full style starts with the message and where it was raised. None prints nothing.
TEST(ConsoleReport, TellsAFailureInALineInFullOrNotAtAll) {
    const std::pair<ConsoleReport::Style, QString> cases[] = {
        {ConsoleReport::Style::Line, "tessaly-join: permission denied: /in/closed\n"},
        {ConsoleReport::Style::Full,
         "Application Error: Permission denied: /in/closed\n"
         "in Quillet2021/08/31.AddFolder.GetSubDirectories2016 at line 108"},
        {ConsoleReport::Style::None, ""},
    };
    for (const auto& [style, start] : cases) {
        QString shown;
        QTextStream out(&shown);
        ConsoleReport report(out, style);

        report.Report(Location::GetSubDirectories2016, 108, "Permission denied: /in/closed");

        // An empty expected start means nothing at all may be printed.
        if (start.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.startsWith(start)) << shown.toStdString();
        }
    }
}

// Putting the saved file in place, on real folders, without the suite.

class ScopedUmask {
public:
    // umask returns the mask it replaced; that mask is kept so the destructor can restore it.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

/// A folder to place the output in, a saved file elsewhere, and a third folder for a victim.
struct Placing {
    // The saved file is written as soon as the fixture is built, so each case starts with bytes to
    // place.
    Placing() { WriteBytes(saved, "new bytes"); }
    // Hidden entries are listed as well, so any dot-named temporary file left beside the output
    // shows up.
    QStringList Entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The folders are declared before the paths built from them, because members are initialised
    // in declaration order and filePath needs each folder to exist first.
    QTemporaryDir folder, savedFolder, elsewhere;
    QString saved = savedFolder.filePath("saved.ods");
    QString output = folder.filePath("out.ods");
    QString victim = elsewhere.filePath("victim");
    OutputGate gate;
};

TEST(FileBeside, NameIsRandomAndTheFileOnlyOurs) {
    Placing p;
    {
        // Both files stand beside the output at the same time, inside this scope, and are removed
        // when it closes.
        FileBeside first(p.output), second(p.output);
        // Two files of one process get different names: the name is not a function of the pid.
        EXPECT_NE(first.Path(), second.Path());
        for (const FileBeside* file : {&first, &second}) {
            const QFileInfo info(file->Path());
            EXPECT_EQ(info.absolutePath(), p.folder.path());
            // The name is the output's name behind a dot with six random letters or digits added,
            // and it keeps the output's extension.
            EXPECT_TRUE(QRegularExpression(R"(^\.out\.[A-Za-z0-9]{6}\.ods$)")
                            .match(info.fileName())
                            .hasMatch())
                << info.fileName().toStdString();
            // The temporary file is created readable and writable only by its owner.
            EXPECT_EQ(ModeOf(file->Path()), 0600);
        }
    }
    // When both FileBeside objects are destroyed, the folder holds nothing.
    EXPECT_TRUE(p.Entries().isEmpty()) << p.Entries().join(' ').toStdString();
}

TEST(FileBeside, RemovesOnlyTheFileItCreated) {
    Placing p;
    QString name;
    {
        FileBeside temporary(p.output);
        name = temporary.Path();
        const QString moved = p.elsewhere.filePath("moved");
        // The created file is moved away and a stranger's file is put under its name, so the
        // destructor finds a different file there.
        ASSERT_EQ(
            ::rename(QFile::encodeName(name).constData(), QFile::encodeName(moved).constData()), 0);
        WriteBytes(name, "someone else's");
    }
    // The destructor leaves alone the file that now has the name, because it did not create that
    // file.
    EXPECT_EQ(ReadBytes(name), "someone else's");
}

TEST(PlaceOutputFile, WritesTheSavedBytesWithTheOutputsMode) {
    // With a mask of 002, a new file created with 0666 gets 0664.
    const ScopedUmask umask(002);
    struct Case {
        const char* Name;
        std::function<void(Placing&)> Before;
        int Mode;
    };
    // A new output gets the mode the umask gives, and an existing regular output keeps its own
    // mode. A link is replaced by a regular file with the umask's mode, and the file it pointed to
    // keeps both its bytes and its 0600.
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
    // Each case gets a fresh fixture, so no case sees another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        c.Before(p);

        PlaceOutputFile(p.saved, p.output);

        EXPECT_TRUE(QFileInfo(p.output).isFile() && !QFileInfo(p.output).isSymLink());
        EXPECT_EQ(ReadBytes(p.output), "new bytes");
        EXPECT_EQ(ModeOf(p.output), c.Mode);
        // Only the output is left in the folder, with no temporary file beside it.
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
    // Each failure must throw RunTimeError, leave the output's bytes and mode as they were, leave
    // no file beside it, and leave the gate showing nothing was replaced.
    std::vector<Case> cases = {
        {"saved file missing", [](Placing& p) { QFile::remove(p.saved); }},
        // Fails after our file is written, when it is renamed.
        {"output is a folder",
         [](Placing& p) {
             QFile::remove(p.output);
             ASSERT_TRUE(QDir().mkdir(p.output));
         }},
    };
    // An interrupt taken before the output is replaced keeps it from being replaced.
    cases.push_back(
        {"interrupted first", [](Placing& p) { EXPECT_FALSE(p.gate.Interrupt(SIGTERM)); }});
    // Root writes into read-only folders too.
    if (::geteuid() != 0) {
        // Root is skipped because a read-only folder does not stop it from writing.
        cases.push_back({"output's folder read-only", [](Placing& p) {
                             ASSERT_EQ(
                                 ::chmod(QFile::encodeName(p.folder.path()).constData(), 0500), 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        // The same 0640 output is made before every case, so its mode can be checked after the
        // failure.
        WriteBytes(p.output, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(p.output).constData(), 0640), 0);
        c.Before(p);
        // A folder can't be read as bytes, so it stands as "(folder)" in the state that is
        // compared.
        auto outputState = [&] {
            return std::make_pair(
                QFileInfo(p.output).isDir() ? QByteArray("(folder)") : ReadBytes(p.output),
                ModeOf(p.output));
        };
        const auto before = outputState();

        EXPECT_THROW(PlaceOutputFile(p.saved, p.output, &p.gate), RunTimeError);
        EXPECT_FALSE(p.gate.Replaced());

        EXPECT_EQ(outputState(), before);
        EXPECT_EQ(p.Entries(), QStringList{"out.ods"});
        // So that the folder can be removed.
        ::chmod(QFile::encodeName(p.folder.path()).constData(), 0700);
    }
}

// Replace runs the given step while holding the gate. An Interrupt from another thread blocks
// until the step ends, and then reports that the output was replaced.
TEST(OutputGate, AnInterruptWhileTheOutputIsReplacedWaitsAndTheRunsStatusStands) {
    OutputGate gate;
    std::atomic<bool> interruptReturned{false};
    bool interruptFoundItReplaced = false;
    std::thread interrupter;

    const bool replaced = gate.Replace([&] {
        // The interrupt starts while the replacing step is still running.
        interrupter = std::thread([&] {
            interruptFoundItReplaced = gate.Interrupt(SIGTERM);
            interruptReturned = true;
        });
        // However long the replacing takes, the interrupt waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Even after 100 ms, the interrupt has not returned, so it is waiting on the gate.
        EXPECT_FALSE(interruptReturned);
    });
    // Joining the thread both waits for the interrupt and makes its plain bool safe to read below.
    interrupter.join();

    EXPECT_TRUE(replaced);
    EXPECT_TRUE(gate.Replaced());
    EXPECT_TRUE(interruptFoundItReplaced);
}

// The report is put in place as the output is, and never over anything but a regular file of
// ours.

TEST(WriteReport, ReplacesOnlyARegularFileOfOursAndNeverTheOutput) {
    struct Case {
        const char* Name;
        // Makes what stands under the report's name; gives whether the report may replace it.
        std::function<bool(Placing&, const QString&)> Arrange;
    };
    // Only a missing report or an earlier regular report may be replaced. A symbolic link, a hard
    // link to the output, a pipe or a folder must be left standing.
    std::vector<Case> cases = {
        {"no file yet", [](Placing&, const QString&) { return true; }},
        {"a report of an earlier run",
         [](Placing&, const QString& report) {
             WriteBytes(report, "old report");
             return true;
         }},
        {"a link to another file",
         [](Placing& p, const QString& report) {
             WriteBytes(p.victim, "victim's bytes");
             EXPECT_TRUE(QFile::link(p.victim, report));
             return false;
         }},
        {"a link to the output",
         [](Placing& p, const QString& report) {
             WriteBytes(p.output, "output bytes");
             EXPECT_TRUE(QFile::link(p.output, report));
             return false;
         }},
        {"the output under another name",
         [](Placing& p, const QString& report) {
             WriteBytes(p.output, "output bytes");
             // A hard link makes the report the output itself under a second name.
             EXPECT_EQ(::link(QFile::encodeName(p.output).constData(),
                              QFile::encodeName(report).constData()),
                       0);
             return false;
         }},
        {"a named pipe",
         [](Placing&, const QString& report) {
             EXPECT_EQ(::mkfifo(QFile::encodeName(report).constData(), 0600), 0);
             return false;
         }},
        {"a folder",
         [](Placing&, const QString& report) {
             EXPECT_TRUE(QDir().mkdir(report));
             return false;
         }},
    };
    // Only root can make a device, or give a file to another user.
    if (::geteuid() == 0) {
        // Making a character device needs root; its major and minor numbers are only there to give
        // one.
        cases.push_back({"a device", [](Placing&, const QString& report) {
                             EXPECT_EQ(::mknod(QFile::encodeName(report).constData(),
                                               S_IFCHR | 0666, makedev(1, 3)),
                                       0);
                             return false;
                         }});
        // Handing the file to another user id needs root.
        cases.push_back({"another user's file", [](Placing&, const QString& report) {
                             WriteBytes(report, "theirs");
                             EXPECT_EQ(::chown(QFile::encodeName(report).constData(), 65534, 65534),
                                       0);
                             return false;
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        const QString report = p.folder.filePath("report.json");
        const bool mayReplace = c.Arrange(p, report);
        // lstat records the entry itself rather than what a link points to, so after a refusal the
        // same inode and mode show that nothing was put in its place.
        struct stat before {};
        ::lstat(QFile::encodeName(report).constData(), &before);
        // ReportTargetProblem must give the same verdict up front as WriteReport gives when it
        // writes: empty exactly when replacing is allowed.
        const QString checked = ReportTargetProblem(report, p.output);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);

        const bool written = WriteReport(report, "{}\n", p.output, outStream, errStream);

        EXPECT_EQ(written, mayReplace) << err.toStdString();
        EXPECT_EQ(checked.isEmpty(), mayReplace) << checked.toStdString();
        EXPECT_TRUE(out.isEmpty());
        if (mayReplace) {
            EXPECT_EQ(ReadBytes(report), "{}\n");
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        } else {
            struct stat after {};
            ASSERT_EQ(::lstat(QFile::encodeName(report).constData(), &after), 0);
            // The entry's inode and mode are unchanged, so it was not replaced.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_TRUE(err.startsWith("tessaly-join: cannot write the report "))
                << err.toStdString();
            if (QFileInfo::exists(p.victim)) {
                EXPECT_EQ(ReadBytes(p.victim), "victim's bytes");
            }
            if (QFileInfo(p.output).isFile()) {
                EXPECT_EQ(ReadBytes(p.output), "output bytes");
            }
        }
        // No temporary file, which would be dot-named, may be left beside the report.
        const QStringList left = p.Entries().filter(QRegularExpression("^\\."));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }

    // "-" is standard output.
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // "-" writes the report to the output stream instead of to a file.
    EXPECT_TRUE(WriteReport("-", "{}\n", "/out.ods", outStream, errStream));
    EXPECT_EQ(out, "{}\n");
}

TEST(WriteReport, AReportThatMayNotBeReplacedIsAUsageError) {
    Placing p;
    const QString input = p.folder.filePath("in.ods");
    WriteBytes(input, "not read");
    const QString report = p.folder.filePath("report.json");
    // A pipe under the report's name is a target WriteReport refuses.
    ASSERT_EQ(::mkfifo(QFile::encodeName(report).constData(), 0600), 0);
    QString out, err;
    QTextStream outStream(&out), errStream(&err);

    // Because the report cannot be written, the whole run is a usage error, and the message says
    // it needs a regular file of the user's.
    const int exitCode = RunJoinCommand({"tessaly-join", "--report", report, "-o", p.output, input},
                                        outStream, errStream);

    EXPECT_EQ(exitCode, JoinExit::BadUsage);
    EXPECT_TRUE(err.contains("no regular file of yours")) << err.toStdString();
}

}  // namespace
