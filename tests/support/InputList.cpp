/*
 * Keeps entries in memory under 1-based positions with a selected position, 0 for none; each call
 * checks its position, throwing RunTimeError when out of range, and inserts and removals shift the
 * selection.
 */
#include "tests/support/InputList.h"

#include "base/RunTimeError.h"

namespace tessaly {

void InputList::CheckPosition(int position, int last) const {
    if (position < 1 || position > last) {
        throw RunTimeError(
            QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2")
                .arg(position)
                .arg(Count()));
    }
}

QString InputList::TextAt(int position) const {
    CheckPosition(position);
    return entries_.at(position - 1);
}

void InputList::SetTextAt(int position, const QString& text) {
    CheckPosition(position);
    entries_[position - 1] = text;
}

void InputList::InsertAt(int position, const QString& text) {
    // Position Count() + 1 is allowed, which appends after the last entry.
    CheckPosition(position, Count() + 1);
    entries_.insert(position - 1, text);
    if (selected_ >= position) ++selected_;
}

void InputList::RemoveAt(int position) {
    CheckPosition(position);
    entries_.removeAt(position - 1);
    // Removing the selected entry leaves nothing selected.
    if (selected_ == position) {
        selected_ = 0;
    } else if (selected_ > position) {
        --selected_;
    }
}

void InputList::Clear() {
    entries_.clear();
    selected_ = 0;
}

void InputList::Select(int position) {
    CheckPosition(position);
    selected_ = position;
}

}  // namespace tessaly
