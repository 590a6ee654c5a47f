/*
 * Turns the command's inputs into the list of files to join. Each folder is scanned through a
 * ScanContext over the disk or a given FileSystem, its names are filtered by FolderFilter, and the
 * result is sorted with SortFolderFiles. Parts of a folder that cannot be read can be recorded in
 * a LeftOutParts map and kept in the folder's list. CompareNatural supplies the digit-aware
 * ordering.
 */
#include "tools/tessaly-join/FolderInputs.h"

#include <fnmatch.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "base/ReportLocations.h"
#include "engine/FileUrl.h"
#include "filelist/PathCleanup.h"
#include "scan/FolderCommand.h"
#include "scan/FolderEnumeration.h"
#include "scan/FolderScan.h"
#include "scan/RealFileSystem.h"
#include "scan/Wildcard.h"

namespace tessaly {

// For example, "file2" against "file10": at the digit runs, "2" is shorter than "10", so the
// result is -1.
int CompareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit()) ++endA;
            while (endB < b.size() && b.at(endB).isDigit()) ++endB;
            // As numbers of any length: without their leading zeros, the longer is the larger,
            // and numbers of one length compare as their digits do.
            qsizetype startA = i, startB = j;
            while (startA + 1 < endA && a.at(startA) == QLatin1Char('0')) ++startA;
            while (startB + 1 < endB && b.at(startB) == QLatin1Char('0')) ++startB;
            // The zero-trimming loops above stop one digit short of the end, so "000" compares as
            // "0".
            const QStringView numberA = QStringView(a).mid(startA, endA - startA);
            const QStringView numberB = QStringView(b).mid(startB, endB - startB);
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
            if (const int digits = numberA.compare(numberB); digits != 0) return digits;
            // "7" before "007": fewer leading zeros first, so that the order is a total one.
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // Any other characters are compared one UTF-16 unit at a time after case folding.
        const char32_t ca = a.at(i).toCaseFolded().unicode();
        const char32_t cb = b.at(j).toCaseFolded().unicode();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter one comes first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

FolderFilter::FolderFilter(const QString& extensions) {
    // For example, "ods, .xlsx,*.csv," gives ods, xlsx and csv; empty items are dropped.
    for (QString extension : extensions.split(QLatin1Char(','))) {
        extension = extension.trimmed();
        // "*.ods", ".ods" and "ods" all mean the extension ods.
        if (extension.startsWith(QLatin1String("*.")))
            extension.remove(0, 2);
        else if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (!extension.isEmpty()) Extensions << extension;
    }
}

bool FolderFilter::Takes(const QString& name) const {
    // Include and Exclude patterns are matched with fnmatch on the encoded bytes of the name, with
    // no flags. An empty Exclude list excludes nothing.
    const auto anyMatches = [&](const QStringList& patterns) {
        const QByteArray bytes = QFile::encodeName(name);
        return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
            return fnmatch(QFile::encodeName(pattern).constData(), bytes.constData(), 0) == 0;
        });
    };
    const bool extension = std::any_of(
        Extensions.begin(), Extensions.end(),
        [&](const QString& wanted) { return WildcardMatches(ExtensionPattern(wanted), name); });
    return extension && (Include.isEmpty() || anyMatches(Include)) && !anyMatches(Exclude);
}

namespace {

void SortFolderFiles(QStringList& files, FolderOrder order) {
    // The Scan order keeps the list exactly as the scan produced it.
    if (order == FolderOrder::Scan) return;
    struct Entry {
        QString Path;
        QString Name;
        qint64 Modified = 0;
    };
    std::vector<Entry> entries;
    for (const QString& path : files) {
        // The name and the modification time are read once per file, so the comparator never
        // touches the disk. The time stays 0 for orders that do not use it.
        entries.push_back({path, FileNameFromPath(path),
                           order == FolderOrder::Modified
                               ? QFileInfo(path).lastModified().toMSecsSinceEpoch()
                               : 0});
    }
    const auto byName = [](const Entry& a, const Entry& b) {
        const int names = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return names != 0 ? names < 0 : a.Path < b.Path;
    };
    // Every ordering ends its ties on the full path, so files with the same name in different
    // subfolders still sort the same way on every run.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        switch (order) {
            case FolderOrder::Natural:
                if (const int names = CompareNatural(a.Name, b.Name); names != 0) return names < 0;
                return a.Path < b.Path;
            case FolderOrder::Modified:
                if (a.Modified != b.Modified) return a.Modified < b.Modified;
                return byName(a, b);
            case FolderOrder::Name:
            case FolderOrder::Scan:
                break;
        }
        return byName(a, b);
    });
    files.clear();
    for (const Entry& entry : entries) files << entry.Path;
}

}  // namespace

QStringList ExpandInputs(const QStringList& inputs, const FolderFilter& filter, ErrorReport& report,
                         FolderOrder order, LeftOutParts* leftOut, FileSystem* files) {
    RealFileSystem disk;
    // A caller's FileSystem takes the place of the real disk.
    ScanContext context{files ? *files : disk, report, [] {}};
    QStringList folderFiles;
    // Only with a leftOut map is each left-out part recorded and also added to the list of the
    // folder being scanned, so it is sorted among that folder's files.
    if (leftOut) {
        context.LeftOut = [&](const QString& path, const QString& reason) {
            const QString cleaned = RemoveDoubleBackslashes(path);
            leftOut->emplace(cleaned, reason);
            folderFiles << cleaned;
        };
    }
    GuardedSteps steps(report, Location::PushButton4Click);
    // One extension is looked for as the window's folder command does; for several, or for
    // patterns, every name is listed and the filter picks.
    const bool picked =
        filter.Extensions.size() != 1 || !filter.Include.isEmpty() || !filter.Exclude.isEmpty();
    const QString pattern = filter.Extensions.size() == 1 && !picked
                                ? ExtensionPattern(filter.Extensions.front())
                                : QStringLiteral("*.*");
    QStringList expanded;
    for (const QString& input : inputs) {
        // Empty inputs and anything that is not a folder pass through unchanged; whether they
        // exist is decided later.
        if (input.isEmpty() || !PathIsFolder(context.Files, input)) {
            expanded << input;
            continue;
        }
        // The list is cleared for each folder, because the leftOut callback appends to it during
        // the scan.
        folderFiles.clear();
        CollectFolderTreeFiles(context, steps, input, pattern, [&](const QString& path) {
            if (picked && !filter.Takes(FileNameFromPath(path))) return;
            folderFiles << RemoveDoubleBackslashes(path);
        });
        // Sorting is done per folder, so the files of one folder never mix with another's, and the
        // inputs keep their command-line order.
        SortFolderFiles(folderFiles, order);
        expanded << folderFiles;
    }
    return expanded;
}

}  // namespace tessaly
