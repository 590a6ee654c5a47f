#include "scan/FolderScan.h"

#include <optional>

#include "scan/FileSystem.h"
#include "scan/FolderEnumeration.h"

namespace tessaly {

void TellLeftOut(ScanContext& context, GuardedSteps& steps, int number, const QString& path,
                 const QString& reason) {
    if (context.LeftOut) {
        context.LeftOut(path, reason);
    } else {
        steps.Report(number, path + QStringLiteral(": ") + reason);
    }
}

QString UnreadableReason(const FileSystemError& failure, const QString& path) {
    // The disk's texts end with the path they are about, which the report names already.
    QString cause = failure.Description();
    const QString about = QStringLiteral(": ") + path;
    if (cause.endsWith(about)) cause.chop(about.size());
    return QStringLiteral("cannot be read (%1)").arg(cause);
}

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
        QStringList untextual;
        // A folder whose files cannot be listed contributes none; the walk goes on.
        if (!steps.Step(122, [&] {
                try {
                    names = ListFilesInFolder(files, folder, pattern, &untextual);
                } catch (const FileSystemError& e) {
                    if (!context.LeftOut) throw;
                    context.LeftOut(folder, UnreadableReason(e, folder + QLatin1Char('/')));
                }
            })) {
            continue;
        }
        for (const QString& name : std::as_const(untextual)) {
            TellLeftOut(context, steps, 122, folder + QLatin1Char('/') + name,
                        QStringLiteral("its name is no UTF-8 text; rename it to take it"));
        }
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
