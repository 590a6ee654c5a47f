#pragma once

#include <QString>
#include <functional>

#include "base/MessageBoxes.h"
#include "base/Shell.h"
#include "engine/SuitePresence.h"

namespace tessaly {

/// The question asked when the office suite is not installed, with the address users send
/// their screenshots to.
QString OfficeMissingQuestion(const QString& supportAddress);

/// The notice shown when the office suite is installed but cannot be used.
QString OfficeNotAnsweringNotice(const QString& reason, const QString& supportAddress);

/// True when the office suite can be reached (reachSuite may start it). When it is not
/// installed, asks whether to open the suite's download page, opens it on Yes; when it is
/// there but cannot be used, says why. Either way gives false: the program cannot work
/// without the suite. Nothing here is ever reported; a part that fails (throws RunTimeError)
/// is passed over, so a check that fails counts as not installed and a question that cannot be
/// asked counts as No. Any other exception goes on to the caller.
bool CheckOfficeInstalled(const std::function<SuitePresence()>& reachSuite, MessageBoxes& boxes,
                          Shell& shell);

}  // namespace tessaly
