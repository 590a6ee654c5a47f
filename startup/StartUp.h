#pragma once

#include <QString>
#include <functional>

#include "base/ErrorReport.h"
#include "base/MessageBoxes.h"
#include "base/ProgramFolder.h"
#include "base/ReportLocations.h"
#include "base/Shell.h"

namespace tessaly {

class FileSystem;
class SettingsStore;

/// What the start-up sequence does to the main window before it is first shown; the skin and
/// the pointer file are looked for in the program's folder. Each operation throws RunTimeError
/// when it cannot do its part.
class StartUpWindow : public virtual ProgramLocation {
public:
    /// The window's background becomes the system's button-face colour.
    virtual void SetBackgroundToButtonFace() = 0;
    /// Applies the skin file (a Qt style sheet) to the window.
    virtual void ApplySkin(const QString& path) = 0;
    /// Loads the picture shown for the custom pointer state.
    virtual void LoadCustomPointer(const QString& path) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetApplicationIcon() = 0;
    /// The name the desktop lists the program under; also the title of the program's boxes.
    virtual void SetApplicationTitle(const QString& title) = 0;
    virtual void AddListColumn(const QString& header) = 0;
    virtual void SetListColumnWidth(int twips) = 0;
};

/// The name the desktop lists the program under: the product name cut at its last space, and
/// again, until it is 40 characters or fewer. It is cut at least once, so a name of several
/// words loses its last word even when it is short. A name without a space cannot be cut and
/// stays whole, however long it is.
QString ApplicationTitle(const QString& productName);

/// True when the system can tell when the path (a file or folder, links followed) was last
/// changed. Any failure means false.
bool PathExists(const QString& path);

/// True for an ordinary file (links followed): not a folder, socket, pipe or device, and not
/// hidden (its name does not begin with '.'). Never opens the path.
bool IsOrdinaryFile(const QString& path);

/// Opens the maker's web site once in a hundred starts: when floor(draw() * 100) + 1 is 7,
/// draw() giving a number in [0, 1).
void OpenWebSiteByChance(Shell& shell, const std::function<double()>& draw);

/// One number in [0, 1) from a generator seeded with the seconds since local midnight.
double DrawFromTimeOfDay();

/// Where the start-up records the sample list; without a settings store nothing is recorded.
struct SampleRecording {
    SettingsStore* Settings = nullptr;
    FileSystem* Files = nullptr;
    /// Lets the window system handle pending events; runs once per scrambled character.
    std::function<void()> Yield;
};

/// Prepares the main window before it is first shown; every step is guarded and reported
/// with Location::FormLoad. The sample list is recorded while the setting "Snapshot" is empty.
/// checkOfficeInstalled is asked last (CheckOfficeInstalled in production). False when the
/// program must end at once, without showing the window.
bool RunStartUpSequence(StartUpWindow& window, ErrorReport& report, Shell& shell,
                        const std::function<double()>& draw,
                        const std::function<bool()>& checkOfficeInstalled,
                        const SampleRecording& samples = {});

}  // namespace tessaly
