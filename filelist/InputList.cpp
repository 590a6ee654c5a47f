/*
 * Reading and removing check a one-based position first, throwing RunTimeError rather than
 * reaching past the list.
 */
#include "InputList.h"

#include "RunTimeError.h"

namespace tessaly {

void InputList::CheckPosition(int position) const {
    if (position < 1 || position > Count()) {
        throw RunTimeError(QStringLiteral("Index out of bounds: there is no entry %1 in a list of %2")
                               .arg(position)
                               .arg(Count()));
    }
}

QString InputList::TextAt(int position) const {
    CheckPosition(position);
    return entries_.at(position - 1);
}

void InputList::RemoveAt(int position) {
    CheckPosition(position);
    // Removing position 2 of three moves the third entry to 2.
    entries_.removeAt(position - 1);
}

}  // namespace tessaly
