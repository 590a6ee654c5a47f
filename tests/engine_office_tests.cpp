// The join run against a real headless LibreOffice, on small documents written by the tests.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "JoinRun.h"
#include "OfficeFixtures.h"
#include "Recorders.h"
#include "UnoOfficeSuite.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Rows = std::vector<QStringList>;

// Each test gets a fresh temporary folder, an empty input list and a recording window and report.
// Join fills list_ and leaves the sheet names and C2's number format of the result in the fields
// below for the checks.
class RealJoin : public testing::Test {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }

    QString Write(const QString& name, const std::vector<SheetSpec>& sheets) {
        const QString path = Path(name);
        WriteSpreadsheet(path, sheets);
        return path;
    }

    // Joins the paths as the desktop does, with windows not hidden; returns the first
    // sheet of the result and closes it.
    Rows Join(const QStringList& paths) {
        // The window is built on list_, so the run takes these paths in the given order, repeats
        // included.
        for (const QString& p : paths) list_.Append(p);
        UnoOfficeSuite suite(TestSession());
        JoinRun run(suite, window_, report_);
        const JoinResult result = run.Run();
        // The joined document is read in full before CloseDocument: its rows, its sheet names and
        // C2's format. The tests check it only after it is closed.
        const auto document = UnoObjectOf(result.TargetDocument);
        if (!document.is()) {
            ADD_FAILURE() << "no joined document";
            return {};
        }
        const Rows rows = SheetContents(document);
        sheetNames_ = SheetNames(document);
        formatOfC2_ = FormatCodeAt(document, "C2");
        CloseDocument(document);
        return rows;
    }

    QTemporaryDir folder_;
    InputList list_;
    QStringList log_;
    // Declared after list_ and log_, since members are built in declaration order and the window
    // takes references to both.
    RecordingJoinWindow window_{list_, log_};
    RecordingReport report_;
    QStringList sheetNames_;
    QString formatOfC2_;
};

}  // namespace

TEST_F(RealJoin, OneFileOfOneSheetLandsAtA1) {
    const QString path = Write("one.ods", {{"Sales", {{"A1", "Region"}, {"B1", "Units"}, {"A2", "North"}, {"B2", "12"}}}});

    const Rows rows = Join({path});

    EXPECT_EQ(rows, (Rows{{"Region", "Units"}, {"North", "12"}}));
    EXPECT_TRUE(report_.Reports.empty());
    EXPECT_EQ(sheetNames_, QStringList{"Sheet1"});
    EXPECT_TRUE(log_.contains("progress 100"));
    EXPECT_TRUE(log_.contains("text Processing: one.ods"));
    EXPECT_EQ(log_.last(), "notice Done.");
}

// Each sheet's block runs from A1 to its last used cell, so blocks of 2, 2, 1 and 2 rows give 7.
// Every row is as wide as the widest block, which reaches column C in 2.2.
TEST_F(RealJoin, TwoFilesOfTwoSheetsGiveFourBlocksInOrderWithoutGaps) {
    const QString first = Write("first.ods", {{"A", {{"A1", "1.1 top"}, {"B2", "1.1 end"}}},
                                              {"B", {{"A1", "1.2 top"}, {"A2", "1.2 end"}}}});
    const QString second = Write("second.ods", {{"A", {{"A1", "2.1 only"}}},
                                                {"B", {{"A1", "2.2 top"}, {"C2", "2.2 end"}}}});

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

TEST_F(RealJoin, BlocksStartAtA1AndAnEmptySheetAddsNoRow) {
    // C5 alone makes a block of five rows and three columns.
    const QString path = Write("offset.ods", {{"Offset", {{"C5", "at C5"}}},
                                              {"Empty", {}},
                                              {"Last", {{"A1", "last"}}}});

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

TEST_F(RealJoin, FormulasAndNumberFormatsSurvive) {
    const QString path = Write("formulas.ods", {{"Sheet", {{"A1", "10"}, {"B1", "=A1*2"}, {"C1", "0.25"}},
                                                 {{"C1", "0.00%"}}}});

    // The same file is joined twice. Its formula, pasted one row lower, reads =A2*2, and C2, the
    // second copy of C1, must keep the percent format.
    const Rows rows = Join({path, path});

    EXPECT_EQ(rows, (Rows{{"10", "=A1*2", "0.25"}, {"10", "=A2*2", "0.25"}}));
    EXPECT_EQ(formatOfC2_, "0.00%");
}

TEST_F(RealJoin, FileNamesThatNeedEscapingJoin) {
    QStringList paths;
    Rows expected;
    // The names hold a space, '#', '%', '?' and non-ASCII letters; every file must land in its own
    // row holding its name.
    for (const QString& name : {"Q1 sales.ods", "#2.ods", "100%.ods", "what?.ods", "Übersicht Straße.ods"}) {
        paths << Write(name, {{"S", {{"A1", name}}}});
        expected.push_back({name});
    }

    EXPECT_EQ(Join(paths), expected);
    // gtest builds the message only when the check fails, that is, when Reports has an entry, so
    // Reports[0] is never read on an empty list.
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description.toStdString();
}

TEST_F(RealJoin, TextFilesAndFilesLockedBySomeoneElseJoin) {
    QFile csv(Path("figures.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("name,units\nNorth,12\n");
    csv.close();
    const QString shared = Write("shared.ods", {{"S", {{"A1", "shared"}}}});
    QFile lock(Path(".~lock.shared.ods#"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("Someone Else,otherhost,someone,01.12.2026 09:00,file:///home/someone/.config/libreoffice/4;");
    lock.close();

    // The CSV gives two columns, so the shared file's row is padded with one empty cell. The lock
    // file written by someone else must still be there after the run.
    const Rows rows = Join({Path("figures.csv"), shared});

    EXPECT_EQ(rows, (Rows{{"name", "units"}, {"North", "12"}, {"shared", ""}}));
    EXPECT_TRUE(report_.Reports.empty()) << report_.Reports[0].Description;
    EXPECT_TRUE(QFile::exists(Path(".~lock.shared.ods#")));
}

TEST_F(RealJoin, FilesThatCannotBeJoinedAreReportedAndSkipped) {
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});
    const QString locked = Path("locked.ods");
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "pass word");
    QFile text(Path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    QFile garbage(Path("garbage.ods"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The file starts as a zip archive does, as an .ods file is one, but the rest is not.
    garbage.write(QByteArray("PK\x03\x04", 4) + QByteArray(300, '\x7f'));
    garbage.close();
    WriteTruncatedCopy(good, Path("truncated.ods"));

    // Five files that cannot be opened come before the good one. Each gives one report, in list
    // order, so the missing file's report comes first.
    const Rows rows = Join({Path("missing.ods"), Path("notes.txt"), Path("garbage.ods"), locked,
                            Path("truncated.ods"), good});

    EXPECT_EQ(rows, (Rows{{"kept"}}));
    ASSERT_EQ(report_.Steps(), (std::vector<int>(5, 128)));
    for (const ShownReport& r : report_.Reports) {
        EXPECT_EQ(r.Location, "in Tessaly2021/08/31.Form1.PushButton2_Click ");
        EXPECT_FALSE(r.Description.isEmpty());
    }
    EXPECT_TRUE(report_.Reports[0].Description.contains("File not found"));
    EXPECT_EQ(log_.last(), "notice Done.");
}

// deep.ods fills rows down to 1048000, and the 1000 rows of more.ods below it do not fit in the
// sheet. So more.ods is reported, and the result keeps deep's rows only.
TEST_F(RealJoin, BlockPastTheLastRowIsReportedNotLost) {
    const QString deep = Write("deep.ods", {{"S", {{"A1", "top"}, {"A1048000", "bottom"}}}});
    const QString more = Write("more.ods", {{"S", {{"A1", "a"}, {"A1000", "b"}}}});

    const Rows rows = Join({deep, more});

    ASSERT_EQ(rows.size(), 1048000u);
    EXPECT_EQ(rows.back(), QStringList{"bottom"});
    ASSERT_EQ(report_.Steps(), std::vector<int>{128});
    EXPECT_TRUE(report_.Reports[0].Description.contains("does not fit"));
    EXPECT_EQ(log_.last(), "notice Done.");
}

namespace {
// Kills, as a crash would, every process listening on the pipe.
void KillSuiteOnPipe(const QString& pipeName) {
    // The suite's accept string names the pipe as name=<pipe>; with its semicolon, so pipes whose
    // names only start the same are not hit. SIGKILL leaves the suite no time to clean up.
    for (const int pid : ProcessesWhoseCommandLineHolds("name=" + pipeName + ";")) kill(pid, SIGKILL);
}
}  // namespace

// a, b and b are listed, and once the suite dies mid-run, each of the three gets its own report
// and counts as a failure.
TEST_F(RealJoin, SuiteThatGoesAwayMidRunIsReportedForEveryFileLeft) {
    const QString a = Write("a.ods", {{"S", {{"A1", "a"}}}});
    const QString b = Write("b.ods", {{"S", {{"A1", "b"}}}});
    for (const QString& p : {a, b, b}) list_.Append(p);
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    // A private headless suite runs on a pipe named with this process's id, with a profile in the
    // test folder, so killing it hits no other suite or run.
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-crash-test-%1").arg(getpid()));
    settings.ProfileFolder = folder_.filePath("profile");
    auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);
    int yields = 0;
    // The window's yield hook runs during the join; its second call marks the point to kill at.
    window_.OnYield = [&] {
        // While the first file's sheet is being moved.
        if (++yields == 2) KillSuiteOnPipe(settings.PipeName);
    };

    const JoinResult result = JoinRun(suite, window_, report_).Run();

    ASSERT_EQ(report_.Steps(), (std::vector<int>{128, 128, 128}));
    for (const ShownReport& r : report_.Reports) EXPECT_TRUE(r.Description.contains("gone away")) << r.Description;
    EXPECT_EQ(log_.last(), "notice Done.");
    EXPECT_EQ(result.Failures, 3);
}

TEST_F(RealJoin, SuiteWithWindowsNeverStopsToAsk) {
    // In a suite that shows windows, opening a missing, locked or damaged file would put up a
    // box and wait for a person. The run must report such files and go on.
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs a display (the tests run under xvfb-run)";
    const QString good = Write("good.ods", {{"S", {{"A1", "kept"}}}});
    const QString locked = Path("locked.ods");
    WriteSpreadsheet(locked, {{"S", {{"A1", "secret"}}}}, "pw");
    WriteTruncatedCopy(good, Path("damaged.ods"));
    // Reports follow list order: the locked file, then the damaged one, then the missing one. Both
    // copies of good.ods are joined.
    for (const QString& p : {good, locked, Path("damaged.ods"), Path("missing.ods"), good}) list_.Append(p);

    // A suite of the user's kind, with windows, but in a home of its own.
    const QByteArray home = qgetenv("HOME");
    // HOME points into the test folder while the suite starts and the run goes, so the user's own
    // profile stays untouched; it is set back after.
    qputenv("HOME", folder_.filePath("home").toLocal8Bit());
    SuiteSettings settings;
    settings.SuiteMode = SuiteSettings::Mode::UserSuite;
    settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-visible-test-%1").arg(getpid()));
    auto session = std::make_shared<UnoSession>(settings);
    UnoOfficeSuite suite(session);
    const JoinResult result = JoinRun(suite, window_, report_).Run();
    qputenv("HOME", home);

    ASSERT_EQ(report_.Steps(), (std::vector<int>{128, 128, 128}));
    EXPECT_TRUE(report_.Reports[0].Description.contains("password")) << report_.Reports[0].Description;
    EXPECT_TRUE(report_.Reports[1].Description.contains("damaged")) << report_.Reports[1].Description;
    EXPECT_TRUE(report_.Reports[2].Description.contains("File not found")) << report_.Reports[2].Description;
    EXPECT_EQ(log_.last(), "notice Done.");
    const auto document = UnoObjectOf(result.TargetDocument);
    ASSERT_TRUE(document.is());
    EXPECT_EQ(SheetContents(document), (Rows{{"kept"}, {"kept"}}));
    CloseDocument(document);
    // Started for this test and now showing nothing: it is ended.
    session->Shutdown();
    KillSuiteOnPipe(settings.PipeName);
}
