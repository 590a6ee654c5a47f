#pragma once

#include <QIcon>
#include <QPixmap>

namespace tessaly {

/// The program's icon: sheets stacked one below the other.
QIcon ApplicationIcon();

/// The 32 x 32 arrow shown on "Move Up" (up) and "Move Down".
QPixmap MoveArrow(bool up);

}  // namespace tessaly
