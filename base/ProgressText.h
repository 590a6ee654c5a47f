#pragma once

#include <QString>

namespace tessaly {

/// What the main window's progress bar shows while no join runs.
inline const QString IdleProgressText = QStringLiteral("Progress Bar");

}  // namespace tessaly
