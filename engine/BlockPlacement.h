#pragma once

// Where each block goes in the joined sheet: the rule the joined view's cursor moves follow,
// written once for the join over the connection and for the sheet mover inside the suite.
// Plain C++: the sheet mover includes it, and it links neither Qt nor the program.

#include <algorithm>
#include <cstdint>

namespace tessaly::placement {

/// Where the joined sheet stands before the next block.
struct Place {
    /// Column A of this row takes the next block: the row below the data, where the cursor
    /// moves put the cursor,
    std::int32_t NextRow = 0;
    /// unless that is above this row, the first below the merged cells pasted so far that
    /// reach below their blocks' used areas (the suite pastes nothing, and says nothing, into
    /// the hidden cells of a merged area);
    std::int32_t BelowMergedCells = 0;
    /// and nowhere once a block has filled the sheet to its last row, below which the cursor
    /// cannot step.
    bool Full = false;
    /// When the blocks that do not fit go on in a next sheet: a block that does not fit ends
    /// this sheet, so that no later block goes above it and it can lead the next one.
    bool InOrder = false;
};

enum class Outcome { Pasted, DoesNotFit, SheetFull };

/// What becomes of one block.
struct Decision {
    Outcome Result = Outcome::Pasted;
    /// The row it goes to, or was meant for.
    std::int32_t Row = 0;
    /// The rows the sheet's data would then take from the top.
    std::int64_t RowsAfter = 0;
};

/// What becomes of a block of `rows` rows at `place`, in a sheet of `rowCount` rows: the suite
/// pastes nothing, and says nothing, when a block would run past the last row, so such a block
/// is not pasted.
inline Decision Decide(const Place& place, std::int64_t rows, std::int32_t rowCount) {
    Decision decision;
    decision.Row = std::max(place.NextRow, place.BelowMergedCells);
    decision.RowsAfter = std::int64_t(decision.Row) + rows;
    if (place.Full) {
        decision.Result = Outcome::SheetFull;
    } else if (decision.RowsAfter > rowCount) {
        decision.Result = Outcome::DoesNotFit;
    }
    return decision;
}

/// The rows a sheet takes: the suite's sheet's, or fewer where the output's format holds fewer
/// (`limit`, 0 for none).
inline std::int32_t RowsTaken(std::int32_t sheetRows, std::int32_t limit) {
    return limit > 0 ? std::min(sheetRows, limit) : sheetRows;
}

/// The place once a block of `rows` rows was left out as `decision` said: in order, one that
/// would fit an empty sheet fills this one; one that would fit none is left out wherever it goes.
inline void AfterLeftOut(Place& place, const Decision& decision, std::int64_t rows,
                         std::int32_t rowCount) {
    if (place.InOrder && decision.Result == Outcome::DoesNotFit && rows <= rowCount)
        place.Full = true;
}

/// The place once a block has been pasted as `decision` said: full when it reached the last
/// row, and no later block above its merged cells when they reach below its used area. Where
/// the next block goes otherwise is where the suite's cursor (or the end of the used area)
/// says, which the caller gives.
inline void AfterPasted(Place& place, const Decision& decision, bool mergedBelowUsedArea,
                        std::int32_t rowCount) {
    if (decision.RowsAfter == rowCount) place.Full = true;
    if (mergedBelowUsedArea) place.BelowMergedCells = std::int32_t(decision.RowsAfter);
}

}  // namespace tessaly::placement
