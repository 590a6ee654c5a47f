#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include "base/ErrorReport.h"
#include "base/MousePointer.h"
#include "base/ProgramFolder.h"
#include "base/ReportLocations.h"
#include "filelist/FileListView.h"

namespace tessaly {

/// Screen rows (pixels from the top of the screen) above and from which a drag scrolls.
inline constexpr int DragScrollUpBelowRow = 305;
inline constexpr int DragScrollDownFromRow = 365;

/// What the drag needs of the main window besides its list: also where the program runs from,
/// for the drag picture in its data folder, and the window's own pointer.
class ListDragWindow : public virtual ProgramLocation, public virtual PointerSetter {
public:
    virtual ~ListDragWindow() = default;

    /// Position of the list entry at `point` (list coordinates); 0 when none is there.
    virtual int ListEntryAt(const QPoint& point) const = 0;
    /// Where the pointer is, in screen coordinates.
    virtual QPoint CursorScreenPosition() const = 0;
    /// Shows the picture of the file at `path` as the list's pointer; throws RunTimeError,
    /// leaving the pointer as it was, when the file cannot be read as a picture.
    virtual void SetListPointerPicture(const QString& path) = 0;
    /// Puts the list's pointer back to the standard arrow.
    virtual void SetListArrowPointer() = 0;
};

/// Reordering the list by dragging an entry over the others: each time the pointer comes onto
/// another entry the two exchange their texts, and the selection follows the dragged text.
class ListDrag {
public:
    ListDrag(FileListView& list, ListDragWindow& window, const PointerState& pointer,
             ErrorReport& report)
        : list_(list), window_(window), pointer_(pointer), report_(report) {}

    /// A press on the entry at `position`, after the list has selected it: starts a drag.
    void ListView1_ItemClick(int position);
    /// Any button pressed on the list.
    void ListView1_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                             const QPoint& position);
    /// The pointer moved to `position` (list coordinates) over the list.
    void ListView1_MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                             const QPoint& position);
    /// Any button released on the list: ends the drag.
    void ListView1_MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                           const QPoint& position);
    /// The pointer left the list: the dragged entry is forgotten.
    void PointerLeftList() { dragged_ = 0; }

private:
    FileListView& list_;
    ListDragWindow& window_;
    const PointerState& pointer_;
    ErrorReport& report_;
    bool buttonHeld_ = false;
    /// Position of the entry whose text the pointer carries; 0 for none.
    int dragged_ = 0;
};

}  // namespace tessaly
