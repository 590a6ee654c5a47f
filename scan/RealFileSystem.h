#pragma once

#include "scan/FileSystem.h"

namespace tessaly {

/// The disk as POSIX shows it, read the way the walk expects a Windows disk to answer.
///
/// Attributes: 16 folder (after following links), 1024 link, 2 hidden (the name begins with
/// "."), 1 read-only (the owner may not write), 32 archive (a regular file), 4 system (anything
/// else: socket, FIFO, device). Failures: 70 when access is denied, 76 when the path or one of
/// its folders is missing, otherwise the system's own error number and text. Listings come
/// sorted by name ignoring case, as an NTFS folder lists them; a name whose bytes are no UTF-8
/// text is listed among the files, shown with those bytes as "\xHH". A folder's identity is its
/// device and inode number, links followed.
class RealFileSystem : public FileSystem {
public:
    int Attributes(const QString& path) override;
    bool IsRootFolder(const QString& path) override;
    QStringList SubFolderNames(const QString& folder) override;
    QList<ListedFile> FileNames(const QString& folder) override;
    std::optional<int> PresentFileAttributes(const QString& path) override;
    std::optional<FolderIdentity> Identity(const QString& folder) override;
    std::optional<QString> RealPath(const QString& path) override;
};

}  // namespace tessaly
