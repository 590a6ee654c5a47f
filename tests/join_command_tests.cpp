// tessaly-join: its command line, and the real program end to end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "JoinCommand.h"
#include "QtPrinting.h"
#include "Recorders.h"
#include "OfficeFixtures.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using Rows = std::vector<QStringList>;

TEST(JoinArguments, ParsesOptionsAndKeepsInputOrder) {
    const JoinArguments a = ParseJoinArguments({"tessaly-join", "-o", "/out/r.ods", "/in/b.ods", "/in/a.ods"});
    EXPECT_TRUE(a.Error.isEmpty());
    EXPECT_FALSE(a.Visible);
    EXPECT_EQ(a.Output, "/out/r.ods");
    EXPECT_EQ(a.Inputs, (QStringList{"/in/b.ods", "/in/a.ods"}));

    const JoinArguments b = ParseJoinArguments({"tessaly-join", "--visible", "--output=/o.xlsx", "--", "-dash.ods"});
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Output, "/o.xlsx");
    EXPECT_EQ(b.Inputs, QStringList{QDir::current().absoluteFilePath("-dash.ods")});
}

TEST(JoinArguments, RejectsUnusableCommandLines) {
    const std::vector<QStringList> cases = {
        {"tessaly-join"},
        {"tessaly-join", "a.ods"},
        {"tessaly-join", "-o", "out.ods"},
        {"tessaly-join", "a.ods", "-o"},
        {"tessaly-join", "--bogus", "-o", "out.ods", "a.ods"},
    };
    for (const QStringList& arguments : cases) {
        EXPECT_FALSE(ParseJoinArguments(arguments).Error.isEmpty()) << arguments.join(' ').toStdString();
    }
}

TEST(JoinArguments, FormatFollowsTheExtension) {
    EXPECT_EQ(ExportFormatFor("/x/r.ods").FilterName, "calc8");
    EXPECT_EQ(ExportFormatFor("/x/r.XLSX").FilterName, "Calc MS Excel 2007 XML");
    EXPECT_EQ(ExportFormatFor("/x/r.csv").FilterName, "Text - txt - csv (StarCalc)");
    EXPECT_TRUE(ExportFormatFor("/x/r.txt").FilterName.isEmpty());
    EXPECT_TRUE(ExportFormatFor("/x/ods").FilterName.isEmpty());
}

TEST(JoinArguments, FoldersStandForTheirTreesFiles) {
    QTemporaryDir tree;
    QDir(tree.path()).mkpath("sub/deeper");
    for (const QString& name : {"b.ods", "a.ODS", "notes.txt", "~lock.ods", "sub/c.ods", "sub/deeper/d.ods"}) {
        QFile file(tree.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    tessaly::test::RecordingReport report;
    const QString single = tree.filePath("notes.txt");

    EXPECT_EQ(ExpandInputs({single, tree.path()}, "ods", report),
              (QStringList{single, tree.filePath("a.ODS"), tree.filePath("b.ods"), tree.filePath("sub/c.ods"),
                           tree.filePath("sub/deeper/d.ods")}));
    EXPECT_EQ(ExpandInputs({tree.filePath("sub")}, "*", report).size(), 2);
    EXPECT_TRUE(ExpandInputs({tree.filePath("sub")}, "xlsx", report).isEmpty());
    EXPECT_TRUE(report.Reports.empty());

    const JoinArguments parsed = ParseJoinArguments({"tessaly-join", "-e", "*", "-o", "/o.ods", "/in"});
    EXPECT_EQ(parsed.Extension, "*");
    EXPECT_FALSE(ParseJoinArguments({"tessaly-join", "--extension=", "-o", "/o.ods", "/in"}).Error.isEmpty());
}

struct Outcome {
    int ExitCode = -1;
    QString Out;
    QString Err;
    qint64 Pid = 0;
};

class JoinProgram : public testing::Test {
protected:
    void SetUp() override {
        a_ = folder_.filePath("a.ods");
        b_ = folder_.filePath("b b.ods");
        WriteSpreadsheet(a_, {{"One", {{"A1", "a1"}, {"B2", "=1+1"}}}, {"Two", {{"A1", "a2"}}}});
        WriteSpreadsheet(b_, {{"One", {{"A1", "b1"}}}});
    }

    Outcome Run(const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The program keeps its suite profile in the cache folder; keep the tests' apart.
        environment.insert("XDG_CACHE_HOME", QStringLiteral(TESSALY_TEST_CACHE));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TESSALY_JOIN_PROGRAM), arguments);
        Outcome outcome;
        if (!process.waitForStarted() || !process.waitForFinished(240000)) {
            ADD_FAILURE() << "tessaly-join did not finish";
            process.kill();
            return outcome;
        }
        outcome.Pid = process.processId();
        outcome.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.Out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.Err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    static Rows Contents(const QString& path) {
        const auto document = OpenDocument(path);
        const Rows rows = SheetContents(document);
        CloseDocument(document);
        return rows;
    }

    QTemporaryDir folder_;
    QString a_, b_;
};

TEST_F(JoinProgram, JoinsToOdsAndXlsx) {
    for (const QString name : {"joined.ods", "joined.xlsx"}) {
        const QString output = folder_.filePath(name);

        const Outcome o = Run({"-o", output, a_, b_});

        ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();
        EXPECT_EQ(o.Out, output + "\n");
        EXPECT_TRUE(o.Err.contains("[1/2] Processing: a.ods")) << o.Err.toStdString();
        EXPECT_TRUE(o.Err.contains("[2/2] Processing: b b.ods"));
        EXPECT_TRUE(o.Err.contains("Done."));
        EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}})) << name;
    }
    // Nothing but the output was left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.ods", "b b.ods", "joined.ods", "joined.xlsx"}));
}

TEST_F(JoinProgram, BadInputIsReportedAndTheOthersStillJoined) {
    const QString output = folder_.filePath("out.ods");

    const Outcome o = Run({"-o", output, a_, folder_.filePath("missing.ods"), b_});

    EXPECT_EQ(o.ExitCode, JoinExit::StepsFailed);
    EXPECT_TRUE(o.Err.contains("File not found: " + folder_.filePath("missing.ods"))) << o.Err.toStdString();
    EXPECT_TRUE(o.Err.contains("in Tessaly2021/08/31.Form1.PushButton2_Click at line 128"));
    EXPECT_EQ(Contents(output), (Rows{{"a1", ""}, {"", "=1+1"}, {"a2", ""}, {"b1", ""}}));
}

TEST_F(JoinProgram, RefusesToWriteOverAnInput) {
    QFile before(a_);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();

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
    EXPECT_EQ(Run({}).ExitCode, JoinExit::BadUsage);
    EXPECT_EQ(Run({"-o", folder_.filePath("out.txt"), a_}).ExitCode, JoinExit::BadUsage);
    EXPECT_EQ(Run({"-o", folder_.filePath("no such folder/out.ods"), a_}).ExitCode, JoinExit::BadUsage);
}

TEST_F(JoinProgram, LeavesNoSuiteRunning) {
    const Outcome o = Run({"-o", folder_.filePath("out.ods"), a_});
    ASSERT_EQ(o.ExitCode, 0) << o.Err.toStdString();

    // The program's private suite listens on a pipe named after the program's process, with
    // a random tail nobody can guess.
    const QString pipe = QStringLiteral("name=tessaly-join-%1-%2-").arg(getuid()).arg(o.Pid);
    EXPECT_TRUE(ProcessesWhoseCommandLineHolds(pipe).isEmpty());
}

}  // namespace
