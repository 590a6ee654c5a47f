#include "filelist/ShellDrop.h"

#include <QMimeData>
#include <QUrl>

#include "base/ReportLocations.h"
#include "base/RunTimeError.h"

namespace tessaly {

// A list that mixes files with anything else (a web address, say) is refused whole: the
// shell's file list never holds anything but files, and a half-taken drop would surprise.
bool AcceptsDrop(const QMimeData& data) {
    if (!data.hasFormat(ShellFileListFormat)) return false;
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) return false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) return false;
    }
    return true;
}

QStringList DroppedPaths(const QMimeData& data) {
    QStringList paths;
    if (!AcceptsDrop(data)) return paths;
    for (const QUrl& url : data.urls()) paths << url.toLocalFile();
    return paths;
}

void AddDroppedPaths(const QStringList& paths, FileListView& list, DropFolderScan& scan,
                     ErrorReport& report, PathStyle style) {
    // The walks report their own failures with their step numbers; every folder walks on its
    // own, so one that fails leaves the others whole.
    GuardedSteps steps(report, Location::ListView1OLEDragDrop);
    for (const QString& path : paths) {
        // The drop numbers no steps of its own: what fails outside a walk (a path that cannot
        // be read, an entry the list refuses) loses that path only.
        try {
            if (scan.IsDroppedFolder(path)) {
                scan.CollectFolderTreeFiles(steps, path, QStringLiteral("*.*"),
                                            [&](const QString& found) {
                                                list.Append(RemoveDoubleBackslashes(found, style));
                                            });
            } else {
                list.Append(path);
            }
        } catch (const RunTimeError&) {
        }
    }
}

}  // namespace tessaly
