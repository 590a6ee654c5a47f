#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "base/ErrorReport.h"
#include "filelist/DropFolderScan.h"
#include "filelist/FileListView.h"
#include "filelist/PathCleanup.h"

class QMimeData;

namespace tessaly {

/// The only drop format the list takes: the shell's list of files.
inline const QString ShellFileListFormat = QStringLiteral("text/uri-list");

/// True when the drop data is a list of local files: at least one URL, every one a local file.
bool AcceptsDrop(const QMimeData& data);

/// The local paths of an accepted drop, in drop order; empty for any other drop.
QStringList DroppedPaths(const QMimeData& data);

/// The drop on the list: appends each dropped path in drop order, a folder as every accepted
/// file of its tree. A path that cannot be read or appended (RunTimeError) is passed over.
void AddDroppedPaths(const QStringList& paths, FileListView& list, DropFolderScan& scan,
                     ErrorReport& report, PathStyle style = PathStyle::Posix);

}  // namespace tessaly
