#pragma once

#include <QString>

namespace tessaly {

/// The program's own message boxes: no icon, the application title as their title.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    /// A notice with an OK button.
    virtual void Notice(const QString& text) = 0;
    /// A question with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
};

}  // namespace tessaly
