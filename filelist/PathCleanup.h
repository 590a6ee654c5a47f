#pragma once

#include <QChar>
#include <QString>

#include "filelist/FileListView.h"

namespace tessaly {

/// Which separator a path uses: "\" with network paths, or "/".
enum class PathStyle { Windows, Posix };

/// The separator of a path style.
QChar Separator(PathStyle style);

/// The path with each pair of separators made one, in one pass from the left. In Windows
/// form a path that begins with a separator comes back beginning with exactly two.
QString RemoveDoubleBackslashes(const QString& path, PathStyle style = PathStyle::Posix);

/// True when an entry's text equals the path exactly, case included.
bool ListContainsPath(const FileListView& list, const QString& path);

}  // namespace tessaly
