#pragma once

#include <QString>
#include <functional>

#include "base/ErrorReport.h"
#include "base/MessageBoxes.h"
#include "base/Settings.h"
#include "base/Shell.h"
#include "filelist/FileListView.h"
#include "scan/FileSystem.h"

namespace tessaly {

/// The key the sample list is scrambled with.
inline const QString SampleListKey = QStringLiteral("marigold");

/// The question asked after the sample files are loaded.
inline const QString OpenSamplesFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");

/// The folder of sample files: "Samples" in the program's data folder.
QString SamplesFolder(const QString& programFolder);

/// The text scrambled on Windows-1252 codes: each code plus the code of the key's next
/// character (the key repeats), less 255 above 255, so no code 0 comes out. `yield` runs
/// before every character. Throws RunTimeError for an empty key when there is text.
QString ScrambleText(const QString& text, const QString& key,
                     const std::function<void()>& yield = {});

/// Undoes ScrambleText with the same key: each code less the key's, plus 255 below 1.
QString UnscrambleText(const QString& text, const QString& key,
                       const std::function<void()>& yield = {});

/// Records the sample list: the full paths of the files directly in the samples folder, in
/// listing order, joined by "|", scrambled, as the setting "Snapshot" (empty for an empty
/// folder). A listing that fails throws, and nothing is stored.
void TakeSampleSnapshot(SettingsStore& settings, FileSystem& files, const QString& programFolder,
                        const std::function<void()>& yield = {});

/// What "Load Sample/Example Files" works with.
struct SampleFileParts {
    SettingsStore& Settings;
    MessageBoxes& Boxes;
    Shell& Desktop;
    ErrorReport& Report;
    QString ProgramFolder;
    /// Lets the window system handle pending events; runs once per unscrambled character.
    std::function<void()> Yield;
};

/// Appends each recorded sample file that still exists and is not yet listed, unchanged, then
/// asks whether to open the samples folder. Throws what fails; entries appended stay.
void LoadSampleFiles(FileListView& list, const SampleFileParts& parts);

/// The "Load Sample/Example Files" command (PushButton7): LoadSampleFiles as one step, 100.
void LoadSampleFilesCommand(FileListView& list, const SampleFileParts& parts);

}  // namespace tessaly
