/*
 * Records a list of sample files in the settings store and later brings it back.
 * TakeSampleSnapshot lists the samples folder, joins the full paths with "|", scrambles them and
 * saves the result under the Snapshot key. LoadSampleFiles reads that value, unscrambles it with
 * the same key, and appends each path that still exists and is not yet listed. It then offers to
 * open the folder. Scrambling and unscrambling share one routine that differs only in the sign of
 * the shift, so both calls must use the same key.
 */
#include "startup/SampleFiles.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include "base/ProgramFolder.h"
#include "base/ReportLocations.h"
#include "base/Windows1252.h"
#include "filelist/PathCleanup.h"
#include "scan/FolderEnumeration.h"
#include "startup/StartUp.h"

namespace tessaly {

namespace {

// Joins the recorded paths; LoadSampleFiles splits on the same character.
const QChar PathSeparator = QLatin1Char('|');

// Adds (sign +1) or takes away (sign -1) the key's codes, wrapping within 1 to 255. The
// counter is not limited, so a sample list of any length can be recorded.
QString Scrambled(const QString& text, const QString& key, int sign,
                  const std::function<void()>& yield) {
    const QByteArray codes = ToWindows1252(text);
    const QByteArray keyCodes = ToWindows1252(key);
    // With an empty key there is no code to add, and indexing keyCodes[0] below would fail, so
    // text with no key is refused; empty text runs no loop and gives empty text.
    if (keyCodes.isEmpty() && !codes.isEmpty()) {
        throw RunTimeError(QStringLiteral("Invalid procedure call or argument"));
    }
    QByteArray result;
    result.reserve(codes.size());
    qsizetype j = 0;
    for (const char byte : codes) {
        if (yield) yield();
        const int k = static_cast<unsigned char>(keyCodes[j]);
        // The key repeats: with an eight-code key, the ninth character uses the key's first code
        // again.
        j = (j + 1) % keyCodes.size();
        int v = static_cast<unsigned char>(byte) + sign * k;
        // Example: code 200 plus key code 100 is 300, less 255 gives 45; unscrambling 45 less 100
        // is -55, plus 255 gives 200 again.
        if (v > 255) v -= 255;
        if (v < 1) v += 255;
        result += static_cast<char>(v);
    }
    return FromWindows1252(result);
}

}  // namespace

QString SamplesFolder(const QString& programFolder) {
    return DataFolder(programFolder) + QLatin1Char('/') + SamplesFolderName;
}

QString ScrambleText(const QString& text, const QString& key, const std::function<void()>& yield) {
    return Scrambled(text, key, +1, yield);
}

QString UnscrambleText(const QString& text, const QString& key,
                       const std::function<void()>& yield) {
    return Scrambled(text, key, -1, yield);
}

void TakeSampleSnapshot(SettingsStore& settings, FileSystem& files, const QString& programFolder,
                        const std::function<void()>& yield) {
    const QString folder = SamplesFolder(programFolder) + QLatin1Char('/');
    QStringList paths;
    for (const QString& name : ListFilesInFolder(files, folder, QStringLiteral("*.*"))) {
        paths << folder + name;
    }
    // For an empty folder the joined text is empty and scrambles to empty, so the start-up
    // sequence finds the setting empty and records again at the next start.
    settings.SaveSetting(SettingsApplication, SettingsSection, SettingKey::Snapshot,
                         ScrambleText(paths.join(PathSeparator), SampleListKey, yield));
}

void LoadSampleFiles(FileListView& list, const SampleFileParts& parts) {
    // Without a recording the default False unscrambles to five characters that name no file.
    const QString recorded = parts.Settings.GetSetting(
        SettingsApplication, SettingsSection, SettingKey::Snapshot, QStringLiteral("False"));
    const QString samples = UnscrambleText(recorded, SampleListKey, parts.Yield);
    // Splitting an empty string would give one empty entry, so an empty result is skipped
    // outright.
    if (!samples.isEmpty()) {
        for (const QString& path : samples.split(PathSeparator)) {
            // Removed samples and ones already listed are passed over, so loading twice appends
            // nothing new.
            if (PathExists(path) && !ListContainsPath(list, path)) list.Append(path);
        }
    }
    // Asked even when nothing was appended.
    if (parts.Boxes.AskYesNo(OpenSamplesFolderQuestion)) {
        parts.Desktop.OpenUrl(
            QUrl::fromLocalFile(SamplesFolder(parts.ProgramFolder) + QLatin1Char('/')));
    }
}

void LoadSampleFilesCommand(FileListView& list, const SampleFileParts& parts) {
    // A failure is reported through parts.Report at step 100 of PushButton7Click and goes no
    // further than this command.
    GuardedSteps(parts.Report, Location::PushButton7Click).Step(100, [&] {
        LoadSampleFiles(list, parts);
    });
}

}  // namespace tessaly
