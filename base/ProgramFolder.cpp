#include "base/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace tessaly {

QString DataFolder(const QString& programFolder) {
    const QDir beside(programFolder);
    if (beside.exists(SamplesFolderName) || beside.exists(DragPictureFile)) return programFolder;
    // The build puts the installed data folder's place, relative to the installed program, here.
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') +
                                              QStringLiteral(TESSALY_DATA_FROM_PROGRAM));
    return QFileInfo(installed).isDir() ? installed : programFolder;
}

}  // namespace tessaly
