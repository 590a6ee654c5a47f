#include "tools/tessaly-join/FolderInputs.h"

#include <QDateTime>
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

namespace tessaly {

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
        const char32_t ca = a.at(i).toCaseFolded().unicode();
        const char32_t cb = b.at(j).toCaseFolded().unicode();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

namespace {

void SortFolderFiles(QStringList& files, FolderOrder order) {
    if (order == FolderOrder::Scan) return;
    struct Entry {
        QString Path;
        QString Name;
        qint64 Modified = 0;
    };
    std::vector<Entry> entries;
    for (const QString& path : files) {
        entries.push_back({path, FileNameFromPath(path),
                           order == FolderOrder::Modified
                               ? QFileInfo(path).lastModified().toMSecsSinceEpoch()
                               : 0});
    }
    const auto byName = [](const Entry& a, const Entry& b) {
        const int names = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return names != 0 ? names < 0 : a.Path < b.Path;
    };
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

QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report,
                         FolderOrder order, LeftOutParts* leftOut, FileSystem* files) {
    RealFileSystem disk;
    ScanContext context{files ? *files : disk, report, [] {}};
    QStringList folderFiles;
    if (leftOut) {
        context.LeftOut = [&](const QString& path, const QString& reason) {
            const QString cleaned = RemoveDoubleBackslashes(path);
            leftOut->emplace(cleaned, reason);
            folderFiles << cleaned;
        };
    }
    GuardedSteps steps(report, Location::PushButton4Click);
    const QString pattern = ExtensionPattern(extension);
    QStringList expanded;
    for (const QString& input : inputs) {
        if (input.isEmpty() || !PathIsFolder(context.Files, input)) {
            expanded << input;
            continue;
        }
        folderFiles.clear();
        CollectFolderTreeFiles(context, steps, input, pattern, [&](const QString& path) {
            folderFiles << RemoveDoubleBackslashes(path);
        });
        SortFolderFiles(folderFiles, order);
        expanded << folderFiles;
    }
    return expanded;
}

}  // namespace tessaly
