#pragma once

#include <QString>

namespace tessaly {

/// The input list as the commands and adders see it: entries at positions 1 to Count, each
/// one text, in join order. Nothing sorts or cleans the texts.
class FileListView {
public:
    virtual ~FileListView() = default;

    virtual int Count() const = 0;
    /// Throws RunTimeError for a position outside 1 to Count.
    virtual QString TextAt(int position) const = 0;
    virtual void SetTextAt(int position, const QString& text) = 0;
    /// Adds an entry after the last one.
    virtual void Append(const QString& text) = 0;
    /// Adds an entry so that it stands at `position` (1 to Count + 1); later ones move down.
    virtual void InsertAt(int position, const QString& text) = 0;
    /// Later entries move up. Throws RunTimeError for a position outside 1 to Count.
    virtual void RemoveAt(int position) = 0;
    virtual void Clear() = 0;

    /// Position of the selected entry; 0 when none is selected.
    virtual int SelectedPosition() const = 0;
    virtual void Select(int position) = 0;
    virtual void ScrollIntoView(int position) = 0;
    /// Gives the list the keyboard focus.
    virtual void Focus() = 0;
};

}  // namespace tessaly
