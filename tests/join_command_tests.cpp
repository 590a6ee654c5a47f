// tessaly-join: its command line, and the real program end to end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "base/ReportLocations.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/Processes.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/Recorders.h"
#include "tests/support/SheetReader.h"
#include "tools/tessaly-join/ConsoleOutput.h"
#include "tools/tessaly-join/FolderInputs.h"
#include "tools/tessaly-join/JoinCommand.h"
#include "tools/tessaly-join/JoinCommandLine.h"
#include "tools/tessaly-join/OutputFile.h"

using namespace tessaly;
using namespace tessaly::test;

// Lets test failures show JSON as text.
inline void PrintTo(const QJsonValue& value, std::ostream* out) {
    *out << (value.isObject()  ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
             : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                               : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                .toStdString();
}
inline void PrintTo(const QJsonObject& object, std::ostream* out) {
    PrintTo(QJsonValue(object), out);
}
inline void PrintTo(const QJsonArray& array, std::ostream* out) { PrintTo(QJsonValue(array), out); }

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

// Options may come in any position, and the inputs keep the order they were given in (b before a),
// not a sorted one. Absolute paths pass through unchanged, and the output path is stored as
// written.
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
    // Relative inputs are made absolute against the current folder, but the empty argument stays
    // empty rather than becoming the folder itself. The "-o" after "--" turns into a file named
    // "-o".
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Output, "/o.xlsx");
    // Three inputs come out of three arguments, so nothing after "--" is dropped or merged.
    EXPECT_EQ(b.Inputs, (QStringList{QDir::current().absoluteFilePath("-dash.ods"), "",
                                     QDir::current().absoluteFilePath("-o")}));
}

// Every command line here must be refused the same way: BadUsage as the exit code, nothing on
// standard output, and exactly two lines on standard error. Among them are a missing output or
// missing inputs, an option lacking its value, an extension that is empty or only a dot, a value
// given to a flag that takes none, a negative or fractional row count, an unknown sort or source
// kind, empty or zero-based sheet lists, and --match-columns without a positive --header-rows,
// which the accepted form supplies.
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
        {"-o", "out.ods", "--skip-rows=", "a.ods"},
        {"-o", "out.ods", "--match-columns", "a.ods"},
        {"-o", "out.ods", "--match-columns", "--header-rows", "0", "a.ods"},
        {"-o", "out.ods", "--sort", "size", "a.ods"},
        {"-o", "out.ods", "--source-column=name", "a.ods"},
        {"-o", "out.ods", "--source-column=", "a.ods"},
        {"-o", "out.ods", "--sheets", "2,,3", "a.ods"},
        {"-o", "out.ods", "--sheets", "0-2", "a.ods"},
        {"--list"},
    };
    for (const QStringList& arguments : cases) {
        // Puts the arguments into any failure message, so the refused case can be found among the
        // many.
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QString out, err;
        // Both streams write into strings, so the command runs in-process and its output can be
        // checked exactly.
        QTextStream outStream(&out), errStream(&err);

        // The program name goes first because the command reads its arguments as argv does, after
        // the name.
        const int exitCode =
            RunJoinCommand(QStringList{"tessaly-join"} + arguments, outStream, errStream);

        EXPECT_EQ(exitCode, JoinExit::BadUsage);
        EXPECT_TRUE(out.isEmpty());
        // SkipEmptyParts drops the empty piece after the last newline, so "a\nb\n" yields two
        // lines, not three.
        const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
        // ASSERT ends the whole test on failure, so lines[0] and lines[1] are only read when both
        // exist.
        ASSERT_EQ(lines.size(), 2) << err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("tessaly-join: ")) << err.toStdString();
        EXPECT_EQ(lines[1], "Try 'tessaly-join --help'.");
    }
}

// Each accepted form carries its own check, because each one sets a different field.
TEST(JoinArguments, AcceptsTheDocumentedForms) {
    // Pairs the arguments with a check of the parsed result, so unrelated forms can share one
    // loop.
    struct Case {
        QStringList Arguments;
        std::function<void(const JoinArguments&)> Check;
    };
    // The output can be attached ("-o/out"), given with "=", or given as a single-dash long
    // option. The extension loses its leading dot but keeps its case, whether attached or
    // separate.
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
        // Alone it names the file; a kind only follows "=", so "path" here is an input.
        {{"-o", "/o.ods", "--source-column", "path"},
         [](const JoinArguments& a) {
             // With no "=", the source column is the file's name, and the next word is parsed as
             // an input and made absolute.
             EXPECT_EQ(a.Shaping.SourceColumn, ShapingOptions::Source::File);
             EXPECT_EQ(a.Inputs, QStringList{QDir::current().absoluteFilePath("path")});
         }},
        {{"-o", "/o.ods", "--source-column=path", "--source-column=sheet", "/a.ods"},
         [](const JoinArguments& a) {
             // When --source-column is given twice, the later kind wins.
             EXPECT_EQ(a.Shaping.SourceColumn, ShapingOptions::Source::Sheet);
         }},
        {{"-o", "/o.ods", "--sheets", "2-3,sales*", "--skip-rows=2", "--header-rows", "1",
          "--match-columns", "--values-only", "/a.ods"},
         [](const JoinArguments& a) {
             // With "2-3,sales*", sheet 1 "Notes" is neither in the range nor matched. Sheet 3 is
             // in the range. Sheet 7 "SALES 2024" is outside the range but matches the pattern
             // regardless of case.
             EXPECT_FALSE(a.Shaping.Sheets.Takes(1, "Notes"));
             EXPECT_TRUE(a.Shaping.Sheets.Takes(3, "Notes"));
             EXPECT_TRUE(a.Shaping.Sheets.Takes(7, "SALES 2024"));
             EXPECT_EQ(a.Shaping.SkipRows, 2);
             EXPECT_EQ(a.Shaping.HeaderRows, 1);
             EXPECT_TRUE(a.Shaping.MatchColumns);
             EXPECT_TRUE(a.Shaping.ValuesOnly);
         }},
        {{"-o", "/o.ods", "/a.ods"},
         [](const JoinArguments& a) {
             // These are the defaults when only an output and an input are given: every sheet, no
             // shaping, scan order, no report, and all three flags off.
             EXPECT_TRUE(a.Shaping.Sheets.TakesAll());
             EXPECT_FALSE(a.Shaping.ShapesBlocks());
             EXPECT_EQ(a.Order, FolderOrder::Scan);
             EXPECT_TRUE(a.Report.isEmpty());
             EXPECT_FALSE(a.List || a.Quiet || a.Verbose);
         }},
        {{"-q", "--verbose", "--sort", "natural", "--report", "r.json", "-o", "/o.ods", "/a"},
         [](const JoinArguments& a) {
             // Quiet and verbose are not refused together by the parser; the report path is made
             // absolute like the inputs.
             EXPECT_TRUE(a.Quiet && a.Verbose);
             EXPECT_EQ(a.Order, FolderOrder::Natural);
             EXPECT_EQ(a.Report, QDir::current().absoluteFilePath("r.json"));
         }},
        // Listing needs no output.
        {{"--list", "--sort=mtime", "/in"},
         [](const JoinArguments& a) {
             // "mtime" is the spelling on the command line for the Modified order.
             EXPECT_TRUE(a.List);
             EXPECT_EQ(a.Order, FolderOrder::Modified);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const JoinArguments parsed = ParseJoinArguments(QStringList{"tessaly-join"} + c.Arguments);
        // An error stops this case before its check reads fields that may not have been set.
        ASSERT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
        c.Check(parsed);
    }
}

// The export filter is chosen from the suffix, ignoring its case. An unknown suffix such as
// ".txt", or a name with no dot at all, gets an empty filter name; the end-to-end test shows a
// .txt output refused as bad usage.
TEST(JoinArguments, FormatFollowsTheExtension) {
    EXPECT_EQ(ExportFormatFor("/x/r.ods").FilterName, "calc8");
    EXPECT_EQ(ExportFormatFor("/x/r.XLSX").FilterName, "Calc MS Excel 2007 XML");
    EXPECT_EQ(ExportFormatFor("/x/r.csv").FilterName, "Text - txt - csv (StarCalc)");
    EXPECT_TRUE(ExportFormatFor("/x/r.txt").FilterName.isEmpty());
    EXPECT_TRUE(ExportFormatFor("/x/ods").FilterName.isEmpty());
}

// Folders given as inputs are replaced by the matching files of their whole tree. Files named
// directly are kept as they are.
TEST(JoinArguments, FoldersStandForTheirTreesFiles) {
    QTemporaryDir tree;
    // mkpath makes both levels of the subfolder in one call.
    QDir(tree.path()).mkpath("sub/deeper");
    // Written in this order, each a minute older than the one before.
    const QStringList names = {"b.ods",     "a.ODS",     "notes.txt",
                               "~lock.ods", "sub/c.ods", "sub/deeper/d.ods"};
    const QDateTime now = QDateTime::currentDateTime();
    // File i gets a modification time i minutes back: b.ods now, a.ODS 60 s back, and so on down
    // to sub/deeper/d.ods 300 s back.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(tree.filePath(names[i]));
        // Opening for writing creates each file empty; only names and times matter to the
        // expansion.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime));
    }
    // Collects anything the expansion reports, so the test can show that nothing here counts as a
    // problem.
    tessaly::test::RecordingReport report;
    const QString single = tree.filePath("notes.txt");

    // notes.txt is kept and stays first because it was named directly, even though it lacks the
    // extension. In the folder, a.ODS matches "ods" despite its case, ~lock.ods is left out, and
    // files in subfolders at any depth are taken.
    EXPECT_EQ(ExpandInputs({single, tree.path()}, "ods", report),
              (QStringList{single, tree.filePath("a.ODS"), tree.filePath("b.ods"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    // "*" takes every file, so sub gives c.ods and deeper/d.ods, which makes 2.
    EXPECT_EQ(ExpandInputs({tree.filePath("sub")}, "*", report).size(), 2);
    // A folder with no matching file yields nothing, and that is not reported.
    EXPECT_TRUE(ExpandInputs({tree.filePath("sub")}, "xlsx", report).isEmpty());
    // An order sorts each folder's files, not the inputs.
    EXPECT_EQ(
        ExpandInputs({tree.filePath("sub"), tree.path()}, "ods", report, FolderOrder::Modified),
        (QStringList{tree.filePath("sub/deeper/d.ods"), tree.filePath("sub/c.ods"),
                     tree.filePath("sub/deeper/d.ods"), tree.filePath("sub/c.ods"),
                     tree.filePath("a.ODS"), tree.filePath("b.ods")}));
    // In the Modified call above, the whole tree's files sort oldest first across folders: d.ods
    // (300 s back), c.ods (240), a.ODS (60), b.ods (0). Files reached twice, through sub and
    // through its parent, are kept twice. Name order here gives a, b, c, d.
    EXPECT_EQ(ExpandInputs({tree.path()}, "ods", report, FolderOrder::Name),
              (QStringList{tree.filePath("a.ODS"), tree.filePath("b.ods"),
                           tree.filePath("sub/c.ods"), tree.filePath("sub/deeper/d.ods")}));
    // No folder above was unreadable, so not one report was made.
    EXPECT_TRUE(report.Reports.empty());

    // "*" is kept as the extension verbatim, while an empty extension given with "=" is an error.
    const JoinArguments parsed =
        ParseJoinArguments({"tessaly-join", "-e", "*", "-o", "/o.ods", "/in"});
    EXPECT_EQ(parsed.Extension, "*");
    EXPECT_FALSE(ParseJoinArguments({"tessaly-join", "--extension=", "-o", "/o.ods", "/in"})
                     .Error.isEmpty());
}

// CompareNatural orders names as people read them. Digit runs compare by their number, letters
// ignore case, and a shorter prefix sorts first.
TEST(CompareNatural, CountsRunsOfDigitsAsNumbersAndIgnoresCase) {
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    };
    // "7" before "007" shows that equal numbers still get an order, while "007" before "8" shows
    // the number deciding first. The 23-digit run sorts before the 24-digit one without being
    // converted to any integer. "b1" after "a2" shows a letter deciding before the digits are
    // reached.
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
        // Only the sign is compared, since CompareNatural may return any magnitude.
        const auto sign = [](int n) { return (n > 0) - (n < 0); };
        EXPECT_EQ(sign(CompareNatural(c.A, c.B)), c.Sign);
        // Swapping the arguments must flip the sign, and a tie (0) must stay a tie.
        EXPECT_EQ(sign(CompareNatural(c.B, c.A)), -c.Sign);
    }
}

// Counts get thousands separators, so 60132 becomes "60,132". A count of one takes the singular
// (file, sheet, row). The failed and skipped parts appear only when their counts are not zero.
TEST(SummaryLine, CountsFilesSheetsAndRows) {
    const std::pair<JoinTotals, QString> cases[] = {
        {{.Files = 100, .Joined = 98, .Failed = 2, .Sheets = 312, .Rows = 60132},
         "joined 98 of 100 files (312 sheets, 60,132 rows); 2 failed"},
        {{.Files = 3, .Joined = 2, .Skipped = 1, .Sheets = 2, .Rows = 1234567},
         "joined 2 of 3 files (2 sheets, 1,234,567 rows); 1 skipped"},
        {{.Files = 1, .Joined = 1, .Sheets = 1, .Rows = 1}, "joined 1 of 1 file (1 sheet, 1 row)"},
    };
    // Each case pairs totals with the one line expected for them.
    for (const auto& [totals, line] : cases) EXPECT_EQ(SummaryLine(totals), line);
}

TEST(ConsoleJoinWindow, ShowsTheFileItIsToldOfAndTheNotices) {
    // The same calls run loud and quiet; only the progress line differs.
    for (const bool quiet : {false, true}) {
        QString shown;
        QTextStream out(&shown);
        // The window is given every input up front, which is where the total in "[2/2]" comes
        // from.
        ConsoleJoinWindow window({"/in/a.ods", "/in/b b.ods"}, out, quiet);

        // The progress text is the window's; the file is told of on its own.
        window.SetProgressText("Processing: elsewhere.ods");
        // The line shows the position it is given and the file name without its folder. It
        // replaces whatever progress text was set before.
        window.FileStarts(2, "/in/b b.ods");
        // A notice is shown even when quiet, on its own line.
        window.ShowNotice("Automatic calculation was left off.");
        // The command closes with its summary instead.
        window.ShowClosingNotice("Done.");

        EXPECT_EQ(shown, QString(quiet ? "" : "[2/2] Processing: b b.ods\n") +
                             "Automatic calculation was left off.\n");
    }
}

// In quiet mode each problem is told in one line, prefixed with the program name and the input's
// full path. A run-wide problem or ending carries no path.
TEST(ConsoleJoinWindow, TellsEachFailureInALineByTheFileItIsAboutOrAsTheRuns) {
    // The error and the single problem have the same text, and the output shows it only once.
    const InputOutcome damaged{.Position = 2,
                               .Path = "/in/b.ods",
                               .Result = InputOutcome::Status::Failed,
                               .Error = "it is damaged",
                               .Problems = {"it is damaged"}};
    // This outcome keeps the default result and carries only a problem, yet it is still told.
    const InputOutcome partly{
        .Position = 3,
        .Path = "/in/a.ods",
        .Problems = {"sheet \"Tall\" (1000 rows) does not fit below row 5 of the joined sheet, "
                     "which ends at row 1048576; it was not joined"}};
    // A joined file with no problems tells nothing.
    const InputOutcome joined{.Position = 1, .Path = "/in/a.ods"};
    // The file the run never reached; the ending text already names it, so it is not told again.
    const std::vector<InputOutcome> left = {
        {.Position = 4, .Path = "/in/c.ods", .Result = InputOutcome::Status::Failed}};
    const QString ending =
        "the office suite has gone away. The join stopped; this file was not joined: c.ods";
    // One sequence of calls serves both windows, so the two outputs can be compared.
    const auto tell = [&](ConsoleJoinWindow& window) {
        window.FileFinished(joined);
        window.FileFinished(damaged);
        window.FileFinished(partly);
        window.RunProblem("the document has no sheets");
        window.RunEnded(ending, left);
    };

    QString shown;
    QTextStream out(&shown);
    // A position carries no meaning here: the path told is the outcome's own. That is why a.ods
    // can appear twice among the inputs without confusion.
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
    // The fourth argument makes the window verbose; the window itself then prints none of these.
    ConsoleJoinWindow verbose({"/in/a.ods"}, verboseOut, true, true);
    tell(verbose);
    EXPECT_TRUE(verboseShown.isEmpty()) << verboseShown.toStdString();
}

// Line style gives one short line with the program's prefix. Full gives the framed report with
// where it came from. None prints nothing.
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

        // The report takes a location, a line number and the message; only Full shows the first
        // two.
        report.Report(Location::GetSubDirectories2016, 108, "Permission denied: /in/closed");

        if (start.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        } else {
            // Only the start is compared, as the Full report may carry more lines after these.
            EXPECT_TRUE(shown.startsWith(start)) << shown.toStdString();
        }
    }
}

// Putting the saved file in place, on real folders, without the suite.

class ScopedUmask {
public:
    // umask returns the mask it replaces, which the destructor restores, so later tests see the
    // process's mask unchanged.
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

/// A folder to place the output in, a saved file elsewhere, and a third folder for a victim.
struct Placing {
    // Every test starts with a saved file holding "new bytes" and nothing in the output folder.
    Placing() { WriteBytes(saved, "new bytes"); }
    // Hidden and system entries are listed too, so a leftover ".out.xxxxxx.ods" beside the output
    // would show.
    QStringList Entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The folders are declared before the paths, so they exist when the path members below are
    // built from them.
    QTemporaryDir folder, savedFolder, elsewhere;
    QString saved = savedFolder.filePath("saved.ods");
    QString output = folder.filePath("out.ods");
    // The victim lives in its own folder, so it never appears among the output folder's entries.
    QString victim = elsewhere.filePath("victim");
};

// Each file beside the output is hidden, keeps the output's suffix, carries six random letters or
// digits, and is readable by its owner only. Both are gone once they leave scope.
TEST(FileBeside, NameIsRandomAndTheFileOnlyOurs) {
    Placing p;
    {
        FileBeside first(p.output), second(p.output);
        // Two files of one process get different names: the name is not a function of the pid.
        EXPECT_NE(first.Path(), second.Path());
        // Checks each of the two files the same way.
        for (const FileBeside* file : {&first, &second}) {
            const QFileInfo info(file->Path());
            EXPECT_EQ(info.absolutePath(), p.folder.path());
            EXPECT_TRUE(QRegularExpression(R"(^\.out\.[A-Za-z0-9]{6}\.ods$)")
                            .match(info.fileName())
                            .hasMatch())
                << info.fileName().toStdString();
            // The mode is 0600 exactly, so neither group nor others can read the file while it is
            // being filled.
            EXPECT_EQ(ModeOf(file->Path()), 0600);
        }
    }
    // After both destructors ran, the output's folder is empty again.
    EXPECT_TRUE(p.Entries().isEmpty()) << p.Entries().join(' ').toStdString();
}

// The created file is moved away and another file is put under its name. The destructor must leave
// that other file in place.
TEST(FileBeside, RemovesOnlyTheFileItCreated) {
    Placing p;
    QString name;
    {
        FileBeside temporary(p.output);
        name = temporary.Path();
        const QString moved = p.elsewhere.filePath("moved");
        // rename(2) moves the file to another folder, so the name beside the output is free for a
        // second file.
        ASSERT_EQ(
            ::rename(QFile::encodeName(name).constData(), QFile::encodeName(moved).constData()), 0);
        WriteBytes(name, "someone else's");
    }
    // The file that took over the name survives the destructor unchanged.
    EXPECT_EQ(ReadBytes(name), "someone else's");
}

// With umask 002, a new file gets 0666 & ~002 = 0664. An existing output keeps its own 0640. A
// link at the output is replaced by a new regular file with 0664, not the 0600 of the file it
// pointed to.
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
    // Each case starts from fresh folders, so no case sees another's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        c.Before(p);

        PlaceOutputFile(p.saved, p.output);

        // The output must end as a regular file, never a link, whatever stood there before.
        EXPECT_TRUE(QFileInfo(p.output).isFile() && !QFileInfo(p.output).isSymLink());
        EXPECT_EQ(ReadBytes(p.output), "new bytes");
        EXPECT_EQ(ModeOf(p.output), c.Mode);
        // Only the output remains: the file written beside it was renamed onto it, not left
        // behind.
        EXPECT_EQ(p.Entries(), QStringList{"out.ods"});
        // Only the link case has a victim; its bytes and mode must be untouched.
        if (QFileInfo::exists(p.victim)) {
            EXPECT_EQ(ReadBytes(p.victim), "victim's bytes");
            EXPECT_EQ(ModeOf(p.victim), 0600);
        }
    }
}

// A failure must throw RunTimeError, leave the output's bytes and mode as they were, and leave no
// other entry in the output's folder.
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
             // The old output is removed, so a folder can take its name.
             QFile::remove(p.output);
             ASSERT_TRUE(QDir().mkdir(p.output));
         }},
    };
    // Root writes into read-only folders too.
    if (::geteuid() != 0) {
        // Mode 0500 forbids creating anything in the output's folder.
        cases.push_back({"output's folder read-only", [](Placing& p) {
                             ASSERT_EQ(
                                 ::chmod(QFile::encodeName(p.folder.path()).constData(), 0500), 0);
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Placing p;
        // The output starts with "old bytes" and mode 0640, so any change to either would show.
        WriteBytes(p.output, "old bytes");
        ASSERT_EQ(::chmod(QFile::encodeName(p.output).constData(), 0640), 0);
        c.Before(p);
        // A folder at the output is recorded as "(folder)" in place of its bytes, so the
        // comparison still works when the output is no file.
        auto outputState = [&] {
            return std::make_pair(
                QFileInfo(p.output).isDir() ? QByteArray("(folder)") : ReadBytes(p.output),
                ModeOf(p.output));
        };
        // Taken after the case's own setup, so that setup counts as the state to keep.
        const auto before = outputState();

        EXPECT_THROW(PlaceOutputFile(p.saved, p.output), RunTimeError);

        EXPECT_EQ(outputState(), before);
        // Whatever "out.ods" is, a file or a folder, it must stay the only entry.
        EXPECT_EQ(p.Entries(), QStringList{"out.ods"});
        // So that the folder can be removed.
        ::chmod(QFile::encodeName(p.folder.path()).constData(), 0700);
    }
}

// The defaults, -1 and 0, stay when the program could not be started or did not finish in time.
struct Outcome {
    int ExitCode = -1;
    QString Out;
    QString Err;
    qint64 Pid = 0;
};

// Runs the built program as a separate process against real spreadsheets in a temporary folder.
class JoinProgram : public testing::Test {
protected:
    // a.ods has two sheets, one of them with a formula. The second file's name has a space, so
    // paths and names with spaces are exercised.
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
        // An empty working folder leaves the test process's own.
        if (!workingFolder_.isEmpty()) process.setWorkingDirectory(workingFolder_);
        // The program gets the test's whole environment, with only the entries below changed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program keeps its suite profile in the cache folder; keep the tests' apart.
        environment.insert("XDG_CACHE_HOME", cacheFolder_);
        // TMPDIR is set only when a test asks for it; otherwise the inherited one applies.
        if (!temporaryFolder.isEmpty()) environment.insert("TMPDIR", temporaryFolder);
        process.setProcessEnvironment(environment);
        // Qt runs the modifier in the child between fork and exec, so it acts with the program's
        // process id before the program runs.
        if (inChild) process.setChildProcessModifier(inChild);
        // The macro names the built program's path.
        process.start(QStringLiteral(TESSALY_JOIN_PROGRAM), arguments);
        Outcome outcome;
        // A default Outcome is returned, with exit code -1 and pid 0.
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "tessaly-join did not start";
            return {};
        }
        // Known only while it runs.
        const qint64 pid = process.processId();
        // The hook runs while the program is still at work, so a test can act on it mid-run.
        if (whileRunning_) whileRunning_(process);
        // The program has 240000 ms (four minutes). After that it is killed, and the outcome keeps
        // its defaults.
        if (!process.waitForFinished(240000)) {
            ADD_FAILURE() << "tessaly-join did not finish";
            process.kill();
            return outcome;
        }
        // The pid is set only after a normal finish, so tests that look for leftover processes
        // only use a pid of a run that completed.
        outcome.Pid = pid;
        // A program ended by a signal reports -1 instead of an exit code.
        outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Both channels are read after the end; QProcess holds what was written until then.
        outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.Err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // The output is opened through the suite, its rows read, and it is closed again before the
    // rows are returned.
    static Rows Contents(const QString& path) {
        const auto document = OpenDocument(path);
        const Rows rows = SheetContents(document);
        CloseDocument(document);
        return rows;
    }

    // Each test gets its own folder, removed with the fixture.
    QTemporaryDir folder_;
    QString a_, b_;
    // Empty unless a test sets it, which leaves Run on the test's own working folder.
    QString workingFolder_;
    /// Where the program keeps its suite profile.
    QString cacheFolder_ = QStringLiteral(TESSALY_TEST_CACHE);
    /// Runs once the program has started, before it is waited for.
    std::function<void(QProcess&)> whileRunning_;
};

// The same inputs are joined into each format, and each result is read back through the suite.
TEST_F(JoinProgram, JoinsToOdsAndXlsx) {
    for (const QString name : {"joined.ods", "joined.xlsx"}) {
        const QString output = folder_.filePath(name);

        // a.ods and then "b b.ods", so their sheets are stacked in that order.
        const Outcome o = Run({"-o", output, a_, b_});

        ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
        // Standard output carries only the output's path; progress and the summary go to standard
        // error.
        EXPECT_EQ(o.Out, output + "\n");
        EXPECT_TRUE(o.Err.contains("[1/2] Processing: a.ods")) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("[2/2] Processing: b b.ods"));
        // The leading newline makes sure the summary starts a line of its own.
        EXPECT_TRUE(o.Err.contains("\njoined 2 of 2 files (")) << o.Err.toStdString();
        EXPECT_FALSE(o.Err.contains("Done."));
        // Sheet One's rows come first (a1, then the formula in B2), then Two's a2, then b b.ods's
        // b1. The formula is kept as a formula, not as its value.
        EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}))
            << name;
    }
    // Nothing but the output was left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.ods", "b b.ods", "joined.ods", "joined.xlsx"}));
}

// Failed inputs are told and counted while the good ones are still joined. The exit code tells
// that some steps failed.
TEST_F(JoinProgram, BadInputsAreToldInALineEachAndTheOthersStillJoined) {
    const QString output = folder_.filePath("out.ods");
    const QString missing = folder_.filePath("missing.ods");
    const QString locked = folder_.filePath("locked.ods");
    // The last argument protects the file with a password, so the suite cannot open it unasked.
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "password");

    // The bad inputs sit between the good ones, so the run must go on past each of them.
    const Outcome o = Run({"-o", output, a_, missing, locked, b_});

    EXPECT_EQ(o.ExitCode, JoinExit::StepsFailed);
    // The missing file is told before the suite is asked to open anything.
    EXPECT_TRUE(o.Err.startsWith("tessaly-join: " + missing + ": not found\n"))
        << o.Err.toStdString();
    // The password failure is one line of its own, in the same form as the missing file's.
    EXPECT_TRUE(o.Err.contains("\ntessaly-join: " + locked + ": it is protected by a password\n"))
        << o.Err.toStdString();
    EXPECT_FALSE(o.Err.contains("Application Error"));
    // All four inputs count toward the total; 2 of them were joined.
    EXPECT_TRUE(o.Err.contains("\njoined 2 of 4 files (")) << o.Err.toStdString();
    EXPECT_TRUE(o.Err.endsWith("; 2 failed\n")) << o.Err.toStdString();
    // The missing file is dropped before positions are given, so b b.ods is third of three, not
    // fourth of four.
    EXPECT_TRUE(o.Err.contains("[3/3] Processing: b b.ods")) << o.Err.toStdString();
    // The joined content is what a.ods and b b.ods alone give.
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));

    // Verbose, the window's full report, with where the run failed.
    const Outcome verbose = Run({"--verbose", "-o", output, locked, a_});
    EXPECT_EQ(verbose.ExitCode, JoinExit::StepsFailed);
    EXPECT_TRUE(verbose.Err.contains("Application Error: Could not open " + locked +
                                     ": it is protected by a password\n"
                                     "in Tessaly2021/08/31.Form1.PushButton2_Click at line 128"))
        << verbose.Err.toStdString();
}

// An output that is also one of the inputs is refused before anything is written.
TEST_F(JoinProgram, RefusesToWriteOverAnInput) {
    QFile before(a_);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // The bytes of a.ods are kept to compare after the run.
    const QByteArray bytes = before.readAll();

    // a.ods is both the output and the second input.
    const Outcome o = Run({"-o", a_, b_, a_});

    EXPECT_EQ(o.ExitCode, JoinExit::BadUsage);
    EXPECT_TRUE(o.Err.contains("also an input"));
    QFile after(a_);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // a.ods must hold the same bytes after the refused run.
    EXPECT_EQ(after.readAll(), bytes);
}

// Help and version succeed, and version starts with the program's name. A missing command line, an
// unsupported output suffix, and an output in a folder that does not exist are all bad usage.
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
    // The victim sits in another folder with mode 0600, so any write or mode change through a link
    // would show.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    WriteBytes(victim, "victim's bytes");
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
    // The link's name is built from three parts: the output's folder with ".joined.", then the
    // pid, then ".partial.ods".
    const QByteArray target = QFile::encodeName(victim);
    const QByteArray before = QFile::encodeName(folder_.filePath(".joined."));
    const QByteArray after = ".partial.ods";
    // Filled in by the child, which may run on a small stack shared with nothing else.
    QByteArray link(before.size() + 24 + after.size(), '\0');
    // 24 bytes leave room for any pid's decimal digits and the final NUL.
    char* const name = link.data();
    QTemporaryDir temporaryFolder;
    const QString output = folder_.filePath("joined.ods");

    // exec keeps the process id, so getpid in the child is the program's own pid.
    const Outcome o = Run({"-o", output, a_}, temporaryFolder.path(), [&] {
        char* end = name;
        for (char c : before) *end++ = c;
        char* const digits = end;
        // Digits come out least significant first and are reversed afterwards: pid 4071 is written
        // "1704" and then turned into "4071".
        for (pid_t pid = ::getpid(); pid > 0; pid /= 10) *end++ = static_cast<char>('0' + pid % 10);
        std::reverse(digits, end);
        for (char c : after) *end++ = c;
        *end = '\0';
        // A failure shows in the test: the victim must then be untouched all the same.
        if (::symlink(target.constData(), name) != 0) return;
    });

    // The planted link must not make the run fail.
    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
    EXPECT_EQ(ReadBytes(victim), "victim's bytes");
    EXPECT_EQ(ModeOf(victim), 0600);
    // The output holds a.ods's rows, so the save did happen, just not through the link.
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    // The output's mode follows the umask like any new file: with 022, 0666 & ~022 = 0644.
    EXPECT_EQ(ModeOf(output), 0666 & ~CurrentTestUmask());
    // The program's own folder under TMPDIR is gone after the run.
    EXPECT_TRUE(QDir(temporaryFolder.path())
                    .entryList({"tessaly-join-*"}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

// After a successful run, no process is left whose command line names this run's pipe.
TEST_F(JoinProgram, LeavesNoSuiteRunning) {
    const Outcome o = Run({"-o", folder_.filePath("out.ods"), a_});
    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();

    // The program's private suite listens on a pipe named after the program's process, with
    // a random tail nobody can guess.
    const QString pipe = QStringLiteral("name=tessaly-join-%1-%2-").arg(getuid()).arg(o.Pid);
    EXPECT_TRUE(ProcessesWhoseCommandLineHolds(pipe).isEmpty());
}

// A run that joins nothing must fail with NothingWritten and keep the old output's bytes.
TEST_F(JoinProgram, NothingJoinedLeavesAnExistingOutputAsItWas) {
    const QString output = folder_.filePath("out.ods");
    QFile previous(output);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("an earlier result");
    previous.close();
    // An empty argument must not stand for the current folder, which holds a.ods.
    workingFolder_ = folder_.path();

    // Two ways to join nothing: a missing file, and an empty argument.
    for (const QStringList& inputs :
         {QStringList{folder_.filePath("missing.ods")}, QStringList{""}}) {
        const Outcome o = Run(QStringList{"-o", output} + inputs);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("nothing could be joined")) << o.Err.toStdString();
        // Nothing is on standard output, as no output path was written.
        EXPECT_TRUE(o.Out.isEmpty());
        QFile after(output);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), "an earlier result");
    }
}

TEST_F(JoinProgram, SuiteThatGoesAwayMidRunWritesNothing) {
    const QString output = folder_.filePath("out.ods");
    // The hook waits until the second file's progress line is shown, or until 60 s pass with no
    // new data. peek leaves the bytes unread, so Run still collects all of them.
    whileRunning_ = [](QProcess& process) {
        // Once the program is at work on its files, its suite dies as in a crash.
        process.setReadChannel(QProcess::StandardError);
        while (!process.peek(1 << 20).contains("[2/") && process.waitForReadyRead(60000)) {
        }
        // Every child of the program is killed with SIGKILL, which includes its suite.
        for (const int pid : ChildProcessesOf(int(process.processId()))) kill(pid, SIGKILL);
    };
    QStringList inputs{"-o", output};
    // 40 inputs, b b.ods first and then alternating, keep the run busy long enough for the kill to
    // land mid-run.
    for (int i = 0; i < 40; ++i) inputs << (i % 2 ? a_ : b_);
    // Three rounds, since the kill can land at a different moment each time.
    for (int round = 1; round <= 3; ++round) {
        const Outcome o = Run(inputs);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        // One line tells that the run ended; it is no file's failure.
        EXPECT_EQ(o.Err.count("The join stopped"), 1) << o.Err.toStdString();
        // The line telling the end is the program's prefix followed by a character that is not
        // '/', so it is not a line about one file's path.
        EXPECT_TRUE(QRegularExpression("(^|\n)tessaly-join: [^/\n][^\n]*The join stopped")
                        .match(o.Err)
                        .hasMatch())
            << o.Err.toStdString();
        // Files the run never reached are named, b b.ods among them.
        EXPECT_TRUE(o.Err.contains("not joined: " + b_)) << o.Err.toStdString();
        // No output file is created, not even a partial one.
        EXPECT_FALSE(QFile::exists(output));
        // The program's children, its suite among them, are gone once it has exited.
        EXPECT_TRUE(ChildProcessesOf(int(o.Pid)).isEmpty());
        // Inputs are opened read-only: an interrupted run leaves no lock file beside them.
        EXPECT_TRUE(
            QDir(folder_.path()).entryList({".~lock*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// While another run holds the kept profile's lock, this run must still succeed, using a temporary
// profile that is removed afterwards.
TEST_F(JoinProgram, SecondRunAtTheSameTimeGetsATemporaryProfile) {
    QTemporaryDir cache, temporaryFolder;
    // A fresh cache folder, so the kept profile's folder can be checked for absence afterwards.
    cacheFolder_ = cache.path();
    ASSERT_TRUE(QDir().mkpath(cache.filePath("tessaly")));
    // The lock a first run holds for as long as it uses the kept profile.
    const int lock = ::open(QFile::encodeName(cache.filePath("tessaly/profile.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The test process holds the exclusive lock for the whole run. O_CLOEXEC keeps the descriptor
    // out of the program, which would otherwise share the lock instead of meeting it.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_}, temporaryFolder.path());
    ::close(lock);

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    // The kept profile's folder was never made.
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("tessaly/libreoffice-profile")));
    // The temporary profile went with the run.
    EXPECT_TRUE(QDir(temporaryFolder.path())
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(temporaryFolder.path())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
}

// When no suite can start, or the save cannot replace the output, the old output stays as it was
// and no partial file is left beside it.
TEST_F(JoinProgram, NothingWrittenLeavesTheOutputAsItWasAndNoPartialFile) {
    struct Case {
        const char* Name;
        QString Said;
        // What happens to the run: given the temporary folder it is to use, and the output.
        std::function<void(QString&, const QString&)> Arrange;
    };
    // The first case needs only a changed temporary folder; the second waits for the run to start.
    const std::vector<Case> cases = {
        {"no suite can be started", "cannot reach LibreOffice",
         [](QString& temporaryFolder, const QString&) {
             // Nothing can be made in a "folder" that is a file, not even the suite's own.
             temporaryFolder += "/file";
             // A plain file now sits where the program expects its temporary folder.
             WriteBytes(temporaryFolder, "a file");
         }},
        {"the save cannot replace the output", "could not save",
         [this](QString&, const QString& output) {
             // Once the checks are passed and the join is at work, the output becomes a folder
             // that nothing can be renamed onto.
             whileRunning_ = [output](QProcess& process) {
                 // It waits for the first progress line, so the program has already checked the
                 // output before it turns into a folder.
                 process.setReadChannel(QProcess::StandardError);
                 while (!process.peek(1 << 20).contains("[1/") && process.waitForReadyRead(60000)) {
                 }
                 QFile::remove(output);
                 QDir().mkpath(output);
                 // The folder holds a file, so it cannot be removed or replaced by a rename
                 // either.
                 WriteBytes(output + "/inside", "kept");
             };
         }},
    };
    QStringList inputs;
    // Ten inputs give the hook time to act before the save.
    for (int i = 0; i < 10; ++i) inputs << (i % 2 ? a_ : b_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir temporary, outputFolder;
        QString temporaryFolder = temporary.path();
        const QString output = outputFolder.filePath("out.ods");
        WriteBytes(output, "an earlier result");
        // Cleared for each case, so no hook from an earlier case carries over.
        whileRunning_ = {};
        c.Arrange(temporaryFolder, output);

        const Outcome o = Run(QStringList{"-o", output} + inputs, temporaryFolder);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains(c.Said)) << o.Err.toStdString();
        EXPECT_TRUE(o.Out.isEmpty());
        // The second case leaves a folder at the output; its inner file must be untouched.
        if (QFileInfo(output).isDir()) {
            EXPECT_EQ(ReadBytes(output + "/inside"), "kept");
        } else {
            EXPECT_EQ(ReadBytes(output), "an earlier result");
        }
        // Only "out.ods" is left in the output's folder, so no partial file remains.
        EXPECT_EQ(QDir(outputFolder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"out.ods"});
    }
}

// Neither joining nor saving may request anything, though one input holds a WEBSERVICE formula
// aimed at a local server.
TEST_F(JoinProgram, JoiningAndSavingFetchNothingFromTheNetwork) {
    LoopbackServer server;
    const QString web = folder_.filePath("web.ods");
    // B1 depends on A1, so a recalculation would touch both cells.
    WriteSpreadsheet(
        web, {{"S", {{"A1", "=WEBSERVICE(\"" + server.Url("rate") + "\")"}, {"B1", "=A1&\"!\""}}}});
    // Writing the fixture reached the server, which shows the formula does fetch when calculated.
    ASSERT_GT(server.Requests(), 0);
    server.ResetCount();
    const QString output = folder_.filePath("out.ods");

    // a.ods fills rows 1–3, so web.ods's row lands in row 4.
    const Outcome o = Run({"-o", output, a_, web});

    EXPECT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    // The program says automatic calculation was left off, by the name "AutoCalculate".
    EXPECT_TRUE(o.Err.contains("AutoCalculate")) << o.Err.toStdString();
    EXPECT_EQ(server.Requests(), 0);
    const auto document = OpenDocument(output);
    // A4 and B4 hold the values stored with the input file, "!" appended in B4, without
    // recalculation.
    EXPECT_EQ(TextAt(document, "A4"), "fresh");
    EXPECT_EQ(TextAt(document, "B4"), "fresh!");
    CloseDocument(document);
    // Opening the output in the test made no request either.
    EXPECT_EQ(server.Requests(), 0);
}

// Listing prints the files the join would take, in join order, with no suite needed. A missing
// input is told and makes the exit code 1.
TEST_F(JoinProgram, ListsTheFilesInJoinOrderWithoutASuite) {
    const QString tree = folder_.filePath("tree");
    // m2.txt lacks the default extension, so the listing must leave it out.
    for (const QString name : {"tree/m10.ods", "tree/M9.ods", "tree/sub/m1.ods", "tree/m2.txt"}) {
        QDir().mkpath(QFileInfo(folder_.filePath(name)).path());
        WriteBytes(folder_.filePath(name), "not read");
    }
    const QString missing = folder_.filePath("missing.ods");
    // A suite could not even start: nothing can be made in a "temporary folder" that is a file.
    QTemporaryDir temporary;
    // Any suite would fail to start here, so a listing that works shows it started none.
    const QString noTemporaryFolder = temporary.filePath("file");
    WriteBytes(noTemporaryFolder, "a file");

    const Outcome o =
        Run({"--list", "--sort", "natural", b_, tree, missing, a_}, noTemporaryFolder);

    // The missing input gives exit code 1, while every other file is still listed.
    EXPECT_EQ(o.ExitCode, 1) << o.Err.toStdString();
    // Inputs keep their order, and the tree's files are sorted by name naturally: m1 (1), M9 (9),
    // m10 (10). sub/m1.ods comes first although its path starts with "sub".
    EXPECT_EQ(o.Out,
              QStringList({b_, tree + "/sub/m1.ods", tree + "/M9.ods", tree + "/m10.ods", a_})
                      .join('\n') +
                  '\n');
    // Standard error holds only the missing file's line.
    EXPECT_EQ(o.Err, "tessaly-join: " + missing + ": not found\n");

    // Without --sort the tree's files come in scan order, and nothing is reported.
    const Outcome scan = Run({"--list", tree, a_}, noTemporaryFolder);
    EXPECT_EQ(scan.ExitCode, 0) << scan.Err.toStdString();
    EXPECT_EQ(
        scan.Out,
        QStringList({tree + "/m10.ods", tree + "/M9.ods", tree + "/sub/m1.ods", a_}).join('\n') +
            '\n');
    EXPECT_TRUE(scan.Err.isEmpty()) << scan.Err.toStdString();
}

// Three small files as people keep them: a title line, a header line, the data below, a
// formula and a percentage; the first two with two sheets, the third with its columns in
// another order and one more.
class ShapedJoin : public JoinProgram {
protected:
    // The base class sets up a.ods and b b.ods first, so they exist here too.
    void SetUp() override {
        JoinProgram::SetUp();
        first_ = folder_.filePath("first.ods");
        second_ = folder_.filePath("second.ods");
        third_ = folder_.filePath("third.ods");
        // first.ods: on Sales, a title in row 1, headers in row 2, data in rows 3–4, a formula in
        // column C, and rates in column D shown with the "0%" format. Notes has the same layout
        // with two columns.
        WriteSpreadsheet(
            first_,
            {{"Sales",
              {{"A1", "Sales of March"},
               {"A2", "Item"},
               {"B2", "Price"},
               {"C2", "Double"},
               {"D2", "Rate"},
               {"A3", "pen"},
               {"B3", "2"},
               {"C3", "=B3*2"},
               {"D3", "0.5"},
               {"A4", "ink"},
               {"B4", "5"},
               {"C4", "=B4*2"},
               {"D4", "0.1"}},
              {{"D3", "0%"}, {"D4", "0%"}}},
             {"Notes",
              {{"A1", "Notes"}, {"A2", "Item"}, {"B2", "Price"}, {"A3", "memo"}, {"B3", "1"}}}});
        // second.ods has Sales as in first.ods with one data row, and a second sheet named
        // Archive.
        WriteSpreadsheet(
            second_,
            {{"Sales",
              {{"A1", "Sales of April"},
               {"A2", "Item"},
               {"B2", "Price"},
               {"C2", "Double"},
               {"D2", "Rate"},
               {"A3", "cup"},
               {"B3", "3"},
               {"C3", "=B3*2"},
               {"D3", "0.25"}},
              {{"D3", "0%"}}},
             {"Archive",
              {{"A1", "Old"}, {"A2", "Item"}, {"B2", "Price"}, {"A3", "box"}, {"B3", "4"}}}});
        // third.ods has Price and Item swapped, their headers in another case and with spaces, and
        // an extra Region column.
        WriteSpreadsheet(third_, {{"Sales",
                                   {{"A1", "Sales of May"},
                                    {"A2", "price"},
                                    {"B2", " ITEM "},
                                    {"C2", "Region"},
                                    {"A3", "6"},
                                    {"B3", "hat"},
                                    {"C3", "north"}}}});
    }

    QString first_, second_, third_;
};

TEST_F(ShapedJoin, ShapesTheJoinAsTheOptionsSay) {
    // Skips each sheet's title row and takes one header row, so the header is kept only from the
    // first sheet joined.
    const QStringList once = {"--skip-rows", "1", "--header-rows", "1"};
    struct Case {
        const char* Name;
        QStringList Options;
        QStringList Files;  // of the fixture, by its member
        // Rows of the joined sheet, formulas shown as their text.
        Rows Expected;
        QString Summary;
        // Cells whose shown text and number format tell that the formats came along.
        std::vector<std::pair<QString, QString>> ShownAs = {};
    };
    // With "header once", each file's title is dropped and the header kept once, giving 1 + 2 + 1
    // = 4 rows. pen's =B3*2 moves up a row and becomes =B2*2, and cup's row lands in row 4 as
    // =B4*2. Without a header count the header repeats, giving 5 rows. "ARCH*" finds nothing in
    // first.ods, so that file is counted as skipped.
    const std::vector<Case> cases = {
        {"header once",
         QStringList{"--sheets", "1"} + once,
         {first_, second_},
         {{"Item", "Price", "Double", "Rate"},
          {"pen", "2", "=B2*2", "0.5"},
          {"ink", "5", "=B3*2", "0.1"},
          {"cup", "3", "=B4*2", "0.25"}},
         "joined 2 of 2 files (2 sheets, 4 rows)",
         {{"D2", "50%"}, {"D4", "25%"}}},
        {"skip rows only",
         {"--sheets", "1", "--skip-rows", "1"},
         {first_, second_},
         {{"Item", "Price", "Double", "Rate"},
          {"pen", "2", "=B2*2", "0.5"},
          {"ink", "5", "=B3*2", "0.1"},
          {"Item", "Price", "Double", "Rate"},
          {"cup", "3", "=B5*2", "0.25"}},
         "joined 2 of 2 files (2 sheets, 5 rows)"},
        {"sheets by number",
         {"--sheets", "2"},
         {first_, second_},
         {{"Notes", ""},
          {"Item", "Price"},
          {"memo", "1"},
          {"Old", ""},
          {"Item", "Price"},
          {"box", "4"}},
         "joined 2 of 2 files (2 sheets, 6 rows)"},
        {"sheets by range",
         {"--sheets", "1-2", "--skip-rows", "2"},
         {first_},
         {{"pen", "2", "=B1*2", "0.5"}, {"ink", "5", "=B2*2", "0.1"}, {"memo", "1", "", ""}},
         "joined 1 of 1 file (2 sheets, 3 rows)"},
        {"sheets by pattern, a file without one skipped",
         {"--sheets", "ARCH*", "--skip-rows", "2"},
         {first_, second_},
         {{"box", "4"}},
         "joined 1 of 2 files (1 sheet, 1 row); 1 skipped"},
        {"source column of the file",
         QStringList{"--sheets", "Sales", "--source-column"} + once,
         {first_, second_},
         {{"Source", "Item", "Price", "Double", "Rate"},
          {"first.ods", "pen", "2", "=C2*2", "0.5"},
          {"first.ods", "ink", "5", "=C3*2", "0.1"},
          {"second.ods", "cup", "3", "=C4*2", "0.25"}},
         "joined 2 of 2 files (2 sheets, 4 rows)",
         {{"E2", "50%"}, {"E4", "25%"}}},
        {"source column of the path",
         QStringList{"--sheets", "1", "--source-column=path"} + once,
         {first_, second_},
         {{"Source", "Item", "Price", "Double", "Rate"},
          {first_, "pen", "2", "=C2*2", "0.5"},
          {first_, "ink", "5", "=C3*2", "0.1"},
          {second_, "cup", "3", "=C4*2", "0.25"}},
         "joined 2 of 2 files (2 sheets, 4 rows)",
         {{"E3", "10%"}}},
        {"source column of the sheet",
         QStringList{"--source-column=sheet"} + once,
         {first_, second_},
         {{"Source", "Item", "Price", "Double", "Rate"},
          {"first.ods: Sales", "pen", "2", "=C2*2", "0.5"},
          {"first.ods: Sales", "ink", "5", "=C3*2", "0.1"},
          {"first.ods: Notes", "memo", "1", "", ""},
          {"second.ods: Sales", "cup", "3", "=C5*2", "0.25"},
          {"second.ods: Archive", "box", "4", "", ""}},
         "joined 2 of 2 files (4 sheets, 6 rows)"},
        {"columns matched by their headers",
         QStringList{"--sheets", "1", "--match-columns"} + once,
         {first_, third_},
         {{"Item", "Price", "Double", "Rate", "Region"},
          {"pen", "2", "=B2*2", "0.5", ""},
          {"ink", "5", "=B3*2", "0.1", ""},
          {"hat", "6", "", "", "north"}},
         "joined 2 of 2 files (2 sheets, 4 rows)",
         {{"D2", "50%"}}},
        {"values only",
         QStringList{"--sheets", "1", "--values-only"} + once,
         {first_, second_},
         {{"Item", "Price", "Double", "Rate"},
          {"pen", "2", "4", "0.5"},
          {"ink", "5", "10", "0.1"},
          {"cup", "3", "6", "0.25"}},
         "joined 2 of 2 files (2 sheets, 4 rows)",
         {{"D3", "10%"}}},
    };
    // A source column comes first, headed "Source", and pushes formulas one column right (=C2*2).
    // Its value is the file name, the path, or "file: sheet". Matching columns pairs " ITEM " with
    // Item and "price" with Price, adds Region at the end, and leaves cells empty where a file has
    // no such column. Values only replaces each formula with its result, such as 2*2 = 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString output = folder_.filePath("shaped.ods");
        // Removed first, so a case cannot pass on an earlier case's file.
        QFile::remove(output);

        const Outcome o = Run(c.Options + QStringList{"-o", output} + c.Files);

        ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
        // The summary must be the last line on standard error.
        EXPECT_TRUE(o.Err.endsWith("\n" + c.Summary + "\n")) << o.Err.toStdString();
        const auto document = OpenDocument(output);
        EXPECT_EQ(SheetContents(document), c.Expected);
        for (const auto& [address, shown] : c.ShownAs) {
            EXPECT_EQ(TextAt(document, address), shown) << address.toStdString();
            // Each cell must also keep the "0%" format code, not just its shown text.
            EXPECT_EQ(FormatCodeAt(document, address), "0%") << address.toStdString();
        }
        CloseDocument(document);
    }
}

// The JSON report names each input in order with its status, its sheets and their rows in the
// joined sheet, plus totals, output, format and time. It is written even when nothing is written.
TEST_F(ShapedJoin, ReportTellsWhatBecameOfEachFile) {
    const QString output = folder_.filePath("out.ods");
    const QString report = folder_.filePath("report.json");
    const QString missing = folder_.filePath("missing.ods");

    // -q keeps progress lines off standard error; the report is written all the same.
    const Outcome o = Run({"-q", "--report", report, "--sheets", "Sales", "--skip-rows", "1",
                           "--header-rows", "1", "-o", output, first_, missing, second_});

    EXPECT_EQ(o.ExitCode, JoinExit::StepsFailed) << o.Err.toStdString();
    EXPECT_FALSE(o.Err.contains("Processing")) << o.Err.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();

    const QJsonArray inputs = json["inputs"].toArray();
    // All three inputs are listed, the missing one included.
    ASSERT_EQ(inputs.size(), 3);
    // first.ods's Sales adds three rows, the header and two data rows, at rows 1 to 3 of the
    // joined sheet.
    EXPECT_EQ(
        inputs[0].toObject(),
        (QJsonObject{
            {"path", first_},
            {"status", "joined"},
            {"sheets", QJsonArray{QJsonObject{
                           {"name", "Sales"}, {"rows", 3}, {"first_row", 1}, {"last_row", 3}}}}}));
    // A failed input has an empty list of sheets and its error text.
    EXPECT_EQ(inputs[1].toObject(), (QJsonObject{{"path", missing},
                                                 {"status", "failed"},
                                                 {"sheets", QJsonArray{}},
                                                 {"error", "not found"}}));
    EXPECT_EQ(inputs[2].toObject().value("status"), "joined");
    // second.ods's header row is dropped, so its one data row lands at row 4.
    EXPECT_EQ(inputs[2].toObject().value("sheets"),
              (QJsonArray{
                  QJsonObject{{"name", "Sales"}, {"rows", 1}, {"first_row", 4}, {"last_row", 4}}}));
    EXPECT_EQ(json["totals"].toObject(), (QJsonObject{{"files", 3},
                                                      {"joined", 2},
                                                      {"failed", 1},
                                                      {"skipped", 0},
                                                      {"sheets", 2},
                                                      {"rows", 4}}));
    EXPECT_EQ(json["output"], output);
    EXPECT_EQ(json["format"], "ods");
    EXPECT_GE(json["elapsed_seconds"].toDouble(-1), 0.0);

    // Nothing written: the report still comes, and says so.
    const Outcome nothing = Run({"--report", report, "-o", output, missing});
    EXPECT_EQ(nothing.ExitCode, JoinExit::NothingWritten) << nothing.Err.toStdString();
    // The file is closed and reopened, so the report written by the second run is read from its
    // start.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject none = QJsonDocument::fromJson(file.readAll()).object();
    // With nothing written, the output is null rather than the requested path.
    EXPECT_TRUE(none["output"].isNull());
    EXPECT_EQ(none["totals"].toObject().value("failed"), 1);
}

}  // namespace
