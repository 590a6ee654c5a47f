#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "engine/JoinOutcome.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

/// The rows and columns of a sheet of the suite (LibreOffice's since 7.4).
inline constexpr int SheetRowCount = 1048576;
inline constexpr int SheetColumns = 16384;

/// The characters of a sheet's name that .xlsx and .xls files keep.
inline constexpr int KeptSheetNameLength = 31;

/// The characters the suite refuses in a sheet's name.
const QRegularExpression& RefusedInSheetNames();

/// What the suite refuses in a sheet's name, in words; empty for a name it takes.
QString SheetNameProblem(const QString& name);

/// Which sheets of each file are joined: 1-based numbers, ranges of numbers, name patterns
/// with * and ? and names in double quotes, taken as they are (case ignored, as the suite
/// ignores it in sheet names). An empty selection takes every sheet.
class SheetSelection {
public:
    /// Parses "1,3-4,Sales*,\"2024-01\",\"North, South\""; none, with `error` set, for an
    /// unusable list.
    static std::optional<SheetSelection> Parse(const QString& list, QString& error);

    /// True when the sheet at 1-based `number`, called `name`, is taken.
    bool Takes(int number, const QString& name) const;
    bool TakesAll() const { return items_.empty(); }

private:
    // A range of numbers, a pattern or a name.
    struct Item {
        int First = 0;
        int Last = 0;
        QRegularExpression Pattern = {};
        QString Name = {};
    };
    std::vector<Item> items_;
};

/// What becomes of the joined blocks after the join: all of it optional, and without any of it
/// the joined sheet is exactly the stacked blocks.
struct ShapingOptions {
    SheetSelection Sheets = {};
    /// Rows dropped from the top of every block (title lines).
    int SkipRows = 0;
    /// After those, rows at the top of every block that are its header: kept from the first
    /// block that has rows left, dropped from every later block.
    int HeaderRows = 0;
    /// With HeaderRows: a later block's columns go under the first block's columns of the same
    /// header text (trimmed, case ignored); a header not seen before adds a column at the right.
    bool MatchColumns = false;
    /// A first column naming each row's source, its header cell saying "Source".
    enum class Source { None, File, Path, Sheet };
    Source SourceColumn = Source::None;
    /// Formulas become their values.
    bool ValuesOnly = false;
    /// Each block in a sheet of its own, named after its file (and its sheet, when its file
    /// gave several), in join order, instead of one stack.
    bool SheetPerBlock = false;
    /// Once a sheet of the output is full, the join goes on at the top of a new sheet after
    /// it, so that every block is kept, in order; each sheet is shaped as if it were the only
    /// one (its first block keeps its header).
    bool OverflowToNextSheet = false;
    /// With OverflowToNextSheet: the rows a sheet of the output holds when its format holds
    /// fewer than the suite's sheets; 0 for as many.
    std::int32_t RowsPerSheet = 0;
    /// With MatchColumns: the header rows, each its cells' texts, that the columns are matched
    /// to first, in their order (an existing sheet's, the joined rows going below it); a header
    /// not among them adds a column at its right.
    std::vector<QStringList> KnownHeader = {};

    bool ShapesBlocks() const {
        return SkipRows > 0 || HeaderRows > 0 || SourceColumn != Source::None || ValuesOnly ||
               SheetPerBlock;
    }
};

/// The names of the sheets the blocks go to, one a block, in order: the file's name without
/// its extension, and " - " and the sheet's name when the file gave several blocks; with the
/// characters a sheet name may not hold made "_", cut to 31 characters (what .xlsx keeps), and
/// made unique (case ignored) by " (2)", " (3)", ….
QStringList SheetNamesForBlocks(const std::vector<PlacedBlock>& blocks);

/// The blocks as they cover the joined sheet: an empty sheet's block, which the next block was
/// pasted over, is left out.
std::vector<PlacedBlock> CoveredBlocks(std::vector<PlacedBlock> blocks);

/// The columns that matched headers gave a sheet, in order: each one's key and its header cells
/// from the top.
struct MatchedColumns {
    QStringList Keys;
    std::vector<QStringList> Texts;
};

/// The columns a header names, each row its cells' texts: up to its last cell that says
/// anything.
int HeaderWidth(const std::vector<QStringList>& header);

/// The columns of a header, each its cells' texts from the top, to match the joined columns to.
MatchedColumns MatchedColumnsOf(const std::vector<QStringList>& header);

/// Shapes the joined sheet as the options ask, once every block is in; `blocks` are the blocks
/// as pasted, in order. Returns them as they finally lie. An empty sheet's block, which the next
/// block was pasted over, is left out; so is a block of which no row is left.
/// When `lostReferences` is given, it receives each block whose formulas named rows that were
/// dropped, with how many of its formulas now show #REF! for it.
/// When `columns` is given, matched columns go as it says (once it says anything; its headers
/// are written over the sheet's first block) and it receives the sheet's, so that the next
/// sheet's columns follow this one's.
std::vector<PlacedBlock> ShapeJoinedSheet(
    OfficeSuite& suite, const SuiteRef& sheet, std::vector<PlacedBlock> blocks,
    const ShapingOptions& options,
    std::vector<std::pair<PlacedBlock, int>>* lostReferences = nullptr,
    MatchedColumns* columns = nullptr);

}  // namespace tessaly
