#pragma once

#include <QString>
#include <functional>

#include "base/ErrorReport.h"

namespace tessaly {

/// What a drop needs of the folder scanner.
class DropFolderScan {
public:
    virtual ~DropFolderScan() = default;
    /// True when a dropped path is to be walked as a folder; throws RunTimeError when the path
    /// cannot be read.
    virtual bool IsDroppedFolder(const QString& path) = 0;
    /// Hands over every accepted file of the tree below `folder` matching `pattern`; failures
    /// are reported through `steps` and the walk goes on.
    virtual void CollectFolderTreeFiles(GuardedSteps& steps, const QString& folder,
                                        const QString& pattern,
                                        const std::function<void(const QString&)>& handOver) = 0;
};

}  // namespace tessaly
