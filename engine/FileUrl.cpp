/*
 * Makes absolute paths into percent-encoded file URLs, refusing empty or relative ones, and takes
 * a path's last part as its file name.
 */
#include "engine/FileUrl.h"

#include <QUrl>

#include "base/RunTimeError.h"

namespace tessaly {

QString FileUrlFromPath(const QString& path) {
    if (path.isEmpty())
        throw RunTimeError(QStringLiteral("No file name was given (an empty path)"));
    if (!path.startsWith(QLatin1Char('/'))) {
        throw RunTimeError(QStringLiteral("Not a full file path: \"%1\"").arg(path));
    }
    return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded(QUrl::FullyEncoded));
}

QString FileNameFromPath(const QString& path, QChar separator) {
    const auto last = path.lastIndexOf(separator);
    // A trailing separator gives an empty name: "/a/b/" gives "".
    return last < 0 ? path : path.mid(last + 1);
}

}  // namespace tessaly
