/*
 * Tests the text of the error report, the guarded steps that report a failing step and go on, and
 * the warning box built from a report, with Qt run offscreen so the box can be made without a
 * display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

#include "ErrorReport.h"
#include "MessageBoxReport.h"
#include "Recorders.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(ErrorReport, TextIsDescriptionLocationStepAndRequest) {
    // The description and location are split by CR LF and the location and request by two bare
    // CRs; the step number appears as the line.
    EXPECT_EQ(BuildReportText("Type mismatch", Location::PushButton2Click, 126, "help@example.org"),
              "Type mismatch\r\n"
              "in Tessaly2021/08/31.Form1.PushButton2_Click at line 126\r\r"
              "Please email screenshot of this message to help@example.org");
}

TEST(GuardedSteps, FailingStepIsReportedAndTheNextOneRuns) {
    RecordingReport report;
    GuardedSteps steps(report, Location::FormLoad);
    QStringList ran;

    steps.Step(102, [&] { ran << "102"; });
    steps.Step(104, [&] {
        // The line after the throw never runs, which the expected list below checks.
        throw RunTimeError("Path not found");
        ran << "after the failure";
    });
    // Any exception, not only RunTimeError, is reported with its message and counted.
    steps.Step(106, [&] { throw std::runtime_error("plain exception"); });
    steps.Step(108, [&] { ran << "108"; });

    EXPECT_EQ(ran, (QStringList{"102", "108"}));
    ASSERT_EQ(report.Steps(), (std::vector<int>{104, 106}));
    EXPECT_EQ(report.Reports[0].Location, Location::FormLoad);
    EXPECT_EQ(report.Reports[0].Description, "Path not found");
    EXPECT_EQ(report.Reports[1].Description, "plain exception");
    EXPECT_EQ(steps.Failures(), 2);
}

TEST(GuardedSteps, FailingTestCountsAsPassed) {
    RecordingReport report;
    GuardedSteps steps(report, Location::FormLoad);

    // A test that throws is reported and counts as true, so the step it guards still runs.
    EXPECT_TRUE(steps.Test(104, [&]() -> bool { throw RunTimeError("Bad file name"); }));
    EXPECT_FALSE(steps.Test(106, [] { return false; }));
    EXPECT_TRUE(steps.Test(108, [] { return true; }));
    EXPECT_EQ(report.Steps(), std::vector<int>{104});
}

TEST(MessageBoxReport, IsAWarningBoxWithOkAndTheTextsLineBreaks) {
    const QString text = BuildReportText("Division by zero", Location::PushButton2Click, 120, "help@example.org");
    const auto box = MessageBoxReport::MakeBox(text, nullptr);

    EXPECT_EQ(box->windowTitle(), "Application Error");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    // The box shows each "\r\n" and each bare "\r" of the report as "\n".
    EXPECT_EQ(box->text(),
              "Division by zero\n"
              "in Tessaly2021/08/31.Form1.PushButton2_Click at line 120\n\n"
              "Please email screenshot of this message to help@example.org");
}

int main(int argc, char** argv) {
    // Set before QApplication is made so that the offscreen platform is the one loaded.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
