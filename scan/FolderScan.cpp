#include "scan/FolderScan.h"

#include <optional>

#include "scan/FolderEnumeration.h"

namespace tessaly {

void CollectFolderTreeFiles(ScanContext& context, GuardedSteps& steps,
                            const QString& startingFolder, const QString& pattern,
                            const std::function<void(const QString&)>& handOver) {
    FileSystem& files = context.Files;
    // A drive root ("/") gives "//" here, and the doubled separator stays in every path built
    // from it; the caller's path clean-up makes it one.
    QStringList folderList;
    steps.Step(114, [&] { folderList = {startingFolder + QLatin1Char('/')}; });
    steps.Step(116, [&] { GetSubDirectories2016(context, folderList, true); });

    for (const QString& entry : std::as_const(folderList)) {
        QString folder;
        steps.Step(120, [&] { folder = entry.left(entry.size() - 1); });
        QStringList names;
        // A folder whose files cannot be listed contributes none; the walk goes on.
        if (!steps.Step(122, [&] { names = ListFilesInFolder(files, folder, pattern); })) continue;
        for (const QString& name : std::as_const(names)) {
            // Office lock files and other temporary copies.
            if (steps.Test(126, [&] { return name.startsWith(QLatin1Char('~')); })) continue;
            QString path;
            steps.Step(128, [&] { path = folder + QLatin1Char('/') + name; });
            // One look at the disk makes both the open test and the attribute read: nothing
            // happens between them.
            steps.Step(132, [&] {
                const std::optional<int> attributes = files.PresentFileAttributes(path);
                if (attributes && *attributes != HiddenArchiveFile) handOver(path);
            });
        }
    }
}

}  // namespace tessaly
