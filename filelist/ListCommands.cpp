#include "filelist/ListCommands.h"

#include "base/ReportLocations.h"

namespace tessaly {

// The position of the selected entry, or 0 when the command has nothing to do: while a join
// runs, in an empty list, or with nothing selected.
int ListCommands::SelectedToEdit(GuardedSteps& steps) {
    if (steps.Test(100, [&] { return pointer_.Waiting(); })) return 0;
    if (steps.Test(102, [&] { return list_.Count() == 0; })) return 0;
    int selected = 0;
    steps.Step(104, [&] { selected = list_.SelectedPosition(); });
    return selected;
}

// The moved entry is selected again where it now stands, shown, and given the focus.
void ListCommands::SelectMoved(GuardedSteps& steps, int position) {
    steps.Step(112, [&] { list_.Select(position); });
    steps.Step(114, [&] { list_.ScrollIntoView(position); });
    steps.Step(116, [&] { list_.Focus(); });
}

void ListCommands::RemoveSelected(const QString& location) {
    GuardedSteps steps(report_, location);
    const int i = SelectedToEdit(steps);
    if (i != 0) steps.Step(104, [&] { list_.RemoveAt(i); });
}

void ListCommands::MoveUp() {
    GuardedSteps steps(report_, Location::PushButton3Click);
    const int i = SelectedToEdit(steps);
    if (i == 0) return;
    if (i == 1) {
        steps.Step(106, [&] { list_.Focus(); });
        return;
    }
    // The copy goes in above first, so the entry never leaves the list between the steps.
    steps.Step(108, [&] { list_.InsertAt(i - 1, list_.TextAt(i)); });
    steps.Step(110, [&] { list_.RemoveAt(i + 1); });
    SelectMoved(steps, i - 1);
}

void ListCommands::MoveDown() {
    GuardedSteps steps(report_, Location::PushButton5Click);
    const int i = SelectedToEdit(steps);
    if (i == 0) return;
    if (steps.Test(106, [&] { return i >= list_.Count(); })) {
        steps.Step(106, [&] { list_.Focus(); });
        return;
    }
    steps.Step(108, [&] { list_.InsertAt(i + 2, list_.TextAt(i)); });
    steps.Step(110, [&] { list_.RemoveAt(i); });
    SelectMoved(steps, i + 1);
}

void ListCommands::ClearList() {
    GuardedSteps steps(report_, Location::PushButton6Click);
    if (steps.Test(100, [&] { return pointer_.Waiting(); })) return;
    steps.Step(102, [&] { list_.Clear(); });
}

}  // namespace tessaly
