#pragma once

#include <QString>
#include <functional>

#include "MessageBoxes.h"
#include "Shell.h"

namespace tessaly {

/// The question asked when the office suite cannot be reached, with the address users send
/// their screenshots to.
QString OfficeMissingQuestion(const QString& supportAddress);

/// True when the office suite can be reached (suiteReachable may start it). Otherwise asks
/// whether to open the suite's download page, opens it on Yes, and gives false whatever the
/// answer: the program cannot work without the suite. Nothing here is ever reported; a part
/// that fails is passed over, so a suite that cannot be reached counts as missing and a
/// question that cannot be asked counts as No.
bool CheckOfficeInstalled(const std::function<bool()>& suiteReachable, MessageBoxes& boxes,
                          Shell& shell);

}  // namespace tessaly
