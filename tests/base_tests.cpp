// What every part uses: the reason of a failure, the error report and its guarded steps, the
// data folder, and the settings store in a temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "base/ErrorReport.h"
#include "base/MissingFile.h"
#include "base/ProgramFolder.h"
#include "base/ReportLocations.h"
#include "base/RunTimeError.h"
#include "base/Settings.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempTree.h"

using namespace tessaly;
using namespace tessaly::test;

// Line breaks become single spaces, and a plain first word goes to lower case, while a word with
// capitals inside it, like "LibreOffice" or "URL", keeps them.
TEST(ReasonText, ADescriptionOnOneLineWithAPlainFirstWordInLowerCase) {
    const std::pair<QString, QString> cases[] = {
        {"Permission denied", "permission denied"},
        {"The office suite has gone away", "the office suite has gone away"},
        // On two lines; a name keeps its capitals.
        {"LibreOffice did not answer\r\nwithin 5 seconds",
         "LibreOffice did not answer within 5 seconds"},
        {"URL refused", "URL refused"},
        {"it is damaged", "it is damaged"},
    };
    for (const auto& [description, reason] : cases) EXPECT_EQ(ReasonText(description), reason);
    // A failure about one file gives its own reason, without the path.
    EXPECT_EQ(ReasonOf(FileError("File not found: /x/a (1).ods", "not found")), "not found");
    // Any other RunTimeError has its reason derived from its description, first word lowered.
    EXPECT_EQ(ReasonOf(RunTimeError("The sheet gave no cursor")), "the sheet gave no cursor");
}

TEST(MissingFileReason, SaysWhyNothingCanBeOpenedAtAPath) {
    QTemporaryDir folder;
    const QString file = folder.filePath("file.ods");
    // Opening for writing leaves an empty file to check against.
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        QString Path;
        QString Reason;
    } cases[] = {
        {file, ""},
        {folder.filePath("absent.ods"), "not found"},
        {file + "/inside.ods", "a part of its path is not a folder"},
        {folder.filePath(QString(5000, 'a')), "its path is longer than the system allows"},
    };
    // An existing file gives an empty reason; the failure message shows only 80 characters of the
    // path, since one case is over 5000 long.
    for (const auto& c : cases) EXPECT_EQ(MissingFileReason(c.Path), c.Reason) << c.Path.left(80);
}

TEST(ErrorReport, TextIsDescriptionLocationStepAndRequest) {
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
        throw RunTimeError("Path not found");
        ran << "after the failure";
    });
    steps.Step(106, [&] { throw std::runtime_error("plain exception"); });
    steps.Step(108, [&] { ran << "108"; });

    EXPECT_EQ(ran, (QStringList{"102", "108"}));
    // ASSERT ends the test when the steps differ, so the indexed reads below never go past the
    // recorded reports.
    ASSERT_EQ(report.Steps(), (std::vector<int>{104, 106}));
    EXPECT_EQ(report.Reports[0].Location, Location::FormLoad);
    EXPECT_EQ(report.Reports[0].Description, "Path not found");
    EXPECT_EQ(report.Reports[1].Description, "plain exception");
    // Both reported steps are counted, the plain exception as well as the RunTimeError.
    EXPECT_EQ(steps.Failures(), 2);
}

TEST(GuardedSteps, FailingTestCountsAsPassed) {
    RecordingReport report;
    GuardedSteps steps(report, Location::FormLoad);

    EXPECT_TRUE(steps.Test(104, [&]() -> bool { throw RunTimeError("Bad file name"); }));
    EXPECT_FALSE(steps.Test(106, [] { return false; }));
    EXPECT_TRUE(steps.Test(108, [] { return true; }));
    // Only the throwing test is reported; a test that answers false is no failure.
    EXPECT_EQ(report.Steps(), std::vector<int>{104});
}

// The cases show that a Samples folder or drag.ico beside the program keeps the answer at bin,
// that share/tessaly is chosen when both are there, and that bin is the fallback when neither is
// found.
TEST(DataFolder, BesideTheProgramFirstThenWhereItIsInstalled) {
    const struct {
        const char* name;
        QStringList tree;
        QString found;
    } cases[] = {
        {"the build tree", {"bin/Samples/", "bin/drag.ico", "share/tessaly/Samples/"}, "bin"},
        {"only the samples beside the program", {"bin/Samples/", "share/tessaly/"}, "bin"},
        {"only the drag picture beside it", {"bin/drag.ico", "share/tessaly/"}, "bin"},
        {"installed",
         {"bin/tessaly", "share/tessaly/Samples/", "share/tessaly/drag.ico"},
         "share/tessaly"},
        {"nowhere", {"bin/tessaly"}, "bin"},
    };
    for (const auto& c : cases) {
        // Names the case in any failure reported from this loop.
        SCOPED_TRACE(c.name);
        const TempTree tree(c.tree);
        EXPECT_EQ(DataFolder(tree.Path("bin")), tree.Path(c.found));
    }
}

namespace {

QString Stored(SettingsStore& store, const QString& key, const QString& defaultValue = "<none>") {
    return store.GetSetting(SettingsApplication, SettingsSection, key, defaultValue);
}

void Store(SettingsStore& store, const QString& key, const QString& value) {
    store.SaveSetting(SettingsApplication, SettingsSection, key, value);
}

}  // namespace

TEST(IniSettingsStore, KeepsAnyTextUnderItsKeyAcrossStores) {
    QTemporaryDir temporary;
    // The folder is made with the first value.
    const QDir folder(temporary.filePath("config"));
    // The store is made on a folder that does not exist yet; a read before any write gives the
    // default.
    IniSettingsStore store(folder.path());
    EXPECT_EQ(Stored(store, SettingKey::Extension, "ods"), "ods");

    QString everyCode;
    // Every code from 1 to 255, the range a scrambled Snapshot value can hold, so the store must
    // keep each of them.
    for (int code = 1; code <= 255; ++code) everyCode += QChar(code);
    // Line breaks, separators, quotes, backslashes, an empty value and text shaped like a section
    // header, all of which the ini syntax treats specially.
    const QString texts[] = {everyCode,     "a|b\rc\r\nd\n", "",     " padded ",    "a, b",
                             "x=y;z",       "@Invalid()",    "true", "back\\slash", "\"q\"",
                             "/home/ä ö/📁", "[Tessaly]"};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        Store(store, SettingKey::Snapshot, text);
        // Qt keeps what a process wrote in memory; a copy of the file makes it parse the text.
        QTemporaryDir copy;
        // The copy keeps the file's name so that a fresh store on the copy's folder reads it.
        ASSERT_TRUE(QFile::copy(store.FilePath(SettingsApplication), copy.filePath("Korvash.ini")));
        IniSettingsStore reader(copy.path());
        EXPECT_EQ(Stored(reader, SettingKey::Snapshot), text);
        // The other key and the other section stay absent after each write.
        EXPECT_EQ(Stored(reader, SettingKey::LastFolder), "<none>");
        EXPECT_EQ(reader.GetSetting(SettingsApplication, "Other", SettingKey::Snapshot, "d"), "d");
    }
    EXPECT_EQ(store.FilePath(SettingsApplication), folder.filePath("Korvash.ini"));
    QFile file(folder.filePath("Korvash.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with the program's section header.
    EXPECT_TRUE(file.readAll().startsWith("[Tessaly]\n"));
}

TEST(IniSettingsStore, ReadsWhatIsOnDiskNowAndWritesAtOnce) {
    QTemporaryDir folder;
    IniSettingsStore store(folder.path());
    Store(store, SettingKey::Extension, "ods");
    Store(store, SettingKey::Extension, "txt");
    QFile file(store.FilePath(SettingsApplication));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two writes to one key leave one line with the last value, and both are on disk at once.
    EXPECT_EQ(file.readAll(), "[Tessaly]\nExtension=txt\n");
    file.close();

    // Another copy of the program changes the file between two reads of this one.
    EXPECT_EQ(Stored(store, SettingKey::Extension), "txt");
    // Rewriting the file by hand stands for another copy of the program.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Tessaly]\nExtension=xlsx\nLastFolder=/data\n");
    file.close();
    // The next read sees the new values, so reads come from the file and not from a cache.
    EXPECT_EQ(Stored(store, SettingKey::Extension), "xlsx");
    EXPECT_EQ(Stored(store, SettingKey::LastFolder), "/data");
}

TEST(IniSettingsStore, WriteThatCannotBeStoredThrows) {
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A folder cannot be made under a plain file, so the write cannot be stored.
    IniSettingsStore store(folder.filePath("file/settings"));
    EXPECT_THROW(Store(store, SettingKey::Extension, "ods"), RunTimeError);
    // After the failed write, a read still gives the default.
    EXPECT_EQ(Stored(store, SettingKey::Extension, "ods"), "ods");
}
