#pragma once

#include <QString>
#include <QStringList>

#include "base/ErrorReport.h"

namespace tessaly {

/// The order of the files an input folder stands for.
enum class FolderOrder {
    Scan,      // the window's: the folder's own files, then each level below
    Name,      // by file name, case ignored, then by path
    Natural,   // by file name with runs of digits as numbers, case ignored, then by path
    Modified,  // oldest modification first, then by name
};

/// The files to join: each input file as given, each input folder replaced by the files of
/// its tree with the extension ("*" for every file), in the folder's order. What fails in a
/// folder is reported and the rest of it still taken.
QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report,
                         FolderOrder order = FolderOrder::Scan);

/// Compares file names as people count: runs of digits as numbers ("2" before "10"), case
/// ignored; negative, zero or positive.
int CompareNatural(const QString& a, const QString& b);

}  // namespace tessaly
