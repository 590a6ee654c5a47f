#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <compare>
#include <optional>

#include "base/RunTimeError.h"

namespace tessaly {

/// The attribute bits of files and folders, as the walk's rules speak of them.
namespace FileAttribute {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Folder = 16;
inline constexpr int Archive = 32;
inline constexpr int Link = 1024;
}  // namespace FileAttribute

/// Failure numbers that say a folder is closed to us or gone, rather than that a read broke.
inline constexpr int PermissionDenied = 70;
inline constexpr int PathNotFound = 76;

/// A file-system read that failed: its failure number and a text the user can read.
class FileSystemError : public RunTimeError {
public:
    FileSystemError(int number, const QString& description)
        : RunTimeError(description), number_(number) {}
    int Number() const { return number_; }

private:
    int number_;
};

/// An entry of a folder that is not a folder, as the listing found it; or any entry whose name
/// is no text.
struct ListedFile {
    QString Name;
    /// The open test's answer for the entry, made as it was listed.
    bool IsPresent = false;
    /// False when the name's bytes are no UTF-8 text: no path made of text leads to the entry,
    /// whatever it is, so it is never present; `Name` shows each byte that is no text as "\xHH".
    bool NameIsText = true;
    /// Whether an entry whose name is no text is a folder (links followed).
    bool IsFolder = false;
};

/// Where a folder lives on its disk: two paths lead to the same folder exactly when these agree.
struct FolderIdentity {
    quint64 Device;
    quint64 Inode;
    auto operator<=>(const FolderIdentity&) const = default;
};

/// The reads a folder walk makes of the disk. Every read but Identity may throw FileSystemError.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    /// The attribute bits of a file or folder; a folder's path may end with a separator.
    virtual int Attributes(const QString& path) = 0;
    /// True for a drive root, whose sub-folders are listed whatever its attributes say.
    virtual bool IsRootFolder(const QString& path) = 0;
    /// The names of a folder's immediate sub-folders, links to folders included, in listing order.
    virtual QStringList SubFolderNames(const QString& folder) = 0;
    /// Every other entry of a folder (plain, hidden and system files), in listing order; an entry
    /// whose name is no text is listed here only, whatever it is.
    virtual QList<ListedFile> FileNames(const QString& folder) = 0;
    /// The open test (the path names an existing file, not a folder, that can be opened) and the
    /// attribute read in one look: a present file's attributes, or none.
    virtual std::optional<int> PresentFileAttributes(const QString& path) = 0;
    /// The identity of the folder a path leads to, links followed; none, never a throw, when it
    /// cannot be read or the path is no folder.
    virtual std::optional<FolderIdentity> Identity(const QString& folder) = 0;
    /// The path with every link on its way followed and no "." or ".." left; none, never a
    /// throw, when it cannot be resolved.
    virtual std::optional<QString> RealPath(const QString& path) = 0;
};

}  // namespace tessaly
