#include "scan/FolderEnumeration.h"

#include <optional>
#include <set>
#include <utility>

#include "scan/Wildcard.h"

namespace tessaly {

namespace {

bool IsHiddenSystemFolder(int attributes) {
    return attributes == HiddenSystemFolder || attributes == HiddenSystemFolderLink;
}

void YieldTo(ScanContext& context) {
    if (context.Yield) context.Yield();
}

// The steps of the first pass over one level. Until a folder of the pass has got as far as
// listing its sub-folders, a failing step is reported and the next step runs. From then on,
// until the deeper levels are done, a failure (RunTimeError) ends that folder's visit without a
// word, and a folder that is closed to us or gone leaves the list: neither it nor its files
// take part. Anything else ends the walk.
class FirstPass {
public:
    FirstPass(GuardedSteps& steps, QStringList& folderList)
        : steps_(steps), folderList_(folderList) {}

    void StartListing() { listing_ = true; }

    /// Runs one step of the visit of `folder`; false when the visit is to end here.
    template <typename Action>
    bool Step(const QString& folder, int number, Action&& action) {
        if (!listing_) {
            steps_.Step(number, std::forward<Action>(action));
            return true;
        }
        try {
            std::forward<Action>(action)();
            return true;
        } catch (const FileSystemError& e) {
            if (e.Number() == PermissionDenied || e.Number() == PathNotFound) {
                folderList_.removeOne(folder);
            }
            return false;
        } catch (const RunTimeError&) {
            return false;
        }
    }

    /// Evaluates a test of the visit of `folder`; false also when the visit is to end here.
    template <typename Condition>
    bool Test(const QString& folder, int number, Condition&& test) {
        if (!listing_) return steps_.Test(number, std::forward<Condition>(test));
        bool passed = false;
        return Step(folder, number, [&] { passed = test(); }) && passed;
    }

private:
    GuardedSteps& steps_;
    QStringList& folderList_;
    bool listing_ = false;
};

}  // namespace

bool PathIsFolder(FileSystem& files, const QString& path) {
    try {
        return (files.Attributes(path) & FileAttribute::Folder) != 0;
    } catch (const FileSystemError&) {
        return false;
    }
}

QStringList ListFilesInFolder(FileSystem& files, const QString& folder, const QString& pattern) {
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    for (const ListedFile& file : files.FileNames(prefix)) {
        if (file.IsPresent && WildcardMatches(pattern, file.Name)) names << file.Name;
    }
    return names;
}

namespace {

using WalkedFolders = std::set<FolderIdentity>;

// True the first time a walk meets a folder, by whatever path. A folder whose identity cannot
// be read always counts as new: the walk cannot tell, and the length limit still ends any loop
// it is part of.
bool FirstMeeting(FileSystem& files, WalkedFolders& walked, const QString& folder) {
    const std::optional<FolderIdentity> identity = files.Identity(folder);
    return !identity || walked.insert(*identity).second;
}

void WalkLevel(ScanContext& context, QStringList& folderList, bool includeDeeperLevels,
               WalkedFolders& walked) {
    FileSystem& files = context.Files;
    GuardedSteps steps(context.Report, Location::GetSubDirectories2016);
    QStringList newList;
    FirstPass pass(steps, folderList);

    // Each entry is visited once, as the list stood: an entry removed on the way must not make
    // the loop pass over the one behind it.
    const QStringList folders = folderList;
    for (const QString& folder : folders) {
        if (!PathIsFolder(files, folder)) continue;  // 108
        // Links that lead back up are caught by the folders' identities; this length still
        // ends the descent where an identity could not be read.
        if (folder.size() >= MaxPath) continue;  // 110
        std::optional<int> attributes;
        if (!pass.Step(folder, 112, [&] { attributes = files.Attributes(folder); })) continue;
        if (!pass.Step(folder, 114, [&] { YieldTo(context); })) continue;
        // A drive root is always listed; hidden system folders keep their subtrees to
        // themselves. Reads the attributes again if getting the folder failed.
        if (!pass.Test(folder, 116, [&] {
                return files.IsRootFolder(folder) ||
                       !IsHiddenSystemFolder(attributes ? *attributes : files.Attributes(folder));
            })) {
            continue;
        }
        pass.StartListing();
        QStringList names;
        if (!pass.Step(folder, 118, [&] { names = files.SubFolderNames(folder); })) continue;
        for (const QString& name : std::as_const(names)) {
            if (!pass.Step(folder, 120, [&] { YieldTo(context); })) break;
            // 124 to 130: any name the disk lists opens here, whatever its characters, so all
            // are taken; "." and ".." are the folder itself and its parent, not sub-folders.
            if (name.size() >= MaxPath || name == QLatin1String(".") ||
                name == QLatin1String("..")) {
                continue;
            }
            // 132. A folder reached again, through a second link or a link back up, would give
            // its files once more: only the first path to it, in breadth-first order, is kept.
            const QString subFolder = folder + name + QLatin1Char('/');
            if (FirstMeeting(files, walked, subFolder)) newList << subFolder;
        }
    }

    // 150: the deeper call guards its own steps; whatever still escapes it ends the descent
    // quietly, as any failure does once listing has begun.
    if (includeDeeperLevels && !newList.isEmpty()) {
        try {
            WalkLevel(context, newList, true, walked);
        } catch (const RunTimeError&) {
        }
    }

    // Hidden system folders were kept out of the listing but are still in the new list; only
    // here do they, and anything no longer a folder, stay out of the caller's list.
    for (const QString& entry : std::as_const(newList)) {
        if (!PathIsFolder(files, entry)) continue;  // 154
        steps.Step(156, [&] { YieldTo(context); });
        if (steps.Test(158, [&] {
                return files.IsRootFolder(entry) || !IsHiddenSystemFolder(files.Attributes(entry));
            })) {
            steps.Step(160, [&] { folderList << entry; });
        }
    }
}

}  // namespace

void GetSubDirectories2016(ScanContext& context, QStringList& folderList,
                           bool includeDeeperLevels) {
    // The folders the walk starts from count as walked, so no link below leads back into them.
    WalkedFolders walked;
    for (const QString& folder : std::as_const(folderList)) {
        FirstMeeting(context.Files, walked, folder);
    }
    WalkLevel(context, folderList, includeDeeperLevels, walked);
}

}  // namespace tessaly
