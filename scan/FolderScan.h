#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/ErrorReport.h"

namespace tessaly {

class FileSystem;
class FileSystemError;

/// What a folder walk needs: the file system it reads, where it reports, and how it lets the
/// window run while it walks.
struct ScanContext {
    FileSystem& Files;
    ErrorReport& Report;
    std::function<void()> Yield;
    /// Told of each part of the tree that the walk leaves out though the user would want it (a
    /// folder that cannot be read, a name that is no text, a link to a folder outside the tree),
    /// by its path and why. Without it, each is reported as a failure of the step that met it.
    std::function<void(const QString& path, const QString& reason)> LeftOut = {};
};

/// Tells of a part of the tree that the walk leaves out: to the context's `LeftOut`, or else as
/// a failure of `steps`' step `number`, "PATH: reason".
void TellLeftOut(ScanContext& context, GuardedSteps& steps, int number, const QString& path,
                 const QString& reason);

/// Why a folder cannot be read, from the failure of a read of `path`.
QString UnreadableReason(const FileSystemError& failure, const QString& path);

/// Hands over, one at a time and in order, the full path of every accepted file of the tree
/// below `startingFolder` (breadth-first, folder by folder), matching the wildcard `pattern`.
/// Its steps run as steps of the calling command: a failure is reported through `steps`
/// with the caller's location and the step's number (114 to 134), and the walk goes on. A folder
/// whose files cannot be listed, and a file whose name is no text, are left out (`TellLeftOut`).
void CollectFolderTreeFiles(ScanContext& context, GuardedSteps& steps,
                            const QString& startingFolder, const QString& pattern,
                            const std::function<void(const QString&)>& handOver);

}  // namespace tessaly
