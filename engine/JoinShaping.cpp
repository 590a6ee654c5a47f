#include "engine/JoinShaping.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>

#include "base/RunTimeError.h"
#include "engine/FileUrl.h"

namespace tessaly {

namespace {

// The items of a sheet list, split at the commas outside double quotes; a quoted item keeps its
// quotes, for the caller to tell it from a number or a pattern.
std::optional<QStringList> SplitSheetList(const QString& list, QString& error) {
    QStringList items{QString()};
    bool quoted = false;
    for (const QChar c : list) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            items << QString();
        } else {
            items.last() += c;
        }
    }
    if (quoted) {
        error = QStringLiteral("a double quote is not closed in the sheet list \"%1\"").arg(list);
        return std::nullopt;
    }
    return items;
}

// The name that a quoted item stands for: "North, South", with "" for a quote within it.
std::optional<QString> QuotedName(const QString& item) {
    static const QRegularExpression quoted(QStringLiteral("^\"((?:[^\"]|\"\")*)\"$"));
    const QRegularExpressionMatch match = quoted.match(item);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

}  // namespace

std::optional<SheetSelection> SheetSelection::Parse(const QString& list, QString& error) {
    SheetSelection selection;
    static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    const std::optional<QStringList> items = SplitSheetList(list, error);
    if (!items) return std::nullopt;
    for (const QString& part : *items) {
        const QString item = part.trimmed();
        if (item.isEmpty()) {
            error = QStringLiteral("an empty item in the sheet list \"%1\"").arg(list);
            return std::nullopt;
        }
        if (item.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> name = QuotedName(item);
            if (!name || name->isEmpty()) {
                error = QStringLiteral(
                            "%1 is no sheet name in double quotes (write a quote within a name "
                            "as \"\")")
                            .arg(item);
                return std::nullopt;
            }
            selection.items_.push_back({.Name = *name});
            continue;
        }
        const QRegularExpressionMatch numbers = range.match(item);
        if (!numbers.hasMatch()) {
            const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(item),
                                             QRegularExpression::CaseInsensitiveOption);
            if (!pattern.isValid()) {
                error = QStringLiteral(
                            "\"%1\" is no usable sheet name pattern (* stands for any text, ? "
                            "for one character; a name in double quotes is taken as it is)")
                            .arg(item);
                return std::nullopt;
            }
            selection.items_.push_back({.Pattern = pattern});
            continue;
        }
        bool firstOk = false, lastOk = true;
        const int first = numbers.captured(1).toInt(&firstOk);
        const int last = numbers.captured(2).isEmpty() ? first : numbers.captured(2).toInt(&lastOk);
        if (!firstOk || !lastOk || first < 1 || last < first) {
            error = QStringLiteral(
                        "\"%1\" is no sheet number or range of sheet numbers (they count "
                        "from 1); a sheet called so is named in double quotes: '\"%1\"'")
                        .arg(item);
            return std::nullopt;
        }
        selection.items_.push_back({.First = first, .Last = last});
    }
    return selection;
}

bool SheetSelection::Takes(int number, const QString& name) const {
    if (items_.empty()) return true;
    for (const Item& item : items_) {
        if (!item.Name.isEmpty()) {
            if (item.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
        } else if (item.Pattern.pattern().isEmpty()) {
            if (number >= item.First && number <= item.Last) return true;
        } else if (item.Pattern.match(name).hasMatch()) {
            return true;
        }
    }
    return false;
}

namespace {

// A header cell's key: its text trimmed, case ignored; an empty header is known by its place.
QString HeaderKey(const QString& text, int column) {
    const QString key = text.trimmed().toCaseFolded();
    return key.isEmpty() ? QStringLiteral("\x01%1").arg(column) : key;
}

QString SourceLabel(const PlacedBlock& block, ShapingOptions::Source kind) {
    const QString name = FileNameFromPath(block.Path);
    switch (kind) {
        case ShapingOptions::Source::Path:
            return block.Path;
        case ShapingOptions::Source::Sheet:
            return name + QStringLiteral(": ") + block.Sheet;
        default:
            return name;
    }
}

}  // namespace

std::vector<PlacedBlock> CoveredBlocks(std::vector<PlacedBlock> blocks) {
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        blocks[i].Rows = std::clamp(blocks[i + 1].Row - blocks[i].Row, 0, blocks[i].Rows);
    }
    std::erase_if(blocks, [](const PlacedBlock& b) { return b.Rows <= 0; });
    return blocks;
}

namespace {

using HeaderCells = std::vector<QStringList>;  // a block's header rows, each its cells' texts

// The position of the first block with rows left after the skipped ones: it keeps its header.
std::size_t FirstWithRows(const std::vector<PlacedBlock>& blocks, int skip) {
    const auto first = std::find_if(blocks.begin(), blocks.end(),
                                    [&](const PlacedBlock& b) { return b.Rows > skip; });
    return std::size_t(first - blocks.begin());
}

// A block's header rows as read, each its cells' texts; and the texts its columns are matched
// by, where a merged group cell ("Sales" over Q1 and Q2) heads every column it spans.
struct BlockHeader {
    HeaderCells Texts;
    HeaderCells Keys;
};

HeaderCells SpreadMergedCells(OfficeSuite& suite, const SuiteRef& sheet, const HeaderCells& rows,
                              std::int32_t top, int columns) {
    HeaderCells spread = rows;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::int32_t row = top + std::int32_t(r);
        for (int c = 0; c < int(rows[r].size()) && c < columns; ++c) {
            // The text of a merged area lies in its first cell; the others read empty.
            if (rows[r].at(c).isEmpty()) continue;
            const CellRangeAddress area = suite.MergedExtent(sheet, {c, row, c, row});
            const int last = std::min(int(area.EndColumn), columns - 1);
            for (int to = c + 1; to <= last; ++to) {
                while (spread[r].size() <= to) spread[r] << QString();
                if (spread[r].at(to).isEmpty()) spread[r][to] = rows[r].at(c);
            }
        }
    }
    return spread;
}

// Each block's header cells, read before any row goes: row by row, column by column.
std::vector<BlockHeader> ReadHeaders(OfficeSuite& suite, const SuiteRef& sheet,
                                     const std::vector<PlacedBlock>& blocks, std::size_t first,
                                     const ShapingOptions& options) {
    std::vector<BlockHeader> headers(blocks.size());
    for (std::size_t i = first; i < blocks.size(); ++i) {
        const PlacedBlock& b = blocks[i];
        const int rows = std::min(options.HeaderRows, b.Rows - options.SkipRows);
        if (rows <= 0) continue;
        const std::int32_t top = b.Row + options.SkipRows;
        headers[i].Texts = suite.CellTexts(sheet, {0, top, b.Columns - 1, top + rows - 1});
        headers[i].Keys = SpreadMergedCells(suite, sheet, headers[i].Texts, top, b.Columns);
    }
    return headers;
}

// Title rows go from every block, header rows from every block but the first: from the last
// block up, so that the rows above stay where they are. The blocks then say where they lie.
void DropRows(OfficeSuite& suite, const SuiteRef& sheet, std::vector<PlacedBlock>& blocks,
              std::size_t first, const ShapingOptions& options) {
    std::vector<int> dropped(blocks.size(), 0);
    for (std::size_t i = blocks.size(); i-- > 0;) {
        PlacedBlock& b = blocks[i];
        const int drop =
            std::min(b.Rows, i <= first ? options.SkipRows : options.SkipRows + options.HeaderRows);
        if (drop > 0) suite.RemoveRows(sheet, b.Row, drop);
        dropped[i] = drop;
    }
    int shift = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].Row -= shift;
        blocks[i].Rows -= dropped[i];
        shift += dropped[i];
    }
}

// Each column's header texts, joined over the header rows, as the key it is matched by.
QStringList KeysOf(const HeaderCells& rows, int columns) {
    QStringList keys;
    for (int c = 0; c < columns; ++c) {
        QStringList parts;
        for (const QStringList& row : rows) parts << (c < row.size() ? row.at(c) : QString());
        keys << HeaderKey(parts.join(QLatin1Char(' ')), c);
    }
    return keys;
}

// The position of the `n`-th (from 0) `key` among `keys`; -1 when there are fewer.
int NthPosition(const QStringList& keys, const QString& key, int n) {
    for (qsizetype at = 0; at < keys.size(); ++at) {
        if (keys.at(at) == key && n-- == 0) return int(at);
    }
    return -1;
}

// A column's header cells from the top, as a block's header rows hold them.
QStringList ColumnTexts(const HeaderCells& rows, int column) {
    QStringList cells;
    for (const QStringList& row : rows) cells << (column < row.size() ? row.at(column) : QString());
    return cells;
}

void FillHeader(OfficeSuite& suite, const SuiteRef& sheet, int column, std::int32_t top,
                const QStringList& cells) {
    for (qsizetype r = 0; r < cells.size(); ++r) {
        if (!cells.at(r).isEmpty())
            suite.FillText(sheet, column, top + std::int32_t(r), top + std::int32_t(r),
                           cells.at(r));
    }
}

// Each later block's columns go under the first block's columns of the same header, a header
// that repeats by order of occurrence (the second "Value" under the second "Value"); a header
// not seen before adds a column at the right, its header cells taken from the block that
// brought it. Columns that an earlier sheet matched stand first, and the sheet's first block is
// matched to them as well.
void MatchColumns(OfficeSuite& suite, const SuiteRef& sheet, std::vector<PlacedBlock>& blocks,
                  std::size_t first, const std::vector<BlockHeader>& headers,
                  MatchedColumns& matched) {
    PlacedBlock& master = blocks[first];
    const bool carried = !matched.Keys.isEmpty();
    if (!carried) {
        matched.Keys = KeysOf(headers[first].Keys, master.Columns);
        matched.Texts.clear();
        for (int c = 0; c < master.Columns; ++c)
            matched.Texts.push_back(ColumnTexts(headers[first].Texts, c));
    }
    QStringList& masterKeys = matched.Keys;
    const std::size_t from = carried ? first : first + 1;
    std::vector<std::vector<int>> targets(blocks.size());
    int widest = master.Columns;
    for (std::size_t i = from; i < blocks.size(); ++i) {
        const QStringList keys = KeysOf(headers[i].Keys, blocks[i].Columns);
        std::map<QString, int> occurrences;
        for (int c = 0; c < blocks[i].Columns; ++c) {
            int target = NthPosition(masterKeys, keys.at(c), occurrences[keys.at(c)]++);
            if (target < 0) {
                target = int(masterKeys.size());
                if (target >= SheetColumns) {
                    throw RunTimeError(QStringLiteral(
                        "There is no column left for every header: the headers of the sheets "
                        "name more different columns than the 16,384 of a sheet"));
                }
                masterKeys << keys.at(c);
                matched.Texts.push_back(ColumnTexts(headers[i].Texts, c));
                // Right of every block: no block moves over it.
                if (!carried) FillHeader(suite, sheet, target, master.Row, matched.Texts.back());
            }
            targets[i].push_back(target);
        }
        widest = std::max(widest, blocks[i].Columns);
    }
    // Blocks are moved through columns right of everything, so that no column of a block lands
    // on one of its own that has not moved yet.
    const int spare = std::max<int>(widest, int(masterKeys.size()));
    for (std::size_t i = from; i < blocks.size(); ++i) {
        PlacedBlock& b = blocks[i];
        const std::vector<int>& to = targets[i];
        bool inPlace = true;
        for (int c = 0; c < int(to.size()); ++c) inPlace = inPlace && to[std::size_t(c)] == c;
        if (b.Rows > 0 && !inPlace) {
            const std::int32_t last = b.Row + b.Rows - 1;
            suite.moveRange(sheet, {0, b.Row, b.Columns - 1, last}, spare, b.Row);
            for (int c = 0; c < int(to.size()); ++c)
                suite.moveRange(sheet, {spare + c, b.Row, spare + c, last}, to[std::size_t(c)],
                                b.Row);
        }
        if (!to.empty()) b.Columns = *std::max_element(to.begin(), to.end()) + 1;
    }
    master.Columns = int(masterKeys.size());
    if (!carried) return;
    // The sheet's header names every column, also those its first block did not bring itself,
    // once that block has moved.
    const std::vector<int>& own = targets[first];
    for (int c = 0; c < int(masterKeys.size()); ++c) {
        if (std::find(own.begin(), own.end(), c) == own.end())
            FillHeader(suite, sheet, c, master.Row,
                       matched.Texts[std::size_t(c)].mid(0, std::max(master.Rows, 0)));
    }
}

// A first column naming each row's source, headed "Source" on the first block's last header row.
void AddSourceColumn(OfficeSuite& suite, const SuiteRef& sheet, std::vector<PlacedBlock>& blocks,
                     std::size_t first, const ShapingOptions& options) {
    const auto widest = std::max_element(
        blocks.begin(), blocks.end(),
        [](const PlacedBlock& a, const PlacedBlock& b) { return a.Columns < b.Columns; });
    if (widest != blocks.end() && widest->Columns >= SheetColumns) {
        throw RunTimeError(QStringLiteral(
            "There is no column left for the Source column: the joined data fill all 16,384 "
            "columns of the sheet"));
    }
    suite.InsertColumns(sheet, 0, 1);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        PlacedBlock& b = blocks[i];
        const int headerRows = i == first ? std::min(options.HeaderRows, b.Rows) : 0;
        if (headerRows > 0) {
            suite.FillText(sheet, 0, b.Row + headerRows - 1, b.Row + headerRows - 1,
                           QStringLiteral("Source"));
        }
        if (b.Rows > headerRows) {
            suite.FillText(sheet, 0, b.Row + headerRows, b.Row + b.Rows - 1,
                           SourceLabel(b, options.SourceColumn));
        }
        ++b.Columns;
    }
}

}  // namespace

int HeaderWidth(const std::vector<QStringList>& header) {
    int width = 0;
    for (const QStringList& row : header) {
        for (int c = int(row.size()); c > width; --c) {
            if (!row.at(c - 1).trimmed().isEmpty()) {
                width = c;
                break;
            }
        }
    }
    return width;
}

MatchedColumns MatchedColumnsOf(const std::vector<QStringList>& header) {
    const int columns = HeaderWidth(header);
    MatchedColumns matched;
    if (columns == 0) return matched;
    matched.Keys = KeysOf(header, columns);
    for (int c = 0; c < columns; ++c) matched.Texts.push_back(ColumnTexts(header, c));
    return matched;
}

std::vector<PlacedBlock> ShapeJoinedSheet(OfficeSuite& suite, const SuiteRef& sheet,
                                          std::vector<PlacedBlock> placed,
                                          const ShapingOptions& options,
                                          std::vector<std::pair<PlacedBlock, int>>* lostReferences,
                                          MatchedColumns* columns) {
    std::vector<PlacedBlock> blocks = CoveredBlocks(std::move(placed));
    const std::size_t first = FirstWithRows(blocks, options.SkipRows);
    const bool matching = options.MatchColumns && options.HeaderRows > 0;
    const std::vector<BlockHeader> headers = matching
                                                 ? ReadHeaders(suite, sheet, blocks, first, options)
                                                 : std::vector<BlockHeader>(blocks.size());
    // A formula that named a row that goes shows #REF! once it has gone.
    const bool dropping = lostReferences && (options.SkipRows > 0 || options.HeaderRows > 0);
    const std::vector<PlacedBlock> pasted = blocks;
    const QString lost = QStringLiteral("#REF!");
    const std::vector<std::int32_t> before =
        dropping ? suite.RowsOfFormulas(sheet, lost) : std::vector<std::int32_t>();
    DropRows(suite, sheet, blocks, first, options);
    if (dropping) {
        const std::vector<std::int32_t> after = suite.RowsOfFormulas(sheet, lost);
        const auto within = [](const std::vector<std::int32_t>& rows, std::int32_t from,
                               std::int32_t count) {
            return int(std::count_if(rows.begin(), rows.end(), [&](std::int32_t row) {
                return row >= from && row < from + count;
            }));
        };
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const PlacedBlock& now = blocks[i];
            if (now.Rows <= 0) continue;
            const std::int32_t keptFrom = pasted[i].Row + (pasted[i].Rows - now.Rows);
            const int newly = within(after, now.Row, now.Rows) - within(before, keptFrom, now.Rows);
            if (newly > 0) lostReferences->emplace_back(now, newly);
        }
    }
    if (matching && first < blocks.size()) {
        MatchedColumns ownColumns;
        MatchColumns(suite, sheet, blocks, first, headers, columns ? *columns : ownColumns);
    }
    if (options.SourceColumn != ShapingOptions::Source::None)
        AddSourceColumn(suite, sheet, blocks, first, options);
    if (options.ValuesOnly) suite.FormulasToValues(sheet);
    std::erase_if(blocks, [](const PlacedBlock& b) { return b.Rows <= 0; });
    return blocks;
}

const QRegularExpression& RefusedInSheetNames() {
    static const QRegularExpression refused(QStringLiteral("[\\[\\]*?:/\\\\]"));
    return refused;
}

QString SheetNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("a sheet needs a name");
    if (RefusedInSheetNames().match(name).hasMatch())
        return QStringLiteral("a sheet's name holds none of [ ] * ? : / \\");
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("a sheet's name neither starts nor ends with '");
    return {};
}

QStringList SheetNamesForBlocks(const std::vector<PlacedBlock>& blocks) {
    constexpr int Longest = KeptSheetNameLength;
    std::map<int, int> perInput;
    for (const PlacedBlock& block : blocks) ++perInput[block.Input];
    QStringList names;
    QSet<QString> taken;
    for (const PlacedBlock& block : blocks) {
        const QString file = FileNameFromPath(block.Path);
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        QString name = dot > 0 ? file.left(dot) : file;
        if (perInput[block.Input] > 1) name += QStringLiteral(" - ") + block.Sheet;
        name.replace(RefusedInSheetNames(), QStringLiteral("_"));
        while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
        if (name.trimmed().isEmpty()) name = QStringLiteral("Sheet");
        QString unique = name.left(Longest);
        for (int n = 2; taken.contains(unique.toCaseFolded()); ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            unique = name.left(Longest - suffix.size()) + suffix;
        }
        // A name may not end with an apostrophe either.
        while (unique.endsWith(QLatin1Char('\''))) unique.chop(1);
        taken.insert(unique.toCaseFolded());
        names << unique;
    }
    return names;
}

}  // namespace tessaly
