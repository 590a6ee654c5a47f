/*
 * Tests for the join engine, run against a fake office suite that writes every call it receives
 * into one shared log. Each scenario then compares that log, the recorded error reports and the
 * returned result with what it expects. Rig builds a fresh suite, input list, recording window,
 * report and JoinRun for each test. Its AddFile both lists a path and registers a fake document
 * under that path's file URL, so only files added this way can load. Later tests call the pure
 * helpers directly: placement, sheet names, shaping, sheet selection, text detection, file URLs
 * and stored options.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

#include "engine/BlockPlacement.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "engine/JoinShaping.h"
#include "engine/SheetAppender.h"
#include "engine/StoredShaping.h"
#include "engine/TextImport.h"
#include "tests/support/FakeOfficeSuite.h"
#include "tests/support/Recorders.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A join run on the fake suite, with one shared log of suite calls and window events.
struct Rig {
    // Members are built in declaration order, and suite and window take a reference to log, so log
    // must come first; moving it below them would hand them an unbuilt list.
    QStringList log;
    FakeOfficeSuite suite{log};
    InputList list;
    RecordingJoinWindow window{list, log};
    RecordingReport report;
    // run keeps references to suite, window and report, so it must stay below them; each Rig owns
    // one run, and tests that need other options build a second JoinRun over the same members.
    JoinRun run{suite, window, report};

    // Lists the path and registers its fake document under FileUrlFromPath(path), the same key the
    // run loads by. Each entry of usedAreas is one sheet, in sheet order. The last two numbers are
    // the end column and end row, as the expected getCellRangeByPosition calls show. So {0, 0, 2,
    // 9} is a block three columns wide and ten rows high.
    void AddFile(const QString& path, std::vector<CellRangeAddress> usedAreas) {
        list.Append(path);
        suite.Documents[FileUrlFromPath(path)] = FakeDocument{std::move(usedAreas)};
    }
    QStringList Matching(const QString& prefix) const {
        QStringList found;
        for (const QString& line : log) {
            if (line.startsWith(prefix)) found << line;
        }
        return found;
    }
};

// These two lines recur before many suite calls, so the expected sequences below name them once.
const QString ServiceManager = "CreateObject(com.sun.star.ServiceManager)";
const QString PropertyStruct = "Bridge_GetStruct(com.sun.star.beans.PropertyValue)";

}  // namespace

// Pins the whole call sequence for one file. Any call added, dropped or reordered in the engine
// shows up here first.
TEST(JoinRun, CallsForOneFileOfThreeSheetsInOrder) {
    Rig rig;
    // Three sheets whose used areas end at (column 2, row 9), (0, 0) and (4, 4); the middle one is
    // a single cell.
    rig.AddFile("/data/q1.ods", {{0, 0, 2, 9}, {0, 0, 0, 0}, {0, 0, 4, 4}});

    rig.run.Run();

    // The target is created and its calculation switched off before any file is touched. The file
    // then follows: the progress bar, the file line, the status text, a yield, the busy pointer,
    // then its load.
    QStringList expected = {
        // The target document, its dispatcher and frame.
        ServiceManager,
        "createInstance(com.sun.star.frame.Desktop)",
        ServiceManager,
        PropertyStruct,
        "loadComponentFromURL(private:factory/scalc, _blank, 0, [Hidden=false:bool])",
        "enableAutomaticCalculation(Target, false)",
        "createInstance(com.sun.star.frame.DispatchHelper)",
        "getCurrentController(Target)",
        "getFrame(TargetController)",
        // The file.
        "progress 100",
        "file 1 /data/q1.ods",
        "text Processing: q1.ods (1 of 1)",
        "yield",
        "pointer 11",
        ServiceManager,
        "createInstance(com.sun.star.frame.Desktop)",
        ServiceManager,
        PropertyStruct,
        "loadComponentFromURL(file:///data/q1.ods, _blank, 0, [Hidden=false:bool])",
        "createInstance(com.sun.star.frame.DispatchHelper)",
        "getCurrentController(Source)",
        "getFrame(SourceController)",
        "Sheets(Source)",
        "getCount(SourceSheets)",
        "HasExternalReferences(Source)",
        // Which sheets the blocks come from, for what became of the file.
        "SheetNames(Source)",
        // Its blocks keep their look; the first file's default look becomes the joined one's.
        "PrepareCellStyles(Source, Target, first)",
    };
    // The end column and end row of each sheet's used area, taken from the AddFile call above,
    // feed the expected range and block calls.
    const std::vector<std::pair<int, int>> ends = {{2, 9}, {0, 0}, {4, 4}};
    // Sheets are counted from 1 in the jump dispatch (Nr=i) but from 0 in getByIndex,
    // ShowEveryRow, BlockIfHidden and DrawingsOn. Each sheet ends with three cursor dispatches on
    // the target, which move the target's cursor to the row after the data.
    for (int i = 1; i <= 3; ++i) {
        expected << "yield" << ServiceManager << PropertyStruct
                 << QString(
                        "executeDispatch(Dispatcher2, SourceFrame, .uno:JumpToTable, \"\", 0, "
                        "[Nr=%1:int])")
                        .arg(i)
                 << QString("getByIndex(%1)").arg(i - 1)
                 << QString("getCellRangeByPosition(Sheet%1, 0, 0, 0, 0)").arg(i)
                 << QString("createCursorByRange(Sheet%1, Range)").arg(i)
                 << "GotoEndOfUsedArea(false)"
                 << "RangeAddress" << QString("MergedExtent(Sheet%1)").arg(i)
                 << QString("ShowEveryRow(Source, %1)").arg(i - 1)
                 << QString("getCellRangeByPosition(Sheet%1, 0, 0, %2, %3)")
                        .arg(i)
                        .arg(ends[i - 1].first)
                        .arg(ends[i - 1].second)
                 << QString("BlockIfHidden(Source, %1, Target, %2, %3)")
                        .arg(i - 1)
                        .arg(ends[i - 1].first)
                        .arg(ends[i - 1].second)
                 << "Select(SourceController, Range)"
                 << "getTransferable(SourceController)"
                 << "getController(TargetFrame)"
                 << "CellCursorRoom(TargetController)"
                 << "insertTransferable(TargetController, Block)"
                 << QString("ColumnWidths(Sheet%1, %2)").arg(i).arg(ends[i - 1].first)
                 << QString("DrawingsOn(Source, %1)").arg(i - 1)
                 << "executeDispatch(Dispatcher1, TargetFrame, .uno:GoToEndOfData, \"\", 0, [])"
                 << "executeDispatch(Dispatcher1, TargetFrame, .uno:GoDown, \"\", 0, [])"
                 << "executeDispatch(Dispatcher1, TargetFrame, .uno:GoToStartOfRow, \"\", 0, [])";
    }
    // The blocks' formulas are made to lead where the cells they name landed.
    expected << "KeepDefaultLook(Source, Target, 3 blocks)"
             << "KeepBlockReferences(Source, Target, 0@0 1@0 2@0)"
             // Both count their dates from the same day: none is moved.
             << "DaysToAdd(Source, Target)"
             << "Close(Source, 0)"
             // Each column as wide as it was at its widest.
             << "Sheets(Target)"
             << "getByIndex(0)"
             << "SetColumnWidths(Sheet1, 2258 2258 2258 2258 2258)"
             // Calculation back on, the spare sheets, the window put back, the notice.
             << "Sheets(Target)"
             << "getByIndex(0)"
             << "FindFormula(Sheet1)"
             << "enableAutomaticCalculation(Target, true)"
             << "Sheets(Target)"
             << "removeByName(Sheet2)"
             << "Sheets(Target)"
             << "removeByName(Sheet3)"
             << "pointer 0"
             << "progress 0"
             << "text Progress Bar"
             << "notice Done.";
    // The whole log is compared, so the expected list also fixes the closing order. Five column
    // widths are set, because the widest block ends in column 4. The spare Sheet2 and Sheet3 are
    // removed after calculation is back on, and the notice comes last.
    EXPECT_EQ(rig.log, expected);
    EXPECT_TRUE(rig.report.Reports.empty());
    // Of the new document's three sheets only the one the blocks went into is left.
    EXPECT_EQ(rig.suite.TargetSheetsLeft(), QStringList{"Sheet1"});
    // Run clears its running flag before it returns, so a later Run can start.
    EXPECT_FALSE(rig.run.JoinRunning());
}

// When the suite offers no transferable for the source view, each block goes through a Copy
// dispatch on the source frame and a Paste dispatch on the target frame instead.
TEST(JoinRun, ViewWithoutTransferableFallsBackToCopyAndPaste) {
    Rig rig;
    rig.suite.OffersTransferables = false;
    rig.AddFile("/data/a.ods", {{0, 0, 1, 1}});

    rig.run.Run();

    // Dispatcher2 belongs to the source and Dispatcher1 to the target, in the order the run
    // created them in the first test.
    const QStringList moves = rig.Matching("executeDispatch");
    EXPECT_EQ(
        moves,
        (QStringList{
            "executeDispatch(Dispatcher2, SourceFrame, .uno:JumpToTable, \"\", 0, [Nr=1:int])",
            "executeDispatch(Dispatcher2, SourceFrame, .uno:Copy, \"\", 0, [])",
            "executeDispatch(Dispatcher1, TargetFrame, .uno:Paste, \"\", 0, [])",
            "executeDispatch(Dispatcher1, TargetFrame, .uno:GoToEndOfData, \"\", 0, [])",
            "executeDispatch(Dispatcher1, TargetFrame, .uno:GoDown, \"\", 0, [])",
            "executeDispatch(Dispatcher1, TargetFrame, .uno:GoToStartOfRow, \"\", 0, [])",
        }));
    EXPECT_TRUE(rig.Matching("insertTransferable").isEmpty());
}

// With nothing in the list the target is still created, and then the run says there were no files.
TEST(JoinRun, EmptyListCreatesTheDocumentThenSaysNoFilesAdded) {
    Rig rig;

    rig.run.Run();

    // The target document is loaded before the notice.
    ASSERT_FALSE(rig.Matching("loadComponentFromURL(private:factory/scalc").isEmpty());
    EXPECT_LT(rig.log.indexOf(rig.Matching("loadComponentFromURL").first()),
              rig.log.indexOf("notice No files added."));
    // Neither the bar nor the pointer was touched, and the spare sheets stay.
    EXPECT_TRUE(rig.Matching("progress").isEmpty());
    // "text" would also match "textual" lines; the fake writes none, so the prefix stands for the
    // status text.
    EXPECT_TRUE(rig.Matching("text").isEmpty());
    EXPECT_TRUE(rig.Matching("pointer").isEmpty());
    // No spare sheet is removed either, so the new document is left with all its sheets.
    EXPECT_TRUE(rig.Matching("removeByName").isEmpty());
    EXPECT_EQ(rig.log.last(), "notice No files added.");
    EXPECT_TRUE(rig.report.Reports.empty());

    // A second Run on the same rig behaves the same, so the first left nothing marked as running.
    rig.log.clear();
    rig.run.Run();
    EXPECT_EQ(rig.log.last(), "notice No files added.");
}

TEST(JoinRun, FileThatFailsToLoadIsReportedAndTheRunGoesOn) {
    // missing.ods is listed but has no fake document, so its load fails; b.ods is registered and
    // loads.
    Rig rig;
    rig.list.Append("/data/missing.ods");
    rig.AddFile("/data/b.ods", {{0, 0, 3, 3}});

    rig.run.Run();

    // One report for the missing file, with step 128, the step every per-file report in these
    // tests carries.
    ASSERT_EQ(rig.report.Reports.size(), 1u);
    EXPECT_EQ(rig.report.Reports[0].Location, "in Tessaly2021/08/31.Form1.PushButton2_Click ");
    EXPECT_EQ(rig.report.Reports[0].Step, 128);
    // The report's text names the file.
    EXPECT_TRUE(rig.report.Reports[0].Description.contains("missing.ods"));
    // The run went on: b's one sheet was inserted and only b, the file that opened, was closed.
    EXPECT_EQ(rig.Matching("insertTransferable").size(), 1);
    EXPECT_EQ(rig.Matching("Close").size(), 1);
    // The summary counts four rows because b's used area ends at row 3, so rows 0 to 3 arrived.
    EXPECT_EQ(rig.log.last(),
              "notice Done.\n1 of 2 files joined, 1 failed, 0 skipped (1 sheet, 4 rows). Failed: "
              "missing.ods.");
}

// One fresh Rig per case, so no state carries from case to case. Problems are what the outcome and
// the window hear, without the path; Reported is how the error report's text must begin, and it
// does name the file.
TEST(JoinRun, EachFileGetsAnOutcomeWithWhatWasToldOfItWithoutItsPath) {
    struct Case {
        const char* Name;
        QString Path;
        std::function<void(Rig&)> Arrange;
        InputOutcome::Status Status;
        QStringList Problems;  // without the path
        QString Reported;      // the error report's text names the file
    };
    // The wording of a file from which no cell could be read, kept once because the case compares
    // it in two places.
    const QString noCell =
        "no cell could be read: the file is empty, or damaged in a way the office suite passed "
        "over without a word";
    const std::vector<Case> cases = {
        {"joined",
         "/data/ok.ods",
         [](Rig& rig) {
             // One sheet of four cells that loads and joins with nothing to say.
             rig.AddFile("/data/ok.ods", {{0, 0, 1, 1}});
         },
         InputOutcome::Status::Joined,
         {},
         {}},
        {"not found",
         "/data/missing (1).ods",
         [](Rig& rig) { rig.list.Append("/data/missing (1).ods"); },
         InputOutcome::Status::Failed,
         {"not found"},
         "File not found: file:///data/missing%20(1).ods"},
        {"a sheet that does not fit",
         "/data/big.ods",
         [](Rig& rig) {
             // The cursor stands at row 1048000 of a sheet that ends at 1048576. Sheet1's 1000
             // rows would end at 1049000 and are left out. Sheet2's 10 rows fit, so the file still
             // counts as joined, with one block.
             rig.suite.Room = {1048000, 1048576};
             rig.AddFile("/data/big.ods", {{0, 0, 2, 999}, {0, 0, 2, 9}});
         },
         InputOutcome::Status::Joined,
         {"sheet \"Sheet1\" (1000 rows) does not fit below row 1048000 of the joined sheet, "
          "which ends at row 1048576; it was not joined"},
         "Sheet \"Sheet1\" of /data/big.ods (1000 rows) does not fit below row 1048000"},
        {"no cell",
         "/data/blank.xlsx",
         [](Rig& rig) {
             rig.AddFile("/data/blank.xlsx", {{0, 0, 0, 0}});
             // The used area says one cell, but the fake reads that first cell as empty.
             rig.suite.Documents["file:///data/blank.xlsx"].FirstCellEmpty = true;
         },
         InputOutcome::Status::Failed,
         {noCell},
         "No cell could be read from /data/blank.xlsx: "},
        {"references not kept",
         "/data/links.ods",
         [](Rig& rig) {
             rig.AddFile("/data/links.ods", {{0, 0, 1, 1}});
             // The file has references to other files, and keeping them fails with the text "no
             // cache", which ends up at the end of the problem.
             rig.suite.Documents["file:///data/links.ods"].ExternalReferences = true;
             rig.suite.KeepingFails = "no cache";
         },
         InputOutcome::Status::Joined,
         {"sheet \"Sheet1\" was joined, but not all of its references to other files could be "
          "kept: no cache"},
         "Sheet \"Sheet1\" of /data/links.ods was joined, but not all"},
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig;
        c.Arrange(rig);

        // Run returns its JoinResult by value, so each case inspects its own.
        const JoinResult result = rig.run.Run();

        ASSERT_EQ(result.Inputs.size(), 1u);
        const InputOutcome& outcome = result.Inputs[0];
        // Positions of inputs are counted from 1.
        EXPECT_EQ(outcome.Position, 1);
        EXPECT_EQ(outcome.Path, c.Path);
        EXPECT_EQ(outcome.Result, c.Status);
        EXPECT_EQ(outcome.Problems, c.Problems);
        // A failed file's Error is its first problem; a joined one has none, even when it has
        // problems. value(0) gives an empty string when the list is empty.
        EXPECT_EQ(outcome.Error,
                  c.Status == InputOutcome::Status::Failed ? c.Problems.value(0) : QString());
        if (c.Status == InputOutcome::Status::Joined) {
            EXPECT_EQ(outcome.Blocks.size(), 1u);
        }
        // The window hears of each file once, as it finishes, with the same problems as the
        // outcome.
        ASSERT_EQ(rig.window.Finished.size(), 1u);
        EXPECT_EQ(rig.window.Finished[0].Problems, c.Problems);
        EXPECT_TRUE(rig.window.RunProblems.isEmpty());
        // Cases with nothing to report expect no report at all.
        if (c.Reported.isEmpty()) {
            EXPECT_TRUE(rig.report.Reports.empty());
        } else {
            ASSERT_EQ(rig.report.Reports.size(), 1u);
            EXPECT_TRUE(rig.report.Reports[0].Description.startsWith(c.Reported))
                << rig.report.Reports[0].Description;
        }
    }
}

// Runs once with each way of moving sheets: the cursor moves, and the sheet mover. The outcome
// must not depend on which one is used.
TEST(JoinRun, FormulasThatCannotLeadWhereTheirCellsLandedKeepTheirValuesOnBothRoads) {
    for (const bool byMover : {false, true}) {
        SCOPED_TRACE(byMover ? "sheet mover" : "cursor moves");
        // The mover is loaded in both runs; only byMover decides whether the run uses it.
        Rig rig;
        rig.suite.SheetMoverLoaded = true;
        // The second entry belongs to Sheet2 and carries the two counts the reasons below give: 2
        // formulas naming cells left behind and 3 kept because they would fetch.
        rig.suite.Kept = {{}, {2, 3}};
        // Once a file's formulas fetch data, nothing joined later may be calculated.
        rig.suite.ReachingOut["file:///data/web.ods"] = true;
        // web.ods, whose formulas reach out, comes first, so later.ods is the file joined after
        // it.
        rig.AddFile("/data/web.ods", {{0, 0, 1, 1}, {0, 0, 1, 1}});
        rig.AddFile("/data/later.ods", {{0, 0, 1, 1}});
        // A JoinRun of its own, hidden and with the chosen road, replaces rig.run for this case;
        // it shares the rig's suite, window and report.
        JoinRun run(rig.suite, rig.window, rig.report,
                    JoinOptions{.HiddenDocuments = true, .UseSheetMover = byMover});

        const JoinResult result = run.Run();

        const QStringList reasons = {
            "sheet \"Sheet2\" was joined, but 2 of its formulas name cells that were not joined: "
            "they keep the values they showed",
            "sheet \"Sheet2\" was joined, but 3 of its formulas that name other cells of its file "
            "keep the values they showed: calculating them would fetch data from other computers"};
        // Both counts of Sheet2 are reported, each with step 128; only the first report's wording
        // is pinned here.
        ASSERT_EQ(rig.report.Steps(), (std::vector<int>{128, 128}));
        EXPECT_EQ(rig.report.Reports[0].Description,
                  "Sheet \"Sheet2\" of /data/web.ods was joined, but 2 of its formulas name cells "
                  "that were not joined: they keep the values they showed");
        ASSERT_EQ(result.Inputs.size(), 2u);
        EXPECT_EQ(result.Inputs[0].Result, InputOutcome::Status::Joined);
        EXPECT_EQ(result.Inputs[0].Problems, reasons);
        // One call per file on either road. The call for web.ods itself may still calculate, but
        // the call for later.ods carries "no calculation".
        const QStringList calls =
            rig.Matching(byMover ? "MoveSheetsBySheetMover" : "KeepBlockReferences");
        ASSERT_EQ(calls.size(), 2);
        EXPECT_FALSE(calls[0].contains("no calculation")) << calls[0];
        EXPECT_TRUE(calls[1].contains("no calculation")) << calls[1];
    }
}

// The new document has only Sheet1. Removing Sheet2 and Sheet3 is still tried, twice, and the run
// says nothing of sheets that were not there.
TEST(JoinRun, MissingSpareSheetsFailSilently) {
    Rig rig;
    rig.suite.NewDocumentSheets = {"Sheet1"};
    rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});

    rig.run.Run();

    EXPECT_EQ(rig.Matching("removeByName").size(), 2);
    EXPECT_TRUE(rig.report.Reports.empty());
    EXPECT_EQ(rig.log.last(), "notice Done.");
}

// The removal of Sheet2 fails as a fault rather than as a missing sheet.
TEST(JoinRun, AFaultWhileRemovingASpareSheetIsReported) {
    Rig rig;
    rig.suite.FailingCall = "removeByName(Sheet2)";
    rig.suite.FailingCallIsAFault = true;
    rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});

    rig.run.Run();

    // Only a sheet the suite cannot find is passed over in silence.
    EXPECT_EQ(rig.report.Steps(), std::vector<int>{132});
    // The fault is reported under step 132 and Sheet2 stays, while Sheet3 is still removed after
    // it.
    EXPECT_EQ(rig.suite.TargetSheetsLeft(), (QStringList{"Sheet1", "Sheet2"}));
}

// A Run started from inside the window's yield must return at once without touching the suite.
TEST(JoinRun, SecondStartWhileRunningDoesNothing) {
    Rig rig;
    rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});
    rig.AddFile("/data/b.ods", {{0, 0, 0, 0}});
    std::vector<JoinResult> nested;
    // Two files give several yields; each nested start is recorded, and the run must be marked
    // running at that moment.
    rig.window.OnYield = [&] {
        EXPECT_TRUE(rig.run.JoinRunning());
        nested.push_back(rig.run.Run());
    };

    const JoinResult outer = rig.run.Run();

    EXPECT_TRUE(outer.Ran);
    ASSERT_FALSE(nested.empty());
    // Ran tells whether a Run did any work; every nested start says it did not.
    for (const JoinResult& r : nested) EXPECT_FALSE(r.Ran);
    // Only the outer run created a target and gave a notice.
    EXPECT_EQ(rig.Matching("loadComponentFromURL(private:factory/scalc").size(), 1);
    EXPECT_EQ(rig.Matching("notice").size(), 1);
    EXPECT_FALSE(rig.run.JoinRunning());

    // With no nested starts the same run can start again.
    rig.window.OnYield = nullptr;
    EXPECT_TRUE(rig.run.Run().Ran);
}

// Progress is set as each file starts, as index × 100 / count, truncated: with 3 files that is 33,
// 66, 100; with 7 it is 14, 28, 42, 57, 71, 85, 100. It is reset to 0 at the end.
TEST(JoinRun, ProgressShowsEachFileAsItStarts) {
    const std::vector<std::pair<int, QStringList>> cases = {
        {3, {"progress 33", "progress 66", "progress 100", "progress 0"}},
        {7,
         {"progress 14", "progress 28", "progress 42", "progress 57", "progress 71", "progress 85",
          "progress 100", "progress 0"}},
    };
    // Each case builds its own rig, with one single-cell sheet per file.
    for (const auto& [files, expected] : cases) {
        Rig rig;
        for (int i = 1; i <= files; ++i)
            rig.AddFile(QString("/data/f%1.ods").arg(i), {{0, 0, 0, 0}});
        rig.run.Run();
        EXPECT_EQ(rig.Matching("progress"), expected) << files << " files";
        // The window hears of each file's start with its 1-based position and full path.
        QStringList started;
        for (int i = 1; i <= files; ++i) started << QString("file %1 /data/f%1.ods").arg(i);
        EXPECT_EQ(rig.Matching("file "), started);
    }
}

// ProgressValue(i, n) is i × 100 / n in integer division: 1 of 3 gives 33, and 2 of 1 gives 200
// without any clamping. A zero count, or a product past int's range such as INT_MAX × 100, throws
// RunTimeError instead of dividing by zero or overflowing.
TEST(JoinRun, ProgressArithmeticFailures) {
    EXPECT_EQ(ProgressValue(1, 3), 33);
    EXPECT_EQ(ProgressValue(2, 1), 200);
    EXPECT_THROW(ProgressValue(1, 0), RunTimeError);
    EXPECT_THROW(ProgressValue(std::numeric_limits<int>::max(), 1), RunTimeError);
}

// The run takes a copy of the list as it starts. Whatever the window does to the list during the
// first yield reaches neither the files loaded, nor the progress, nor the outcomes.
TEST(JoinRun, JoinsTheListAsItStoodWhenTheRunStarted) {
    // Whatever the list goes through while the first file is joined, the run joins a, b, c.
    const std::pair<const char*, std::function<void(InputList&)>> changes[] = {
        {"emptied", [](InputList& list) { list.Clear(); }},
        {"shortened", [](InputList& list) { list.RemoveAt(2); }},
        {"reordered",
         [](InputList& list) {
             // List positions are counted from 1 here: this swaps b and c in the list.
             list.SetTextAt(2, "/data/c.ods");
             list.SetTextAt(3, "/data/b.ods");
         }},
        {"lengthened", [](InputList& list) { list.InsertAt(1, "/data/d.ods"); }},
    };
    // Each change gets a fresh rig with a, b, c and d added.
    for (const auto& [name, change] : changes) {
        Rig rig;
        for (const char* path : {"/data/a.ods", "/data/b.ods", "/data/c.ods", "/data/d.ods"})
            rig.AddFile(path, {{0, 0, 0, 0}});
        // RemoveAt(4) takes d back off the list, leaving a, b and c. d stays registered in the
        // suite, so only the list decides whether it is joined.
        rig.list.RemoveAt(4);
        bool changed = false;
        rig.window.OnYield = [&] {
            // std::exchange returns the old flag and sets it, so the change is made only at the
            // first yield and not at every yield after it.
            if (!std::exchange(changed, true)) change(rig.list);
        };

        const JoinResult result = rig.run.Run();

        EXPECT_TRUE(rig.report.Reports.empty()) << name;
        // Exactly a, b and c are loaded, in their first order, whatever the change was.
        EXPECT_EQ(rig.Matching("loadComponentFromURL(file://"),
                  (QStringList{
                      "loadComponentFromURL(file:///data/a.ods, _blank, 0, [Hidden=false:bool])",
                      "loadComponentFromURL(file:///data/b.ods, _blank, 0, [Hidden=false:bool])",
                      "loadComponentFromURL(file:///data/c.ods, _blank, 0, [Hidden=false:bool])"}))
            << name;
        // Progress is still counted over three files, from the list as it was copied.
        EXPECT_EQ(rig.Matching("progress"),
                  (QStringList{"progress 33", "progress 66", "progress 100", "progress 0"}))
            << name;
        ASSERT_EQ(result.Inputs.size(), 3u) << name;
        EXPECT_EQ(result.Inputs[1].Path, "/data/b.ods") << name;
        EXPECT_EQ(rig.log.last(), "notice Done.") << name;
    }
}

// Stops at three points. Before file a: nothing joined. Before a's second sheet: one block, yet a
// counts as failed. Before file b: a is joined from its two blocks and b fails. Each stop must
// close what was opened and give calculation and the window back.
TEST(JoinRun, AStoppedRunClosesTheFileItReadsRestoresCalculationAndSaysItIsPartial) {
    // a has two sheets, b one. The yields come before each file and before each sheet:
    // 1 file a, 2 its first sheet, 3 its second sheet, 4 file b, 5 its sheet.
    struct Case {
        int stopAtYield;
        int blocks;
        std::vector<InputOutcome::Status> statuses;
    };
    using S = InputOutcome::Status;
    const Case cases[] = {
        {1, 0, {S::Failed, S::Failed}},
        {3, 1, {S::Failed, S::Failed}},
        {4, 2, {S::Joined, S::Failed}},
    };
    for (const Case& c : cases) {
        Rig rig;
        // a has two sheets, of four rows and of two, and b has one single-cell sheet.
        rig.AddFile("/data/a.ods", {{0, 0, 0, 3}, {0, 0, 0, 1}});
        rig.AddFile("/data/b.ods", {{0, 0, 0, 0}});
        int yields = 0;
        // RequestStop is asked from inside the yield, the way a window's stop button would be
        // heard mid-run.
        rig.window.OnYield = [&] {
            if (++yields == c.stopAtYield) rig.run.RequestStop();
        };

        const JoinResult result = rig.run.Run();

        // Stopped is set, and a stop is told in the notice rather than in a report.
        EXPECT_TRUE(result.Stopped) << c.stopAtYield;
        EXPECT_FALSE(rig.run.JoinRunning());
        // A stop is no failure to report; every file opened was closed.
        EXPECT_TRUE(rig.report.Reports.empty()) << c.stopAtYield;
        // Each loaded file was closed, whatever the point of the stop.
        EXPECT_EQ(rig.Matching("Close(Source").size(),
                  rig.Matching("loadComponentFromURL(file://").size())
            << c.stopAtYield;
        EXPECT_EQ(result.BlocksPasted, c.blocks) << c.stopAtYield;
        ASSERT_EQ(result.Inputs.size(), 2u) << c.stopAtYield;
        EXPECT_EQ(result.Inputs[0].Result, c.statuses[0]) << c.stopAtYield;
        EXPECT_EQ(result.Inputs[1].Result, c.statuses[1]) << c.stopAtYield;
        // Calculation is switched back on and the target's window takes input again, even after a
        // stop.
        EXPECT_TRUE(rig.log.contains("enableAutomaticCalculation(Target, true)")) << c.stopAtYield;
        EXPECT_EQ(rig.suite.FrameWindows.last(), "TargetFrame on") << c.stopAtYield;
        EXPECT_EQ(rig.Matching("notice Done").size(), 0u) << c.stopAtYield;
        // A stopped run never says Done. Its one notice says it was stopped, calls the result
        // partial and is the last line of the log.
        const QStringList notices = rig.Matching("notice The join was stopped.");
        ASSERT_EQ(notices.size(), 1u) << c.stopAtYield;
        EXPECT_TRUE(notices[0].contains("partial")) << notices[0].toStdString();
        EXPECT_EQ(rig.log.last(), notices[0]) << c.stopAtYield;
    }
}

// A stop requested while no run is going is not kept for the next run.
TEST(JoinRun, AStopAskedForWhenNoRunIsGoingStopsNothingLater) {
    Rig rig;
    rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});
    rig.run.RequestStop();

    const JoinResult result = rig.run.Run();

    EXPECT_FALSE(result.Stopped);
    EXPECT_EQ(rig.log.last(), "notice Done.");
}

// Frame windows are turned off while a join uses them and on again after. The target's window is
// on last in every case.
TEST(JoinRun, TheWindowsOfTheJoinTakeNoInputUntilItEnds) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setUp;
        QStringList windows;
    };
    const Case cases[] = {
        {"two files",
         [](Rig&) {},
         {"TargetFrame off", "SourceFrame off", "SourceFrame off", "TargetFrame on"}},
        {"a failing file",
         [](Rig& rig) { rig.suite.FailingCall = "getCount(SourceSheets)"; },
         {"TargetFrame off", "SourceFrame off", "SourceFrame off", "TargetFrame on"}},
        // A file that does not close stays open for the user: its window takes input again.
        {"files that do not close",
         [](Rig& rig) { rig.suite.FailingCall = "Close(Source, 0)"; },
         {"TargetFrame off", "SourceFrame off", "SourceFrame on", "SourceFrame off",
          "SourceFrame on", "TargetFrame on"}},
        {"the joined document gone",
         [](Rig& rig) { rig.suite.TargetClosed = true; },
         {"TargetFrame off", "SourceFrame off", "TargetFrame on"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});
        rig.AddFile("/data/b.ods", {{0, 0, 0, 0}});
        c.setUp(rig);

        rig.run.Run();

        EXPECT_EQ(rig.suite.FrameWindows, c.windows) << c.name;
    }
}

// RunSummary counts files by outcome, counts sheets and rows over every block, and names the
// failed files by file name.
TEST(RunSummary, CountsFilesSheetsAndRowsAndNamesTheFailedFiles) {
    using S = InputOutcome::Status;
    // Builds an outcome with one block for each row count given.
    const auto input = [](const QString& path, S status, std::vector<std::int32_t> rows) {
        InputOutcome outcome{.Path = path, .Result = status};
        for (const std::int32_t r : rows) outcome.Blocks.push_back({.Rows = r});
        return outcome;
    };
    JoinResult many;
    many.Inputs.push_back(input("/d/ok.ods", S::Joined, {3, 2}));
    many.Inputs.push_back(input("/d/none.ods", S::Skipped, {}));
    // Twelve failed files, more than the summary names.
    for (int i = 1; i <= 12; ++i)
        many.Inputs.push_back(input(QString("/d/f%1.ods").arg(i), S::Failed, {}));
    // This result holds a single failed file, to check the singular words.
    JoinResult one;
    // A file that failed half way counts its blocks that arrived, as they lie in the sheet.
    one.Inputs.push_back(input("/d/half.ods", S::Failed, {1}));

    // 14 files in all. The joined file's blocks of 3 and 2 rows give 2 sheets and 5 rows. Only the
    // first ten failed names are listed, and the other two are counted as "and 2 more".
    EXPECT_EQ(RunSummary(many),
              "1 of 14 files joined, 12 failed, 1 skipped (2 sheets, 5 rows). Failed: f1.ods, "
              "f2.ods, f3.ods, f4.ods, f5.ods, f6.ods, f7.ods, f8.ods, f9.ods, f10.ods and 2 "
              "more.");
    // Counts of one take the singular ("1 file", "1 sheet", "1 row"), while 0 sheets elsewhere
    // stays plural. The failed file's one block of one row is counted.
    EXPECT_EQ(RunSummary(one),
              "0 of 1 file joined, 1 failed, 0 skipped (1 sheet, 1 row). Failed: half.ods.");
}

// Built without Rig, so that the one JoinRun is made hidden from the start.
TEST(JoinRun, HiddenDocumentsHaveNoWindowsToTake) {
    QStringList log;
    FakeOfficeSuite suite{log};
    InputList list;
    RecordingJoinWindow window{list, log};
    RecordingReport report;
    JoinRun run{suite, window, report, JoinOptions{.HiddenDocuments = true}};
    list.Append("/data/a.ods");
    suite.Documents[FileUrlFromPath("/data/a.ods")] = FakeDocument{{{0, 0, 0, 0}}};

    run.Run();

    // Hidden documents have no frame windows to turn off or on, so none is touched.
    EXPECT_TRUE(suite.FrameWindows.isEmpty());
}

// The cursor starts at row 1048000 of 1048576. big.ods's first sheet of 1000 rows does not fit,
// while its second sheet and small.ods, 10 rows each, do.
TEST(JoinRun, BlockThatDoesNotFitIsReportedByFileAndSheetAndTheFileGoesOn) {
    Rig rig;
    rig.suite.Room = {1048000, 1048576};
    rig.AddFile("/data/big.ods", {{0, 0, 2, 999}, {0, 0, 2, 9}});
    rig.AddFile("/data/small.ods", {{0, 0, 2, 9}});

    const JoinResult result = rig.run.Run();

    // One report, by file and sheet with its row count; the file is not failed and the run goes
    // on.
    ASSERT_EQ(rig.report.Steps(), std::vector<int>{128});
    const QString& text = rig.report.Reports[0].Description;
    EXPECT_TRUE(text.contains("does not fit")) << text;
    EXPECT_TRUE(text.contains("\"Sheet1\" of /data/big.ods (1000 rows)")) << text;
    // The big file's second sheet and the small file were joined.
    EXPECT_EQ(rig.Matching("insertTransferable").size(), 2);
    // Two blocks pasted, and both opened files closed before Done.
    EXPECT_EQ(result.BlocksPasted, 2);
    EXPECT_EQ(rig.Matching("Close(Source").size(), 2);
    EXPECT_EQ(rig.log.last(), "notice Done.");
}

// The cursor stands at row 1048566. A ten-row block ends at 1048576, the last row, which fills the
// sheet, so even the one-cell second sheet is left out.
TEST(JoinRun, ABlockThatReachesTheLastRowExactlyFillsTheSheet) {
    Rig rig;
    rig.suite.Room = {1048566, 1048576};
    rig.AddFile("/data/exact.ods", {{0, 0, 0, 9}, {0, 0, 0, 0}});

    rig.run.Run();

    // Ten rows end on the last row; nothing can follow them.
    EXPECT_EQ(rig.Matching("insertTransferable").size(), 1);
    // The second sheet is reported as not joined because the sheet is filled to its last row, not
    // because it does not fit.
    ASSERT_EQ(rig.report.Steps(), std::vector<int>{128});
    EXPECT_TRUE(rig.report.Reports[0].Description.contains("\"Sheet2\" of /data/exact.ods"))
        << rig.report.Reports[0].Description;
    EXPECT_TRUE(rig.report.Reports[0].Description.contains("filled to its last row"));
}

// Sheets are 25 rows high and the cursor starts at 0. a's 10-row sheet goes at row 0. Its 20-row
// sheet would end at row 30 and is left out. b's 5 rows go at row 10.
TEST(JoinRun, TheSheetMoverMovesEachFileInOneCallAndReportsAsTheCursorMovesDo) {
    Rig rig;
    rig.suite.SheetMoverLoaded = true;
    rig.suite.Room = {0, 25};
    rig.AddFile("/data/a.ods", {{0, 0, 2, 9}, {0, 0, 2, 19}});
    rig.AddFile("/data/b.ods", {{0, 0, 1, 4}});
    // Only b has references to other files, so only b's block asks to keep them.
    rig.suite.Documents["file:///data/b.ods"].ExternalReferences = true;
    // The sheet mover moves all sheets of a file in one call, starting at the row the file begins
    // at.
    JoinRun byMover(rig.suite, rig.window, rig.report,
                    JoinOptions{.HiddenDocuments = true, .UseSheetMover = true});

    const JoinResult result = byMover.Run();

    // One call per file, at rows 0 and 10; no dispatch and no transferable is used on this road.
    EXPECT_EQ(rig.Matching("MoveSheetsBySheetMover"),
              (QStringList{"MoveSheetsBySheetMover(Source, Target, 0, 0, room)",
                           "MoveSheetsBySheetMover(Source, Target, 10, 0, room)"}));
    EXPECT_TRUE(rig.Matching("executeDispatch").isEmpty());
    EXPECT_TRUE(rig.Matching("insertTransferable").isEmpty());
    EXPECT_EQ(result.BlocksPasted, 2);
    ASSERT_EQ(rig.report.Steps(), std::vector<int>{128});
    // The left-out sheet is reported in the same words as on the cursor road.
    EXPECT_EQ(rig.report.Reports[0].Description,
              "Sheet \"Sheet2\" of /data/a.ods (20 rows) does not fit below row 10 of the joined "
              "sheet, which ends at row 25; it was not joined");
    // The references are kept for b's block, at row 10 where it landed.
    EXPECT_EQ(rig.Matching("KeepExternalReferences"),
              QStringList{"KeepExternalReferences(Source, Range, TargetController, 10)"});
    EXPECT_EQ(rig.Matching("Close(Source, 0)").size(), 2);
    EXPECT_EQ(rig.log.last(), "notice Done.");
}

// With OverflowToNextSheet a block that does not fit starts a new output sheet. Every block after
// the first in each sheet loses its single header row. Each case lists, in log order, the calls
// that move blocks, start sheets, keep formulas and drop headers, plus each block's place.
TEST(JoinRun, WithOverflowABlockThatDoesNotFitLeadsANewSheetAndEachSheetKeepsItsHeader) {
    struct Block {
        QString Sheet;
        QString OutputSheet;
        std::int32_t Row;
        std::int32_t Rows;
        bool operator==(const Block&) const = default;
    };
    struct Case {
        const char* Name;
        bool ByMover;
        // Room gives the row the cursor starts at and the sheet's last row, as in the other tests.
        CursorRoom Room;
        // 0 leaves the sheet's height to Room; a positive value is a smaller height for each
        // output sheet.
        std::int32_t RowsPerSheet;
        std::vector<std::vector<CellRangeAddress>> Files;
        // The calls that move blocks, start sheets, keep formulas and drop headers, in order.
        QStringList Calls;
        std::vector<Block> Blocks;
        QString Reported;
    };
    // Rows are counted in each block's output sheet.
    const std::vector<Case> cases = {
        // A sheet of 25 rows: the second block does not fit below the first and leads the next
        // sheet, where the next file's block follows it to the last row.
        {"the sheet mover moves again from the block that did not fit",
         true,
         {0, 25},
         0,
         {{{0, 0, 1, 9}, {0, 0, 1, 19}}, {{0, 0, 1, 4}}},
         {"MoveSheetsBySheetMover(Source, Target, 0, 0, room, in order)",
          "insertNewByName(Sheet2, 0)",
          "MoveSheetsBySheetMover(Source, Target, 0, 0, room, in order)",
          "MoveSheetsBySheetMover(Source, Target, 20, 0, room, in order)", "moveByName(Sheet1, 0)",
          "moveByName(Sheet2, 1)", "RemoveRows(Sheet2, 20, 1)"},
         {{"Sheet1", "Sheet1", 0, 10}, {"Sheet2", "Sheet2", 0, 20}, {"Sheet1", "Sheet2", 20, 4}},
         {}},
        // The cursor stands at row 20: the first block fits, the second does not. The formulas
        // of the first are kept while its sheet is still the one the join works in.
        {"the cursor moves to the top of the new sheet",
         false,
         {20, 25},
         0,
         {{{0, 0, 1, 2}, {0, 0, 1, 9}}},
         {"KeepBlockReferences(Source, Target, 0@20)", "insertNewByName(Sheet2, 0)",
          "KeepBlockReferences(Source, Target, 1@0)", "moveByName(Sheet1, 0)",
          "moveByName(Sheet2, 1)"},
         {{"Sheet1", "Sheet1", 20, 3}, {"Sheet2", "Sheet2", 0, 10}},
         {}},
        // Sheets of 15 rows, as a format may hold: a block of 20 fits none and is left out where
        // it is; the block after it still fills the sheet, and the next file's leads another.
        {"a block larger than any sheet is left out and the next one follows",
         true,
         {0, 25},
         15,
         {{{0, 0, 1, 9}, {0, 0, 1, 19}, {0, 0, 1, 4}}, {{0, 0, 1, 2}}},
         {"MoveSheetsBySheetMover(Source, Target, 0, 0, room, in order)",
          "MoveSheetsBySheetMover(Source, Target, 10, 0, full, in order)",
          "insertNewByName(Sheet2, 0)",
          "MoveSheetsBySheetMover(Source, Target, 0, 0, room, in order)", "moveByName(Sheet1, 0)",
          "moveByName(Sheet2, 1)", "RemoveRows(Sheet1, 10, 1)"},
         {{"Sheet1", "Sheet1", 0, 10}, {"Sheet3", "Sheet1", 10, 4}, {"Sheet1", "Sheet2", 0, 3}},
         "Sheet \"Sheet2\" of /data/f1.ods (20 rows) is larger than a whole sheet of the output, "
         "which holds 15 rows; it was not joined"},
    };
    // Each case gets its own rig, with the new document holding only Sheet1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig;
        // As LibreOffice makes them now: the spare sheet's name is free for the next sheet.
        rig.suite.NewDocumentSheets = {"Sheet1"};
        rig.suite.SheetMoverLoaded = c.ByMover;
        rig.suite.Room = c.Room;
        // Files are named f1, f2, … in case order, which the reported text relies on.
        for (std::size_t f = 0; f < c.Files.size(); ++f)
            rig.AddFile(QString("/data/f%1.ods").arg(f + 1), c.Files[f]);
        // One header row, and overflow into new sheets; the rows per sheet come from the case.
        ShapingOptions shaping;
        shaping.HeaderRows = 1;
        shaping.OverflowToNextSheet = true;
        shaping.RowsPerSheet = c.RowsPerSheet;
        // Documents are hidden only when the sheet mover is used, matching the mover tests above.
        JoinRun run(
            rig.suite, rig.window, rig.report,
            JoinOptions{
                .HiddenDocuments = c.ByMover, .UseSheetMover = c.ByMover, .Shaping = &shaping});

        const JoinResult result = run.Run();

        // The five prefixes pick the calls of interest out of the log, keeping their order.
        QStringList calls;
        for (const QString& line : rig.log) {
            for (const char* call : {"MoveSheetsBySheetMover", "insertNewByName", "moveByName",
                                     "KeepBlockReferences", "RemoveRows"}) {
                if (line.startsWith(call)) calls << line;
            }
        }
        EXPECT_EQ(calls, c.Calls);
        std::vector<Block> blocks;
        // Each placed block is reduced to its source sheet, output sheet, first row and row count.
        for (const PlacedBlock& b : result.Blocks)
            blocks.push_back({b.Sheet, b.OutputSheet, b.Row, b.Rows});
        EXPECT_EQ(blocks, c.Blocks);
        // The next sheet is no spare sheet to remove; both read in the order they were filled,
        // with the blocks' widths.
        EXPECT_EQ(rig.suite.TargetSheetsLeft(), (QStringList{"Sheet1", "Sheet2"}));
        // The two sheets filled are the only ones left, and each gets its column widths set.
        EXPECT_EQ(rig.Matching("SetColumnWidths").size(), 2);
        QStringList reported;
        for (const auto& r : rig.report.Reports) reported << r.Description;
        // Only the third case reports anything, its block larger than a whole output sheet.
        EXPECT_EQ(reported, c.Reported.isEmpty() ? QStringList() : QStringList{c.Reported});
    }
}

// Getting a's second sheet fails after a was loaded and its first sheet was joined.
TEST(JoinRun, AFailureAfterTheLoadClosesTheFile) {
    Rig rig;
    rig.suite.FailingCall = "getByIndex(1)";
    rig.AddFile("/data/a.ods", {{0, 0, 1, 1}, {0, 0, 1, 1}});
    rig.AddFile("/data/b.ods", {{0, 0, 1, 1}});

    rig.run.Run();

    // One report for a, under the per-file step.
    EXPECT_EQ(rig.report.Steps(), std::vector<int>{128});
    // The first file's first sheet stays joined, the file is closed, the next file follows.
    EXPECT_EQ(rig.Matching("insertTransferable").size(), 2);
    EXPECT_EQ(rig.Matching("Close(Source, 0)").size(), 2);
    // a counts as failed in the summary, yet its first block stays, b follows, and both files are
    // closed.
    EXPECT_EQ(
        rig.log.last(),
        "notice Done.\n1 of 2 files joined, 1 failed, 0 skipped (1 sheet, 2 rows). Failed: a.ods.");
}

// The views the run asked the suite about are let go once, as the run ends. That holds whether
// files were joined, there were none, or the suite was lost at f2's load.
TEST(JoinRun, LetsGoOfTheViewsItAskedAboutOnlyAsItEnds) {
    const struct {
        const char* Name;
        int Files;
        QString LostAt;
    } cases[] = {
        {"joined", 2, {}},
        {"no files", 0, {}},
        {"suite lost", 2, "file:///data/f2.ods"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig rig;
        // The "no files" case adds nothing, so the run never yields.
        for (int i = 1; i <= c.Files; ++i)
            rig.AddFile(QString("/data/f%1.ods").arg(i), {{0, 0, 1, 1}});
        rig.suite.LostAtLoadOf = c.LostAt;
        int forgottenMidRun = 0;
        // forgottenMidRun adds up the suite's count at every yield, so any release before the end
        // leaves it above zero.
        rig.window.OnYield = [&] {
            forgottenMidRun += rig.suite.ViewsForgotten;
            // A second start meanwhile does nothing, and lets go of nothing either.
            rig.run.Run();
        };

        rig.run.Run();

        // Nothing was let go during the run, and exactly one release happened once it ended, with
        // none from the nested starts.
        EXPECT_EQ(forgottenMidRun, 0);
        EXPECT_EQ(rig.suite.ViewsForgotten, 1);
    }
}

// Losing the suite, or the target being closed, ends the whole run with one report that names the
// files left. Nothing else is asked of the suite; only the window is set back.
TEST(JoinRun, LostSuiteOrClosedTargetEndsTheRunWithOneReport) {
    struct Case {
        const char* Name;
        std::function<void(Rig&)> Arrange;
        const char* Reason;
    };
    // The suite is lost when f2 is loaded; the target is closed at the third yield. In both cases
    // f1 is joined first.
    const std::vector<Case> cases = {
        {"suite lost", [](Rig& rig) { rig.suite.LostAtLoadOf = "file:///data/f2.ods"; },
         "gone away"},
        {"target closed",
         [](Rig& rig) {
             // A local of this lambda; the yield handler must keep its own copy, as a reference to
             // it would outlive Arrange.
             int yields = 0;
             // While the first file's sheet is being moved.
             rig.window.OnYield = [&rig, yields]() mutable {
                 if (++yields == 3) rig.suite.TargetClosed = true;
             };
         },
         "joined document was closed"},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Four single-block files, so three are left when the run ends at f2.
        for (int i = 1; i <= 4; ++i) rig.AddFile(QString("/data/f%1.ods").arg(i), {{0, 0, 1, 1}});
        c.Arrange(rig);

        const JoinResult result = rig.run.Run();

        // One report in all, not one for each file left.
        ASSERT_EQ(rig.report.Steps(), std::vector<int>{128}) << c.Name;
        const QString& text = rig.report.Reports[0].Description;
        EXPECT_TRUE(text.contains(c.Reason)) << text;
        // The report lists the files left by file name.
        EXPECT_TRUE(text.contains("not joined: f2.ods, f3.ods, f4.ods")) << text;
        EXPECT_TRUE(result.Ended);
        // NotJoined gives the full paths of the files left, in list order.
        EXPECT_EQ(result.NotJoined(), (QStringList{"/data/f2.ods", "/data/f3.ods", "/data/f4.ods"}))
            << c.Name;
        // The window is told once, of the run, with the files left; each file's outcome says
        // what became of it.
        EXPECT_EQ(rig.window.EndedBecause, ReasonText(text));
        ASSERT_EQ(rig.window.LeftNotJoined.size(), 3u);
        EXPECT_EQ(rig.window.LeftNotJoined[2].Path, "/data/f4.ods");
        ASSERT_EQ(result.Inputs.size(), 4u);
        EXPECT_EQ(result.Inputs[0].Result, InputOutcome::Status::Joined);
        // f2 is marked as the file at which the run ended.
        EXPECT_TRUE(result.Inputs[1].EndedRun);
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(result.Inputs[std::size_t(i)].Result, InputOutcome::Status::Failed);
            EXPECT_EQ(result.Inputs[std::size_t(i)].Error, ReasonText(text));
            EXPECT_TRUE(result.Inputs[std::size_t(i)].Problems.isEmpty());
        }
        EXPECT_TRUE(rig.window.RunProblems.isEmpty());
        ASSERT_EQ(rig.window.FinishedWith.size(), 1u);
        EXPECT_TRUE(rig.window.FinishedWith[0].Ended);
        // f1 and f2 were loaded; f3 and f4 never were.
        EXPECT_EQ(rig.Matching("loadComponentFromURL(file://").size(), 2) << c.Name;
        // Nothing more is asked of the suite; the window is ready for the next run.
        EXPECT_TRUE(rig.Matching("removeByName").isEmpty());
        EXPECT_TRUE(rig.Matching("FindFormula").isEmpty());
        EXPECT_TRUE(rig.Matching("notice").isEmpty()) << c.Name;
        EXPECT_EQ(rig.log.mid(rig.log.size() - 3),
                  (QStringList{"pointer 0", "progress 0", "text Progress Bar"}));
        EXPECT_FALSE(rig.run.JoinRunning());
    }
}

// Calculation is off while blocks arrive. If the joined sheet has a formula that fetches data,
// calculation stays off, and a notice names the formula and the AutoCalculate setting before Done.
TEST(JoinRun, CalculationIsOffWhileBlocksArriveAndStaysOffForFormulasThatFetch) {
    for (const QString found : {"", "=WEBSERVICE(\"http://example.org/rate\")"}) {
        Rig rig;
        // An empty string stands for no such formula found.
        rig.suite.FoundFormula = found;
        rig.AddFile("/data/a.ods", {{0, 0, 1, 1}});

        rig.run.Run();

        const QStringList switches = rig.Matching("enableAutomaticCalculation");
        const QStringList notices = rig.Matching("notice");
        // Without a fetching formula, calculation is switched off and then back on, and Done is
        // the only notice.
        if (found.isEmpty()) {
            EXPECT_EQ(switches, (QStringList{"enableAutomaticCalculation(Target, false)",
                                             "enableAutomaticCalculation(Target, true)"}));
            EXPECT_EQ(notices, QStringList{"notice Done."});
        } else {
            // With one, there is no switch back on, and the extra notice comes before Done.
            EXPECT_EQ(switches, QStringList{"enableAutomaticCalculation(Target, false)"});
            ASSERT_EQ(notices.size(), 2);
            EXPECT_TRUE(notices[0].contains(found)) << notices[0];
            EXPECT_TRUE(notices[0].contains("AutoCalculate"));
            EXPECT_EQ(notices[1], "notice Done.");
        }
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

// Decide picks the row and the outcome for a block of Rows rows under Last. AfterPasted or
// AfterLeftOut then updates the place. A block fits when its first row plus its rows is at most
// Last: at Last − 10, 10 rows fit and fill the sheet, while 11 do not.
TEST(BlockPlacement, NextRowAboveMergedCellsDoesNotFitAndSheetFull) {
    using placement::Outcome;
    constexpr std::int32_t Last = 1048576;
    struct Case {
        const char* Name;
        // Built as {NextRow, BelowMergedCells, Full}, with a fourth field set to true in the "in
        // order" cases.
        placement::Place Before;
        // 64-bit, so a block of Last + 1 rows can be written.
        std::int64_t Rows;
        bool MergedBelowUsedArea;
        Outcome Result;
        std::int32_t Row;
        placement::Place After;  // NextRow as before: the suite's cursor says where it goes
    };
    // A block goes at the higher of NextRow and BelowMergedCells: with 7 and 12 it lands at 12.
    const Case cases[] = {
        {"the next row", {7, 0, false}, 3, false, Outcome::Pasted, 7, {7, 0, false}},
        {"never into merged cells pasted before",
         {7, 12, false},
         3,
         false,
         Outcome::Pasted,
         12,
         {7, 12, false}},
        {"merged cells below its used area keep the next block below them",
         {7, 0, false},
         3,
         true,
         Outcome::Pasted,
         7,
         {7, 10, false}},
        {"ending on the last row fills the sheet",
         {Last - 10, 0, false},
         10,
         false,
         Outcome::Pasted,
         Last - 10,
         {Last - 10, 0, true}},
        {"one row more does not fit",
         {Last - 10, 0, false},
         11,
         false,
         Outcome::DoesNotFit,
         Last - 10,
         {Last - 10, 0, false}},
        {"merged cells can push a block out",
         {Last - 10, Last - 5, false},
         6,
         false,
         Outcome::DoesNotFit,
         Last - 5,
         {Last - 10, Last - 5, false}},
        {"a full sheet takes nothing",
         {Last - 10, 0, true},
         1,
         false,
         Outcome::SheetFull,
         Last - 10,
         {Last - 10, 0, true}},
        {"in order, a block that does not fit fills the sheet for the next one",
         {Last - 10, 0, false, true},
         11,
         false,
         Outcome::DoesNotFit,
         Last - 10,
         {Last - 10, 0, true}},
        {"in order, a block larger than any sheet leaves the sheet as it was",
         {Last - 10, 0, false, true},
         std::int64_t(Last) + 1,
         false,
         Outcome::DoesNotFit,
         Last - 10,
         {Last - 10, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        placement::Place place = c.Before;

        // place is given to Decide and to the After calls; the decision itself carries the outcome
        // and row.
        const placement::Decision decision = placement::Decide(place, c.Rows, Last);
        // Both outcomes that are not Pasted, DoesNotFit and SheetFull, go through AfterLeftOut.
        if (decision.Result == Outcome::Pasted) {
            placement::AfterPasted(place, decision, c.MergedBelowUsedArea, Last);
        } else {
            placement::AfterLeftOut(place, decision, c.Rows, Last);
        }

        EXPECT_EQ(decision.Result, c.Result);
        EXPECT_EQ(decision.Row, c.Row);
        EXPECT_EQ(place.NextRow, c.After.NextRow);
        EXPECT_EQ(place.BelowMergedCells, c.After.BelowMergedCells);
        EXPECT_EQ(place.Full, c.After.Full);
    }
}

// Names come from each file's name without its extension. " - sheet" is added only when one file
// gives more than one block. ':', '[' and ']' become '_', and single quotes are dropped. Names
// repeated case-blind get " (n)". Everything is cut to 31 characters, cut before " (2)" so that
// the name with its suffix still fits.
TEST(SheetNamesForBlocks, FileAndSheetMadeLegalShortAndUnique) {
    const std::vector<PlacedBlock> blocks = {
        {.Input = 1, .Path = "/d/march.ods", .Sheet = "Sales"},
        {.Input = 2, .Path = "/d/april.xlsx", .Sheet = "Sales"},
        {.Input = 2, .Path = "/d/april.xlsx", .Sheet = "Costs: [net]"},
        {.Input = 3, .Path = "/e/march.ods", .Sheet = "Sales"},
        {.Input = 4, .Path = "/d/MARCH.csv", .Sheet = "MARCH"},
        {.Input = 5, .Path = "/d/a very long name of a monthly report.ods", .Sheet = "S"},
        {.Input = 6, .Path = "/e/a very long name of a monthly report.ods", .Sheet = "S"},
        {.Input = 7, .Path = "/d/'quoted'.ods", .Sheet = "S"},
    };
    // "march (2)" and "MARCH (3)" count every earlier name that matches case-blind. "a very long
    // name of a monthly r" is the 31-character cut, and "a very long name of a month" is 27
    // characters, plus 4 for " (2)".
    EXPECT_EQ(SheetNamesForBlocks(blocks),
              (QStringList{"march", "april - Sales", "april - Costs_ _net_", "march (2)",
                           "MARCH (3)", "a very long name of a monthly r",
                           "a very long name of a month (2)", "quoted"}));
}

// With one title row and one header row, every block loses its title. Only the first block that
// still has rows beyond the title keeps its header. Blocks with nothing left drop out, and rows
// are removed from the bottom up so earlier row numbers stay valid.
TEST(ShapeJoinedSheet, DropsTitlesFromEveryBlockAndHeadersFromAllButTheFirstWithRowsLeft) {
    QStringList log;
    FakeOfficeSuite suite(log);
    const SuiteRef sheet = std::make_shared<SuiteObject>();
    ShapingOptions shaping;
    shaping.SkipRows = 1;
    shaping.HeaderRows = 1;
    // Fields in order: input, path, sheet, row, rows and columns. The empty sheet's block lies at
    // row 0, where a's block was pasted over it.
    const std::vector<PlacedBlock> pasted = {
        {1, "/d/empty.ods", "E", 0, 1, 1},  // an empty sheet's block, pasted over by the next
        {2, "/d/a.ods", "A", 0, 3, 2},      // title, header, one row
        {3, "/d/title.ods", "T", 3, 1, 2},  // nothing but a title
        {4, "/d/b.ods", "B", 4, 4, 2},      // title, header, two rows
    };

    const std::vector<PlacedBlock> shaped = ShapeJoinedSheet(suite, sheet, pasted, shaping);

    // b's title and header (2 rows at 4), then title.ods's title (row 3), then a's title (row 0).
    // After these removals a starts at 0 with 2 rows, and b moves up from 4 to 2.
    EXPECT_EQ(log, (QStringList{"RemoveRows(null, 4, 2)", "RemoveRows(null, 3, 1)",
                                "RemoveRows(null, 0, 1)"}));
    ASSERT_EQ(shaped.size(), 2u);
    EXPECT_EQ(shaped[0].Path, "/d/a.ods");
    EXPECT_EQ(shaped[0].Row, 0);
    EXPECT_EQ(shaped[0].Rows, 2);
    EXPECT_EQ(shaped[1].Path, "/d/b.ods");
    EXPECT_EQ(shaped[1].Row, 2);
    EXPECT_EQ(shaped[1].Rows, 2);
}

// Columns are matched by header against keys a previous sheet set up. Each block is moved out to
// the right of the used columns, then each column is moved under its key's position, and a header
// not yet known gets a new key at the end.
TEST(ShapeJoinedSheet, MatchedColumnsOfANextSheetFollowThoseOfTheSheetBefore) {
    QStringList log;
    FakeOfficeSuite suite(log);
    // The sheet before matched Item and Price; this one's first block has them the other way
    // round, and its next block brings Region.
    suite.TargetTexts = {{0, {"Price", "Item"}}, {2, {"Item", "Region"}}};
    const SuiteRef sheet = std::make_shared<SuiteObject>();
    ShapingOptions shaping;
    shaping.HeaderRows = 1;
    shaping.MatchColumns = true;
    // Keys item and price, already matched on the sheet before, with their header texts.
    MatchedColumns columns{{"item", "price"}, {{"Item"}, {"Price"}}};

    // The fake returns an empty view of the sheet, which logs as "null".
    const std::vector<PlacedBlock> shaped = ShapeJoinedSheet(
        suite, sheet, {{1, "/d/a.ods", "A", 0, 2, 2}, {2, "/d/b.ods", "B", 2, 2, 2}}, shaping,
        nullptr, &columns);

    // The second block's header row goes first. The first block is then moved to column 3, so
    // Price sits at C3 and Item at C4; C3 goes to column 1 and C4 to column 0. The second block's
    // Item goes to 0 and Region to the new column 2, whose header is then written.
    EXPECT_EQ(
        log.filter(QRegularExpression("^(moveRange|FillText|RemoveRows)")),
        (QStringList{"RemoveRows(null, 2, 1)",
                     // The first block's columns go under those of the sheet before,
                     "moveRange(null, C0R0:C1R1 to C3R0)", "moveRange(null, C3R0:C3R1 to C1R0)",
                     "moveRange(null, C4R0:C4R1 to C0R0)",
                     // as the next block's do,
                     "moveRange(null, C0R2:C1R2 to C3R2)", "moveRange(null, C3R2:C3R2 to C0R2)",
                     "moveRange(null, C4R2:C4R2 to C2R2)",
                     // and the header of the sheet names the column it brought.
                     "FillText(null, C2, R0:R0, Region)"}));
    ASSERT_EQ(shaped.size(), 2u);
    // Both blocks now span item, price and region: three columns.
    EXPECT_EQ(shaped[0].Columns, 3);
    EXPECT_EQ(shaped[1].Columns, 3);
    // The new key is stored in lower case, like the existing ones.
    EXPECT_EQ(columns.Keys, (QStringList{"item", "price", "region"}));
}

// A sheet whose 16384 columns are all used has no room to add a Source column or a column for a
// new header; each case must throw before it inserts or writes anything.
TEST(ShapeJoinedSheet, TellsInWordsWhenASheetHasNoColumnLeftForWhatItAdds) {
    QStringList all;
    // One header text for each column, h0 to h16383.
    for (int c = 0; c < 16384; ++c) all << QStringLiteral("h%1").arg(c);
    struct Case {
        const char* Name;
        ShapingOptions Shaping;
        std::vector<PlacedBlock> Blocks;
        const char* Said;
    };
    // Only a Source column named after the file, with no matching.
    ShapingOptions source;
    source.SourceColumn = ShapingOptions::Source::File;
    ShapingOptions matching;
    matching.HeaderRows = 1;
    matching.MatchColumns = true;
    // The first block fills all 16384 columns, and the second brings a header not among them.
    const std::vector<Case> cases = {
        {"the source column",
         source,
         {{1, "/d/a.ods", "A", 0, 2, 16384}},
         "There is no column left for the Source column"},
        // Every column of the sheet is headed; the second block brings one more header.
        {"a new header",
         matching,
         {{1, "/d/a.ods", "A", 0, 2, 16384}, {2, "/d/b.ods", "B", 2, 2, 1}},
         "There is no column left for every header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList log;
        FakeOfficeSuite suite(log);
        suite.TargetTexts = {{0, all}, {2, {"new"}}};
        const SuiteRef sheet = std::make_shared<SuiteObject>();
        // Reaching ADD_FAILURE means nothing was thrown.
        try {
            ShapeJoinedSheet(suite, sheet, c.Blocks, c.Shaping);
            ADD_FAILURE() << "no failure";
        } catch (const RunTimeError& e) {
            EXPECT_TRUE(e.Description().startsWith(c.Said)) << e.Description().toStdString();
        }
        // The throw comes before the sheet is changed: no columns were inserted and no text was
        // filled.
        EXPECT_TRUE(log.filter("InsertColumns").isEmpty()) << log.join('\n').toStdString();
        EXPECT_TRUE(log.filter("FillText").isEmpty()) << log.join('\n').toStdString();
    }
}

// An unquoted selection mixes sheet numbers, ranges and name patterns, matched case-blind against
// the whole name. * stands for any run of characters and ? for exactly one, so "?ap" takes "Gap"
// but not "Gaps".
TEST(SheetSelection, NumbersRangesAndNamePatterns) {
    QString error;
    const auto selection = SheetSelection::Parse("1, 3-4,sales*,?ap", error);
    ASSERT_TRUE(selection) << error.toStdString();
    const std::vector<std::tuple<int, QString, bool>> cases = {
        {1, "Anything", true},   {2, "Other", false}, {3, "X", true},     {4, "Y", true},
        {5, "SALES 2024", true}, {6, "Gap", true},    {7, "Gaps", false},
    };
    for (const auto& [number, name, taken] : cases) {
        EXPECT_EQ(selection->Takes(number, name), taken) << number << " " << name.toStdString();
    }
    // Each of these must be refused with a non-empty message: empty items, sheet number 0, ranges
    // that run backwards (2024 down to 1 is one of these), unclosed brackets, and badly closed
    // quotes.
    for (const QString bad : {"", "1,,2", "0", "4-2", "0-3", "2024-01", "[", "a[", "\"open", "\"\"",
                              "\"a\"b", "1,\"x\"\""}) {
        error.clear();
        EXPECT_FALSE(SheetSelection::Parse(bad, error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
    // A selection built empty takes every sheet.
    EXPECT_TRUE(SheetSelection().Takes(9, "any"));
}

// A quoted item is a name as written: no ranges, no patterns and no numbers. It is still matched
// case-blind, commas inside it do not split, spaces around it are ignored, and a doubled quote
// stands for one quote.
TEST(SheetSelection, NamesInDoubleQuotesAreTakenAsTheyAre) {
    QString error;
    const auto selection =
        SheetSelection::Parse(R"("2024-01", "North, South" ,"7","Q1*","say ""hi""")", error);
    ASSERT_TRUE(selection) << error.toStdString();
    // "7" in quotes takes the sheet named 7 and not sheet number 7, and "Q1*" takes only a sheet
    // named exactly Q1*.
    const std::vector<std::tuple<int, QString, bool>> cases = {
        {1, "2024-01", true}, {1, "2024-02", false}, {2, "north, south", true},
        {3, "North", false},  {7, "Other", false},   {4, "7", true},
        {5, "Q1*", true},     {5, "Q1 2024", false}, {6, "say \"hi\"", true},
    };
    for (const auto& [number, name, taken] : cases) {
        EXPECT_EQ(selection->Takes(number, name), taken) << number << " " << name.toStdString();
    }
}

// The pattern flags formulas that fetch data: web-service functions, even with a space before the
// bracket, and links quoted with a web scheme, also inside INDIRECT. Local file links and
// HYPERLINK are not flagged.
TEST(FormulasReachingOut, WebFunctionsAndLinksToOtherComputers) {
    const QRegularExpression pattern(FormulasReachingOut,
                                     QRegularExpression::CaseInsensitiveOption);
    const std::vector<std::pair<QString, bool>> cases = {
        {"=WEBSERVICE(\"http://example.org/\")", true},
        {"=FILTERXML(WEBSERVICE(A1);\"//x\")", true},
        {"=webservice (A1)", true},
        {"='http://example.org/data.ods'#$Sheet1.A1", true},
        {"=INDIRECT(\"'https://example.org/d.xlsx'#$Sheet1.A1\")", true},
        {"='file:///home/me/data.ods'#$Sheet1.A1", false},
        {"=SUM(A1:A9)", false},
        {"=HYPERLINK(\"http://example.org/\")", false},
    };
    for (const auto& [formula, reaches] : cases) {
        EXPECT_EQ(pattern.match(formula).hasMatch(), reaches) << formula.toStdString();
    }
}

// A file that yields no readable cell is reported unless it states that it holds zero cells. Both
// a negative count and a positive one lead to the report, and the file is closed either way.
TEST(JoinRun, FileThatYieldsNoCellIsReportedUnlessItSaysItIsEmpty) {
    for (const std::int64_t stated : {std::int64_t(-1), std::int64_t(0), std::int64_t(12)}) {
        Rig rig;
        rig.AddFile("/data/blank.xlsx", {{0, 0, 0, 0}, {0, 0, 0, 0}});
        rig.suite.Documents["file:///data/blank.xlsx"].FirstCellEmpty = true;
        rig.suite.Documents["file:///data/blank.xlsx"].StatedCells = stated;

        rig.run.Run();

        if (stated == 0) {
            EXPECT_TRUE(rig.report.Reports.empty());
        } else {
            ASSERT_EQ(rig.report.Steps(), std::vector<int>{128}) << stated;
            EXPECT_TRUE(rig.report.Reports[0].Description.contains(
                "No cell could be read from /data/blank.xlsx"));
        }
        EXPECT_EQ(rig.Matching("Close(Source, 0)").size(), 1);
    }
}

// References to other files are kept for each block where it landed; the fake's room puts both
// calls at row 7. When keeping them fails, each sheet is reported as joined with its references
// not all kept, and both blocks still arrive.
TEST(JoinRun, ReferencesToOtherFilesAreKeptBlockByBlockOrReported) {
    Rig rig;
    rig.suite.Room = {7, 1048576};
    rig.AddFile("/data/links.ods", {{0, 0, 1, 1}, {0, 0, 2, 2}});
    rig.suite.Documents["file:///data/links.ods"].ExternalReferences = true;

    rig.run.Run();

    EXPECT_EQ(rig.Matching("KeepExternalReferences"),
              (QStringList{"KeepExternalReferences(Source, Range, TargetController, 7)",
                           "KeepExternalReferences(Source, Range, TargetController, 7)"}));
    EXPECT_TRUE(rig.report.Reports.empty());

    Rig failing;
    failing.AddFile("/data/links.ods", {{0, 0, 1, 1}, {0, 0, 2, 2}});
    failing.suite.Documents["file:///data/links.ods"].ExternalReferences = true;
    failing.suite.KeepingFails = "no cache";
    failing.run.Run();
    ASSERT_EQ(failing.report.Steps(), (std::vector<int>{128, 128}));
    EXPECT_TRUE(
        failing.report.Reports[1].Description.contains("\"Sheet2\" of /data/links.ods was joined"));
    EXPECT_EQ(failing.Matching("insertTransferable").size(), 2);
}

// With no suite at all, each step of the run that needs it reports, and so does the file: five
// steps from 104 to 112, then 128.
TEST(JoinRun, AbsentSuiteReportsEveryStepThatNeedsIt) {
    Rig rig;
    rig.suite.Absent = true;
    rig.AddFile("/data/a.ods", {{0, 0, 0, 0}});

    const JoinResult result = rig.run.Run();

    EXPECT_EQ(rig.report.Steps(), (std::vector<int>{104, 106, 108, 110, 112, 128}));
    // No target document was made, and the six failures are counted.
    EXPECT_FALSE(result.TargetDocument);
    EXPECT_EQ(result.Failures, 6);
    // The steps about no file are told to the window as the run's; the file's own failure
    // comes with its outcome.
    EXPECT_EQ(rig.window.RunProblems.size(), 5);
    ASSERT_EQ(result.Inputs.size(), 1u);
    EXPECT_EQ(result.Inputs[0].Result, InputOutcome::Status::Failed);
    EXPECT_EQ(result.Inputs[0].Problems.size(), 1);
    // The summary still follows, with the file failed and nothing joined.
    EXPECT_EQ(
        rig.log.last(),
        "notice Done.\n0 of 1 file joined, 1 failed, 0 skipped (0 sheets, 0 rows). Failed: a.ods.");
}

// DetectTextImport picks the encoding and the field separator from the first bytes of a file.
// Complete says whether the sample is the whole file: a sample that was cut may end in half a
// character or half a line without that counting against it.
TEST(TextImport, EncodingAndSeparatorFromTheFirstBytes) {
    using Encoding = TextImport::Encoding;
    struct Case {
        const char* Name;
        QByteArray Sample;
        bool Complete;
        TextImport Expected;
    };
    // Valid multi-byte text gives Utf8, and bytes that cannot be UTF-8, including an overlong
    // form, give Legacy. The separator must be chosen even when commas appear inside semicolon
    // fields, and separators within quotes do not count. One column and empty input both default
    // to ','.
    const std::vector<Case> cases = {
        {"utf-8", "Name,City\n\xC3\x85sa,Malm\xC3\xB6\n", true, {Encoding::Utf8, ','}},
        {"byte-order mark",
         "\xEF\xBB\xBFName;City\n\xC3\x85sa;Malm\xC3\xB6\n",
         true,
         {Encoding::Utf8, ';'}},
        {"windows-1252", "Name;City\n\xC5sa;Malm\xF6\n", true, {Encoding::Legacy, ';'}},
        {"overlong utf-8 is not utf-8", "a,\xC0\xAF\n", true, {Encoding::Legacy, ','}},
        {"tabs", "a\tb\tc\n1\t2\t3\n", true, {Encoding::Utf8, '\t'}},
        {"decimal commas in semicolon fields",
         "a;b\n1,5;2,5\n3,25;4\n",
         true,
         {Encoding::Utf8, ';'}},
        {"separators inside quotes do not count",
         "\"x;y;z\",b\n\"1;2\",3\n",
         true,
         {Encoding::Utf8, ','}},
        {"a quoted line break", "a;b\n\"two\nlines\";c\n", true, {Encoding::Utf8, ';'}},
        {"one column", "only\nvalues\n", true, {Encoding::Utf8, ','}},
        {"empty", "", true, {Encoding::Utf8, ','}},
        // A sample cut in the middle of a character and of a line.
        {"cut short", "a;b\nc;d\n\xC3\x85,\xC3", false, {Encoding::Utf8, ';'}},
        {"cut short but complete", "a;b\n\xC3", true, {Encoding::Legacy, ';'}},
        // UTF-16 and UTF-32 by their marks, separators counted in their characters.
        {"utf-16, little-endian",
         QByteArray("\xFF\xFEx\0;\0y\0\n\0", 10),
         true,
         {Encoding::Utf16, ';'}},
        {"utf-16, big-endian",
         QByteArray("\xFE\xFF\0x\0\t\0y\0\n", 10),
         true,
         {Encoding::Utf16, '\t'}},
        {"utf-16 cut in a character",
         QByteArray("\xFF\xFEx\0;\0y\0\n\0z", 11),
         false,
         {Encoding::Utf16, ';'}},
        {"utf-32, little-endian",
         QByteArray("\xFF\xFE\0\0x\0\0\0;\0\0\0y\0\0\0", 16),
         true,
         {Encoding::Utf32, ';'}},
        {"utf-32, big-endian",
         QByteArray("\0\0\xFE\xFF\0\0\0x\0\0\0;\0\0\0y", 16),
         true,
         {Encoding::Utf32, ';'}},
    };
    // TextImport compares by encoding, separator and the name of a given character set.
    for (const Case& c : cases)
        EXPECT_EQ(DetectTextImport(c.Sample, c.Complete), c.Expected) << c.Name;

    // A character set given is for the files without a mark.
    const struct {
        const char* Name;
        QByteArray Sample;
        TextImport Expected;
    } named[] = {
        {"utf-8 bytes", "a;b\n", {Encoding::Named, ';', "windows-1251"}},
        {"single-byte", "\xC3\xEE;\xF0\n", {Encoding::Named, ';', "windows-1251"}},
        {"a utf-8 mark",
         "\xEF\xBB\xBF"
         "a;b\n",
         {Encoding::Utf8, ';'}},
        {"a utf-16 mark", QByteArray("\xFF\xFEx\0;\0y\0", 8), {Encoding::Utf16, ';'}},
    };
    for (const auto& c : named)
        EXPECT_EQ(DetectTextImport(c.Sample, true, "windows-1251"), c.Expected) << c.Name;
    // With no mark and a character set given, its name is kept, and the separator is still found
    // in the characters of that set.
    EXPECT_EQ(DetectTextImport(QByteArray("x\0;\0y\0", 6), true, "utf-16le"),
              (TextImport{Encoding::Named, ';', "utf-16le"}));
}

// Paths become file URLs with reserved characters percent-encoded, such as space, '#', '%' and
// '?', and non-ASCII letters as their percent-encoded UTF-8 bytes. A relative or empty path throws
// RunTimeError instead.
TEST(FileUrl, PercentEncodesTheAbsolutePath) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/data/Q1 sales.ods", "file:///data/Q1%20sales.ods"},
        {"/data/#1.ods", "file:///data/%231.ods"},
        {"/data/100%.ods", "file:///data/100%25.ods"},
        {"/data/what?.ods", "file:///data/what%3F.ods"},
        {"/data/Übersicht.ods", "file:///data/%C3%9Cbersicht.ods"},
    };
    for (const auto& [path, url] : cases)
        EXPECT_EQ(FileUrlFromPath(path), url) << path.toStdString();
    EXPECT_THROW(FileUrlFromPath("relative.ods"), RunTimeError);
    EXPECT_THROW(FileUrlFromPath(""), RunTimeError);
}

TEST(FileUrl, AppenderOpensTheFilesUrlAndRefusesAPathThatIsNotFull) {
    QStringList log;
    FakeOfficeSuite suite(log);
    // An appender over an empty target, with callbacks that do nothing, is enough to see what it
    // loads.
    SheetAppender appender(
        suite, JoinTarget{}, [] {}, [](const FileError&) {});
    // The full path is encoded and loaded; the throw comes after the load, since no fake document
    // is registered.
    EXPECT_THROW(appender.AppendCalcFile("/data/no such.ods"), RunTimeError);
    EXPECT_EQ(log.filter("loadComponentFromURL").join(""),
              "loadComponentFromURL(file:///data/no%20such.ods, _blank, 0, [Hidden=false:bool])");
    log.clear();
    // A path that is not full throws before anything is loaded.
    EXPECT_THROW(appender.AppendCalcFile("no such.ods"), RunTimeError);
    EXPECT_TRUE(log.filter("loadComponentFromURL").isEmpty());
}

// Only '/' separates by default, so a Windows path is taken whole unless '\\' is passed. A path
// ending in its separator has an empty file name.
TEST(FileUrl, FileNameIsWhatFollowsTheLastSeparator) {
    EXPECT_EQ(FileNameFromPath("/data/2024/q1.ods"), "q1.ods");
    EXPECT_EQ(FileNameFromPath("q1.ods"), "q1.ods");
    EXPECT_EQ(FileNameFromPath("/data/"), "");
    EXPECT_EQ(FileNameFromPath("C:\\Data\\q1.ods", '\\'), "q1.ods");
    EXPECT_EQ(FileNameFromPath("C:\\Data\\q1.ods"), "C:\\Data\\q1.ods");
}

namespace {

// The options the window stores, as one line, so that a case shows what differs.
std::string Said(const ShapingOptions& o) {
    // One line holding every field, so that a failed comparison shows the whole set of options at
    // once; the Source choice is shown as its number.
    return QStringLiteral("skip %1, header %2, match %3, source %4, values %5")
        .arg(o.SkipRows)
        .arg(o.HeaderRows)
        .arg(o.MatchColumns)
        .arg(int(o.SourceColumn))
        .arg(o.ValuesOnly)
        .toStdString();
}

// Sets the five fields the stored options cover and leaves every other field at its default.
ShapingOptions Options(int skip, int header, bool match, ShapingOptions::Source source,
                       bool values) {
    ShapingOptions o;
    o.SkipRows = skip;
    o.HeaderRows = header;
    o.MatchColumns = match;
    o.SourceColumn = source;
    o.ValuesOnly = values;
    return o;
}

using Source = ShapingOptions::Source;

}  // namespace

// Saving and reading back gives the same options each time, over whatever was stored before. With
// nothing stored, reading gives the defaults.
TEST(StoredShaping, WhatIsSavedIsReadBackOverWhatWasThere) {
    const ShapingOptions cases[] = {
        Options(1, 1, true, Source::File, true),
        Options(0, 0, false, Source::None, false),
        Options(2, 0, false, Source::Path, false),
        Options(0, 3, false, Source::Sheet, true),
        Options(SheetRowCount, SheetRowCount, true, Source::None, false),
    };
    QTemporaryDir folder;
    IniSettingsStore settings(folder.path());
    // Read before any save, from an empty folder.
    EXPECT_EQ(Said(ReadStoredShaping(settings)), Said({}));
    for (const ShapingOptions& options : cases) {
        SaveStoredShaping(settings, options);
        EXPECT_EQ(Said(ReadStoredShaping(settings)), Said(options));
        // ShapesBlocks agrees between the options saved and those read back.
        EXPECT_EQ(ReadStoredShaping(settings).ShapesBlocks(), options.ShapesBlocks());
    }
    // The Source choice is stored as a lower-case word, here that of the last case saved.
    EXPECT_EQ(settings.GetSetting("Korvash", "Tessaly", "SourceColumn", ""), "none");
}

// Each stored value is read on its own: one that cannot be read falls back to its default and
// leaves the others alone.
TEST(StoredShaping, AValueThatDoesNotReadAsAnOptionIsNoOption) {
    // Out of range (-1, 1048577) or not a whole number or flag ("two", "1.5", "yes") gives
    // defaults. " 3 " is trimmed, and "PATH" is read case-blind. An unknown source gives the
    // default, and matching is dropped when there are no header rows.
    const std::vector<std::pair<std::map<QString, QString>, ShapingOptions>> cases = {
        {{{"SkipRows", "-1"}, {"HeaderRows", "1048577"}}, {}},
        {{{"SkipRows", "two"}, {"HeaderRows", "1.5"}, {"ValuesOnly", "yes"}}, {}},
        {{{"SkipRows", " 3 "}, {"ValuesOnly", "true"}, {"SourceColumn", "PATH"}},
         Options(3, 0, false, Source::Path, true)},
        {{{"SourceColumn", "folder"}, {"MatchColumns", "True"}}, {}},
        {{{"HeaderRows", "0"}, {"MatchColumns", "True"}, {"SourceColumn", "Sheet"}},
         Options(0, 0, false, Source::Sheet, false)},
    };
    for (const auto& [stored, expected] : cases) {
        // A fresh folder for each case, so no value is left over from the case before.
        QTemporaryDir folder;
        IniSettingsStore settings(folder.path());
        for (const auto& [key, value] : stored)
            settings.SaveSetting("Korvash", "Tessaly", key, value);
        EXPECT_EQ(Said(ReadStoredShaping(settings)), Said(expected));
    }
}

// ShapingProblem returns text beginning with what keeps the options from a join, or nothing.
// ShapingSummary describes valid options, with "none" for the defaults.
TEST(StoredShaping, TellsWhatKeepsOptionsFromTheJoinAndWhatTheyDo) {
    struct Case {
        ShapingOptions Options;
        const char* Problem;  // what the text begins with; empty for none
        const char* Summary;
    };
    const Case cases[] = {
        {{}, "", "none"},
        {Options(0, 0, true, Source::None, false), "Matching columns by their headers needs", ""},
        {Options(-1, 0, false, Source::None, false), "The title rows must be", ""},
        {Options(0, SheetRowCount + 1, false, Source::None, false), "The header rows must be", ""},
        {Options(1, 1, true, Source::File, true), "",
         "the first row of each sheet left out; one header row, from the first sheet; columns "
         "matched by header; a Source column with the file's name; formulas as their values"},
        {Options(2, 3, false, Source::Sheet, false), "",
         "the first 2 rows of each sheet left out; a header of 3 rows, from the first sheet; a "
         "Source column with the file's and the sheet's name"},
        {Options(0, 0, false, Source::Path, false), "",
         "a Source column with the file's full path"},
    };
    for (const Case& c : cases) {
        const QString problem = ShapingProblem(c.Options);
        // Compares only the start of the problem text; an empty Problem makes this line always
        // true.
        EXPECT_EQ(problem.left(int(strlen(c.Problem))), c.Problem) << Said(c.Options);
        // The problem must be empty exactly when the case expects none.
        EXPECT_EQ(problem.isEmpty(), *c.Problem == '\0') << Said(c.Options);
        if (problem.isEmpty()) {
            // Summaries are compared only for options without a problem.
            EXPECT_EQ(ShapingSummary(c.Options), c.Summary) << Said(c.Options);
        }
    }
}
