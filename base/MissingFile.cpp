/*
 * Asks the system, through stat, whether anything is at a path, and turns the error stat sets into
 * a reason a user can read.
 */
#include "base/MissingFile.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>

namespace tessaly {

QString MissingFileReason(const QString& path) {
    struct stat status {};
    // Anything found, a folder included, gives the empty text; otherwise errno holds stat's error.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) return {};
    switch (errno) {
        case ENAMETOOLONG:
            return QStringLiteral("its path is longer than the system allows");
        case EACCES:
            return QStringLiteral("a folder on its path may not be entered (permission denied)");
        case ENOTDIR:
            return QStringLiteral("a part of its path is not a folder");
        case ELOOP:
            return QStringLiteral("its path runs through too many symbolic links");
        default:
            return QStringLiteral("not found");
    }
}

}  // namespace tessaly
