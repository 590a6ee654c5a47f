// The join run on the LibreOffice implementation of the suite, against a real headless
// LibreOffice, on small documents written by the tests.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <cppuhelper/weakref.hxx>
#include <functional>

#include "engine/JoinRun.h"
#include "engine/JoinShaping.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/Processes.h"
#include "tests/support/Recorders.h"
#include "tests/support/SheetReader.h"
#include "uno/SheetMoverClient.h"
#include "uno/SuitePipe.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/sheetmover/SheetMoverProtocol.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Rows = std::vector<QStringList>;

// Returns text as the bytes of the given encoding. No byte-order mark is added: the cases that
// need one put the mark's bytes in front themselves.
QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text) {
    return QStringEncoder(encoding)(text);
}

// Each test gets a fresh temporary folder, input list, recording window and report. window_ is
// built from list_ and log_, so those two must stay declared above it: members are built in
// declaration order. The window reads its inputs from list_ and writes each action it is asked to
// show into log_, as lines such as "progress 100", "text ...", "notice ..." and "yield". Tests
// then check that log.
class JoinOnLibreOffice : public testing::Test {
protected:
    // Every file a test writes lives in folder_, which is removed with the fixture, so tests never
    // touch each other's files.
    QString Path(const QString& name) const { return folder_.filePath(name); }

    QString Write(const QString& name, const std::vector<SheetSpec>& sheets) {
        const QString path = Path(name);
        WriteSpreadsheet(path, sheets);
        return path;
    }

    // Joins the paths as the desktop does, with windows not hidden; the joined document is
    // left open.
    css::uno::Reference<css::uno::XInterface> JoinToDocument(const QStringList& paths) {
        // Appends to whatever list_ already holds; only JoinUnwatched and some tests clear it
        // first. The run reads its inputs from list_ through window_.
        for (const QString& p : paths) list_.Append(p);
        // A fresh suite object on the shared test session, so each call starts from a suite with
        // no settings of its own.
        UnoOfficeSuite suite(TestSession());
        JoinRun run(suite, window_, report_);
        // Kept in result_ so a test can still look at the inputs and blocks after this helper
        // returns.
        result_ = run.Run();
        const auto document = UnoObjectOf(result_.TargetDocument);
        // ADD_FAILURE does not stop the test: the null reference is returned, and callers guard it
        // with ASSERT_TRUE(document.is()).
        if (!document.is()) ADD_FAILURE() << "no joined document";
        return document;
    }

    // Joins the paths as tessaly-join does, without windows, by the sheet mover or by the
    // cursor moves; the joined document is left open.
    JoinResult JoinUnwatched(UnoOfficeSuite& suite, const QStringList& paths, bool byMover,
                             const ShapingOptions* shaping = nullptr) {
        // Clearing the inputs and reports here lets one test call this in a loop and see only what
        // the current run did. log_ is not cleared, so it keeps growing across calls.
        list_.Clear();
        for (const QString& path : paths) list_.Append(path);
        report_.Reports.clear();
        // HiddenDocuments keeps every document windowless. A null Shaping leaves the blocks as
        // they are in their files.
        return JoinRun(suite, window_, report_,
                       JoinOptions{
                           .HiddenDocuments = true, .UseSheetMover = byMover, .Shaping = shaping})
            .Run();
    }

    // What a join of some sheets of the files must give: what chosen cells read, and the
    // reports, on both roads.
    struct RoadCase {
        // The sheet selection text given to SheetSelection::Parse, such as "1-2" or "Main".
        const char* Sheets;
        // Each pair is an address and the text the CellReader must return for it on the joined
        // sheet.
        std::vector<std::pair<QString, QString>> Cells;  // by address
        // The report descriptions expected, in the order they were made; empty when the join must
        // report nothing.
        QStringList Reported;
    };
    using CellReader =
        std::function<QString(const css::uno::Reference<css::uno::XInterface>&, const QString&)>;
    // Runs every case twice on the same suite, the cursor road first and then the sheet mover.
    // Each run is checked against the same expectations, so both roads must agree cell by cell and
    // report by report.
    void CheckOnBothRoads(UnoOfficeSuite& suite, const QStringList& paths,
                          const std::vector<RoadCase>& cases, const CellReader& read) {
        for (const RoadCase& c : cases) {
            for (const bool byMover : {false, true}) {
                SCOPED_TRACE(std::string(c.Sheets) +
                             (byMover ? " by the sheet mover" : " by the cursor"));
                const auto document = JoinSheets(suite, paths, byMover, c.Sheets);
                // A failed ASSERT in this helper returns from the helper only, which skips the
                // cases that remain. The calling test goes on.
                ASSERT_TRUE(document.is());
                for (const auto& [address, expected] : c.Cells)
                    EXPECT_EQ(read(document, address), expected) << address.toStdString();
                // The document is closed before the reports are compared. JoinUnwatched has
                // already filled report_ by then, so closing changes nothing that is checked.
                CloseDocument(document);
                QStringList reported;
                for (const auto& report : report_.Reports) reported << report.Description;
                EXPECT_EQ(reported, c.Reported);
            }
        }
    }

    // Joins only the sheets picked ("1-2", "Main") of the paths, as JoinUnwatched does.
    css::uno::Reference<css::uno::XInterface> JoinSheets(UnoOfficeSuite& suite,
                                                         const QStringList& paths, bool byMover,
                                                         const char* sheets) {
        ShapingOptions shaping;
        QString error;
        // The parse error text is not read. The selections the tests pass ("1", "1-2", "Main") are
        // ones they expect to parse, and the result is dereferenced straight away.
        shaping.Sheets = *SheetSelection::Parse(sheets, error);
        // shaping lives on this frame. JoinUnwatched runs the whole join before returning, so the
        // pointer is never used after the frame ends.
        return UnoObjectOf(JoinUnwatched(suite, paths, byMover, &shaping).TargetDocument);
    }

    // Joins the paths; returns the first sheet of the result and closes it.
    Rows Join(const QStringList& paths) {
        const auto document = JoinToDocument(paths);
        if (!document.is()) return {};
        // Sheet contents, sheet names and C2's format are read before CloseDocument, because a
        // closed document cannot be read. The last two go into fields for the tests to check.
        const Rows rows = SheetContents(document);
        sheetNames_ = SheetNames(document);
        formatOfC2_ = FormatCodeAt(document, "C2");
        CloseDocument(document);
        return rows;
    }

    QTemporaryDir folder_;
    InputList list_;
    QStringList log_;
    // OnYield, set by some tests, runs at each yield of the run. It lets a test look at the
    // folder, kill the suite or close the document partway through.
    RecordingJoinWindow window_{list_, log_};
    // Collects every shown report. Steps() gives their step numbers, and every failure in these
    // tests is expected at step 128.
    RecordingReport report_;
    QStringList sheetNames_;
    QString formatOfC2_;
    // Only JoinToDocument sets this. Join and the tests that build their own JoinRun do not.
    JoinResult result_;
};

}  // namespace

// The output sheet is named "Sheet1" whatever its input was called. The log names the file with
// its position, reaches progress 100 and ends with the notice "Done.".
TEST_F(JoinOnLibreOffice, OneFileOfOneSheetLandsAtA1) {
    const QString path = Write(
        "one.ods", {{"Sales", {{"A1", "Region"}, {"B1", "Units"}, {"A2", "North"}, {"B2", "12"}}}});

    const Rows rows = Join({path});

    EXPECT_EQ(rows, (Rows{{"Region", "Units"}, {"North", "12"}}));
    EXPECT_TRUE(report_.Reports.empty());
    EXPECT_EQ(sheetNames_, QStringList{"Sheet1"});
    EXPECT_TRUE(log_.contains("progress 100"));
    EXPECT_TRUE(log_.contains("text Processing: one.ods (1 of 1)"));
    EXPECT_EQ(log_.last(), "notice Done.");
}

// Blocks stack in file order, then sheet order. Each takes exactly the rows from A1 to its last
// used cell: 2 + 2 + 1 + 2 = 7 rows. Every row is as wide as the widest block, three columns,
// because of C2.
TEST_F(JoinOnLibreOffice, TwoFilesOfTwoSheetsGiveFourBlocksInOrderWithoutGaps) {
    const QString first = Write("first.ods", {{"A", {{"A1", "1.1 top"}, {"B2", "1.1 end"}}},
                                              {"B", {{"A1", "1.2 top"}, {"A2", "1.2 end"}}}});
    const QString second = Write(
        "second.ods", {{"A", {{"A1", "2.1 only"}}}, {"B", {{"A1", "2.2 top"}, {"C2", "2.2 end"}}}});

    const Rows rows = Join({first, second});

    EXPECT_EQ(rows, (Rows{{"1.1 top", "", ""},
                          {"", "1.1 end", ""},
                          {"1.2 top", "", ""},
                          {"1.2 end", "", ""},
                          {"2.1 only", "", ""},
                          {"2.2 top", "", ""},
                          {"", "", "2.2 end"}}));
    EXPECT_TRUE(report_.Reports.empty());
}

// Offset takes rows 1 to 5, Empty none and Last one row, six rows in all.
TEST_F(JoinOnLibreOffice, BlocksStartAtA1AndAnEmptySheetAddsNoRow) {
    const QString path = Write(
        "offset.ods", {{"Offset", {{"C5", "at C5"}}}, {"Empty", {}}, {"Last", {{"A1", "last"}}}});

    const Rows rows = Join({path});

    // Rows 1 to 4 and columns A and B of the first sheet come along empty. The empty
    // sheet's block is the empty cell A1: pasted below the data, it does not move the end
    // of the data, so the next block takes its row.
    EXPECT_EQ(rows, (Rows{{"", "", ""},
                          {"", "", ""},
                          {"", "", ""},
                          {"", "", ""},
                          {"", "", "at C5"},
                          {"last", "", ""}}));
    EXPECT_TRUE(report_.Reports.empty());
}

// Both roads are tried, with and without one header row. Unshaped, the empty file and the empty
// first sheet add no row, so "Name" lands in A1. With one header row, the second file's "Name" is
// a repeated header and is dropped, leaving "Name", "a", "b" and an empty A4.
TEST_F(JoinOnLibreOffice, AnEmptySheetOrFileFirstLeavesNoEmptyRowAbove) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString empty = Write("empty.ods", {{"Nothing", {}}});
    const QString leftOver =
        Write("left-over.ods", {{"Sheet1", {}}, {"Data", {{"A1", "Name"}, {"A2", "a"}}}});
    const QString second = Write("second.ods", {{"S", {{"A1", "Name"}, {"A2", "b"}}}});
    // Reads A1 to A4 as shown text. A4 tells whether a fourth row was written.
    const auto firstColumn = [](const auto& document) {
        QStringList column;
        for (const char* at : {"A1", "A2", "A3", "A4"}) column << TextAt(document, at);
        return column;
    };
    ShapingOptions oneHeader;
    oneHeader.HeaderRows = 1;
    for (const bool byMover : {false, true}) {
        for (const bool shaped : {false, true}) {
            SCOPED_TRACE(std::string(byMover ? "by the sheet mover" : "by the cursor") +
                         (shaped ? ", one header row" : ""));
            const auto document = UnoObjectOf(JoinUnwatched(suite, {empty, leftOver, second},
                                                            byMover, shaped ? &oneHeader : nullptr)
                                                  .TargetDocument);
            ASSERT_TRUE(document.is());
            EXPECT_EQ(firstColumn(document), shaped ? QStringList({"Name", "a", "b", ""})
                                                    : QStringList({"Name", "a", "Name", "b"}));
            CloseDocument(document);
        }
    }
    // The desktop's road, with windows.
    const auto document = JoinToDocument({empty, leftOver, second});
    ASSERT_TRUE(document.is());
    EXPECT_EQ(firstColumn(document), QStringList({"Name", "a", "Name", "b"}));
    CloseDocument(document);
}

// The percent format is given for C1 only. Its copy in the second block must carry it to C2.
TEST_F(JoinOnLibreOffice, FormulasAndNumberFormatsSurvive) {
    const QString path =
        Write("formulas.ods",
              {{"Sheet", {{"A1", "10"}, {"B1", "=A1*2"}, {"C1", "0.25"}}, {{"C1", "0.00%"}}}});

    // The same file is joined twice. The second copy of B1 lands on row 2 and its relative
    // reference moves with it, so =A1*2 becomes =A2*2.
    const Rows rows = Join({path, path});

    EXPECT_EQ(rows, (Rows{{"10", "=A1*2", "0.25"}, {"10", "=A2*2", "0.25"}}));
    EXPECT_EQ(formatOfC2_, "0.00%");
}

TEST_F(JoinOnLibreOffice, FileNamesThatNeedEscapingJoin) {
    QStringList paths;
    Rows expected;
    // Each name holds a space, '#', '%', '?' or letters outside ASCII, all of which need escaping
    // in a URL. Each file's one cell holds its own name, so a mixed-up file would show in the
    // rows.
    for (const QString name :
         {"Q1 sales.ods", "#2.ods", "100%.ods", "what?.ods", "Übersicht Straße.ods"}) {
        paths << Write(name, {{"S", {{"A1", name}}}});
        expected.push_back({name});
    }

    EXPECT_EQ(Join(paths), expected);
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description.toStdString();
}

TEST_F(JoinOnLibreOffice, TextFilesAndFilesLockedBySomeoneElseJoin) {
    // A plain CSV with a header row and one data row, joined alongside a spreadsheet.
    QFile csv(Path("figures.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("name,units\nNorth,12\n");
    csv.close();
    const QString shared = Write("shared.ods", {{"S", {{"A1", "shared"}}}});
    // A lock file in the suite's ".~lock.<name>#" form, made by some other user, sits beside
    // shared.ods. The join must read the file anyway and leave the lock file where it is.
    QFile lock(Path(".~lock.shared.ods#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(
        "Someone Else,otherhost,someone,01.12.2026 "
        "09:00,file:///home/someone/.config/libreoffice/4;");
    lock.close();

    const Rows rows = Join({Path("figures.csv"), shared});

    // The CSV's two rows come first; the spreadsheet's single cell follows in column A, padded to
    // the CSV's two columns.
    EXPECT_EQ(rows, (Rows{{"name", "units"}, {"North", "12"}, {"shared", ""}}));
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    EXPECT_TRUE(QFile::exists(Path(".~lock.shared.ods#")));
}

TEST_F(JoinOnLibreOffice, TextTablesAreReadInTheirEncodingAndSeparator) {
    // One case per text file: its name on disk, its exact bytes and the rows the join must read
    // from it.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        Rows Expected;
    };
    const Rows nameCity = {{"Name", "City"}, {"Åsa", "Malmö"}};
    // CRLF line ends and letters outside Latin-1, including one outside the basic plane, test that
    // UTF-16 is read as UTF-16 and not byte by byte.
    const QString unicodeText = QStringLiteral("Name\tCity\r\nΑθήνα\tМосква 😀\r\n");
    const Rows unicode = {{"Name", "City"}, {"Αθήνα", "Москва 😀"}};
    const std::vector<Case> cases = {
        {"utf8.csv", "Name,City\n\xC3\x85sa,Malm\xC3\xB6\n", nameCity},
        {"bom.csv", "\xEF\xBB\xBFName,City\r\n\xC3\x85sa,Malm\xC3\xB6\r\n", nameCity},
        {"semicolon.csv", "Name;City\n\xC3\x85sa;Malm\xC3\xB6\n", nameCity},
        {"tabs.tsv", "Name\tCity\n\xC3\x85sa\tMalm\xC3\xB6\n", nameCity},
        {"windows-1252.csv", "Name;City\n\xC5sa;Malm\xF6\n", nameCity},
        {"quoted.csv",
         "Name;City\n\"Lund; Sk\xC3\xA5ne\";\"1,5\"\n",
         {{"Name", "City"}, {"Lund; Skåne", "1,5"}}},
        // "Unicode text", as spreadsheets save it: UTF-16 with its mark, in either byte order.
        {"unicode-le.tsv", "\xFF\xFE" + Encoded(QStringConverter::Utf16LE, unicodeText), unicode},
        {"unicode-be.csv",
         "\xFE\xFF" + Encoded(QStringConverter::Utf16BE, QString(unicodeText).replace('\t', ';')),
         unicode},
    };
    for (const Case& c : cases) {
        QFile file(Path(c.Name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        // Join appends to list_, so each case clears it first. report_ is never cleared in this
        // loop, so the single check after it covers every case.
        list_.Clear();

        EXPECT_EQ(Join({Path(c.Name)}), c.Expected) << c.Name;
    }
    EXPECT_TRUE(report_.Reports.empty());
}

TEST_F(JoinOnLibreOffice, TextTablesWithoutAMarkAreReadInTheCharacterSetGivenAndUtf32IsRefused) {
    // These files carry no marking that names their encoding (except marked.csv). Each case tells
    // the suite which character set to assume through SetTextEncoding. Every case uses a new suite
    // so no setting carries over.
    const QString cyrillic = Path("cyrillic.csv");
    const QString unmarked = Path("unmarked-utf16.csv");
    const QString utf32 = Path("utf32.csv");
    const QString marked = Path("marked.csv");
    const QString text = QStringLiteral("Город;Число\nМосква;1\n");
    // These bytes are written without a mark. Read in the character set given, they must come out
    // as the rows in expected.
    WriteBytes(cyrillic, "\xC3\xEE\xF0\xEE\xE4;\xD7\xE8\xF1\xEB\xEE\n\xCC\xEE\xF1\xEA\xE2\xE0;1\n");
    WriteBytes(unmarked, Encoded(QStringConverter::Utf16LE, text));
    // The four-byte mark holds NUL bytes, so its length is given. Built from the bare literal, the
    // QByteArray would stop at the first NUL.
    WriteBytes(utf32, QByteArray("\xFF\xFE\x00\x00", 4) + Encoded(QStringConverter::Utf32LE, text));
    // A mark says more than the name given.
    WriteBytes(marked, "\xEF\xBB\xBF" + text.toUtf8());
    const Rows expected = {{"Город", "Число"}, {"Москва", "1"}};

    struct Case {
        QString Encoding;
        QString Path;
    };
    const Case cases[] = {
        {"windows-1251", cyrillic}, {"UTF-16LE", unmarked}, {"windows-1251", marked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        UnoOfficeSuite suite(TestSession());
        suite.SetTextEncoding(c.Encoding);
        const JoinResult result = JoinUnwatched(suite, {c.Path}, true);
        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());
        EXPECT_EQ(SheetContents(document), expected);
        CloseDocument(document);
        EXPECT_TRUE(report_.Reports.empty());
    }

    UnoOfficeSuite suite(TestSession());
    // The UTF-32 file comes first and fails with the reason below. The marked file after it must
    // still join, so one refused input does not end the run.
    const JoinResult result = JoinUnwatched(suite, {utf32, marked}, true);
    ASSERT_EQ(result.Inputs.size(), 2u);
    EXPECT_EQ(result.Inputs[0].Result, InputOutcome::Status::Failed);
    EXPECT_EQ(result.Inputs[0].Error,
              "it is UTF-32 text, which LibreOffice cannot read; save it as UTF-8");
    const auto document = UnoObjectOf(result.TargetDocument);
    ASSERT_TRUE(document.is());
    EXPECT_EQ(SheetContents(document), expected);
    CloseDocument(document);
}

TEST_F(JoinOnLibreOffice, FilesThatCannotBeJoinedAreReportedAndSkipped) {
    // One good file among five that must each fail: a missing path, plain prose, junk, a
    // password-protected spreadsheet and a truncated copy.
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});
    const QString locked = Path("locked.ods");
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "pass word");
    QFile text(Path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    QFile garbage(Path("garbage.ods"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Starts as a zip archive does, which an .ods file is, then only filler bytes, so it looks
    // like a spreadsheet by its first bytes alone.
    garbage.write(QByteArray("PK\x03\x04", 4) + QByteArray(300, '\x7f'));
    garbage.close();
    WriteTruncatedCopy(good, Path("truncated.ods"));

    const Rows rows = Join({Path("missing.ods"), Path("notes.txt"), Path("garbage.ods"), locked,
                            Path("truncated.ods"), good});

    EXPECT_EQ(rows, (Rows{{"kept"}}));
    // Exactly one report per bad file, in input order, each at step 128. No report at all comes
    // from the good file.
    ASSERT_EQ(report_.Steps(), (std::vector<int>(5, 128)));
    for (const ShownReport& r : report_.Reports) {
        // Every report carries the same fixed location text, whichever input failed.
        EXPECT_EQ(r.Location, "in Tessaly2021/08/31.Form1.PushButton2_Click ");
        EXPECT_FALSE(r.Description.isEmpty());
    }
    EXPECT_TRUE(report_.Reports[0].Description.contains("File not found"));
    EXPECT_TRUE(report_.Reports[1].Description.contains("not a spreadsheet"))
        << report_.Reports[1].Description;
    for (const ShownReport& r : report_.Reports) {
        // Plain reasons, not the suite's own source files.
        EXPECT_FALSE(r.Description.contains(".cxx")) << r.Description;
    }
    // The summary counts files joined, failed and skipped, plus the sheets and rows written.
    // Failed files are named by their file names only.
    EXPECT_EQ(log_.last(),
              "notice Done.\n1 of 6 files joined, 5 failed, 0 skipped (1 sheet, 1 row). Failed: "
              "missing.ods, notes.txt, garbage.ods, locked.ods, truncated.ods.");
    // No input stays open in the suite, whatever failed.
    for (const QString& url : OpenDocumentUrls()) EXPECT_TRUE(url.isEmpty()) << url;
}

TEST_F(JoinOnLibreOffice, PathTooLongForTheSystemIsSaidSo) {
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});
    // A single name of 300 characters plus ".ods" is longer than the 255 bytes most Linux file
    // systems allow for one name, so the file cannot even be looked up.
    const QString tooLong = Path(QString(300, 'x') + ".ods");

    EXPECT_EQ(Join({tooLong, good}), (Rows{{"kept"}}));
    ASSERT_EQ(report_.Steps(), std::vector<int>{128});
    EXPECT_TRUE(report_.Reports[0].Description.contains("too long"))
        << report_.Reports[0].Description;
}

TEST_F(JoinOnLibreOffice, InputsAreOpenedWithoutLockFiles) {
    const QString a = Write("a.ods", {{"S", {{"A1", "a"}}}});
    const QString b = Write("b.ods", {{"S", {{"A1", "b"}}}});
    QStringList seen;
    // Lists the folder, hidden files included, at each yield, so any lock file that exists partway
    // through the run is seen.
    window_.OnYield = [&] { seen << QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden); };

    EXPECT_EQ(Join({a, b}), (Rows{{"a"}, {"b"}}));

    // If no yield ever came, nothing was checked during the run, so an empty list counts as a
    // failure.
    ASSERT_FALSE(seen.isEmpty());
    for (const QString& name : seen) EXPECT_FALSE(name.startsWith(".~lock")) << name;
    // After the run only the two inputs remain: no lock file and no other leftover.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.ods", "b.ods"}));
}

TEST_F(JoinOnLibreOffice, DamagedFileThatOpensEmptyIsReported) {
    QStringList cells;
    std::vector<std::pair<QString, QString>> filled;
    // Forty filled rows, A1 to A40, so the workbook holds enough compressed sheet data for the
    // spoiled span to fall inside it.
    for (int row = 1; row <= 40; ++row)
        filled.push_back({QString("A%1").arg(row), QString("row %1").arg(row)});
    const QString whole = Write("whole.xlsx", {{"S", filled}});
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Spoil the middle of the compressed sheet, as a bad copy does: the suite opens what is
    // left of it as an empty sheet and says nothing.
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 200; ++i)
        bytes[i] = char(bytes[i] ^ 0x55);
    QFile damaged(Path("damaged.xlsx"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    const QString empty = Write("empty.ods", {{"S", {}}});
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});

    // The empty but sound empty.ods is not reported. Only the damaged file, whose cells could not
    // be read, is.
    EXPECT_EQ(Join({good, Path("damaged.xlsx"), empty}), (Rows{{"kept"}}));

    ASSERT_EQ(report_.Steps(), std::vector<int>{128});
    EXPECT_TRUE(report_.Reports[0].Description.contains("No cell could be read from " +
                                                        Path("damaged.xlsx")))
        << report_.Reports[0].Description;
}

TEST_F(JoinOnLibreOffice, SheetThatDoesNotFitIsReportedAndTheFilesNextSheetStillJoined) {
    // The data reaches row 1,048,000. The joined sheet has 1,048,576 rows, which is the row count
    // the mover's answer gives in SheetMoverAnswer.
    const QString deep = Write("deep.ods", {{"S", {{"A1", "top"}, {"A1048000", "bottom"}}}});
    const QString two = Write("two.ods", {{"Tall", {{"A1", "tall"}, {"A1000", "tall end"}}},
                                          {"Small", {{"A1", "small"}}}});
    const QString good = Write("good.ods", {{"S", {{"A1", "good"}}}});

    const auto document = JoinToDocument({deep, two, good});
    ASSERT_TRUE(document.is());

    // Tall needs 1000 rows and would end at 1,049,000, past the last row, so it is left out.
    // Small's one row lands right below at 1,048,001, and good.ods at 1,048,002.
    EXPECT_EQ(TextAt(document, "A1048000"), "bottom");
    EXPECT_EQ(TextAt(document, "A1048001"), "small");
    EXPECT_EQ(TextAt(document, "A1048002"), "good");
    EXPECT_EQ(TextAt(document, "A1048003"), "");
    CloseDocument(document);
    // Only the sheet that did not fit is reported. The run still ends with "Done.", so a skipped
    // sheet does not fail its file.
    ASSERT_EQ(report_.Steps(), std::vector<int>{128});
    const QString& text = report_.Reports[0].Description;
    EXPECT_TRUE(text.contains("\"Tall\" of " + two)) << text;
    EXPECT_TRUE(text.contains("does not fit")) << text;
    EXPECT_EQ(log_.last(), "notice Done.");
}

TEST_F(JoinOnLibreOffice, LastBlockMayEndOnTheLastRow) {
    // The first block ends on row 1,048,575. The second block's one row lands exactly on
    // 1,048,576, the last row, with no report.
    const QString deep = Write("deep.ods", {{"S", {{"A1", "top"}, {"A1048575", "next to last"}}}});
    const QString last = Write("last.ods", {{"S", {{"A1", "last row"}}}});

    const auto document = JoinToDocument({deep, last});
    ASSERT_TRUE(document.is());

    EXPECT_EQ(TextAt(document, "A1048575"), "next to last");
    EXPECT_EQ(TextAt(document, "A1048576"), "last row");
    CloseDocument(document);
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
}

TEST_F(JoinOnLibreOffice, WithOverflowWhatDoesNotFitGoesOnInANextSheetOnBothRoads) {
    // "Tall" does not fit below "Top": it leads a second sheet, where the sheet after it and the
    // next file follow, each sheet keeping its own header.
    const QString deep =
        Write("deep.ods", {{"Top", {{"A1", "Name"}, {"A2", "top"}, {"A1048000", "bottom"}}},
                           {"Tall", {{"A1", "Name"}, {"A2", "tall"}, {"A1000", "tall end"}}},
                           {"Small", {{"A1", "Name"}, {"A2", "small"}}}});
    const QString after = Write("after.ods", {{"S", {{"A1", "Name"}, {"A2", "after"}}}});
    // With one header row, each later block drops its "Name" row. OverflowToNextSheet sends a
    // block that does not fit to a new output sheet instead of leaving it out.
    ShapingOptions shaping;
    shaping.HeaderRows = 1;
    shaping.OverflowToNextSheet = true;
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";

    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");
        const JoinResult result = JoinUnwatched(suite, {deep, after}, byMover, &shaping);
        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());

        EXPECT_EQ(SheetNames(document), (QStringList{"Sheet1", "Sheet2"}));
        QStringList cells;
        for (const auto& [sheet, address] : std::vector<std::pair<int, QString>>{{0, "A1"},
                                                                                 {0, "A1048000"},
                                                                                 {0, "A1048001"},
                                                                                 {1, "A1"},
                                                                                 {1, "A2"},
                                                                                 {1, "A1000"},
                                                                                 {1, "A1001"},
                                                                                 {1, "A1002"},
                                                                                 {1, "A1003"}})
            cells << TextOnSheet(document, sheet, address);
        // Sheet1 stops at Top's "bottom". Tall starts Sheet2 with its own header at A1. Small's
        // and S's single data rows follow at A1001 and A1002, and nothing lands on Sheet1 below
        // the data.
        EXPECT_EQ(cells, (QStringList{"Name", "bottom", "", "Name", "tall", "tall end", "small",
                                      "after", ""}));
        QStringList blocks;
        for (const PlacedBlock& b : result.Blocks)
            blocks << QString("%1 %2:%3+%4").arg(b.Sheet, b.OutputSheet).arg(b.Row).arg(b.Rows);
        EXPECT_EQ(blocks, (QStringList{"Top Sheet1:0+1048000", "Tall Sheet2:0+1000",
                                       "Small Sheet2:1000+1", "S Sheet2:1001+1"}));
        CloseDocument(document);
        EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    }
}

TEST_F(JoinOnLibreOffice, MergedCellsBelowTheDataDoNotSwallowTheNextBlock) {
    // The merged A2:A3 reaches below the data: pasted as it is, the next block would go into its
    // hidden cells, where the suite pastes nothing and says nothing.
    const QString merged = Write(
        "merged.ods", {{"S", {{"A1", "top"}, {"C1", "=1"}, {"A2", "merged"}}, {}, {"A2:B3"}}});
    const QString next = Write("next.ods", {{"S", {{"A1", "next"}}}});

    const auto document = JoinToDocument({merged, next});
    ASSERT_TRUE(document.is());

    EXPECT_EQ(TextAt(document, "A2"), "merged");
    // "next" lands on A4, one row below the merge's last row, and not on A3 inside it.
    EXPECT_EQ(TextAt(document, "A4"), "next");
    CloseDocument(document);
    EXPECT_TRUE(report_.Reports.empty());
}

TEST_F(JoinOnLibreOffice, TheSheetMoverJoinsExactlyAsTheCursorMovesDo) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    // A file whose only sheet is empty, so the first block written is not from the first file.
    const QString firstCellGap = Path("only-empty.ods");
    WriteSpreadsheet(firstCellGap, {{"Nothing", {}}});
    const QString mixed = Path("mixed.ods");
    // A mix meant to exercise both roads: an offset block with a styled cell, an empty sheet,
    // formulas naming other sheets, absolute and relative cells, formatted dates and percents, a
    // merge, and a trailing empty sheet.
    WriteSpreadsheet(
        mixed,
        {{"Offset", {{"C5", "at C5"}, {"D6", "=C5&\"!\""}}, {}, {}, {{"C5", "Highlight"}}},
         {"Empty", {}},
         {"Refs",
          {{"A1", "10"},
           {"B1", "=A1*2"},
           {"C1", "=$A$1+B1"},
           {"D1", "=$Offset.$C$5"},
           {"E1", "=Offset.D6"},
           {"A2", "2026-01-05"},
           {"B2", "0.25"},
           {"A3", "merged"}},
          {{"A2", "YYYY-MM-DD"}, {"B2", "0.00%"}},
          {"A3:B4"}},
         {"Last empty", {}}},
        {}, {{"Highlight", 0xff0000}});
    const QString emptyFirst = Path("empty-first.ods");
    WriteSpreadsheet(emptyFirst, {{"E", {}}, {"Data", {{"A1", "x"}, {"B2", "=A1"}}}});
    const QString otherStyle = Path("other-style.ods");
    WriteSpreadsheet(otherStyle, {{"S", {{"A1", "blue"}}, {}, {}, {{"A1", "Highlight"}}}}, {},
                     {{"Highlight", 0x0000ff}});
    const QString deep = Path("deep.ods");
    WriteSpreadsheet(deep, {{"Top", {{"A1", "top"}, {"A1048000", "bottom"}}},
                            {"Tall", {{"A1", "tall"}, {"A1000", "tall end"}}},
                            {"Fits", {{"A1", "fits"}}}});
    const QString last = Path("last.ods");
    // The blocks before it take 1,048,014 rows (the empty file first takes none): this one ends on
    // the sheet's last row.
    WriteSpreadsheet(last, {{"Last", {{"A1", "last"}, {"A562", "on the last row"}}}});
    const QString after = Path("after.ods");
    WriteSpreadsheet(after, {{"After", {{"A1", "after"}}}});
    const QStringList files = {firstCellGap, mixed, emptyFirst, otherStyle, deep, last, after};

    // Turns a join into a list of every cell's description followed by every report. Comparing the
    // two lists checks both roads in one equality.
    const auto joinBy = [&](bool byMover) {
        const JoinResult result = JoinUnwatched(suite, files, byMover);
        const auto document = UnoObjectOf(result.TargetDocument);
        QStringList seen = DescribeCells(document);
        for (const ShownReport& r : report_.Reports)
            seen << QStringLiteral("report %1: %2").arg(r.Step).arg(r.Description);
        CloseDocument(document);
        return seen;
    };
    const QStringList byCursor = joinBy(false);

    const QStringList byMover = joinBy(true);

    EXPECT_EQ(byMover, byCursor);
    // The corpus did reach the last row, and the blocks that did not fit were reported.
    EXPECT_EQ(byCursor.filter("R1048576C1 on the last row").size(), 1)
        << byCursor.filter("R104").join("\n").toStdString();
    // Tall does not fit after Top, and after.ods does not fit after Last, so exactly two "does not
    // fit" reports.
    EXPECT_EQ(byCursor.filter("does not fit").size(), 2);
}

TEST_F(JoinOnLibreOffice, WithoutTheSheetMoverALeanRunTakesTheCursorRoad) {
    const QString a = Write("a.ods", {{"S", {{"A1", "a"}}}, {"T", {{"B2", "a2"}}}});
    SuiteSettings settings;
    // A private headless suite on a pipe named after this process, with a profile in the test
    // folder and a mover library path where no file exists. The session belongs to this test
    // alone.
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-no-mover-%1").arg(getpid()));
    settings.ProfileFolder = folder_.filePath("profile");
    settings.SheetMoverLibrary = folder_.filePath("no-such-mover.so");
    const auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);
    list_.Append(a);

    // The run asks for the sheet mover, but none can load, so it must take the cursor road without
    // a report.
    const JoinResult result = JoinRun(suite, window_, report_,
                                      JoinOptions{.HiddenDocuments = true, .UseSheetMover = true})
                                  .Run();

    EXPECT_FALSE(suite.HasSheetMover());
    const auto document = UnoObjectOf(result.TargetDocument);
    ASSERT_TRUE(document.is());
    // S gives its one row. T starts at A2 and reaches B2, so its block is two rows with "a2" in B
    // on the third row.
    EXPECT_EQ(SheetContents(document), (Rows{{"a", ""}, {"", ""}, {"", "a2"}}));
    CloseDocument(document);
    EXPECT_TRUE(report_.Reports.empty());
    // This session is not the shared test session, so the test ends its suite itself.
    session->Shutdown();
}

TEST(SheetMoverLibrary, IsLoadedOnlyWholeOfThisVersionAndWritableByNoOtherUser) {
    QTemporaryDir folder;
    const QByteArray built = ReadBytes(TESSALY_SHEET_MOVER);
    ASSERT_FALSE(built.isEmpty());
    // Writes a copy of the built library and sets its mode exactly. WriteBytes creates the file
    // under the process umask, and chmod then sets the mode regardless of it.
    const auto copy = [&](const QString& name, const QByteArray& bytes, mode_t mode = 0755) {
        const QString path = folder.filePath(name);
        WriteBytes(path, bytes);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    const QString open = folder.filePath("open");
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0777);

    struct Case {
        const char* Name;
        QString Library;
        // The refusal text LoadSheetMover must throw. A case with an empty text must load and
        // throw nothing.
        QString Refusal;  // empty: loaded
    };
    std::vector<Case> cases = {
        {"as built", copy("mover.so", built), {}},
        {"writable by every user", copy("open-mover.so", built, 0666),
         "it can be written by every user (mode 0666)"},
        {"in a folder every user can write to", copy("open/mover.so", built),
         "its folder " + QFileInfo(open).canonicalFilePath() +
             " can be written by every user (mode 0777)"},
        {"cut short", copy("cut.so", built.left(built.size() / 2)), "it is cut short"},
        {"no library", copy("text.so", "not a library\n"), "it is no shared library"},
        {"of an older version", TESSALY_OLDER_SHEET_MOVER, "it is of an older version"},
    };
    // Only root may hand a file to another user, so the ownership case runs only as root. 65534 is
    // passed as both the owner and the group.
    if (getuid() == 0) {
        const QString others = copy("others.so", built);
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        cases.push_back({"another user's", others, "it belongs to " + OwnerText(65534)});
    }
    const auto context = TestSession()->Context();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // LoadSheetMover either returns a loaded reference or throws RunTimeError carrying its
        // reason. Either way the case checks that the outcome matches what it expects.
        try {
            EXPECT_TRUE(LoadSheetMover(context, c.Library).is());
            EXPECT_TRUE(c.Refusal.isEmpty()) << "loaded";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.Description(), c.Refusal);
        }
    }
}

TEST(SheetMoverAnswer, IsOfThisVersionAndTellsOfEverySheetAskedFor) {
    using css::beans::NamedValue;
    using css::uno::Any;
    using css::uno::Sequence;
    namespace protocol = tessaly::sheetmover;
    const auto named = [](const char* name, const Any& value) {
        return NamedValue(rtl::OUString::createFromAscii(name), value);
    };
    // An answer of one pasted sheet, its version and the length of its sheets' lists given.
    const auto answer = [&](sal_Int32 version, sal_Int32 sheets, sal_Int32 widths) {
        std::vector<NamedValue> values = {
            named(protocol::NextRow, Any(sal_Int32(3))),
            named(protocol::BelowMergedCells, Any(sal_Int32(0))),
            named(protocol::Full, Any(false)),
            named(protocol::RowCount, Any(sal_Int32(1048576))),
            named(protocol::Names, Any(Sequence<rtl::OUString>(sheets))),
            named(protocol::ReachesOut, Any(false)),
            named(protocol::ColumnWidths, Any(Sequence<Sequence<sal_Int32>>(widths))),
        };
        for (const char* list : {protocol::EndColumns, protocol::EndRows, protocol::Rows,
                                 protocol::Outcomes, protocol::NotJoined, protocol::Uncalculated,
                                 protocol::Dates, protocol::Drawings, protocol::RulesLeftOut}) {
            values.push_back(named(list, Any(Sequence<sal_Int32>(sheets))));
        }
        if (version > 0) values.push_back(named(protocol::Version, Any(version)));
        return Sequence<NamedValue>(values.data(), sal_Int32(values.size()));
    };
    const int current = protocol::ProtocolVersion;
    struct Case {
        const char* Name;
        Sequence<NamedValue> Answer;
        QString Failure;  // empty: read
    };
    // Every call below asks about one sheet. Three entries where one was asked is refused, and so
    // is a width list of 0 where one was needed.
    const Case cases[] = {
        {"whole", answer(current, 1, 1), {}},
        {"no version", answer(0, 1, 1), "The sheet mover's answer lacks Version"},
        {"another version", answer(current + 1, 1, 1),
         QString("it is of another version (%1, where this program needs %2)")
             .arg(current + 1)
             .arg(current)},
        {"every sheet where one was asked for", answer(current, 3, 3),
         "The sheet mover told of 3 sheets where 1 were asked for"},
        {"a list too short", answer(current, 1, 0),
         "The sheet mover's answer does not tell of every sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            // A readable answer must describe exactly the one sheet asked for.
            EXPECT_EQ(ReadSheetMoverAnswer(c.Answer, 1).Sheets.size(), 1u);
            EXPECT_TRUE(c.Failure.isEmpty()) << "read";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.Description(), c.Failure);
        }
    }
}

TEST_F(JoinOnLibreOffice, ShapingDropsTitlesKeepsOneHeaderMatchesColumnsAndNamesSources) {
    const QString north = Write("north.ods", {{"North",
                                               {{"A1", "North report"},
                                                {"A2", "Region"},
                                                {"B2", "Units"},
                                                {"C2", "Share"},
                                                {"A3", "N1"},
                                                {"B3", "10"},
                                                {"C3", "=B3/100"},
                                                {"A4", "N2"},
                                                {"B4", "20"},
                                                {"C4", "=B4/100"}},
                                               {{"C3", "0.00%"}, {"C4", "0.00%"}}},
                                              {"Notes", {{"A1", "not taken"}}}});
    const QString south = Write("south.ods", {{"South",
                                               {{"A1", "South report"},
                                                {"A2", "units "},
                                                {"B2", "REGION"},
                                                {"C2", "Note"},
                                                {"A3", "5"},
                                                {"B3", "S1"},
                                                {"C3", "late"}}}});
    ShapingOptions shaping;
    QString error;
    // Only the first sheet of each file is taken, so "Notes" is left out.
    shaping.Sheets = *SheetSelection::Parse("1", error);
    // SkipRows drops each sheet's title row. HeaderRows keeps the first header and drops the later
    // ones. MatchColumns lines up columns by header text. SourceColumn adds a first column naming
    // each row's file and sheet.
    shaping.SkipRows = 1;
    shaping.HeaderRows = 1;
    shaping.MatchColumns = true;
    shaping.SourceColumn = ShapingOptions::Source::Sheet;
    for (const bool byMover : {false, true}) {
        // Each road gets a fresh input list and suite. report_ is not cleared, so the check after
        // the second road covers both runs.
        list_.Clear();
        for (const QString& p : {north, south}) list_.Append(p);
        UnoOfficeSuite suite(TestSession());
        const JoinResult result =
            JoinRun(
                suite, window_, report_,
                JoinOptions{.HiddenDocuments = true, .UseSheetMover = byMover, .Shaping = &shaping})
                .Run();
        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());

        // South's "units " and "REGION" match Units and Region despite case and the trailing
        // space, and its "Note" becomes a new fifth column. North's =B3/100 moves one column right
        // (for Source) and one row up (for the title), becoming =C2/100.
        EXPECT_EQ(SheetContents(document), (Rows{{"Source", "Region", "Units", "Share", "Note"},
                                                 {"north.ods: North", "N1", "10", "=C2/100", ""},
                                                 {"north.ods: North", "N2", "20", "=C3/100", ""},
                                                 {"south.ods: South", "S1", "5", "", "late"}}))
            << (byMover ? "byMover" : "cursor");
        EXPECT_EQ(FormatCodeAt(document, "D2"), "0.00%");
        // D3 is 20 / 100 in the 0.00% format carried over from C4 of the file.
        EXPECT_EQ(TextAt(document, "D3"), "20.00%");
        CloseDocument(document);
        ASSERT_EQ(result.Blocks.size(), 2u);
        EXPECT_EQ(result.Blocks[0].Row, 0);
        // The first block is North's header plus two data rows, 3 rows. The second starts on
        // 0-based row 3 with South's one data row, its header dropped.
        EXPECT_EQ(result.Blocks[0].Rows, 3);
        EXPECT_EQ(result.Blocks[1].Row, 3);
        EXPECT_EQ(result.Blocks[1].Rows, 1);
        ASSERT_EQ(result.Inputs.size(), 2u);
        EXPECT_EQ(result.Inputs[1].Result, InputOutcome::Status::Joined);
        EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    }
}

TEST_F(JoinOnLibreOffice, MatchedColumnsTellRepeatedHeadersByOrderAndMergedGroupsBySpan) {
    struct Case {
        const char* Name;
        int HeaderRows;
        std::vector<std::vector<SheetSpec>> Files;
        Rows Expected;
    };
    const Case cases[] = {
        {"a header that repeats, matched by order; one more occurrence adds a column",
         1,
         {{{"S",
            {{"A1", "Name"},
             {"B1", "Value"},
             {"C1", "Value"},
             {"A2", "a"},
             {"B2", "1"},
             {"C2", "2"}}}},
          {{"S",
            {{"A1", "Name"},
             {"B1", "Value"},
             {"C1", "Value"},
             {"A2", "b"},
             {"B2", "3"},
             {"C2", "4"}}}},
          {{"S",
            {{"A1", "Value"},
             {"B1", "Name"},
             {"C1", "Value"},
             {"D1", "Value"},
             {"A2", "5"},
             {"B2", "c"},
             {"C2", "6"},
             {"D2", "7"}}}}},
         {{"Name", "Value", "Value", "Value"},
          {"a", "1", "2", ""},
          {"b", "3", "4", ""},
          {"c", "5", "6", "7"}}},
        {"groups in merged cells over the same sub-headers, in another order",
         2,
         {{{"S",
            {{"B1", "Sales"},
             {"D1", "Cost"},
             {"A2", "Item"},
             {"B2", "Q1"},
             {"C2", "Q2"},
             {"D2", "Q1"},
             {"E2", "Q2"},
             {"A3", "pen"},
             {"B3", "1"},
             {"C3", "2"},
             {"D3", "3"},
             {"E3", "4"}},
            {},
            {"B1:C1", "D1:E1"}}},
          {{"S",
            {{"B1", "Cost"},
             {"D1", "Sales"},
             {"A2", "Item"},
             {"B2", "Q1"},
             {"C2", "Q2"},
             {"D2", "Q1"},
             {"E2", "Q2"},
             {"A3", "ink"},
             {"B3", "30"},
             {"C3", "40"},
             {"D3", "10"},
             {"E3", "20"}},
            {},
            {"B1:C1", "D1:E1"}}}},
         {{"", "Sales", "", "Cost", ""},
          {"Item", "Q1", "Q2", "Q1", "Q2"},
          {"pen", "1", "2", "3", "4"},
          {"ink", "10", "20", "30", "40"}}},
    };
    // One suite serves every case and both roads.
    UnoOfficeSuite suite(TestSession());
    for (const Case& c : cases) {
        ShapingOptions shaping;
        shaping.HeaderRows = c.HeaderRows;
        shaping.MatchColumns = true;
        QStringList paths;
        for (std::size_t i = 0; i < c.Files.size(); ++i)
            paths << Write(QStringLiteral("matched%1.ods").arg(i), c.Files[i]);
        for (const bool byMover : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (byMover ? ", by the mover" : ", by the cursor"));
            list_.Clear();
            for (const QString& p : paths) list_.Append(p);
            const JoinResult result =
                JoinRun(suite, window_, report_,
                        JoinOptions{
                            .HiddenDocuments = true, .UseSheetMover = byMover, .Shaping = &shaping})
                    .Run();
            const auto document = UnoObjectOf(result.TargetDocument);
            ASSERT_TRUE(document.is());
            EXPECT_EQ(SheetContents(document), c.Expected);
            CloseDocument(document);
            EXPECT_TRUE(report_.Reports.empty());
        }
    }
}

TEST_F(JoinOnLibreOffice, AFormulaNamingADroppedRowIsReportedWithItsSheet) {
    UnoOfficeSuite suite(TestSession());
    // The first file's title is dropped as well, but no formula names it, so it adds no report.
    const QString first =
        Write("first.ods", {{"S", {{"A1", "Title"}, {"A2", "Name"}, {"A3", "a"}}}});
    // The title is named by a formula, and by one that the title row itself holds.
    const QString second = Write("second.ods", {{"S",
                                                 {{"A1", "Monthly"},
                                                  {"B1", "=A1"},
                                                  {"A2", "Name"},
                                                  {"A3", "b"},
                                                  {"B3", "=A1&\" \"&A3"},
                                                  {"C3", "=A3"}}}});
    ShapingOptions shaping;
    shaping.SkipRows = 1;
    shaping.HeaderRows = 1;
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");
        const JoinResult result = JoinUnwatched(suite, {first, second}, byMover, &shaping);
        CloseDocument(UnoObjectOf(result.TargetDocument));
        ASSERT_EQ(report_.Reports.size(), 1u);
        EXPECT_EQ(report_.Reports[0].Description,
                  "Sheet \"S\" of " + second +
                      " was joined, but 1 of its formulas named a row that was dropped as a title "
                      "or repeated header: it shows #REF!");
        ASSERT_EQ(result.Inputs.size(), 2u);
        // The problem is recorded on the second input's outcome, the file whose formula names the
        // dropped row.
        EXPECT_EQ(result.Inputs[1].Problems.size(), 1);
    }
}

TEST_F(JoinOnLibreOffice, ValuesOnlyLeavesValuesWithTheirFormats) {
    // Errors keep their own error; one of the suite's own, which has no constant, its formula.
    const QString path = Write("formulas.ods", {{"S",
                                                 {{"A1", "0.5"},
                                                  {"B1", "=A1*2"},
                                                  {"C1", "=1/0"},
                                                  {"D1", "=NA()"},
                                                  {"E1", "=\"a\"+1"},
                                                  {"F1", "=MID(\"a\";0;1)"}},
                                                 {{"B1", "0.00%"}}}});
    ShapingOptions shaping;
    // ValuesOnly replaces each formula with its result and keeps the cell's format. The run uses
    // default JoinOptions apart from the shaping.
    shaping.ValuesOnly = true;
    list_.Append(path);
    UnoOfficeSuite suite(TestSession());

    const JoinResult result =
        JoinRun(suite, window_, report_, JoinOptions{.Shaping = &shaping}).Run();

    const auto document = UnoObjectOf(result.TargetDocument);
    ASSERT_TRUE(document.is());
    // B1's =A1*2 becomes the value 1 and shows 100.00% in its kept format. Error results are kept
    // as formulas that are just the error. MID with a start of 0 has no such constant, so it keeps
    // its own formula and shows Err:502.
    EXPECT_EQ(SheetContents(document),
              (Rows{{"0.5", "1", "=#DIV/0!", "=#N/A", "=#VALUE!", "=MID(\"a\";0;1)"}}));
    QStringList shown;
    for (const char* at : {"B1", "C1", "D1", "E1", "F1"}) shown << TextAt(document, at);
    EXPECT_EQ(shown, QStringList({"100.00%", "#DIV/0!", "#N/A", "#VALUE!", "Err:502"}));
    CloseDocument(document);
}

TEST_F(JoinOnLibreOffice, FormulasLeadWhereTheCellsTheyNameLandedOrKeepTheirValues) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"Main", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    // A click on another sheet makes $Data.A2; typed by hand, Data.A1. Below the block, A10 is
    // empty in its file and another block's in the joined sheet.
    const QString input = Write("input.ods", {{"Main",
                                               {{"A1", "x"},
                                                {"A2", "7"},
                                                {"B1", "=$Data.A2"},
                                                {"B2", "=Data.A1"},
                                                {"C1", "=$A$2"},
                                                {"D1", "=SUM(A:A)"},
                                                {"E1", "=A2*2"},
                                                {"F1", "=A10+1"}}},
                                              {"Data", {{"A1", "5"}, {"A2", "10"}}}});
    struct Case {
        const char* Sheets;
        std::vector<std::pair<QString, QString>> FormulaAndText;  // by address
        QString Reported;
    };
    const Case cases[] = {
        // Main lands on rows 4 and 5, Data on rows 6 and 7.
        {"1-2",
         {{"B4", "=A7|10"},
          {"B5", "=A6|5"},
          {"C4", "=$A$5|7"},
          {"D4", "=SUM(A$4:A$5)|7"},
          {"E4", "=A5*2|14"},
          {"F4", "1|1"}},
         "Sheet \"Main\" of " + input +
             " was joined, but 1 of its formulas names cells that were not joined: it keeps the "
             "value it showed"},
        // Without Data, what its cells showed stays.
        {"Main",
         {{"B4", "10|10"}, {"B5", "5|5"}, {"D4", "=SUM(A$4:A$5)|7"}, {"F4", "1|1"}},
         "Sheet \"Main\" of " + input +
             " was joined, but 3 of its formulas name cells that were not joined: they keep the "
             "values they showed"},
    };
    for (const Case& c : cases) {
        for (const bool byMover : {false, true}) {
            SCOPED_TRACE(std::string(c.Sheets) +
                         (byMover ? " by the sheet mover" : " by the cursor"));
            const auto document = JoinSheets(suite, {first, input}, byMover, c.Sheets);
            ASSERT_TRUE(document.is());
            for (const auto& [address, expected] : c.FormulaAndText) {
                EXPECT_EQ(FormulaAt(document, address) + "|" + TextAt(document, address), expected)
                    << address.toStdString();
            }
            CloseDocument(document);
            ASSERT_EQ(report_.Reports.size(), 1u);
            EXPECT_EQ(report_.Reports[0].Description, c.Reported);
        }
    }
}

TEST_F(JoinOnLibreOffice, EachBlockUsesTheNamesOfItsOwnFile) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    // Both files call their rate Rate; pasted, the second file's formulas would use the first
    // file's.
    const QString first =
        Write("first.ods",
              {{.Name = "Main",
                .Cells = {{"A1", "10"}, {"B1", "=A1*Rate"}, {"C1", "5"}, {"A2", "x"}, {"A3", "y"}},
                .Names = {{"Rate", "$Main.$C$1"}}}});
    const QString second = Write("second.ods", {{.Name = "Main",
                                                 .Cells = {{"A1", "10"},
                                                           {"B1", "=A1*Rate"},
                                                           {"C1", "2"},
                                                           {"D1", "=A1*Tax"},
                                                           {"E1", "=Far+1"},
                                                           {"F1", "=SUM(Column)"}},
                                                 .Names = {{"Rate", "$Main.$C$1"},
                                                           {"Tax", "0.1"},
                                                           {"Far", "$Data.$A$1"},
                                                           {"Column", "$Main.$A$1:$A$1"}}},
                                                {"Data", {{"A1", "3"}}}});
    // The first file's block is rows 1 to 3, the second's Main row 4 and Data row 5. The
    // name's own expression stands in its place, and stays live.
    const std::vector<RoadCase> cases = {
        {"1-2",
         {{"B1", "50"}, {"B4", "20|=A4*($C$4)"}, {"D4", "1"}, {"E4", "4"}, {"F4", "10"}},
         {}},
        // Without Data, the formula naming its cell keeps the value it showed.
        {"Main",
         {{"B1", "50"}, {"B4", "20|=A4*($C$4)"}, {"E4", "4"}},
         {"Sheet \"Main\" of " + second +
          " was joined, but 1 of its formulas names cells that were not joined: it keeps the "
          "value it showed"}},
    };
    // For B4 both the shown text and the formula are compared, so a name swapped for the first
    // file's Rate would show. Other cells compare shown text only.
    CheckOnBothRoads(suite, {first, second}, cases, [](const auto& document, const QString& at) {
        return at == "B4" ? TextAt(document, at) + "|" + FormulaAt(document, at)
                          : TextAt(document, at);
    });
}

TEST_F(JoinOnLibreOffice, ConditionalFormatsAndValidityListsTestTheCellsTheyTestedInTheirFile) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"Main", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    // A fixed cell of the block, a cell beside, a cell of another sheet, and a list on another
    // sheet.
    const QString input =
        Write("input.ods",
              {{.Name = "Main",
                .Cells = {{"A1", "5"}, {"B1", "b"}, {"C1", "1"}},
                .Conditions = {{"A1", "$C$1=1"}, {"B1", "B1=\"b\""}, {"C1", "$Lists.$A$1=\"a\""}},
                .Lists = {{"B1", "$Lists.$A$1:$A$3"}}},
               {"Lists", {{"A1", "a"}, {"A2", "b"}, {"A3", "c"}}}});
    // Main lands on row 4, Lists on rows 5 to 7.
    const std::vector<RoadCase> cases = {
        {"1-2", {{"A4", "$C$4=1|"}, {"B4", "B4=\"b\"|$A$5:$A$7"}, {"C4", "$A$5=\"a\"|"}}, {}},
        // Without Lists, its list's values stay; the condition naming its cell cannot.
        {"Main",
         {{"A4", "$C$4=1|"}, {"B4", "B4=\"b\"|\"a\";\"b\";\"c\""}, {"C4", "|"}},
         {"Sheet \"Main\" of " + input +
          " was joined, but 1 of its cells lost a conditional format or validity check that "
          "names cells that were not joined"}},
    };
    CheckOnBothRoads(suite, {first, input}, cases, RulesAt);
}

TEST_F(JoinOnLibreOffice, LogicalResultsOfAWorkbookShowAsTrueAndFalse) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"Main", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    // Opened, such a workbook leaves the look of its formulas' results to the suite.
    const QString workbook = Write("logical.xlsx", {{"S",
                                                     {{"A1", "5"},
                                                      {"B1", "=A1>0"},
                                                      {"C1", "=TRUE()"},
                                                      {"D1", "=ISBLANK(A1)"},
                                                      {"E1", "=A1+1"},
                                                      {"F1", "=IF(A1>0;7;8)"}}}});
    const std::vector<RoadCase> cases = {
        {"1", {{"B4", "TRUE"}, {"C4", "TRUE"}, {"D4", "FALSE"}, {"E4", "6"}, {"F4", "7"}}, {}},
    };
    CheckOnBothRoads(suite, {first, workbook}, cases, TextAt);
}

TEST_F(JoinOnLibreOffice, AHiddenSheetIsJoinedWithItsOwnCells) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"Main", {{"A1", "1"}}}});
    const QString input =
        Write("input.ods",
              {{"Shown", {{"A1", "shown"}}},
               {.Name = "Hidden", .Cells = {{"A1", "hidden"}, {"B2", "=A1&\"!\""}}, .Hidden = true},
               {"Last", {{"A1", "last"}}}});
    // The hidden sheet's block spans rows 3 and 4 because of B2, so A4 is empty and Last lands on
    // A5.
    const QStringList expected = {"1", "shown", "hidden", "", "last"};
    const auto firstColumn = [](const auto& document) {
        QStringList column;
        for (const char* at : {"A1", "A2", "A3", "A4", "A5"}) column << TextAt(document, at);
        return column;
    };
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");
        const auto document =
            UnoObjectOf(JoinUnwatched(suite, {first, input}, byMover).TargetDocument);
        ASSERT_TRUE(document.is());
        EXPECT_EQ(firstColumn(document), expected);
        // B2's =A1&"!" moves with the block to B4, now naming A3, and still shows the hidden
        // sheet's own text.
        EXPECT_EQ(FormulaAt(document, "B4") + "|" + TextAt(document, "B4"), "=A3&\"!\"|hidden!");
        // The copy it was taken from is gone.
        EXPECT_EQ(SheetCount(document), 1);
        CloseDocument(document);
        EXPECT_TRUE(report_.Reports.empty());
    }
    // The desktop's road, with windows.
    const auto document = JoinToDocument({first, input});
    ASSERT_TRUE(document.is());
    EXPECT_EQ(firstColumn(document), expected);
    EXPECT_EQ(SheetCount(document), 1);
    CloseDocument(document);
}

TEST_F(JoinOnLibreOffice, FilteredSheetsJoinEveryRowAndRowsHiddenByHandStayHidden) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"S", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    const QString filtered = Path("filtered.ods");
    // The filter shows the rows of "a"; the row of "a 5" is hidden by hand.
    WriteSpreadsheet(filtered, {{"Data",
                                 {{"A1", "key"},
                                  {"B1", "value"},
                                  {"A2", "a"},
                                  {"B2", "1"},
                                  {"A3", "b"},
                                  {"B3", "2"},
                                  {"A4", "a"},
                                  {"B4", "3"},
                                  {"A5", "b"},
                                  {"B5", "4"},
                                  {"A6", "a"},
                                  {"B6", "5"},
                                  {"A7", "c"},
                                  {"B7", "6"}},
                                 {},
                                 {},
                                 {},
                                 "A1:B7",
                                 "a",
                                 {6}}});
    const Rows expected = {{"1", ""},  {"2", ""},  {"3", ""},  {"key", "value"}, {"a", "1"},
                           {"b", "2"}, {"a", "3"}, {"b", "4"}, {"a", "5"},       {"c", "6"}};
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");

        const JoinResult result = JoinUnwatched(suite, {first, filtered}, byMover);

        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());
        EXPECT_EQ(SheetContents(document), expected);
        // Every row of the filtered sheet is joined, those the filter hid included. Of the first
        // 12 rows, only row 9 is hidden: the file's row 6 moved down by the first file's 3 rows.
        EXPECT_EQ(HiddenRowsOf(document, 12), std::vector<int>{9});
        CloseDocument(document);
        EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    }
}

TEST_F(JoinOnLibreOffice, EachColumnIsAsWideAsItWasAtItsWidest) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString narrow = Path("narrow.ods");
    WriteSpreadsheet(
        narrow,
        {{"S", {{"A1", "a"}, {"B1", "b"}}, {}, {}, {}, {}, {}, {}, {{0, 1000}, {1, 5000}}}});
    const QString wide = Path("wide.ods");
    WriteSpreadsheet(wide, {{"S",
                             {{"A1", "a"}, {"C1", "c"}},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {},
                             {{0, 1500}, {1, 3000}, {2, 8000}}}});
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");

        const JoinResult result = JoinUnwatched(suite, {narrow, wide}, byMover);

        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());
        // The suite keeps widths in its own unit: a hundredth of a millimetre may go.
        const std::vector<int> widths = ColumnWidthsOf(document, 3);
        // Per column, the larger width of the two files: A is max(1000, 1500) = 1500, B is
        // max(5000, 3000) = 5000, and C is 8000, which only the wide file has.
        const std::vector<int> widest = {1500, 5000, 8000};
        for (std::size_t c = 0; c < widest.size(); ++c)
            EXPECT_NEAR(widths[c], widest[c], 2) << "column " << c;
        CloseDocument(document);
    }
}

TEST_F(JoinOnLibreOffice, DatesOfA1904WorkbookShowAsInTheirFile) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString first = Write("first.ods", {{"S", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    const QString dates = Path("1904.xlsx");
    WriteSpreadsheet(
        dates,
        {{"S",
          {{"A1", "2024-01-15"},
           {"B1", "=A1+1"},
           {"C1", "=DATE(2024;1;15)"},
           {"D1", "12:30"},
           {"E1", "7"}},
          {{"A1", "YYYY-MM-DD"}, {"B1", "YYYY-MM-DD"}, {"C1", "YYYY-MM-DD"}, {"D1", "HH:MM"}}}},
        {}, {}, true);
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");

        const JoinResult result = JoinUnwatched(suite, {first, dates}, byMover);

        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());
        const QStringList shown = {TextAt(document, "A4"), TextAt(document, "B4"),
                                   TextAt(document, "C4"), TextAt(document, "D4"),
                                   TextAt(document, "E4")};
        // B1 is the date plus one day, so it shows 2024-01-16. The time and the plain 7 pass
        // through unchanged.
        EXPECT_EQ(shown, (QStringList{"2024-01-15", "2024-01-16", "2024-01-15", "12:30", "7"}));
        CloseDocument(document);
        EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    }
}

TEST_F(JoinOnLibreOffice, ChartsAndPicturesLeftBehindAreReported) {
    UnoOfficeSuite suite(TestSession());
    ASSERT_TRUE(suite.HasSheetMover()) << "the sheet mover did not load";
    const QString charted = Path("charted.ods");
    // The comment comes with its cell; the chart stays behind.
    WriteSpreadsheet(charted, {{"Sales",
                                {{"A1", "month"}, {"B1", "sold"}, {"A2", "jan"}, {"B2", "4"}},
                                {},
                                {},
                                {},
                                {},
                                {},
                                {},
                                {},
                                "A1:B2",
                                {{"B2", "counted by hand"}}}});
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "by the sheet mover" : "by the cursor");

        const JoinResult result = JoinUnwatched(suite, {charted}, byMover);

        CloseDocument(UnoObjectOf(result.TargetDocument));
        ASSERT_EQ(report_.Reports.size(), 1u);
        EXPECT_EQ(report_.Reports[0].Description,
                  "Sheet \"Sales\" of " + charted +
                      " was joined without the chart or picture on it: a copy of cells leaves "
                      "drawings behind");
        // Leaving the chart behind is reported, but the input still counts as joined.
        ASSERT_EQ(result.Inputs.size(), 1u);
        EXPECT_EQ(result.Inputs[0].Result, InputOutcome::Status::Joined);
    }
}

TEST_F(JoinOnLibreOffice, DrawingsOfALaterBlockDoNotLandOnTheFirst) {
    const QString first = Write("first.ods", {{"S", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}}});
    const QString charted = Path("charted.ods");
    WriteSpreadsheet(charted,
                     {{.Name = "Sales",
                       .Cells = {{"A1", "month"}, {"B1", "sold"}, {"A2", "jan"}, {"B2", "4"}},
                       .Chart = "A1:B2"}});
    const auto document = JoinToDocument({first, charted});
    ASSERT_TRUE(document.is());
    // Takes the draw page of the joined document's first and only sheet. UNO_QUERY_THROW throws,
    // failing the test, if an interface is missing.
    const css::uno::Reference<css::container::XIndexAccess> page(
        css::uno::Reference<css::drawing::XDrawPagesSupplier>(document, css::uno::UNO_QUERY_THROW)
            ->getDrawPages()
            ->getByIndex(0),
        css::uno::UNO_QUERY_THROW);
    // No drawing is on the page: the later file's chart did not land on the first block's sheet.
    EXPECT_EQ(page->getCount(), 0);
    CloseDocument(document);
}

TEST_F(JoinOnLibreOffice, ReferencesToOtherFilesKeepTheirCellAndValue) {
    const QString source = Write("rates.ods", {{"Rates", {{"B1", "1.5"}, {"B2", "2.5"}}}});
    const QString sourceUrl = QString::fromLatin1(QUrl::fromLocalFile(source).toEncoded());
    const QString first = Write("first.ods", {{"S", {{"A1", "one"}, {"A2", "two"}}}});
    // Each formula refers to a cell of rates.ods by URL. One uses a relative cell and one an
    // absolute cell.
    const QString linked = Write("linked.ods", {{"S",
                                                 {{"A1", "='" + sourceUrl + "'#$Rates.B1"},
                                                  {"B1", "=A1*2"},
                                                  {"A2", "='" + sourceUrl + "'#$Rates.$B$2"}}}});
    // The values come from what the joined file holds, not from the file it refers to.
    ASSERT_TRUE(QFile::remove(source));

    const auto document = JoinToDocument({first, linked});
    ASSERT_TRUE(document.is());

    // The linked file's rows land on rows 3 and 4. The references keep their URL and cell as
    // written, and B1's =A1*2 moves down to =A3*2.
    EXPECT_EQ(FormulaAt(document, "A3"), "='" + sourceUrl + "'#$Rates.B1");
    EXPECT_EQ(TextAt(document, "A3"), "1.5");
    EXPECT_EQ(FormulaAt(document, "B3"), "=A3*2");
    EXPECT_EQ(TextAt(document, "B3"), "3");
    EXPECT_EQ(FormulaAt(document, "A4"), "='" + sourceUrl + "'#$Rates.$B$2");
    EXPECT_EQ(TextAt(document, "A4"), "2.5");
    CloseDocument(document);
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
}

TEST_F(JoinOnLibreOffice, AReferenceToAFileWhoseValuesTheInputKeepsNoCopyOfKeepsItsValue) {
    const QString rates = Write("rates.ods", {{"Rates", {{"B1", "42"}}}});
    const QString ratesUrl = QString::fromLatin1(QUrl::fromLocalFile(rates).toEncoded());
    // The formula's last result, and no copy of the file's values (the table of them that
    // LibreOffice writes is taken out), as a file saved without calculating holds them.
    const QString linked = Path("linked.fods");
    WriteSpreadsheet(linked, {{"S", {{"A1", "='" + ratesUrl + "'#$Rates.B1"}}}});
    QFile file(linked);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    const qsizetype copies = text.size();
    // In a flat .fods file the suite keeps its copy of a referred file's values as a table named
    // with an XML-escaped quote and the file URL. The expression removes every such table, across
    // line breaks.
    text.remove(QRegularExpression("<table:table table:name=\"&apos;file:[^>]*>.*?</table:table>",
                                   QRegularExpression::DotMatchesEverythingOption));
    // If the text did not shrink, nothing was removed and the case would not test what it claims.
    ASSERT_LT(text.size(), copies) << "no copy of the file's values to take out";
    // Saved without calculating, it shows what it last calculated, which opening it keeps.
    text.replace("config:name=\"AutoCalculate\" config:type=\"boolean\">true<",
                 "config:name=\"AutoCalculate\" config:type=\"boolean\">false<");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    UnoOfficeSuite suite(TestSession());
    const auto document = UnoObjectOf(JoinUnwatched(suite, {linked}, false).TargetDocument);
    ASSERT_TRUE(document.is());

    // The formula is replaced by its last result, so the formula read back is the plain value 42.
    EXPECT_EQ(FormulaAt(document, "A1") + "|" + TextAt(document, "A1"), "42|42");
    CloseDocument(document);
    ASSERT_EQ(report_.Reports.size(), 1u);
    EXPECT_TRUE(report_.Reports[0].Description.contains(
        "1 of its formulas refer to other files of which it keeps no copy of the values: they "
        "keep the values they showed"))
        << report_.Reports[0].Description;
}

TEST_F(JoinOnLibreOffice, NothingIsFetchedFromTheNetwork) {
    LoopbackServer server;
    const QString far = Write("far.ods", {{"Sheet1", {{"A1", "42"}}}});
    QFile farFile(far);
    ASSERT_TRUE(farFile.open(QIODevice::ReadOnly));
    server.Serve("far.ods", farFile.readAll());
    const QString near = Write("near.ods", {{"Sheet1", {{"A1", "7"}}}});
    // The server counts requests. Building this fixture calculates the formulas, which fetch from
    // the server, so the file saves their results.
    const QString web =
        Write("web.ods", {{"S",
                           {{"A1", "=WEBSERVICE(\"" + server.Url("rate") + "\")"},
                            {"B1", "=A1&\"!\""},
                            {"C1", "='" + server.Url("far.ods") + "'#$Sheet1.A1"},
                            // Made to lead where the cells they name landed, and calculated.
                            // They name cells of another sheet: calculated where they landed,
                            // they would fetch with the rest, so they keep their values.
                            {"D1", "=$Other.A1"},
                            {"E1", "=$Other.B1"},
                            // A file on this computer: put back, it would need calculating.
                            {"F1", "='" + QUrl::fromLocalFile(near).toString() + "'#$Sheet1.A1"}}},
                          {"Other", {{"A1", "5"}, {"B1", "=$S.A1&\"?\""}}}});
    // The fixture must have fetched at least once, or the values the test expects were never
    // saved. Resetting the count leaves only the join's own fetches to be counted.
    ASSERT_GT(server.Requests(), 0) << "the fixture's formulas did not reach the server";
    server.ResetCount();

    const auto document = JoinToDocument({web});
    ASSERT_TRUE(document.is());

    // A1 and B1 show the values saved in the file, since the join fetched nothing.
    EXPECT_EQ(TextAt(document, "A1"), "fresh");
    EXPECT_EQ(TextAt(document, "B1"), "fresh!");
    // D1 and E1 name cells of the Other sheet. Calculated where they landed, E1 would fetch
    // through S's A1, so both keep their values, and the formula read back is the value itself.
    EXPECT_EQ(FormulaAt(document, "D1") + "|" + TextAt(document, "D1"), "5|5");
    EXPECT_EQ(FormulaAt(document, "E1") + "|" + TextAt(document, "E1"), "fresh?|fresh?");
    // The reference to a document elsewhere keeps its formula; its value would take a fetch,
    // and the user is told so.
    EXPECT_EQ(FormulaAt(document, "C1"), "='" + server.Url("far.ods") + "'#$Sheet1.A1");
    EXPECT_EQ(FormulaAt(document, "F1") + "|" + TextAt(document, "F1"), "7|7");
    CloseDocument(document);
    // No request reached the server during the join or the close.
    EXPECT_EQ(server.Requests(), 0);
    // Three reports, all at step 128. The first combines the documents on other computers with the
    // formulas that keep their values.
    ASSERT_EQ(report_.Steps(), (std::vector<int>{128, 128, 128}));
    EXPECT_TRUE(report_.Reports[0].Description.contains("documents on other computers"))
        << report_.Reports[0].Description;
    EXPECT_TRUE(report_.Reports[0].Description.contains(
        "1 of its formulas that refer to other files keep the values they showed: calculating "
        "them would fetch data from other computers"))
        << report_.Reports[0].Description;
    EXPECT_TRUE(report_.Reports[1].Description.endsWith(
        "\"S\" of " + web +
        " was joined, but 2 of its formulas that name other cells of its file keep the values "
        "they showed: calculating them would fetch data from other computers"))
        << report_.Reports[1].Description;
    // The user is told why the document does not calculate by itself.
    const QStringList notices = log_.filter("notice ");
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices[0].contains("AutoCalculate")) << notices[0];
}

namespace {
// Kills, as a crash would, every process listening on the pipe.
void KillSuiteOnPipe(const QString& pipeName) {
    // Matches the pipe part of the suite's command line. SIGKILL cannot be caught, so the suite
    // gets no chance to clean up, as in a crash.
    for (const int pid : ProcessesWhoseCommandLineHolds("name=" + pipeName + ";"))
        kill(pid, SIGKILL);
}
}  // namespace

TEST_F(JoinOnLibreOffice, SuiteThatGoesAwayMidRunEndsTheRunWithOneReport) {
    const QString a = Write("a.ods", {{"S", {{"A1", "a"}}}});
    const QString b = Write("b.ods", {{"S", {{"A1", "b"}}}});
    // Each round starts its own private headless suite. The profile folder is kept between rounds,
    // while the pipe name changes.
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.ProfileFolder = folder_.filePath("profile");
    settings.ProfileKept = true;
    // The suite dies at a different moment of the work on the first file each round, so that a
    // write to the dead connection is among them.
    for (int round = 1; round <= 8; ++round) {
        list_.Clear();
        for (const QString& p : {a, b, b}) list_.Append(p);
        report_.Reports.clear();
        log_.clear();
        // A pipe name holding the process id and the round, so a suite left over from another
        // round or another test cannot match the kill.
        settings.PipeName =
            PrivatePipeName(QStringLiteral("tessaly-crash-test-%1-%2").arg(getpid()).arg(round));
        auto session = std::make_shared<UnoSession>(settings);
        UnoOfficeSuite suite(session);
        session->Context();
        window_.OnYield = [&] {
            // Between the file's first steps and its sheet.
            if (log_.count("yield") == 2) {
                // usleep takes microseconds, so 1000 × round is round milliseconds.
                if (round % 2 == 0) QThread::usleep(1000 * round);
                KillSuiteOnPipe(settings.PipeName);
            }
        };

        const JoinResult result = JoinRun(suite, window_, report_).Run();

        // A dead suite ends the run with one report, not one per remaining file.
        ASSERT_EQ(report_.Steps(), std::vector<int>{128}) << "round " << round;
        const QString& text = report_.Reports[0].Description;
        EXPECT_TRUE(text.contains("gone away") || text.contains("did not answer")) << text;
        // The report names every input not joined, in list order, the half-done a.ods included.
        EXPECT_TRUE(text.contains("a.ods, b.ods, b.ods")) << text;
        EXPECT_TRUE(result.Ended);
        // No notice at all: the run never reached "Done.".
        EXPECT_TRUE(log_.filter("notice").isEmpty());
        window_.OnYield = nullptr;
        session->Shutdown();
        // Shutdown must leave no process behind on the round's pipe, even though the suite was
        // killed.
        EXPECT_TRUE(ProcessesWhoseCommandLineHolds("name=" + settings.PipeName + ";").isEmpty());
    }
}

TEST_F(JoinOnLibreOffice, TheSuiteKeepsNothingOfAFinishedRunAlive) {
    list_.Append(Write("a.ods", {{"S", {{"A1", "a"}}}}));
    // One suite for the whole program, as the window has.
    UnoOfficeSuite suite(TestSession());
    // A weak reference does not keep the view alive. It empties once every strong reference to the
    // view is gone.
    css::uno::WeakReference<css::frame::XController> view;
    {
        const JoinResult result = JoinRun(suite, window_, report_).Run();
        const auto document = UnoObjectOf(result.TargetDocument);
        ASSERT_TRUE(document.is());
        view = css::uno::Reference<css::frame::XModel>(document, css::uno::UNO_QUERY_THROW)
                   ->getCurrentController();
        ASSERT_TRUE(view.get().is());
        CloseDocument(document);
    }

    // Once the suite has heard of the last reference going, the closed document's view is gone.
    bool gone = false;
    // Waits up to 100 × 50 ms, five seconds, for the suite to let the view go.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = !view.get().is();
        if (!gone) QThread::msleep(50);
    }
    EXPECT_TRUE(gone);
}

TEST_F(JoinOnLibreOffice, ClosingTheJoinedDocumentMidRunEndsTheRunWithOneReport) {
    const QString a = Write("a.ods", {{"S", {{"A1", "a"}}}, {"T", {{"A1", "a2"}}}});
    const QString b = Write("b.ods", {{"S", {{"A1", "b"}}}});
    for (const QString& p : {a, b, b}) list_.Append(p);
    UnoOfficeSuite suite(TestSession());
    JoinRun run(suite, window_, report_);
    window_.OnYield = [&] {
        // Before the first file's second sheet, the user closes the joined document: the only
        // new document in the suite.
        if (log_.count("yield") == 3) CloseNewDocuments();
    };

    const JoinResult result = run.Run();

    ASSERT_EQ(report_.Steps(), std::vector<int>{128});
    EXPECT_TRUE(report_.Reports[0].Description.contains("joined document was closed"))
        << report_.Reports[0].Description;
    EXPECT_TRUE(result.Ended);
    // Every input counts as not joined, a.ods included, though its first sheet was already
    // written.
    EXPECT_EQ(result.NotJoined(), (QStringList{a, b, b}));
    // The file being joined was closed too.
    EXPECT_TRUE(OpenDocumentUrls().isEmpty()) << OpenDocumentUrls().join(' ').toStdString();
}

TEST_F(JoinOnLibreOffice, SuiteWithWindowsNeverStopsToAsk) {
    // In a suite that shows windows, opening a missing, locked or damaged file would put up a
    // box and wait for a person. The run must report such files and go on.
    if (qgetenv("DISPLAY").isEmpty())
        GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});
    const QString locked = Path("locked.ods");
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "pw");
    WriteTruncatedCopy(good, Path("damaged.ods"));
    // good.ods is joined twice, around the three files that fail, so the run must go on after each
    // failure.
    for (const QString& p : {good, locked, Path("damaged.ods"), Path("missing.ods"), good})
        list_.Append(p);

    // A suite of the user's kind, with windows, but in a home of its own.
    const QByteArray home = qgetenv("HOME");
    // The user-kind suite takes its profile from HOME, so pointing HOME into the test folder keeps
    // the real profile untouched.
    qputenv("HOME", folder_.filePath("home").toLocal8Bit());
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::UserSuite;
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-visible-test-%1").arg(getpid()));
    auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);
    const JoinResult result = JoinRun(suite, window_, report_).Run();
    // HOME is restored before any assertion, so a failing ASSERT cannot leave it pointing at the
    // test folder.
    qputenv("HOME", home);

    // One report per bad file, in input order: the password, the damage, then the missing file.
    ASSERT_EQ(report_.Steps(), (std::vector<int>{128, 128, 128}));
    EXPECT_TRUE(report_.Reports[0].Description.contains("password"))
        << report_.Reports[0].Description;
    EXPECT_TRUE(report_.Reports[1].Description.contains("damaged"))
        << report_.Reports[1].Description;
    EXPECT_TRUE(report_.Reports[2].Description.contains("File not found"))
        << report_.Reports[2].Description;
    // The two good files give 2 sheets and 2 rows, and the summary names only the three that
    // failed.
    EXPECT_EQ(log_.last(),
              "notice Done.\n2 of 5 files joined, 3 failed, 0 skipped (2 sheets, 2 rows). Failed: "
              "locked.ods, damaged.ods, missing.ods.");
    const auto document = UnoObjectOf(result.TargetDocument);
    ASSERT_TRUE(document.is());
    EXPECT_EQ(SheetContents(document), (Rows{{"kept"}, {"kept"}}));
    CloseDocument(document);
    // The files it opened are not among the user's recent documents.
    EXPECT_TRUE(RecentDocuments(*session).filter(folder_.path()).isEmpty())
        << RecentDocuments(*session).join(' ').toStdString();
    // Started for this test and now showing nothing: it is ended, and given the time to go
    // by itself, so that it takes its pipes with it.
    session->Shutdown();
    // Waits up to 200 × 50 ms, ten seconds, for the suite's processes to end by themselves.
    for (int i = 0;
         i < 200 && !ProcessesWhoseCommandLineHolds("name=" + settings.PipeName + ";").isEmpty();
         ++i) {
        QThread::msleep(50);
    }
    // Any process still on the pipe after the wait is killed, so the next test starts without it.
    KillSuiteOnPipe(settings.PipeName);
}
