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

}  // namespace tessaly
