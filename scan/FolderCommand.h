#pragma once

#include <QString>

#include "base/ErrorReport.h"
#include "base/MessageBoxes.h"
#include "base/MousePointer.h"
#include "base/Settings.h"
#include "filelist/DropFolderScan.h"
#include "filelist/FileListView.h"
#include "filelist/PathCleanup.h"
#include "scan/FolderScan.h"

namespace tessaly {

/// The standard modal input box with OK and Cancel.
class InputBox {
public:
    virtual ~InputBox() = default;
    /// The text entered; empty when the user cancels.
    virtual QString Ask(const QString& prompt, const QString& title,
                        const QString& defaultText) = 0;
};

/// The folder browser.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    /// The chosen folder's full path, the browser opened on `initialFolder` (none when empty or
    /// missing); empty when the user cancels.
    virtual QString ChooseFolder(const QString& instruction, const QString& initialFolder) = 0;
};

/// The prompt of the extension's input box.
inline const QString ExtensionPrompt = QStringLiteral(
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)");
/// The instruction above the folder browser's tree.
inline const QString ChooseFolderInstruction = QStringLiteral("Please select folder:");

/// The wildcard pattern for an extension as typed: "*" for every file, else "*." and the text.
QString ExtensionPattern(const QString& extension);

/// An extension as a user may type it: ".ods" and "*.ods" mean "ods"; "*" and "*.*" every file.
QString BareExtension(const QString& typed);

/// What "Add All File(s) In Folder" works with.
struct FolderCommandParts {
    InputBox& Input;
    FolderChooser& Chooser;
    FileListView& List;
    PointerSetter& Pointer;
    SettingsStore& Settings;
    ScanContext& Scan;
    ErrorReport& Report;
    /// The title of the program's boxes.
    QString ApplicationTitle;
    /// Where a folder that gave no file is told of; none to say nothing.
    MessageBoxes* Boxes = nullptr;
};

/// The "Add All File(s) In Folder" command (PushButton4): asks for an extension and a folder,
/// remembers both, and appends every matching file of the folder's tree.
void AddAllFilesInFolder(const FolderCommandParts& parts, PathStyle style = PathStyle::Posix);

/// The folder scanner as a drop on the list uses it.
class ScanDropFolders : public DropFolderScan {
public:
    explicit ScanDropFolders(ScanContext& context) : context_(context) {}

    bool IsDroppedFolder(const QString& path) override;
    void CollectFolderTreeFiles(GuardedSteps& steps, const QString& folder, const QString& pattern,
                                const std::function<void(const QString&)>& handOver) override;

private:
    ScanContext& context_;
};

}  // namespace tessaly
