#pragma once

#include <QString>
#include <QStringList>

#include "scan/FileSystem.h"
#include "scan/FolderScan.h"

namespace tessaly {

/// Paths and names this long or longer are not descended into.
inline constexpr int MaxPath = 260;

/// Exact attribute values the walk tests: hidden system folders (plain or linked) are not
/// entered, and a file that is hidden and nothing but archived is not taken.
inline constexpr int HiddenSystemFolder = 22;
inline constexpr int HiddenSystemFolderLink = 1046;
inline constexpr int HiddenArchiveFile = 34;

/// True when the path's attributes can be read and say folder; a read that fails
/// (FileSystemError) is an answer of false.
bool PathIsFolder(FileSystem& files, const QString& path);

/// The names of the files directly in `folder` (a trailing "/" is optional) that match the
/// wildcard `pattern` and passed the open test as they were listed, hidden and system files
/// included, in listing order. An empty list means none (upper bound 0): callers loop over all
/// names. Throws what the listing throws. When `untextual` is given, it receives the names that
/// are no text of the folder's sub-folders and of its files that match, as shown.
QStringList ListFilesInFolder(FileSystem& files, const QString& folder, const QString& pattern,
                              QStringList* untextual = nullptr);

/// Appends to `folderList` the qualifying sub-folders of its entries (each ending in "/"), level
/// by level down to any depth when `includeDeeperLevels` is set, so the list comes out
/// breadth-first. A sub-folder that leads to a folder met before (an entry given, or one taken
/// earlier: same identity, links followed) is not taken, so the first path to a folder wins. A
/// link to a folder outside the folders given is not followed. Entries whose sub-folders cannot
/// be listed because they are closed to us or gone are removed. Each link not followed and each
/// folder whose sub-folders cannot be listed is left out (`TellLeftOut`); other failures of the
/// disk are reported and the walk goes on. Anything else (a programming error, a lack of memory)
/// ends the walk and goes on to the caller.
void GetSubDirectories2016(ScanContext& context, QStringList& folderList, bool includeDeeperLevels);

}  // namespace tessaly
