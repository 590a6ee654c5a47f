#include "filelist/ListDrag.h"

#include "base/ReportLocations.h"
#include "base/RunTimeError.h"

namespace tessaly {

// The handlers report an unexpected failure as the commands do, with the number of the step
// that failed, and go on with their next step.

void ListDrag::ListView1_ItemClick(int /*position*/) {
    GuardedSteps steps(report_, Location::ListView1ItemClick);
    steps.Step(100, [&] {
        // Loaded again on every click. Without a readable picture the list keeps its standard
        // pointer and the drag goes on all the same.
        try {
            window_.SetListPointerPicture(DataFolder(window_.ProgramFolder()) + '/' +
                                          DragPictureFile);
        } catch (const RunTimeError&) {
        }
    });
    // The press has already made the clicked entry the selected one.
    steps.Step(104, [&] { dragged_ = list_.SelectedPosition(); });
}

void ListDrag::ListView1_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) {
    buttonHeld_ = true;
}

void ListDrag::ListView1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers,
                                   const QPoint& position) {
    GuardedSteps steps(report_, Location::ListView1MouseMove);
    // Ends the hand pointer that the buttons show while hovered; the wait pointer stays.
    if (steps.Test(100, [&] { return !pointer_.Waiting(); })) {
        steps.Step(100, [&] { window_.SetMousePointer(MousePointer::Default); });
    }
    if (!buttonHeld_) return;
    int under = 0;
    steps.Step(104, [&] { under = window_.ListEntryAt(position); });
    // A dragged entry that is no longer in the list (removed during the drag) is none.
    const bool exchange = steps.Test(106, [&] {
        return under != 0 && dragged_ != 0 && dragged_ <= list_.Count() &&
               list_.TextAt(dragged_) != list_.TextAt(under);
    });
    if (!exchange) return;
    QString kept;
    steps.Step(108, [&] { kept = list_.TextAt(dragged_); });
    steps.Step(110, [&] { list_.SetTextAt(dragged_, list_.TextAt(under)); });
    steps.Step(112, [&] { list_.SetTextAt(under, kept); });
    steps.Step(114, [&] { list_.Select(under); });
    steps.Step(116, [&] { dragged_ = under; });
    // The rows are the screen's, not the list's: the neighbour comes into view when the
    // pointer is high or low on the screen.
    steps.Step(118, [&] {
        const int row = window_.CursorScreenPosition().y();
        if (row < DragScrollUpBelowRow && under >= 2) {
            list_.ScrollIntoView(under - 1);
        } else if (row >= DragScrollDownFromRow && under + 1 <= list_.Count()) {
            list_.ScrollIntoView(under + 1);
        }
    });
}

void ListDrag::ListView1_MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, const QPoint&) {
    GuardedSteps steps(report_, Location::ListView1MouseUp);
    buttonHeld_ = false;
    // A later press outside every entry must not carry this entry along.
    dragged_ = 0;
    steps.Step(102, [&] { window_.SetListArrowPointer(); });
}

}  // namespace tessaly
