#pragma once

#include <QString>

namespace tessaly {

// Addresses the program shows to its users. They are kept here, in one place, so that a
// distributor can point them at their own support without touching the logic.

/// Where users send screenshots of error reports.
inline const QString SupportEmailAddress = QStringLiteral("support@tessaly.example");

/// The maker's web site, opened now and then at start-up.
inline const QString MakerWebAddress = QStringLiteral("https://tessaly.example/");

/// Where users get the office suite when it is missing.
inline const QString SuiteDownloadAddress = QStringLiteral("https://www.libreoffice.org/download/");

}  // namespace tessaly
