#pragma once

#include <QString>

#include "base/ErrorReport.h"
#include "base/MousePointer.h"
#include "base/ReportLocations.h"
#include "filelist/FileListView.h"

namespace tessaly {

/// The commands that edit the input list; none of them acts while a join is running.
class ListCommands {
public:
    ListCommands(FileListView& list, const PointerState& pointer, ErrorReport& report)
        : list_(list), pointer_(pointer), report_(report) {}

    /// Removes the selected entry (double-click, Delete key); failures are reported at `location`.
    void RemoveSelected(const QString& location);
    /// Moves the selected entry one place up (PushButton3).
    void MoveUp();
    /// Moves the selected entry one place down (PushButton5).
    void MoveDown();
    /// Removes every entry, without asking (PushButton6).
    void ClearList();

private:
    int SelectedToEdit(GuardedSteps& steps);
    void SelectMoved(GuardedSteps& steps, int position);

    FileListView& list_;
    const PointerState& pointer_;
    ErrorReport& report_;
};

}  // namespace tessaly
