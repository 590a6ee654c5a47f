#pragma once

#include <QString>

namespace tessaly {

// Addresses the program shows to its users. They are kept here, in one place, so that a
// distributor can point them at their own support without touching the logic.

/// Where users send screenshots of error reports.
inline const QString SupportEmailAddress = QStringLiteral("support@tessaly.example");

}  // namespace tessaly
