#pragma once

#include <QString>
#include <QStringList>
#include <map>

#include "base/ErrorReport.h"
#include "scan/FileSystem.h"

namespace tessaly {

/// The order of the files an input folder stands for.
enum class FolderOrder {
    Scan,      // the window's: the folder's own files, then each level below
    Name,      // by file name, case ignored, then by path
    Natural,   // by file name with runs of digits as numbers, case ignored, then by path
    Modified,  // oldest modification first, then by name
};

/// Which files of an input folder are taken: those with one of the extensions ("*" for every
/// one; case ignored, as in the window's folder command), whose names match one of the
/// `Include` patterns if any is given and none of the `Exclude` ones (shell patterns, matched
/// with case as the disk gives it). Lock files ("~…") are never taken.
struct FolderFilter {
    FolderFilter(const QString& extensions = QStringLiteral("ods"));
    FolderFilter(const char* extensions) : FolderFilter(QString::fromUtf8(extensions)) {}

    QStringList Extensions;
    QStringList Include = {};
    QStringList Exclude = {};

    /// Whether a file of the folder, by its name, is taken.
    bool Takes(const QString& name) const;
};

/// The parts of input folders that cannot be joined (a folder that cannot be read, a file whose
/// name is no text, a link out of the folder), by path: why.
using LeftOutParts = std::map<QString, QString>;

/// The files to join: each input file as given, each input folder replaced by the files of
/// its tree that the filter takes, in the folder's order. What fails in a
/// folder is reported and the rest of it still taken. With `leftOut`, the parts of a folder
/// that cannot be joined stand among its files and are told there, else they are reported.
/// The folders are read from `files`, the disk when none is given.
QStringList ExpandInputs(const QStringList& inputs, const FolderFilter& filter, ErrorReport& report,
                         FolderOrder order = FolderOrder::Scan, LeftOutParts* leftOut = nullptr,
                         FileSystem* files = nullptr);

/// Compares file names as people count: runs of digits as numbers ("2" before "10"), case
/// ignored; negative, zero or positive.
int CompareNatural(const QString& a, const QString& b);

}  // namespace tessaly
