#pragma once

#include <QString>

namespace tessaly {

/// The percent-encoded file URL of an absolute path ("#", "%", "?", spaces and non-ASCII
/// letters escaped). Throws RunTimeError for an empty or relative path.
QString FileUrlFromPath(const QString& path);

/// The characters after the last separator of the path; the whole path when it has none.
QString FileNameFromPath(const QString& path, QChar separator = QLatin1Char('/'));

}  // namespace tessaly
