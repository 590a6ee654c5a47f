#pragma once

// Why a path names no file that can be opened, in the words a user reads: not "not found" for a
// file that is there behind a path the system refuses.

#include <QString>

namespace tessaly {

/// Empty when something is at `path`; otherwise why not ("not found", "its path is longer
/// than the system allows", …).
QString MissingFileReason(const QString& path);

}  // namespace tessaly
