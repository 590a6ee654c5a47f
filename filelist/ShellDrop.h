#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "ErrorReport.h"
#include "FileListView.h"
#include "PathCleanup.h"

class QMimeData;

namespace tessaly {

/// The only drop format the list takes: the shell's list of files.
inline const QString ShellFileListFormat = QStringLiteral("text/uri-list");

/// True when the drop data is a list of local files: at least one URL, every one a local file.
bool AcceptsDrop(const QMimeData& data);

/// The local paths of an accepted drop, in drop order; empty for any other drop.
QStringList DroppedPaths(const QMimeData& data);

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

/// The drop on the list: appends each dropped path in drop order, a folder as every accepted
/// file of its tree. A path that cannot be read is passed over.
void ListView1_OLEDragDrop(const QStringList& paths, FileListView& list, DropFolderScan& scan,
                           ErrorReport& report, PathStyle style = PathStyle::Posix);

}  // namespace tessaly
