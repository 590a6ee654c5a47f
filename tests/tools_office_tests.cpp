// The real tessaly-join end to end, with the private suite it starts: what it joins, writes
// and tells, and what it leaves behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <com/sun/star/text/XTextRange.hpp>
#include <functional>
#include <memory>

#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/Processes.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/SheetReader.h"
#include "tools/tessaly-join/JoinCommandLine.h"
#include "uno/UnoStrings.h"

using namespace tessaly;
using namespace tessaly::test;

// Lets test failures show JSON as text.
inline void PrintTo(const QJsonValue& value, std::ostream* out) {
    *out << (value.isObject()  ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
             : value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                               : QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                .toStdString();
}
// Hands objects and arrays on to the QJsonValue printer, so gtest finds a printer for each exact
// type.
inline void PrintTo(const QJsonObject& object, std::ostream* out) {
    PrintTo(QJsonValue(object), out);
}
inline void PrintTo(const QJsonArray& array, std::ostream* out) { PrintTo(QJsonValue(array), out); }

namespace {

using Rows = std::vector<QStringList>;

// umask can only be read by setting it, so 022 is set and the old mask is put back at once. For
// that moment, files made by other threads would get 022.
mode_t CurrentTestUmask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// ExitCode stays -1 when the program did not start, did not finish or ended by a signal. Pid stays
// 0 unless the run finished.
struct Outcome {
    int ExitCode = -1;
    QString Out;
    QString Err;
    qint64 Pid = 0;
};

// Each test starts with a fresh folder holding a.ods and "b b.ods". a.ods has sheet One with A1
// "a1" and B2 =1+1, and sheet Two with A1 "a2". "b b.ods" has sheet One with A1 "b1". The
// protected members set before Run change how the next run starts.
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
        // When workingFolder_ is empty, the program runs in the test's own working folder.
        if (!workingFolder_.isEmpty()) process.setWorkingDirectory(workingFolder_);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program keeps its suite profile in the cache folder; keep the tests' apart.
        environment.insert("XDG_CACHE_HOME", cacheFolder_);
        if (!temporaryFolder.isEmpty()) environment.insert("TMPDIR", temporaryFolder);
        process.setProcessEnvironment(environment);
        // The modifier runs in the child between fork and exec; that is why it may only make
        // async-signal-safe calls.
        if (inChild) process.setChildProcessModifier(inChild);
        process.start(program_, arguments);
        Outcome outcome;
        // A program that never starts gives a default Outcome: ExitCode -1 and Pid 0.
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "tessaly-join did not start";
            return {};
        }
        // The input is written and the channel closed before any waiting, so a program that reads
        // to the end (as --files-from - does) gets an end of file. With nothing set, that end
        // comes at once.
        process.write(standardInput_);
        process.closeWriteChannel();
        // Known only while it runs.
        const qint64 pid = process.processId();
        // The hook runs on the test's thread while the program runs. The hooks below watch its
        // output, then kill it or its children.
        if (whileRunning_) whileRunning_(process);
        // The wait lasts up to four minutes. On a timeout the program is killed, and the Outcome
        // keeps ExitCode -1 and Pid 0.
        if (!process.waitForFinished(240000)) {
            ADD_FAILURE() << "tessaly-join did not finish";
            process.kill();
            return outcome;
        }
        outcome.Pid = pid;
        // A run ended by a signal gets -1, not whatever exitCode reports after a crash.
        outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Both streams are read only after the program ends. QProcess keeps them buffered, and
        // peek in a hook leaves the data in that buffer.
        outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.Err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    static Rows Contents(const QString& path) {
        // The output is opened, its first sheet read as formulas, and the document closed before
        // the rows are returned.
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
    /// What the program reads on its standard input.
    QByteArray standardInput_;
    QString program_ = QStringLiteral(TESSALY_JOIN_PROGRAM);
};

TEST_F(JoinProgram, JoinsTheFilesAListNamesWhateverTheirNames) {
    // As find -print0 lists them: a name may hold a line break.
    const QString odd = folder_.filePath("line\nbreak.ods");
    ASSERT_TRUE(QFile::copy(b_, odd));
    // Each path is followed by a NUL, as --null expects. The copy's name holds a line break, so
    // reading line by line would split it in two.
    standardInput_ = QFile::encodeName(a_) + '\0' + QFile::encodeName(odd) + '\0';
    const QString output = folder_.filePath("listed.ods");

    const Outcome o = Run({"-o", output, "--files-from", "-", "--null"});

    EXPECT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    const Rows rows = Contents(output);
    // Four rows: a.ods gives One's two rows and Two's one row, then the copy of "b b.ods" gives
    // its one row. The first and last cells show the order.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "a1");
    EXPECT_EQ(rows[3][0], "b1");
}

TEST_F(JoinProgram, LayoutSheetsPutsEachSheetInASheetOfItsOwn) {
    const QString output = folder_.filePath("sheets.xlsx");
    const QString report = folder_.filePath("sheets.json");

    const Outcome o =
        Run({"--layout", "sheets", "--source-column", "--report", report, "-o", output, a_, b_});

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    const auto document = OpenDocument(output);
    // The expected names: each sheet of a.ods gets "a - " before its sheet name, while "b b.ods",
    // with a single sheet, gets its base name alone.
    EXPECT_EQ(SheetNames(document), (QStringList{"a - One", "a - Two", "b b"}));
    // Each keeps its own cells from A1, the Source column first.
    const auto textOf = [&](int sheet, int column, int row) {
        return ToQString(
            css::uno::Reference<css::text::XTextRange>(
                SheetAt(document, sheet)->getCellByPosition(column, row), css::uno::UNO_QUERY_THROW)
                ->getString());
    };
    // Sheet 0 holds a.ods's One: the Source cell "a.ods", A1 "a1" in column 1, and B2 =1+1 shown
    // as "2" in column 2, row 1.
    EXPECT_EQ(textOf(0, 0, 0) + "|" + textOf(0, 1, 0) + "|" + textOf(0, 2, 1), "a.ods|a1|2");
    EXPECT_EQ(textOf(1, 1, 0), "a2");
    EXPECT_EQ(textOf(2, 0, 0) + "|" + textOf(2, 1, 0), "b b.ods|b1");
    CloseDocument(document);
    const QJsonArray inputs = QJsonDocument::fromJson(ReadBytes(report))["inputs"].toArray();
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[1]["sheets"][0]["output_sheet"].toString(), "b b");
    EXPECT_EQ(inputs[1]["sheets"][0]["first_row"].toInt(), 1);

    // A row hidden in its file stays hidden in its sheet.
    const QString hidden = folder_.filePath("hidden.ods");
    // Row 2 of sheet H is hidden in the input. HiddenRowsOf counts from 1, so {2} is that same row
    // in the output's sheet.
    WriteSpreadsheet(
        hidden,
        {{.Name = "H", .Cells = {{"A1", "x"}, {"A2", "y"}, {"A3", "z"}}, .HiddenRows = {2}}});
    const QString alone = folder_.filePath("alone.ods");
    ASSERT_EQ(Run({"--layout", "sheets", "-o", alone, hidden, b_}).ExitCode, JoinExit::Joined);
    const auto split = OpenDocument(alone);
    EXPECT_EQ(HiddenRowsOf(split, 3), std::vector<int>{2});
    CloseDocument(split);

    // Each of these must end in BadUsage: header rows with the sheets layout, the sheets layout
    // into a .csv file, and --layout rows.
    for (const QStringList& refused :
         {QStringList{"--layout", "sheets", "--header-rows", "1", "-o", output, a_},
          QStringList{"--layout", "sheets", "-o", folder_.filePath("one.csv"), a_},
          QStringList{"--layout", "rows", "-o", output, a_}}) {
        EXPECT_EQ(Run(refused).ExitCode, JoinExit::BadUsage) << refused.join(' ').toStdString();
    }
}

TEST_F(JoinProgram, AppendAddsBelowTheDataOfAnExistingFileAndKeepsTheRest) {
    // The existing file counts its dates from 1904 and has a style of the input's style name
    // that looks otherwise; its other sheet and its formula stay as they are.
    const QString input = folder_.filePath("in.ods");
    // The input has a header, a row whose B2 refers to its own A, a number with a date format in
    // A3, style Hi on A2 with background 0x00ff00, and a hidden row 3. The existing output's Hi
    // has background 0xff0000.
    WriteSpreadsheet(input,
                     {{.Name = "S",
                       .Cells = {{"A1", "h"}, {"A2", "x"}, {"B2", "=A2&\"!\""}, {"A3", "45352"}},
                       .Formats = {{"A3", "YYYY-MM-DD"}},
                       .Styles = {{"A2", "Hi"}},
                       .HiddenRows = {3}}},
                     {}, {{.Name = "Hi", .BackColor = 0x00ff00}});
    // FirstRow is the first_row the report gives for the input's sheet. Expected is read as
    // formulas.
    struct Case {
        const char* Name;
        QString Output;
        QStringList Options;
        // The sheet the rows go to, and its rows afterwards.
        int Sheet;
        Rows Expected;
        QString OutputSheet;
        int FirstRow;
    };
    // 2024-03-01 counted from 1904.
    const QString date = "43890";
    // The existing Data sheet's two rows, read as formulas.
    const Rows had = {{"h", ""}, {"old", "=1+1"}};
    // Returns a copy of `rows` with `more` added below it.
    const auto joined = [](Rows rows, const Rows& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    // Without options all three input rows go below Data's two, from row 3, and x's formula moves
    // with its row to =A4&"!". With --header-rows 1 the input's header is not added again, so x
    // lands on row 3. "notes" finds Notes without regard to case, below its "keep". A new sheet
    // gets the header at row 1.
    const Case cases[] = {
        {"first sheet",
         "base.ods",
         {},
         0,
         joined(had, {{"h", ""}, {"x", "=A4&\"!\""}, {date, ""}}),
         "Data",
         3},
        {"its header once",
         "base.ods",
         {"--header-rows", "1"},
         0,
         joined(had, {{"x", "=A3&\"!\""}, {date, ""}}),
         "Data",
         3},
        {"a sheet named, case ignored",
         "base.xlsx",
         {"--to-sheet", "notes"},
         1,
         {{"keep", ""}, {"h", ""}, {"x", "=A3&\"!\""}, {date, ""}},
         "Notes",
         2},
        {"a new sheet",
         "base.ods",
         {"--to-sheet", "New", "--header-rows", "1"},
         2,
         {{"h", ""}, {"x", "=A2&\"!\""}, {date, ""}},
         "New",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString output = folder_.filePath(c.Output);
        // The output is written again for each case, so every case starts from the same Data and
        // Notes sheets. Its style Hi has a different background from the input's.
        WriteSpreadsheet(
            output,
            {{"Data", {{"A1", "h"}, {"A2", "old"}, {"B2", "=1+1"}}}, {"Notes", {{"A1", "keep"}}}},
            {}, {{.Name = "Hi", .BackColor = 0xff0000}}, true);
        const QString report = folder_.filePath("append.json");

        const Outcome o =
            Run(QStringList{"--append", "--report", report, "-o", output, input} + c.Options);

        ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
        // stderr names the sheet actually used, such as "Notes" for --to-sheet notes.
        EXPECT_TRUE(o.Err.contains(QStringLiteral("to sheet \"%1\" of").arg(c.OutputSheet)))
            << o.Err.toStdString();
        const auto document = OpenDocument(output);
        EXPECT_EQ(SheetContents(document, c.Sheet), c.Expected);
        // The other sheet stays as it was: Notes keeps "keep" when Data is the target, and Data
        // keeps "h" otherwise.
        EXPECT_EQ(SheetContents(document, 0 == c.Sheet ? 1 : 0)[0][0], c.Sheet == 0 ? "keep" : "h");
        if (c.Sheet == 0) {
            // x is the row that holds "x". It is FirstRow + 1 when the input's header came along,
            // and FirstRow when it was dropped: 3 + 1 = 4 without options, 3 with --header-rows 1.
            const int x = c.FirstRow + (c.Options.isEmpty() ? 1 : 0);
            // The input's look, its dates as they showed, its hidden row and its formula.
            EXPECT_EQ(LookAt(document, QStringLiteral("A%1").arg(x)).section('|', 2), "ff00");
            EXPECT_EQ(TextAt(document, QStringLiteral("A%1").arg(x + 1)), "2024-03-01");
            EXPECT_EQ(LookAt(document, "A2").section('|', 0, 0), "Default");
            EXPECT_EQ(TextAt(document, QStringLiteral("B%1").arg(x)), "x!");
            // Among the first eight rows, only the input's hidden row is hidden, now at x + 1.
            EXPECT_EQ(HiddenRowsOf(document, 8), std::vector<int>{x + 1});
            // The existing B2 =1+1 still computes 2.
            EXPECT_EQ(TextAt(document, "B2"), "2");
        }
        CloseDocument(document);
        // The report entry for the first sheet of the first input.
        const QJsonObject block =
            QJsonDocument::fromJson(ReadBytes(report))["inputs"][0]["sheets"][0].toObject();
        EXPECT_EQ(block["output_sheet"].toString(), c.OutputSheet);
        EXPECT_EQ(block["first_row"].toInt(), c.FirstRow);
    }
}

TEST_F(JoinProgram, AppendWithMatchedColumnsPutsEachUnderItsHeaderAndAddsTheNewOnes) {
    const QString output = folder_.filePath("year.ods");
    // The existing header is Units then Month, with one row below it.
    WriteSpreadsheet(output,
                     {{"Data", {{"A1", "Units"}, {"B1", "Month"}, {"A2", "1"}, {"B2", "Jan"}}}});
    const QString february = folder_.filePath("february.csv");
    // February has its columns in another order, UNITS in capitals and a Note column the output
    // does not have.
    WriteBytes(february, "Month,Note,UNITS\nFeb,late,2\n");
    const QString march = folder_.filePath("march.csv");
    WriteBytes(march, "units,Extra\n3,x\n");

    const Outcome o =
        Run({"--append", "--header-rows", "1", "--match-columns", "-o", output, february, march});

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    const auto document = OpenDocument(output);
    // Headers are matched without regard to case: UNITS and units go under Units. Note and Extra
    // become new columns at the right, in the order they are met. Cells that a file lacks stay
    // empty.
    EXPECT_EQ(SheetContents(document), (Rows{{"Units", "Month", "Note", "Extra"},
                                             {"1", "Jan", "", ""},
                                             {"2", "Feb", "late", ""},
                                             {"3", "", "", "x"}}));
    CloseDocument(document);
}

TEST_F(JoinProgram, AppendToATextTableKeepsItsSeparatorAndCharacterSet) {
    const QString output = folder_.filePath("log.csv");
    // Semicolons, and Windows-1252 for "été".
    WriteBytes(output, "h;v\n\xe9t\xe9;1\n");
    const QString more = folder_.filePath("more.csv");
    WriteBytes(more, "h,v\nnew,2\n");

    const Outcome o = Run({"--append", "--header-rows", "1", "-o", output, more});

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    // The rewrite keeps the semicolons and the single byte of each é. Every text cell comes out
    // quoted, while numbers stay bare.
    EXPECT_EQ(ReadBytes(output), QByteArray("\"h\";\"v\"\n\"\xe9t\xe9\";1\n\"new\";2\n"));
}

TEST_F(JoinProgram, AppendRefusesWhatItCannotAddToAndLeavesItAsItWas) {
    const QString output = folder_.filePath("base.ods");
    // Data's last row is A1048575, one above the sheet's 1,048,576 rows, so only one row fits
    // below it and a.ods's three rows do not.
    WriteSpreadsheet(output, {{"Data", {{"A1", "h"}, {"A1048575", "next to last"}}}});
    const QString text = folder_.filePath("text.ods");
    WriteBytes(text, "no spreadsheet");
    const QString locked = folder_.filePath("locked.ods");
    ASSERT_TRUE(QFile::copy(output, locked));
    // A lock file named .~lock.NAME# beside locked.ods marks that file as open elsewhere.
    WriteBytes(folder_.filePath(".~lock.locked.ods#"), "someone");
    const QString misnamed = folder_.filePath("misnamed.xlsx");
    // An .ods file under an .xlsx name.
    ASSERT_TRUE(QFile::copy(b_, misnamed));
    const QString headed = folder_.filePath("headed.ods");
    // headed's header is Units and Month, while the first row joined from a.ods holds "a1".
    WriteSpreadsheet(headed, {{"Data", {{"A1", "Units"}, {"B1", "Month"}, {"A2", "1"}}}});
    struct Case {
        QStringList Arguments;
        int ExitCode;
        const char* Said;
    };
    // The first group is refused as usage before anything is opened (BadUsage). The rest pass
    // those checks but fail on the output itself (NothingWritten).
    const Case cases[] = {
        {{"--append", "-o", folder_.filePath("none.ods"), a_},
         JoinExit::BadUsage,
         "leave out --append to make it"},
        {{"--to-sheet", "S", "-o", output, a_}, JoinExit::BadUsage, "goes with --append"},
        {{"--append", "--to-sheet", "a:b", "-o", output, a_}, JoinExit::BadUsage, "none of"},
        {{"--append", "--layout", "sheets", "-o", output, a_},
         JoinExit::BadUsage,
         "--layout sheets"},
        {{"--append", "-o", folder_.filePath("x.pdf"), a_}, JoinExit::BadUsage, ".pdf"},
        {{"--append", "-o", locked, a_}, JoinExit::BadUsage, "is open in LibreOffice"},
        {{"--append", "-o", text, a_}, JoinExit::NothingWritten, "cannot open"},
        // Saved by its name it would change its format.
        {{"--append", "-o", misnamed, a_}, JoinExit::NothingWritten, "no .xlsx file inside"},
        {{"--append", "--header-rows", "1", "-o", headed, a_},
         JoinExit::NothingWritten,
         "the joined header \"a1\" is not the header of sheet \"Data\""},
        // Its sheet has room for one row below its data.
        {{"--append", "-o", output, a_}, JoinExit::NothingWritten, "has room for 1 row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        // In every case the output is the second-to-last argument, just before the single input
        // a_.
        const QString target = c.Arguments[c.Arguments.size() - 2];
        // A missing output compares as empty bytes, so the check after the run also shows that it
        // was not created.
        const QByteArray before = QFile::exists(target) ? ReadBytes(target) : QByteArray();

        const Outcome o = Run(c.Arguments);

        EXPECT_EQ(o.ExitCode, c.ExitCode) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains(c.Said)) << o.Err.toStdString();
        EXPECT_EQ(QFile::exists(target) ? ReadBytes(target) : QByteArray(), before);
        // OUTPUT is opened before any input is read.
        if (c.ExitCode == JoinExit::NothingWritten && target == text) {
            EXPECT_FALSE(o.Err.contains("Processing:")) << o.Err.toStdString();
        }
    }
}

TEST_F(JoinProgram, OverflowGoesOnInANextSheetWithTheHeaderAgainAndTheReportSaysWhere) {
    const QString more = folder_.filePath("more.ods");
    WriteSpreadsheet(more, {{"Tall", {{"A1", "Name"}, {"A2", "tall"}, {"A1000", "tall end"}}},
                            {"Small", {{"A1", "Name"}, {"A2", "small"}}}});
    // "Tall" does not fit below the deep sheet: in a sheet of LibreOffice, or in one of .xls,
    // which holds 65,536 rows.
    for (const auto& [format, bottom] : {std::pair{"ods", 1048000}, std::pair{"xls", 65000}}) {
        SCOPED_TRACE(format);
        const QString deep = folder_.filePath(QString("deep-%1.ods").arg(format));
        WriteSpreadsheet(
            deep,
            {{"Top", {{"A1", "Name"}, {"A2", "top"}, {QString("A%1").arg(bottom), "bottom"}}}});
        const QString output = folder_.filePath(QString("overflow.%1").arg(format));
        const QString report = folder_.filePath("overflow.json");

        const Outcome o = Run({"--header-rows", "1", "--overflow", "next-sheet", "--report", report,
                               "-o", output, deep, more});

        ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
        // The sheet mover is named in stderr only when it cannot be used (see the test further
        // down); here it must not be.
        EXPECT_FALSE(o.Err.contains("sheet mover")) << o.Err.toStdString();
        const auto document = OpenDocument(output);
        EXPECT_EQ(SheetNames(document), (QStringList{"Sheet1", "Sheet2"}));
        EXPECT_EQ(TextOnSheet(document, 0, QString("A%1").arg(bottom)), "bottom");
        QStringList second;
        // Tall's rows 1 to 1000 are followed by Small's one data row at 1001, and nothing at 1002.
        for (const char* address : {"A1", "A2", "A1000", "A1001", "A1002"})
            second << TextOnSheet(document, 1, address);
        EXPECT_EQ(second, (QStringList{"Name", "tall", "tall end", "small", ""}));
        CloseDocument(document);
        const QJsonArray inputs = QJsonDocument::fromJson(ReadBytes(report))["inputs"].toArray();
        ASSERT_EQ(inputs.size(), 2);
        EXPECT_EQ(inputs[0]["sheets"][0]["output_sheet"].toString(), "Sheet1");
        EXPECT_EQ(inputs[0]["sheets"][0]["last_row"].toInt(), bottom);
        // Tall takes rows 1 to 1000 of Sheet2, and Small's one row follows at row 1001 of the same
        // sheet.
        EXPECT_EQ(inputs[1]["sheets"].toArray(),
                  (QJsonArray{QJsonObject{{"name", "Tall"},
                                          {"rows", 1000},
                                          {"first_row", 1},
                                          {"last_row", 1000},
                                          {"output_sheet", "Sheet2"}},
                              QJsonObject{{"name", "Small"},
                                          {"rows", 1},
                                          {"first_row", 1001},
                                          {"last_row", 1001},
                                          {"output_sheet", "Sheet2"}}}));
    }
}

TEST_F(JoinProgram, JoinsToOdsAndXlsx) {
    for (const QString name : {"joined.ods", "joined.xlsx"}) {
        const QString output = folder_.filePath(name);

        const Outcome o = Run({"-o", output, a_, b_});

        ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
        // On success stdout holds only the output's path and a line break.
        EXPECT_EQ(o.Out, output + "\n");
        EXPECT_TRUE(o.Err.contains("[1/2] Processing: a.ods")) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("[2/2] Processing: b b.ods"));
        // The "\n" before "joined" checks that the summary begins a line of its own.
        EXPECT_TRUE(o.Err.contains("\njoined 2 of 2 files (")) << o.Err.toStdString();
        EXPECT_FALSE(o.Err.contains("Done."));
        // One's A1 and B2 (with the empty cells between them), Two's A1, then "b b.ods"'s A1:
        // sheets are stacked in order, keeping their columns.
        EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}))
            << name;
    }
    // Nothing but the output was left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.ods", "b b.ods", "joined.ods", "joined.xlsx"}));
}

TEST_F(JoinProgram, BadInputsAreToldInALineEachAndTheOthersStillJoined) {
    const QString output = folder_.filePath("out.ods");
    const QString missing = folder_.filePath("missing.ods");
    const QString locked = folder_.filePath("locked.ods");
    // The last argument sets a password on the file, so the suite cannot open it without one.
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "password");

    const Outcome o = Run({"-o", output, a_, missing, locked, b_});

    EXPECT_EQ(o.ExitCode, JoinExit::StepsFailed);
    // The missing file is told before the suite is asked to open anything.
    EXPECT_TRUE(o.Err.startsWith("tessaly-join: " + missing + ": not found\n"))
        << o.Err.toStdString();
    EXPECT_TRUE(o.Err.contains("\ntessaly-join: " + locked + ": it is protected by a password\n"))
        << o.Err.toStdString();
    EXPECT_FALSE(o.Err.contains("Application Error"));
    EXPECT_TRUE(o.Err.contains("\njoined 2 of 4 files (")) << o.Err.toStdString();
    EXPECT_TRUE(o.Err.endsWith("; 2 failed\n")) << o.Err.toStdString();
    // The progress counts three files because the missing one failed before the suite opened
    // anything, while the summary counts all four.
    EXPECT_TRUE(o.Err.contains("[3/3] Processing: b b.ods")) << o.Err.toStdString();
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));

    // Verbose, the window's full report, with where the run failed.
    const Outcome verbose = Run({"--verbose", "-o", output, locked, a_});
    EXPECT_EQ(verbose.ExitCode, JoinExit::StepsFailed);
    // With --verbose the window's full error report is printed, including the place in the
    // window's code where the run failed.
    EXPECT_TRUE(verbose.Err.contains("Application Error: Could not open " + locked +
                                     ": it is protected by a password\n"
                                     "in Tessaly2021/08/31.Form1.PushButton2_Click at line 128"))
        << verbose.Err.toStdString();
}

TEST_F(JoinProgram, RefusesToWriteOverAnInput) {
    QFile before(a_);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();

    // a_ is the output and also the second input.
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
    // Cases: no arguments at all, an output named .txt, and an output in a folder that does not
    // exist.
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
    // The partial file's name in the output's folder: ".joined.", the program's pid, then
    // ".partial.ods".
    const QByteArray before = QFile::encodeName(folder_.filePath(".joined."));
    const QByteArray after = ".partial.ods";
    // Filled in by the child, which may run on a small stack shared with nothing else.
    QByteArray link(before.size() + 24 + after.size(), '\0');
    char* const name = link.data();
    QTemporaryDir temporaryFolder;
    const QString output = folder_.filePath("joined.ods");

    // This runs in the child between fork and exec, so getpid gives the program's own pid. The
    // digits are written last first and then reversed: pid 4321 is written "1234", then reversed
    // to "4321".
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

    // The join still succeeds, without saving through the link.
    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
    EXPECT_EQ(ReadBytes(victim), "victim's bytes");
    EXPECT_EQ(ModeOf(victim), 0600);
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    // The output is created as a new file would be: 0666 less the umask, which gives 0644 under
    // umask 022.
    EXPECT_EQ(ModeOf(output), 0666 & ~CurrentTestUmask());
    // No private tessaly-join-* folder is left in the TMPDIR the run was given.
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
    // After the run, no process's command line still holds that pipe name.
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

    // Two inputs that join nothing: a missing file, and an empty argument.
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
        // Peeks at up to 1 MiB of stderr without taking it, until the second file's "[2/" shows or
        // a minute passes with no output.
        while (!process.peek(1 << 20).contains("[2/") && process.waitForReadyRead(60000)) {
        }
        // Kills each child of the program, suite included, as a crash would.
        for (const int pid : ChildProcessesOf(int(process.processId()))) kill(pid, SIGKILL);
    };
    const QString report = folder_.filePath("report.json");
    QStringList inputs{"--report", report, "-o", output};
    // Forty inputs, starting with b_ and alternating: b_ at even i, a_ at odd i.
    for (int i = 0; i < 40; ++i) inputs << (i % 2 ? a_ : b_);
    // The same interrupted run is repeated three times; each round must pass every check.
    for (int round = 1; round <= 3; ++round) {
        const Outcome o = Run(inputs);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        // One line tells that the run ended; it is no file's failure.
        EXPECT_EQ(o.Err.count("The join stopped"), 1) << o.Err.toStdString();
        // [^/\n] right after the prefix rules out a file's line, which starts with an absolute
        // path.
        EXPECT_TRUE(QRegularExpression("(^|\n)tessaly-join: [^/\n][^\n]*The join stopped")
                        .match(o.Err)
                        .hasMatch())
            << o.Err.toStdString();
        // The files not joined are counted in one line; the report names them all.
        EXPECT_EQ(o.Err.count(" files not joined: "), 1) << o.Err.toStdString();
        // Three names, then a count of the rest. Each name is a.ods or "b b.ods", the only files
        // among the 40 inputs.
        EXPECT_TRUE(QRegularExpression("\ntessaly-join: [0-9]+ files not joined: (b b|a)\\.ods, "
                                       "(b b|a)\\.ods, (b b|a)\\.ods and [0-9]+ more\n")
                        .match(o.Err)
                        .hasMatch())
            << o.Err.toStdString();
        // Nothing was written, so no file was joined, whatever the run came to before it ended.
        EXPECT_TRUE(o.Err.contains("\njoined 0 of 40 files (0 sheets, 0 rows); 40 failed\n"))
            << o.Err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(ReadBytes(report)).object();
        EXPECT_TRUE(json["output"].isNull());
        EXPECT_EQ(json["totals"].toObject()["joined"].toInt(-1), 0);
        EXPECT_EQ(json["inputs"].toArray().size(), 40);
        EXPECT_FALSE(QFile::exists(output));
        // The suite and any other child of the program are gone once it ends.
        EXPECT_TRUE(ChildProcessesOf(int(o.Pid)).isEmpty());
        // Inputs are opened read-only: an interrupted run leaves no lock file beside them.
        EXPECT_TRUE(
            QDir(folder_.path()).entryList({".~lock*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(JoinProgram, SecondRunAtTheSameTimeGetsATemporaryProfile) {
    QTemporaryDir cache, temporaryFolder;
    cacheFolder_ = cache.path();
    // The lock file lives in the tessaly folder of the cache, which must exist before it can be
    // opened.
    ASSERT_TRUE(QDir().mkpath(cache.filePath("tessaly")));
    // The lock a first run holds for as long as it uses the kept profile.
    const int lock = ::open(QFile::encodeName(cache.filePath("tessaly/profile.lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The test holds this exclusive lock for the whole run, so the run cannot use the kept
    // profile.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_}, temporaryFolder.path());
    ::close(lock);

    ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}}));
    // No kept profile was made in the locked cache.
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
    // Two ways to end with nothing written: no suite can start, or the final save fails after the
    // join.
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
                 // Waits until the first file's "[1/" progress shows, so the checks on the output
                 // have passed before it is swapped.
                 while (!process.peek(1 << 20).contains("[1/") && process.waitForReadyRead(60000)) {
                 }
                 // The output becomes a folder holding a file, so the check further down can see
                 // it was not touched.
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
        // Not const: Arrange may point it at a file instead of a folder.
        QString temporaryFolder = temporary.path();
        const QString output = outputFolder.filePath("out.ods");
        WriteBytes(output, "an earlier result");
        // Cleared each round, so a hook set by one case does not run in the next.
        whileRunning_ = {};
        c.Arrange(temporaryFolder, output);

        const Outcome o = Run(QStringList{"-o", output} + inputs, temporaryFolder);

        EXPECT_EQ(o.ExitCode, JoinExit::NothingWritten) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains(c.Said)) << o.Err.toStdString();
        EXPECT_TRUE(o.Out.isEmpty());
        // The output is either the folder the hook made, with its file, or the earlier bytes;
        // either way the run left it as it was.
        if (QFileInfo(output).isDir()) {
            EXPECT_EQ(ReadBytes(output + "/inside"), "kept");
        } else {
            EXPECT_EQ(ReadBytes(output), "an earlier result");
        }
        // Only out.ods is in its folder: no partial file is left beside it.
        EXPECT_EQ(QDir(outputFolder.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"out.ods"});
    }
}

TEST_F(JoinProgram, JoiningAndSavingFetchNothingFromTheNetwork) {
    LoopbackServer server;
    const QString web = folder_.filePath("web.ods");
    // The formula fetches from the local server, and B1 builds on its result.
    WriteSpreadsheet(
        web, {{"S", {{"A1", "=WEBSERVICE(\"" + server.Url("rate") + "\")"}, {"B1", "=A1&\"!\""}}}});
    // Writing the file already reached the server. The count is reset so that only requests made
    // by the run are counted.
    ASSERT_GT(server.Requests(), 0);
    server.ResetCount();
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_, web});

    EXPECT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_TRUE(o.Err.contains("AutoCalculate")) << o.Err.toStdString();
    EXPECT_EQ(server.Requests(), 0);
    const auto document = OpenDocument(output);
    // a.ods's three rows come first, so web.ods's row lands on row 4. A4 shows "fresh" and B4
    // "fresh!" although no request was made during the run.
    EXPECT_EQ(TextAt(document, "A4"), "fresh");
    EXPECT_EQ(TextAt(document, "B4"), "fresh!");
    CloseDocument(document);
    // Opening the output in the test's suite fetched nothing either.
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(JoinProgram, LinksToOtherFilesLeadToTheSameFilesFromTheOutputsOwnFolder) {
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("inputs")));
    const QString rates = folder_.filePath("rates.ods");
    WriteSpreadsheet(rates, {{"Rates", {{"B1", "1.5"}}}});
    // The absolute file URL of rates.ods, as the link in the formula names it.
    const QString ratesUrl = QString::fromLatin1(QUrl::fromLocalFile(rates).toEncoded());
    const QString linked = folder_.filePath("inputs/linked.ods");
    // A reference to cell B1 of sheet Rates in another file, given by absolute URL.
    WriteSpreadsheet(linked, {{"S", {{"A1", "='" + ratesUrl + "'#$Rates.B1"}}}});
    // Deeper than the private folder the suite saves into: a link made relative to that folder
    // leads elsewhere from here.
    ASSERT_TRUE(QDir().mkpath(folder_.filePath("out/a/b")));
    for (const QString name : {"joined.ods", "joined.xlsx"}) {
        SCOPED_TRACE(name.toStdString());
        const QString output = folder_.filePath("out/a/b/" + name);

        const Outcome o = Run({"-o", output, linked});

        ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
        const auto document = OpenDocument(output);
        // Both formats keep the same absolute URL, and the value 1.5 is found from out/a/b.
        EXPECT_EQ(FormulaAt(document, "A1"), "='" + ratesUrl + "'#$Rates.B1");
        EXPECT_EQ(TextAt(document, "A1"), "1.5");
        CloseDocument(document);
    }
}

TEST_F(JoinProgram, ListsTheFilesInJoinOrderWithoutASuite) {
    const QString tree = folder_.filePath("tree");
    // The .txt file is not to be listed; the .ods names differ in case and in the number's width.
    for (const QString name : {"tree/m10.ods", "tree/M9.ods", "tree/sub/m1.ods", "tree/m2.txt"}) {
        QDir().mkpath(QFileInfo(folder_.filePath(name)).path());
        WriteBytes(folder_.filePath(name), "not read");
    }
    const QString missing = folder_.filePath("missing.ods");
    // A suite could not even start: nothing can be made in a "temporary folder" that is a file.
    QTemporaryDir temporary;
    const QString noTemporaryFolder = temporary.filePath("file");
    WriteBytes(noTemporaryFolder, "a file");

    // --list only prints the files. With natural sort the tree's files come as sub/m1, M9, m10,
    // and the arguments keep their given order around them.
    const Outcome o =
        Run({"--list", "--sort", "natural", b_, tree, missing, a_}, noTemporaryFolder);

    // Exit code 1 because of the missing file; the others are still listed.
    EXPECT_EQ(o.ExitCode, 1) << o.Err.toStdString();
    EXPECT_EQ(o.Out,
              QStringList({b_, tree + "/sub/m1.ods", tree + "/M9.ods", tree + "/m10.ods", a_})
                      .join('\n') +
                  '\n');
    EXPECT_EQ(o.Err, "tessaly-join: " + missing + ": not found\n");

    // Without --sort, the tree lists m10, M9, then sub/m1.
    const Outcome scan = Run({"--list", tree, a_}, noTemporaryFolder);
    EXPECT_EQ(scan.ExitCode, 0) << scan.Err.toStdString();
    EXPECT_EQ(
        scan.Out,
        QStringList({tree + "/m10.ods", tree + "/M9.ods", tree + "/sub/m1.ods", a_}).join('\n') +
            '\n');
    EXPECT_TRUE(scan.Err.isEmpty()) << scan.Err.toStdString();
}

TEST_F(JoinProgram, WithoutAUsableSheetMoverTheJoinSaysSoOnceAndJoinsAllTheSame) {
    // The program alone in a folder, with what stands for its sheet mover there.
    const QByteArray built =
        ReadBytes(QFileInfo(TESSALY_JOIN_PROGRAM).absolutePath() + "/tessaly-sheet-mover.so");
    ASSERT_FALSE(built.isEmpty());
    const struct {
        const char* Name;
        QByteArray Mover;  // empty: none
        QString Notice;
    } cases[] = {
        {"none", {}, "tessaly-join: the sheet mover was not found"},
        {"cut short", built.left(built.size() / 3),
         "tessaly-join: the sheet mover %1 was not used: it is cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir bin;
        // A copy of the program alone in a fresh folder, so the only mover it can find is the one
        // this case writes there.
        program_ = bin.filePath("tessaly-join");
        ASSERT_TRUE(QFile::copy(TESSALY_JOIN_PROGRAM, program_));
        const QString mover = bin.filePath("tessaly-sheet-mover.so");
        // "none" writes no mover; "cut short" writes the first third of the built one.
        if (!c.Mover.isEmpty()) WriteBytes(mover, c.Mover);
        const QString output = folder_.filePath("joined.ods");

        const Outcome o = Run({"-q", "-o", output, a_, b_});

        ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
        // With -q only the notice and the summary remain. %1 is the mover's path beside the copied
        // program.
        EXPECT_EQ(o.Err, QString(c.Notice).arg(mover) +
                             "; the files are joined without it, which is slower\n"
                             "joined 2 of 2 files (3 sheets, 4 rows)\n");
        EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));
    }
}

TEST_F(JoinProgram, PartsOfAFolderThatCannotBeJoinedAreToldAndFail) {
    const QString tree = folder_.filePath("tree");
    QDir().mkpath(tree);
    ASSERT_TRUE(QFile::copy(a_, tree + "/a.ods"));
    // A link inside the tree that leads to the root folder.
    ASSERT_EQ(symlink("/", QFile::encodeName(tree + "/root").constData()), 0);
    // Byte 0xE9 alone is not valid UTF-8, so this name cannot be made into text.
    const QByteArray untextual = QFile::encodeName(tree) + "/caf\xE9.ods";
    const int fd = ::open(untextual.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary folder cannot remove what it cannot name.
    const std::unique_ptr<const char, int (*)(const char*)> removed(untextual.constData(),
                                                                    ::unlink);
    const QString linkLine =
        "tessaly-join: " + tree + "/root: a link to /, outside the folder given; not followed\n";
    // The expected line shows the byte as the four characters \xE9.
    const QString nameLine = "tessaly-join: " + tree +
                             "/caf\\xE9.ods: its name is no UTF-8 text; rename it to take it\n";

    const Outcome listed = Run({"--list", tree});
    EXPECT_EQ(listed.ExitCode, 1) << listed.Err.toStdString();
    // Only a.ods is listed; the link and the odd name each get a line on stderr, and the exit code
    // is 1.
    EXPECT_EQ(listed.Out, tree + "/a.ods\n");
    EXPECT_EQ(listed.Err, linkLine + nameLine);

    const QString output = folder_.filePath("out.ods");
    const Outcome joined = Run({"-q", "-o", output, tree});
    EXPECT_EQ(joined.ExitCode, 1) << joined.Err.toStdString();
    EXPECT_TRUE(joined.Err.startsWith(linkLine + nameLine)) << joined.Err.toStdString();
    // Three files: a.ods, joined with its two sheets and three rows, and the two that failed.
    EXPECT_TRUE(joined.Err.contains("joined 1 of 3 files (2 sheets, 3 rows); 2 failed"))
        << joined.Err.toStdString();
}

// Three small files as people keep them: a title line, a header line, the data below, a
// formula and a percentage; the first two with two sheets, the third with its columns in
// another order and one more.
class ShapedJoin : public JoinProgram {
protected:
    void SetUp() override {
        JoinProgram::SetUp();
        first_ = folder_.filePath("first.ods");
        second_ = folder_.filePath("second.ods");
        third_ = folder_.filePath("third.ods");
        // first.ods: Sales has a title row, a header, and two data rows with a formula in C and a
        // 0% number format on D3 and D4; Notes has the same shape.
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
        // second.ods: the same Sales shape with one data row, and an Archive sheet.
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
        // third.ods has its columns in another order; " ITEM " has spaces and capitals, and Region
        // is a column the other files lack.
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
    // Drops the title row, then takes the header from the first sheet only.
    const QStringList once = {"--skip-rows", "1", "--header-rows", "1"};
    struct Case {
        const char* Name;
        QStringList Options;
        QStringList Files;  // of the fixture, by its member
        Rows Expected;
        QString Summary;
        // Cells whose shown text and number format tell that the formats came along.
        std::vector<std::pair<QString, QString>> ShownAs = {};
    };
    // In "header once", first.ods's C3 =B3*2 lands on row 2 as =B2*2. "skip rows only" keeps each
    // file's header, so cup lands on row 5. "ARCH*" finds Archive without regard to case and skips
    // first.ods. The Source column shifts formulas to column C. " ITEM " matches Item. "values
    // only" keeps results: 2*2 gives 4. ShownAs checks that 0.5 formatted 0% shows as "50%".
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString output = folder_.filePath("shaped.ods");
        // Each case writes a new output from scratch.
        QFile::remove(output);

        const Outcome o = Run(c.Options + QStringList{"-o", output} + c.Files);

        ASSERT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
        // The summary is the last line of stderr.
        EXPECT_TRUE(o.Err.endsWith("\n" + c.Summary + "\n")) << o.Err.toStdString();
        const auto document = OpenDocument(output);
        EXPECT_EQ(SheetContents(document), c.Expected);
        for (const auto& [address, shown] : c.ShownAs) {
            EXPECT_EQ(TextAt(document, address), shown) << address.toStdString();
            EXPECT_EQ(FormatCodeAt(document, address), "0%") << address.toStdString();
        }
        CloseDocument(document);
    }
}

TEST_F(ShapedJoin, ReportTellsWhatBecameOfEachFile) {
    const QString output = folder_.filePath("out.ods");
    const QString report = folder_.filePath("report.json");
    const QString missing = folder_.filePath("missing.ods");

    // -q leaves no progress lines. The missing file sits between the two that join.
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
    ASSERT_EQ(inputs.size(), 3);
    // With the title skipped, Sales keeps its header and two rows: 3 rows, from 1 to 3. second.ods
    // adds one row at 4.
    EXPECT_EQ(
        inputs[0].toObject(),
        (QJsonObject{
            {"path", first_},
            {"status", "joined"},
            {"sheets", QJsonArray{QJsonObject{
                           {"name", "Sales"}, {"rows", 3}, {"first_row", 1}, {"last_row", 3}}}}}));
    EXPECT_EQ(inputs[1].toObject(), (QJsonObject{{"path", missing},
                                                 {"status", "failed"},
                                                 {"sheets", QJsonArray{}},
                                                 {"error", "not found"}}));
    EXPECT_EQ(inputs[2].toObject().value("status"), "joined");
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
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject none = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(none["output"].isNull());
    EXPECT_EQ(none["totals"].toObject().value("failed"), 1);
}

// Whatever a run comes to, its summary, its report and its output tell the same rows: a run that
// writes nothing leaves an earlier output as it was and calls no file joined.
TEST_F(JoinProgram, SummaryReportAndOutputAgree) {
    // Writes `rows` lines of `columns` comma-separated cells: the row number, then "v", with the
    // very last cell set to `last`. text("x", 2, 3) writes "1,v,v\n2,v,v\n"; rows 0 gives an empty
    // file.
    const auto text = [this](const char* name, int rows, int columns, const char* last = "v") {
        QByteArray bytes;
        for (int r = 1; r <= rows; ++r) {
            QByteArrayList cells{QByteArray::number(r)};
            for (int c = 2; c <= columns; ++c) cells << (r == rows && c == columns ? last : "v");
            bytes += cells.join(',') + '\n';
        }
        const QString path = folder_.filePath(name);
        WriteBytes(path, bytes);
        return path;
    };
    const QString empty = text("empty.csv", 0, 0);
    struct Case {
        const char* Name;
        QStringList Arguments;
        int ExitCode;
        QString Said;
        // The rows of the output, once written; -1 when nothing is to be written.
        int Rows;
        // The last cell of a large output, which holds "last".
        QString LastCell = {};
    };
    const std::vector<Case> cases = {
        {"an empty file last", {a_, empty}, JoinExit::StepsFailed, "no cell could be read", 3},
        {"every row skipped",
         {"--skip-rows", "5", a_, b_},
         JoinExit::NothingWritten,
         "--skip-rows and --header-rows left no row to join",
         -1},
        {".xls and a sheet too tall for it",
         {text("tall.csv", 65537, 2)},
         JoinExit::NothingWritten,
         "the joined sheet has 65,537 rows and 2 columns, and a .xls file holds at most 65,536 "
         "rows and 256 columns; write a .xlsx or .ods file instead",
         -1},
        {".xls and a sheet too wide for it",
         {text("wide.csv", 1, 257)},
         JoinExit::NothingWritten,
         "a .xls file holds at most",
         -1},
        {".xls and a sheet just as tall",
         {text("tall-fits.csv", 65536, 2, "last")},
         JoinExit::Joined,
         "joined 1 of 1 file (1 sheet, 65,536 rows)",
         65536,
         "B65536"},
        {".xls and a sheet just as wide",
         {text("wide-fits.csv", 1, 256, "last")},
         JoinExit::Joined,
         "joined 1 of 1 file (1 sheet, 1 row)",
         1,
         "IV1"},
        {"no column left for the source column",
         {"--source-column", text("full.csv", 2, 16384)},
         JoinExit::NothingWritten,
         "no column left for the Source column",
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The .xls cases write out.xls so the size limits of that format apply.
        const QString output =
            folder_.filePath(QString(c.Name).startsWith(".xls") ? "out.xls" : "out.ods");
        const QString report = folder_.filePath("report.json");
        WriteBytes(output, "an earlier result");

        const Outcome o = Run(QStringList{"-q", "--report", report, "-o", output} + c.Arguments);

        EXPECT_EQ(o.ExitCode, c.ExitCode) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains(c.Said)) << o.Err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(ReadBytes(report)).object();
        const QJsonObject totals = json["totals"].toObject();
        QString rowsShown = QString::number(totals["rows"].toInt());
        // Inserts separators as the summary prints them: for "65536", at starts at 2 and gives
        // "65,536", and the next position, -1, ends the loop.
        for (qsizetype at = rowsShown.size() - 3; at > 0; at -= 3) rowsShown.insert(at, ',');
        EXPECT_TRUE(o.Err.contains(QRegularExpression(
            QStringLiteral("(^|\n)joined %1 of [0-9]+ files? \\(%2 sheets?, %3 rows?\\)")
                .arg(totals["joined"].toInt())
                .arg(totals["sheets"].toInt())
                .arg(rowsShown))))
            << o.Err.toStdString() << QJsonDocument(totals).toJson().toStdString();
        // No rows expected: the earlier output stays, the report names no output, and no file
        // counts as joined.
        if (c.Rows < 0) {
            EXPECT_EQ(ReadBytes(output), "an earlier result");
            EXPECT_TRUE(json["output"].isNull());
            EXPECT_EQ(totals["joined"].toInt(-1), 0);
            EXPECT_EQ(totals["rows"].toInt(-1), 0);
            EXPECT_TRUE(o.Err.contains("nothing was written")) << o.Err.toStdString();
            continue;
        }
        EXPECT_EQ(json["output"], output);
        EXPECT_EQ(totals["rows"].toInt(), c.Rows);
        int reportedRows = 0;
        // Adds up the rows of every sheet of every input; a failed input must add none.
        for (const QJsonValue input : json["inputs"].toArray()) {
            const QJsonObject file = input.toObject();
            int rows = 0;
            for (const QJsonValue sheet : file["sheets"].toArray())
                rows += sheet.toObject()["rows"].toInt();
            if (file["status"] == "failed") {
                EXPECT_EQ(rows, 0) << file["path"].toString().toStdString();
            }
            reportedRows += rows;
        }
        EXPECT_EQ(reportedRows, c.Rows);
        const auto document = OpenDocument(output);
        // The large outputs are checked by their last cell instead of being read whole.
        if (c.LastCell.isEmpty()) {
            EXPECT_EQ(int(SheetContents(document).size()), c.Rows);
        } else {
            EXPECT_EQ(TextAt(document, c.LastCell), "last");
        }
        CloseDocument(document);
    }
}

// An interrupt that comes once OUTPUT has been replaced undoes nothing: the status says what the
// join came to, as OUTPUT does.
TEST_F(JoinProgram, AnInterruptOnceTheOutputIsReplacedLeavesTheJoinsStatus) {
    const QString output = folder_.filePath("out.ods");
    WriteBytes(output, "an earlier result");
    whileRunning_ = [](QProcess& process) {
        // The output's path is printed once it is in place; the suite is still to be ended.
        process.setReadChannel(QProcess::StandardOutput);
        // Waits for the output's path on stdout, which comes once the output has replaced the
        // earlier file; SIGTERM is sent then.
        while (!process.peek(1 << 20).contains("out.ods\n") && process.waitForReadyRead(60000)) {
        }
        ::kill(pid_t(process.processId()), SIGTERM);
    };

    const Outcome o = Run({"-o", output, a_, b_});

    // The interrupt leaves the exit code the join had already reached.
    EXPECT_EQ(o.ExitCode, JoinExit::Joined) << o.Err.toStdString();
    EXPECT_EQ(o.Out, output + "\n");
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));
    EXPECT_TRUE(ChildProcessesOf(int(o.Pid)).isEmpty());
}

// An interrupt while the files are joined: the program ends its private suite, and it exits as
// interrupted once the suite is gone with its pipe.
TEST(InterruptedJoinProgram, InterruptedJoinLeavesNoSuiteAndNoPipe) {
    // The same folder holds the copied inputs and the output, and serves as XDG_CACHE_HOME.
    QTemporaryDir cache;
    // Copies: a suite killed while it has a file open leaves the file's lock beside it.
    QStringList arguments{"-o", cache.filePath("joined.ods")};
    const QDir examples(TESSALY_EXAMPLES);
    for (const QString& name : examples.entryList({"*.ods"}, QDir::Files, QDir::Name)) {
        ASSERT_TRUE(QFile::copy(examples.filePath(name), cache.filePath(name)));
    }
    // Enough files that the join is still going when the signal comes.
    for (int i = 0; i < 20; ++i) {
        for (const QString& name : examples.entryList({"*.ods"}, QDir::Files, QDir::Name)) {
            arguments << cache.filePath(name);
        }
    }
    QProcess join;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache.path());
    join.setProcessEnvironment(environment);
    join.setReadChannel(QProcess::StandardError);
    join.start(TESSALY_JOIN_PROGRAM, arguments);
    ASSERT_TRUE(join.waitForStarted());

    QByteArray progress;
    // Reads stderr until the first "Processing: " shows, waiting up to four minutes at a time.
    while (!progress.contains("Processing: ") && join.waitForReadyRead(240000)) {
        progress += join.readAllStandardError();
    }
    ASSERT_TRUE(progress.contains("Processing: ")) << progress.toStdString();
    // The suite's traces are taken while it runs, found by its pipe name built from the uid and
    // the program's pid.
    const SuiteTraces traces = TracesOfSuite(
        QStringLiteral("name=tessaly-join-%1-%2-").arg(getuid()).arg(join.processId()));
    ::kill(pid_t(join.processId()), SIGTERM);
    ASSERT_TRUE(join.waitForFinished(60000));

    EXPECT_EQ(join.exitStatus(), QProcess::NormalExit);
    // An interrupted run exits with 128 plus the signal's number: 143 for SIGTERM.
    EXPECT_EQ(join.exitCode(), 128 + SIGTERM)
        << (progress + join.readAllStandardError()).toStdString();
    ASSERT_GT(traces.Pid, 0) << "the suite was not found while the join ran";
    // Waits until no process is left in the suite's process group.
    EXPECT_TRUE(WaitUntil([&] { return LiveProcessesInGroup(traces.Pid).isEmpty(); }));
    EXPECT_FALSE(traces.Sockets.isEmpty());
    // Each socket and other trace the suite left while running must be gone.
    EXPECT_EQ(traces.StillThere(), QStringList{});
    // The output was not created.
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("joined.ods")));
}

}  // namespace
