#include "scan/RealFileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringView>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tessaly {

namespace {

FileSystemError Failure(int error, const QString& path) {
    switch (error) {
        case EACCES:
        case EPERM:
            return FileSystemError(PermissionDenied, QStringLiteral("Permission denied: ") + path);
        case ENOENT:
        case ENOTDIR:
            return FileSystemError(PathNotFound, QStringLiteral("Path not found: ") + path);
        default:
            return FileSystemError(
                error, QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + path);
    }
}

QByteArray NativePath(const QString& path) {
    // The system would read the path only up to the NUL, which is some other file.
    if (path.contains(QChar(0))) throw Failure(EINVAL, path);
    return QFile::encodeName(path);
}

bool IsDotOrDotDot(QStringView name) {
    return name == QLatin1String(".") || name == QLatin1String("..");
}

struct FolderEntry {
    QString Key;
    QString Name;
    /// The S_IFMT part of its mode after following a link; 0 for a link that leads nowhere.
    mode_t Type;
    bool NameIsText = true;
};

// The length of the UTF-8 sequence of one character at `at`; 0 when the byte there starts none.
qsizetype CharacterLength(const QByteArray& bytes, qsizetype at) {
    for (qsizetype length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
        const QByteArray sequence = bytes.mid(at, length);
        if (QString::fromUtf8(sequence).toUtf8() == sequence) return length;
    }
    return 0;
}

// A name whose bytes are no UTF-8 text, as it can be shown: its text, and each other byte as
// "\xHH".
QString ShownName(const QByteArray& bytes) {
    QString shown;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const qsizetype length = CharacterLength(bytes, at); length > 0) {
            shown += QString::fromUtf8(bytes.mid(at, length));
            at += length;
        } else {
            shown += QStringLiteral("\\x") + QString::number(uchar(bytes.at(at)), 16)
                                                 .toUpper()
                                                 .rightJustified(2, QLatin1Char('0'));
            ++at;
        }
    }
    return shown;
}

// The entries of a folder but "." and "..", its sub-folders or all the others, in the order
// NTFS lists them: by the names in capitals, one UTF-16 unit at a time, so "_" comes after the
// letters; names that differ in case only go by the names themselves. A name whose bytes are no
// text would be read as other bytes, and so lead nowhere: it is among the others, as shown.
std::vector<FolderEntry> ReadFolder(const QString& folder, bool folders) {
    const QByteArray native = NativePath(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.constData()), closedir);
    if (!dir) throw Failure(errno, folder);
    std::vector<FolderEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) throw Failure(errno, folder);
            break;
        }
        const QByteArray bytes(entry->d_name);
        QString name = QFile::decodeName(bytes);
        if (IsDotOrDotDot(name)) continue;
        const bool nameIsText = QFile::encodeName(name) == bytes;
        mode_t type = DTTOIF(entry->d_type);
        // Only links, and file systems that do not say, need a look at the entry itself; a FIFO
        // is never opened, so listing one never blocks.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat target;
            const bool found = fstatat(dirfd(dir.get()), entry->d_name, &target, 0) == 0;
            type = found ? target.st_mode & S_IFMT : 0;
        }
        if ((nameIsText && S_ISDIR(type)) != folders) continue;
        if (!nameIsText) name = ShownName(bytes);
        QString key = name;
        for (QChar& c : key) c = c.toUpper();
        entries.push_back({std::move(key), name, type, nameIsText});
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    return entries;
}

// The attributes of an entry from what lstat said of it (`own`) and what stat said of where it
// leads (none for a link to nothing); `entry` is its path without trailing separators.
int AttributesFrom(const struct stat& own, const struct stat* target, const QByteArray& entry) {
    int attributes = S_ISLNK(own.st_mode) ? FileAttribute::Link : 0;
    if (target != nullptr) {
        if (S_ISDIR(target->st_mode)) {
            attributes |= FileAttribute::Folder;
        } else if (S_ISREG(target->st_mode)) {
            attributes |= FileAttribute::Archive;
        } else {
            attributes |= FileAttribute::System;
        }
        if ((target->st_mode & S_IWUSR) == 0) attributes |= FileAttribute::ReadOnly;
    }
    const QString name = QFile::decodeName(entry.mid(entry.lastIndexOf('/') + 1));
    if (name.startsWith(QLatin1Char('.')) && !IsDotOrDotDot(name)) {
        attributes |= FileAttribute::Hidden;
    }
    return attributes;
}

}  // namespace

int RealFileSystem::Attributes(const QString& path) {
    const QByteArray native = NativePath(path);
    // With a trailing separator lstat would answer for a link's target, not for the link.
    QByteArray entry = native;
    while (entry.size() > 1 && entry.endsWith('/')) entry.chop(1);
    const bool trailingSeparator = entry.size() != native.size();

    struct stat own;
    if (lstat(entry.constData(), &own) != 0) throw Failure(errno, path);
    const struct stat* target = &own;
    struct stat linked;
    if (S_ISLNK(own.st_mode)) {
        target = &linked;
        if (stat(native.constData(), &linked) != 0) {
            // A link to nothing is still an entry of its folder, though only as a link.
            if (trailingSeparator) throw Failure(errno, path);
            target = nullptr;
        }
    } else if (trailingSeparator && !S_ISDIR(own.st_mode)) {
        throw Failure(ENOTDIR, path);
    }
    return AttributesFrom(own, target, entry);
}

bool RealFileSystem::IsRootFolder(const QString& path) {
    return !path.isEmpty() &&
           std::all_of(path.begin(), path.end(), [](QChar c) { return c == QLatin1Char('/'); });
}

QStringList RealFileSystem::SubFolderNames(const QString& folder) {
    QStringList names;
    for (FolderEntry& entry : ReadFolder(folder, true)) names << std::move(entry.Name);
    return names;
}

QList<ListedFile> RealFileSystem::FileNames(const QString& folder) {
    QList<ListedFile> files;
    for (FolderEntry& entry : ReadFolder(folder, false)) {
        files.push_back({.Name = std::move(entry.Name),
                         .IsPresent = entry.NameIsText && S_ISREG(entry.Type),
                         .NameIsText = entry.NameIsText,
                         .IsFolder = S_ISDIR(entry.Type)});
    }
    return files;
}

// Opening would block on a FIFO until a writer comes; a regular file, once found, opens
// without any access to its data, so finding it is the whole open test.
std::optional<int> RealFileSystem::PresentFileAttributes(const QString& path) {
    if (path.contains(QChar(0))) return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    struct stat own;
    if (lstat(native.constData(), &own) != 0) return std::nullopt;
    if (S_ISREG(own.st_mode)) return AttributesFrom(own, &own, native);
    struct stat target;
    if (!S_ISLNK(own.st_mode) || stat(native.constData(), &target) != 0 ||
        !S_ISREG(target.st_mode)) {
        return std::nullopt;
    }
    return AttributesFrom(own, &target, native);
}

std::optional<FolderIdentity> RealFileSystem::Identity(const QString& folder) {
    if (folder.contains(QChar(0))) return std::nullopt;
    struct stat target;
    if (stat(QFile::encodeName(folder).constData(), &target) != 0 || !S_ISDIR(target.st_mode)) {
        return std::nullopt;
    }
    return FolderIdentity{static_cast<quint64>(target.st_dev), static_cast<quint64>(target.st_ino)};
}

std::optional<QString> RealFileSystem::RealPath(const QString& path) {
    if (path.contains(QChar(0))) return std::nullopt;
    std::unique_ptr<char, void (*)(void*)> resolved(
        realpath(QFile::encodeName(path).constData(), nullptr), std::free);
    if (!resolved) return std::nullopt;
    return QFile::decodeName(resolved.get());
}

}  // namespace tessaly
