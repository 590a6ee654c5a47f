#include "scan/FolderEnumeration.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "base/ReportLocations.h"
#include "scan/Wildcard.h"

namespace tessaly {

namespace {

bool IsHiddenSystemFolder(int attributes) {
    return attributes == HiddenSystemFolder || attributes == HiddenSystemFolderLink;
}

void YieldTo(ScanContext& context) {
    if (context.Yield) context.Yield();
}

QString WithoutSeparator(const QString& folder) {
    return folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

// The steps of the first pass over one level. Until a folder of the pass has got as far as
// listing its sub-folders, a failing step is reported and the next step runs. From then on,
// until the deeper levels are done, a failure (RunTimeError) ends that folder's visit, and a
// folder that is closed to us or gone leaves the list: neither it nor its files take part. A
// failure of the disk is told as a part of the tree left out; any other ends the visit without a
// word. Anything else ends the walk.
class FirstPass {
public:
    FirstPass(ScanContext& context, GuardedSteps& steps, QStringList& folderList)
        : context_(context), steps_(steps), folderList_(folderList) {}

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
            // What lies below the folder is lost to the walk, and with 70 or 76 its files too.
            QString reason = UnreadableReason(e, folder);
            if (e.Number() == PermissionDenied || e.Number() == PathNotFound) {
                folderList_.removeOne(folder);
            } else {
                reason = QStringLiteral("its sub-folders ") + reason;
            }
            TellLeftOut(context_, steps_, number, WithoutSeparator(folder), reason);
            return false;
        } catch (const RunTimeError&) {
            return false;
        }
    }

    GuardedSteps& Steps() { return steps_; }

    /// Evaluates a test of the visit of `folder`; false also when the visit is to end here.
    template <typename Condition>
    bool Test(const QString& folder, int number, Condition&& test) {
        if (!listing_) return steps_.Test(number, std::forward<Condition>(test));
        bool passed = false;
        return Step(folder, number, [&] { passed = test(); }) && passed;
    }

private:
    ScanContext& context_;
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

QStringList ListFilesInFolder(FileSystem& files, const QString& folder, const QString& pattern,
                              QStringList* untextual) {
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QStringList names;
    for (const ListedFile& file : files.FileNames(prefix)) {
        const bool matches = WildcardMatches(pattern, file.Name);
        if (file.IsPresent && matches) names << file.Name;
        if (untextual && !file.NameIsText && (matches || file.IsFolder)) *untextual << file.Name;
    }
    return names;
}

namespace {

// What the walk knows of the tree as a whole: the folders met so far, and where the folders it
// started from really lie.
struct WalkedTree {
    std::set<FolderIdentity> Walked;
    QStringList Roots;
};

// True the first time a walk meets a folder, by whatever path. A folder whose identity cannot
// be read always counts as new: the walk cannot tell, and the length limit still ends any loop
// it is part of.
bool FirstMeeting(FileSystem& files, WalkedTree& tree, const QString& folder) {
    const std::optional<FolderIdentity> identity = files.Identity(folder);
    return !identity || tree.Walked.insert(*identity).second;
}

bool LiesWithin(const QString& path, const QString& root) {
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path == root || path.startsWith(prefix);
}

// Where a link to a folder leads when that lies outside every folder the walk started from (or
// cannot be told); none for a link that stays inside, and for anything that is no link. A link
// to "/" would otherwise give the files of the whole machine.
std::optional<QString> LinkOutOfTree(FileSystem& files, const WalkedTree& tree,
                                     const QString& entry) {
    try {
        if ((files.Attributes(entry) & FileAttribute::Link) == 0) return std::nullopt;
    } catch (const FileSystemError&) {
        // An entry that cannot be read now fails where the walk reads it next.
        return std::nullopt;
    }
    const std::optional<QString> target = files.RealPath(entry);
    if (target && std::any_of(tree.Roots.begin(), tree.Roots.end(),
                              [&](const QString& root) { return LiesWithin(*target, root); })) {
        return std::nullopt;
    }
    return target.value_or(QStringLiteral("a folder that cannot be told"));
}

// A drive root is always listed; hidden system folders keep their subtrees to themselves. The
// attributes are read when none are given.
bool OpenToTheWalk(FileSystem& files, const QString& folder, std::optional<int> attributes) {
    return files.IsRootFolder(folder) ||
           !IsHiddenSystemFolder(attributes ? *attributes : files.Attributes(folder));
}

// Whether the walk lists the sub-folders of a folder of the level.
bool EntersFolder(ScanContext& context, FirstPass& pass, const QString& folder) {
    FileSystem& files = context.Files;
    if (!PathIsFolder(files, folder)) return false;
    // Links that lead back up are caught by the folders' identities; this length still ends the
    // descent where an identity could not be read.
    if (folder.size() >= MaxPath) return false;
    std::optional<int> attributes;
    if (!pass.Step(folder, 112, [&] { attributes = files.Attributes(folder); })) return false;
    if (!pass.Step(folder, 114, [&] { YieldTo(context); })) return false;
    // Reads the attributes again if getting them failed.
    return pass.Test(folder, 116, [&] { return OpenToTheWalk(files, folder, attributes); });
}

// Appends the sub-folders of `folder` that the walk has not met before to `newList`. Any name
// the disk lists opens, whatever its characters, so all are taken; "." and ".." are the folder
// itself and its parent, not sub-folders.
void ListSubFolders(ScanContext& context, FirstPass& pass, WalkedTree& tree, const QString& folder,
                    QStringList& newList) {
    FileSystem& files = context.Files;
    QStringList names;
    if (!pass.Step(folder, 118, [&] { names = files.SubFolderNames(folder); })) return;
    for (const QString& name : std::as_const(names)) {
        if (!pass.Step(folder, 120, [&] { YieldTo(context); })) return;
        if (name.size() >= MaxPath || name == QLatin1String(".") || name == QLatin1String("..")) {
            continue;
        }
        if (const std::optional<QString> target = LinkOutOfTree(files, tree, folder + name)) {
            TellLeftOut(context, pass.Steps(), 132, folder + name,
                        QStringLiteral("a link to %1, outside the folder given; not followed")
                            .arg(*target));
            continue;
        }
        // A folder reached again, through a second link or a link back up, would give its files
        // once more: only the first path to it, in breadth-first order, is kept.
        const QString subFolder = folder + name + QLatin1Char('/');
        if (FirstMeeting(files, tree, subFolder)) newList << subFolder;
    }
}

// Appends the entries of `newList` that are still folders open to the walk to `folderList`.
// Hidden system folders were kept out of the listing but are still in the new list; only here
// do they, and anything no longer a folder, stay out of the caller's list.
void AppendOpenFolders(ScanContext& context, GuardedSteps& steps, const QStringList& newList,
                       QStringList& folderList) {
    FileSystem& files = context.Files;
    for (const QString& entry : newList) {
        if (!PathIsFolder(files, entry)) continue;
        steps.Step(156, [&] { YieldTo(context); });
        if (steps.Test(158, [&] { return OpenToTheWalk(files, entry, std::nullopt); })) {
            steps.Step(160, [&] { folderList << entry; });
        }
    }
}

void WalkLevel(ScanContext& context, QStringList& folderList, bool includeDeeperLevels,
               WalkedTree& tree) {
    GuardedSteps steps(context.Report, Location::GetSubDirectories2016);
    FirstPass pass(context, steps, folderList);
    QStringList newList;

    // Each entry is visited once, as the list stood: an entry removed on the way must not make
    // the loop pass over the one behind it.
    const QStringList folders = folderList;
    for (const QString& folder : folders) {
        if (!EntersFolder(context, pass, folder)) continue;
        pass.StartListing();
        ListSubFolders(context, pass, tree, folder, newList);
    }

    // The deeper call guards its own steps; a failure that still escapes it ends the descent
    // quietly, as any failure does once listing has begun.
    if (includeDeeperLevels && !newList.isEmpty()) {
        try {
            WalkLevel(context, newList, true, tree);
        } catch (const RunTimeError&) {
        }
    }

    AppendOpenFolders(context, steps, newList, folderList);
}

}  // namespace

void GetSubDirectories2016(ScanContext& context, QStringList& folderList,
                           bool includeDeeperLevels) {
    // The folders the walk starts from count as walked, so no link below leads back into them.
    WalkedTree tree;
    for (const QString& folder : std::as_const(folderList)) {
        FirstMeeting(context.Files, tree, folder);
        if (const std::optional<QString> root = context.Files.RealPath(folder)) tree.Roots << *root;
    }
    WalkLevel(context, folderList, includeDeeperLevels, tree);
}

}  // namespace tessaly
