#pragma once

#include <QString>

#include "base/MousePointer.h"

namespace tessaly {

/// What a join run needs of the window that starts it.
class JoinWindow : public virtual PointerSetter {
public:
    virtual ~JoinWindow() = default;

    /// Number of entries in the input list.
    virtual int ListCount() = 0;
    /// Text of the entry at a 1-based position; throws RunTimeError when there is none.
    virtual QString ListText(int position) = 0;
    /// Progress bar value: 0 to 100, more when the list shrank during the run (a full bar).
    virtual void SetProgressValue(int value) = 0;
    virtual void SetProgressText(const QString& text) = 0;
    /// The entry at a 1-based position is about to be joined. A window that shows it in the
    /// progress text has nothing more to do.
    virtual void FileStarts(int /*position*/, const QString& /*path*/) {}
    /// A notice with an OK button, no icon, and the application title.
    virtual void ShowNotice(const QString& text) = 0;
    /// Lets the window system repaint and handle input.
    virtual void Yield() = 0;
};

}  // namespace tessaly
