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

/// The parts of input folders that cannot be joined (a folder that cannot be read, a file whose
/// name is no text, a link out of the folder), by path: why.
using LeftOutParts = std::map<QString, QString>;

/// The files to join: each input file as given, each input folder replaced by the files of
/// its tree with the extension ("*" for every file), in the folder's order. What fails in a
/// folder is reported and the rest of it still taken. With `leftOut`, the parts of a folder
/// that cannot be joined stand among its files and are told there, else they are reported.
/// The folders are read from `files`, the disk when none is given.
QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report,
                         FolderOrder order = FolderOrder::Scan, LeftOutParts* leftOut = nullptr,
                         FileSystem* files = nullptr);

/// Compares file names as people count: runs of digits as numbers ("2" before "10"), case
/// ignored; negative, zero or positive.
int CompareNatural(const QString& a, const QString& b);

}  // namespace tessaly
