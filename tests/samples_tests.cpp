/*
 * Tests the reversible scrambling of text kept in the settings store, and the sample-file command
 * built on it. The Scrambling tests run ScrambleText and UnscrambleText over every Windows-1252
 * code and over hand-traced sums with the key. The SampleFiles tests use a Samples fixture: Record
 * stores a scrambled snapshot of what the program's Samples folder holds, and Press runs the load
 * command. That command appends the recorded files that still exist, then asks whether to open the
 * folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "base/Windows1252.h"
#include "scan/RealFileSystem.h"
#include "startup/SampleFiles.h"
#include "tests/support/InputList.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/RecordingShell.h"
#include "tests/support/TempTree.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The key used both ways; its character codes are listed in the wrap test.
const QString Key = QStringLiteral("marigold");

/// A program folder with its samples folder, settings of its own, and the window's list.
struct Samples {
    // A TempTree with an empty Samples folder. Each Samples object has its own program folder and
    // settings, so cases never share a snapshot.
    TempTree Program{{"Samples/"}};
    QTemporaryDir SettingsFolder;
    IniSettingsStore Settings{SettingsFolder.path()};
    RealFileSystem Files;
    RecordingReport Report;
    RecordingBoxes Boxes;
    RecordingShell Desktop;
    InputList List;

    QString Folder() const { return Program.Path("Samples"); }
    QString Path(const QString& name) const { return Folder() + '/' + name; }

    void Add(const QString& name) { Program.Add({"Samples/" + name}); }
    // Records what the Samples folder holds at this moment; files added later are not in the
    // snapshot.
    void Record() { TakeSampleSnapshot(Settings, Files, Program.Root()); }
    void Press() {
        LoadSampleFilesCommand(List, {Settings, Boxes, Desktop, Report, Program.Root(), {}});
    }
};

// Codes 1 to 255 read as Windows-1252; code 0 is not included.
QString AllCodes() {
    QByteArray codes;
    for (int code = 1; code <= 255; ++code) codes += char(code);
    return FromWindows1252(codes);
}

}  // namespace

TEST(Scrambling, EveryCodeMeetsEveryKeyCharacterAndComesBackThroughTheSettings) {
    // Each code eight times in a row meets each character of the key once; repeated past
    // 32767 characters, since a sample list may be that long.
    QString text;
    // Each of the 255 codes repeated 8 times, the key's length, gives 2040 characters; twenty
    // copies make 40800, past 32767.
    for (const QChar c : AllCodes()) text += QString(Key.size(), c);
    text = text.repeated(20);

    const QString scrambled = ScrambleText(text, Key);
    EXPECT_FALSE(ToWindows1252(scrambled).contains('\0'));
    EXPECT_EQ(UnscrambleText(scrambled, Key), text);

    QTemporaryDir folder;
    IniSettingsStore settings(folder.path());
    // The scrambled text must also come back unchanged from the INI store.
    settings.SaveSetting(SettingsApplication, SettingsSection, SettingKey::Snapshot, scrambled);
    EXPECT_EQ(settings.GetSetting(SettingsApplication, SettingsSection, SettingKey::Snapshot, {}),
              scrambled);
}

// Scrambling adds the key character's code to the Windows-1252 code of the text: A is 65, and 65 +
// 109 = 174. U+2019 is 146 there, so 146 + 109 = 255 stays as it is. U+201C is 147, so the sum 256
// wraps to 1. 255 + 109 = 364 wraps to 109, and unscrambling 109 - 109 = 0 gives back 255. The
// euro sign is 128, and 128 + 109 = 237, U+00ED.
TEST(Scrambling, WrapsAboveTwoFiftyFiveAndBelowOne) {
    // The key's codes: m 109, a 97, r 114, i 105, g 103, o 111, l 108, d 100.
    const struct {
        const char* name;
        QString plain;
        QString scrambled;
    } cases[] = {
        {"no wrap", "A", QString(QChar(174))},
        {"the key moves on", "AA", QString(QChar(174)) + QChar(162)},
        {"the key repeats", QString(9, 'A'),
         QString(QChar(174)) + QChar(162) + QChar(179) + QChar(170) + QChar(168) + QChar(176) +
             QChar(173) + QChar(165) + QChar(174)},
        {"a sum of 255 stays", QString(QChar(0x2019)), QString(QChar(255))},
        {"256 wraps to 1", QString(QChar(0x201C)), QString(QChar(1))},
        {"255 + 109 wraps to 109; back, 0 is 255", QString(QChar(255)), "m"},
        {"Windows-1252 codes, not Unicode", QString(QChar(0x20AC)), QString(QChar(0x00ED))},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScrambleText(c.plain, Key), c.scrambled);
        EXPECT_EQ(UnscrambleText(c.scrambled, Key), c.plain);
    }
    // A character the code page cannot hold, one beyond U+FFFF included, is a question mark.
    const QString outside = QString::fromUtf8("a\u0101\U0001F600b");
    EXPECT_EQ(UnscrambleText(ScrambleText(outside, Key), Key), "a??b");
}

// Four files are recorded, sorted and joined by bars; ā has no Windows-1252 code, so it is stored
// as ?.ods. Then d.ods is added after the snapshot, b.ods is deleted, and c.ods is already listed.
// So the first press adds only a.ods after c.ods, and the second adds nothing but still asks.
TEST(SampleFiles, OnlyTheRecordedFilesStillThereAreLoadedAndOnlyOnce) {
    Samples s;
    for (const char* name : {"b.ods", "a.ods", "c.ods", "\u0101.ods"}) s.Add(name);
    s.Record();
    // Recorded as a question mark, which names no file.
    EXPECT_EQ(UnscrambleText(s.Settings.GetSetting(SettingsApplication, SettingsSection,
                                                   SettingKey::Snapshot, {}),
                             Key),
              QStringList({s.Path("a.ods"), s.Path("b.ods"), s.Path("c.ods"), s.Path("?.ods")})
                  .join('|'));
    s.Add("d.ods");
    QFile::remove(s.Path("b.ods"));
    s.List.Append(s.Path("c.ods"));

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        s.Press();
        EXPECT_EQ(s.List.Texts(), QStringList({s.Path("c.ods"), s.Path("a.ods")}));
        // QStringList(press, …) holds the question once for each press so far.
        EXPECT_EQ(s.Boxes.Shown, QStringList(press, OpenSamplesFolderQuestion));
    }
    EXPECT_TRUE(s.Report.Reports.empty());
}

// The question comes whatever was loaded. With nothing recorded nothing is loaded, yet Yes still
// opens the folder. A failing shell is reported once at the button's location, and the loaded file
// stays.
TEST(SampleFiles, AsksWhetherToOpenTheFolderWhateverWasLoaded) {
    const struct {
        const char* name;
        bool recorded;
        bool yes;
        bool shellFails;
        bool loaded;
        bool opened;
        std::vector<int> reported;
    } cases[] = {
        {"recorded, Yes", true, true, false, true, true, {}},
        {"recorded, No", true, false, false, true, false, {}},
        {"nothing recorded reads False: nothing loaded, Yes", false, true, false, false, true, {}},
        {"nothing recorded, No", false, false, false, false, false, {}},
        {"the folder cannot be opened: reported, the files stay",
         true,
         true,
         true,
         true,
         false,
         {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Samples s;
        s.Add("a.ods");
        if (c.recorded) s.Record();
        s.Boxes.AnswerYes = c.yes;
        if (c.shellFails)
            s.Desktop.Failure = std::make_exception_ptr(RunTimeError("No file manager"));

        s.Press();
        EXPECT_EQ(s.List.Texts(), c.loaded ? QStringList{s.Path("a.ods")} : QStringList{});
        EXPECT_EQ(s.Boxes.Shown, QStringList{OpenSamplesFolderQuestion});
        // The folder is opened by a file URL that ends in a separator.
        const QList<QUrl> folder{QUrl::fromLocalFile(s.Folder() + '/')};
        EXPECT_EQ(s.Desktop.Opened, c.opened ? folder : QList<QUrl>{});
        EXPECT_EQ(s.Report.Steps(), c.reported);
        for (const ShownReport& r : s.Report.Reports) {
            EXPECT_EQ(r.Location, Location::PushButton7Click);
        }
    }
}

// With the program in bin, both the snapshot and the load use the sibling share/tessaly/Samples.
TEST(SampleFiles, InstalledOnesAreRecordedAndLoadedFromTheDataFolder) {
    const TempTree installed({"bin/tessaly", "share/tessaly/Samples/a.ods"});
    Samples s;
    TakeSampleSnapshot(s.Settings, s.Files, installed.Path("bin"));
    s.Boxes.AnswerYes = true;
    LoadSampleFilesCommand(s.List,
                           {s.Settings, s.Boxes, s.Desktop, s.Report, installed.Path("bin"), {}});
    EXPECT_EQ(s.List.Texts(), QStringList{installed.Path("share/tessaly/Samples/a.ods")});
    EXPECT_EQ(s.Desktop.Opened,
              QList<QUrl>{QUrl::fromLocalFile(installed.Path("share/tessaly/Samples/"))});
}
