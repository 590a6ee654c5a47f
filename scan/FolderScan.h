#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/ErrorReport.h"

namespace tessaly {

class FileSystem;

/// What a folder walk needs: the file system it reads, where it reports, and how it lets the
/// window run while it walks.
struct ScanContext {
    FileSystem& Files;
    ErrorReport& Report;
    std::function<void()> Yield;
};

/// Hands over, one at a time and in order, the full path of every accepted file of the tree
/// below `startingFolder` (breadth-first, folder by folder), matching the wildcard `pattern`.
/// Its steps run as steps of the calling command: a failure is reported through `steps`
/// with the caller's location and the step's number (114 to 134), and the walk goes on.
void CollectFolderTreeFiles(ScanContext& context, GuardedSteps& steps,
                            const QString& startingFolder, const QString& pattern,
                            const std::function<void(const QString&)>& handOver);

}  // namespace tessaly
