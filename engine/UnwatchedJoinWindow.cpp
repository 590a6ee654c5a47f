/*
 * Reads the unwatched window's unchanging list by one-based position, throwing RunTimeError
 * outside its range.
 */
#include "engine/UnwatchedJoinWindow.h"

#include "base/RunTimeError.h"

namespace tessaly {

QString UnwatchedJoinWindow::ListText(int position) {
    if (position < 1 || position > files_.size()) {
        throw RunTimeError(
            QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2")
                .arg(position)
                .arg(files_.size()));
    }
    // Position 1 is the first stored file.
    return files_.at(position - 1);
}

}  // namespace tessaly
