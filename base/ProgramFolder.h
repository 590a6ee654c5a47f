#pragma once

#include <QString>

namespace tessaly {

/// Where a part finds the folder the program runs from.
class ProgramLocation {
public:
    virtual ~ProgramLocation() = default;
    /// The folder of the program's executable, without a trailing separator.
    virtual QString ProgramFolder() const = 0;
};

/// The folder of sample files in the data folder.
inline const QString SamplesFolderName = QStringLiteral("Samples");
/// The file in the data folder whose picture the list's pointer shows while dragging.
inline const QString DragPictureFile = QStringLiteral("drag.ico");

/// The folder that holds the files that come with the program (the samples folder and the drag
/// picture): the program's own folder when either stands beside it, as in the build tree;
/// otherwise the folder they are installed to (share/tessaly beside the program's bin folder)
/// when there is one; otherwise the program's own folder. Never ends in a separator.
QString DataFolder(const QString& programFolder);

}  // namespace tessaly
