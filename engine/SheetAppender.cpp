#include "engine/SheetAppender.h"

#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "base/RunTimeError.h"
#include "engine/FileUrl.h"

namespace tessaly {

namespace {
const QString DesktopService = QStringLiteral("com.sun.star.frame.Desktop");
const QString DispatchHelperService = QStringLiteral("com.sun.star.frame.DispatchHelper");

void Dispatch(OfficeSuite& suite, const SuiteRef& dispatcher, const SuiteRef& frame,
              const QString& command, const PropertyValues& arguments = {}) {
    suite.executeDispatch(dispatcher, frame, command, QString(), 0, arguments);
}

// A call on the joined document. Once that document has been closed in the suite, no later
// file can be joined either.
template <typename Call>
auto OnTarget(Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const DocumentClosedError&) {
        throw TargetLostError(QStringLiteral("The joined document was closed in the office suite"));
    }
}

QString ShownPath(const QString& url) {
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : url;
}
}  // namespace

PropertyValue MakePropertyValue(OfficeSuite& suite, const QString& name, const QVariant& value) {
    const SuiteRef serviceManager = suite.CreateServiceManager();
    PropertyValue property =
        suite.Bridge_GetStruct(serviceManager, QStringLiteral("com.sun.star.beans.PropertyValue"));
    property.Name = name;
    property.Value = value;
    return property;
}

SheetAppender::SheetAppender(OfficeSuite& suite, JoinTarget target, std::function<void()> yield,
                             std::function<void(const FileError&)> reportBlock, bool hidden,
                             std::optional<SheetSelection> sheets)
    : suite_(suite),
      yield_(std::move(yield)),
      reportBlock_(std::move(reportBlock)),
      hidden_(hidden),
      target_(std::move(target)),
      selection_(std::move(sheets)) {}

void SheetAppender::AppendCalcFile(const QString& path) {
    const QString url = FileUrlFromPath(path);
    names_.clear();
    tookNoSheet_ = false;

    const SuiteRef serviceManager = suite_.CreateServiceManager();
    const SuiteRef desktop = suite_.createInstance(serviceManager, DesktopService);
    const SuiteRef document =
        suite_.loadComponentFromURL(desktop, url, QStringLiteral("_blank"), 0,
                                    {MakePropertyValue(suite_, QStringLiteral("Hidden"), hidden_)});
    bool yieldedNothing = false;
    sourceFrame_ = {};
    try {
        yieldedNothing = AppendSheets(document, serviceManager, url);
    } catch (const SuiteLostError&) {
        throw;  // Nothing can be closed in a suite that is gone.
    } catch (const RunTimeError&) {
        // A file left open would stay in the suite, in a window of its own, until the user
        // finds it; what failed is reported all the same.
        try {
            CloseSource(document);
        } catch (const RunTimeError&) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
    CloseSource(document);
    if (yieldedNothing) {
        // Its blocks hold no cell; the next block goes over them, and the last one's empty row
        // is no row of the output.
        pasted_.clear();
        const QString why = QStringLiteral(
            ": the file is empty, or damaged in a way the office suite passed over without a word");
        throw FileError(QStringLiteral("No cell could be read from %1").arg(ShownPath(url)) + why,
                        QStringLiteral("no cell could be read") + why);
    }
}

void SheetAppender::CloseSource(const SuiteRef& document) {
    try {
        suite_.Close(document, 0);
    } catch (const RunTimeError&) {
        // The file stays open, and the user must be able to close it.
        try {
            if (sourceFrame_) suite_.EnableFrameWindow(sourceFrame_, true);
        } catch (const RunTimeError&) {
            // Its window went with the failure.
        }
        throw;
    }
}

bool SheetAppender::AppendSheets(const SuiteRef& document, const SuiteRef& serviceManager,
                                 const QString& url) {
    if (sheetMoverController_) return AppendSheetsBySheetMover(document, url);

    SourceFile source;
    source.Document = document;
    source.Url = url;
    source.Dispatcher = suite_.createInstance(serviceManager, DispatchHelperService);
    source.Controller = suite_.getCurrentController(document);
    source.Frame = suite_.getFrame(source.Controller);
    if (!hidden_) {
        // A click into the file's window would move the selection that is copied, and a
        // question of the suite there would wait for an answer the run cannot give.
        suite_.EnableFrameWindow(source.Frame, false);
        sourceFrame_ = source.Frame;
    }

    const SuiteRef sheets = suite_.Sheets(document);
    const std::int32_t sheetCount = suite_.getCount(sheets);
    // A paste turns a reference to another file into one to this file; such references are
    // put back after each paste.
    source.ExternalReferences = suite_.HasExternalReferences(document);
    // The names say which sheets each block came from.
    names_ = suite_.SheetNames(document);
    std::vector<std::int32_t> taken;
    if (const auto selected = SheetsSelected(document)) {
        taken = *selected;
    } else {
        for (std::int32_t i = 0; i < sheetCount; ++i) taken.push_back(i);
    }
    if (taken.empty()) return false;
    // Each block keeps its look, whatever the joined document's styles of the same names.
    OnTarget([&] { suite_.PrepareCellStyles(document, target_.Document, blocksPasted_ == 0); });

    // Blocks of sheets whose used area is the first cell alone: if every sheet is like that,
    // the file may have yielded nothing at all.
    std::vector<SuiteRef> firstCellBlocks;
    std::vector<PastedSheet> pasted;
    for (const std::int32_t index : taken) {
        yield_();
        const SuiteRef firstCellBlock = MoveSheet(source, sheets, index + 1, pasted);
        if (firstCellBlock) firstCellBlocks.push_back(firstCellBlock);
    }
    KeepBlockReferences(document, pasted, url);
    return firstCellBlocks.size() == taken.size() && YieldedNothing(document, firstCellBlocks);
}

SuiteRef SheetAppender::MoveSheet(const SourceFile& source, const SuiteRef& sheets,
                                  std::int32_t number, std::vector<PastedSheet>& pasted) {
    const SuiteRef& targetFrame = target_.Frame;
    const SuiteRef& targetDispatcher = target_.Dispatcher;
    Dispatch(
        suite_, source.Dispatcher, source.Frame, QStringLiteral(".uno:JumpToTable"),
        {MakePropertyValue(suite_, QStringLiteral("Nr"), QVariant::fromValue<qint32>(number))});
    const SuiteRef sheet = suite_.getByIndex(sheets, number - 1);
    const BlockArea area = BlockAreaOf(sheet);
    const CellRangeAddress& extent = area.Whole;
    // A filter would keep the rows it hides out of the copy; a paste shows the others.
    const std::vector<RowSpan> hidden = suite_.ShowEveryRow(source.Document, number - 1, extent);
    const SuiteRef block =
        suite_.getCellRangeByPosition(sheet, 0, 0, extent.EndColumn, extent.EndRow);
    const SuiteRef firstCellBlock =
        extent.EndColumn == 0 && extent.EndRow == 0 ? block : SuiteRef();
    // The file's view cannot show a sheet the file hides: its block is taken from a copy in the
    // joined document.
    SuiteRef transferable = OnTarget([&] {
        return suite_.BlockIfHidden(source.Document, number - 1, target_.Document, extent);
    });
    if (!transferable) {
        suite_.Select(source.Controller, block);
        // The block travels as the view's own transferable, so the shared system clipboard is
        // neither read nor overwritten; the clipboard is the fallback for a view that offers no
        // transferable.
        transferable = suite_.getTransferable(source.Controller);
    }
    if (!transferable) {
        Dispatch(suite_, source.Dispatcher, source.Frame, QStringLiteral(".uno:Copy"));
    }

    const qint64 blockRows = qint64(extent.EndRow) + 1;
    const auto sheetName = [&] {
        return number - 1 < std::int32_t(names_.size()) ? names_.at(number - 1)
                                                        : suite_.getName(sheet);
    };
    // A full sheet takes nothing more, wherever its cursor stands.
    if (place_.Full && !overflow_) {
        ReportSheetFull(sheetName(), source.Url, blockRows);
        return firstCellBlock;
    }
    const SuiteRef targetController = OnTarget([&] { return suite_.getController(targetFrame); });
    const CursorRoom room = OnTarget([&] { return suite_.CellCursorRoom(targetController); });
    const std::int32_t rowCount = placement::RowsTaken(room.RowCount, rowsPerSheet_);
    // Only empty blocks above: the first of them is pasted over.
    place_.NextRow = blocksOnSheet_ > 0 && nothingAbove_ ? firstRow_ : room.Row;
    placement::Decision decision = placement::Decide(place_, blockRows, rowCount);
    std::optional<std::int32_t> cursorRow = room.Row;
    if (decision.Result != placement::Outcome::Pasted && GoesToNextSheet(blockRows, rowCount)) {
        // The file's blocks so far stay in the sheet that is left: their formulas are kept there,
        // while it is still the sheet the join works in.
        KeepBlockReferences(source.Document, pasted, source.Url);
        pasted.clear();
        StartNextSheet();
        decision = placement::Decide(place_, blockRows, rowCount);
        cursorRow.reset();  // The view's cursor stands in the sheet that was left.
    }
    if (decision.Row != cursorRow) {
        OnTarget([&] {
            suite_.Select(targetController, suite_.getCellRangeByPosition(
                                                TargetSheet(), 0, decision.Row, 0, decision.Row));
        });
    }
    if (decision.Result != placement::Outcome::Pasted) {
        ReportLeftOut(decision.Result == placement::Outcome::SheetFull, sheetName(), source.Url,
                      blockRows, decision.Row, rowCount);
        return firstCellBlock;
    }
    OnTarget([&] {
        if (transferable) {
            suite_.insertTransferable(targetController, transferable);
        } else {
            Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:Paste"));
        }
    });
    NotePasted(sheetName(), decision.Row, extent);
    if (nothingAbove_ && !(firstCellBlock && suite_.IsEmptyRange(firstCellBlock)))
        nothingAbove_ = false;
    pasted.push_back({number - 1, decision.Row, extent});
    if (!hidden.empty()) OnTarget([&] { suite_.HideRows(TargetSheet(), hidden, decision.Row); });
    NoteColumnWidths(suite_.ColumnWidths(sheet, extent.EndColumn));
    ReportDrawings(sheetName(), source.Url, suite_.DrawingsOn(source.Document, number - 1));
    placement::AfterPasted(place_, decision, area.Whole.EndRow > area.Used.EndRow, rowCount);
    if (source.ExternalReferences) {
        KeepReferences(source.Document, block, targetController, decision.Row, sheetName,
                       source.Url);
    }
    OnTarget([&] {
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToEndOfData"));
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoDown"));
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToStartOfRow"));
    });
    return firstCellBlock;
}

bool SheetAppender::AppendSheetsBySheetMover(const SuiteRef& document, const QString& url) {
    const bool externalReferences = suite_.HasExternalReferences(document);
    // Without a selection the mover takes every sheet.
    std::vector<std::int32_t> numbers =
        SheetsSelected(document).value_or(std::vector<std::int32_t>{});
    if (tookNoSheet_) return false;
    const bool everySheet = numbers.empty();

    // The file's own objects are asked for only where a block needs more than the move.
    SuiteRef sheets;
    const auto blockOf = [&](std::size_t position, const CellRangeAddress& used) {
        if (!sheets) sheets = suite_.Sheets(document);
        return suite_.getCellRangeByPosition(suite_.getByIndex(sheets, numbers[position]), 0, 0,
                                             used.EndColumn, used.EndRow);
    };
    std::vector<std::size_t> firstCellOnly;
    // The sheets are moved from this position of `numbers` on; again from the first that did not
    // fit, into a next sheet, when blocks go on there.
    std::size_t from = 0;
    for (bool again = true; again;) {
        again = false;
        const std::vector<std::int32_t> take =
            from == 0 ? numbers : std::vector<std::int32_t>(numbers.begin() + from, numbers.end());
        SheetsMoved moved;
        try {
            moved = OnTarget([&] {
                return suite_.MoveSheetsBySheetMover(
                    document, target_.Document,
                    {.NextRow = place_.NextRow,
                     .BelowMergedCells = place_.BelowMergedCells,
                     .Full = place_.Full,
                     .InOrder = overflow_,
                     .RowLimit = rowsPerSheet_,
                     .FirstFile = place_.NextRow == 0 && outputSheets_.size() <= 1},
                    everySheet && from == 0 ? std::vector<std::int32_t>{} : take, !reachingOut_);
            });
        } catch (const RunEndingError&) {
            throw;
        } catch (const RunTimeError&) {
            // Blocks may have arrived before the failure: the next file's go below them, where
            // the cursor moves would have put them.
            place_.NextRow = OnTarget([&] { return UsedArea(TargetSheet()).EndRow + 1; });
            throw;
        }
        place_ = {moved.Place.NextRow, moved.Place.BelowMergedCells, moved.Place.Full, overflow_};
        reachingOut_ = reachingOut_ || moved.ReachesOut;
        if (everySheet && from == 0) {
            for (std::int32_t i = 0; i < std::int32_t(moved.Sheets.size()); ++i)
                numbers.push_back(i);
        }

        for (std::size_t i = 0; i < moved.Sheets.size(); ++i) {
            const MovedSheet& sheet = moved.Sheets[i];
            const std::size_t position = from + i;
            const qint64 blockRows = qint64(sheet.UsedArea.EndRow) + 1;
            if (sheet.Result != MovedSheet::Outcome::Pasted &&
                GoesToNextSheet(blockRows, moved.Place.RowCount)) {
                // The mover left every later block out too, so that they keep their order.
                StartNextSheet();
                from = position;
                again = true;
                break;
            }
            if (sheet.UsedArea.EndColumn == 0 && sheet.UsedArea.EndRow == 0)
                firstCellOnly.push_back(position);
            if (sheet.Result != MovedSheet::Outcome::Pasted) {
                ReportLeftOut(sheet.Result == MovedSheet::Outcome::SheetFull, sheet.Name, url,
                              blockRows, sheet.Row, moved.Place.RowCount);
                continue;
            }
            NotePasted(sheet.Name, sheet.Row, sheet.UsedArea);
            if (externalReferences) {
                KeepReferences(
                    document, blockOf(position, sheet.UsedArea), sheetMoverController_, sheet.Row,
                    [&] { return sheet.Name; }, url);
            }
            ReportValuesKept(sheet.Name, url, sheet.Kept);
            NoteColumnWidths(sheet.ColumnWidths);
            ReportDrawings(sheet.Name, url, sheet.Drawings);
        }
    }
    if (numbers.empty() || firstCellOnly.size() != numbers.size()) return false;
    std::vector<SuiteRef> firstCellBlocks;
    for (const std::size_t i : firstCellOnly) firstCellBlocks.push_back(blockOf(i, {}));
    return YieldedNothing(document, firstCellBlocks);
}

void SheetAppender::NotePasted(const QString& sheetName, std::int32_t row,
                               const CellRangeAddress& block) {
    ++blocksPasted_;
    if (blocksOnSheet_++ == 0) firstRow_ = row;
    pasted_.push_back({.Sheet = sheetName,
                       .Row = row,
                       .Rows = block.EndRow + 1,
                       .Columns = block.EndColumn + 1,
                       .OutputSheet = outputSheets_.isEmpty() ? QString() : outputSheets_.last()});
}

void SheetAppender::OverflowToNextSheet(std::int32_t rowsPerSheet) {
    outputSheets_ = {OnTarget([&] { return suite_.getName(TargetSheet()); })};
    overflow_ = true;
    rowsPerSheet_ = rowsPerSheet;
    place_.InOrder = true;
}

bool SheetAppender::GoesToNextSheet(qint64 rows, std::int32_t rowCount) const {
    // A sheet that took no block is left for no other: no other would take more.
    return overflow_ && rows <= rowCount && blocksOnSheet_ > 0;
}

void SheetAppender::StartNextSheet() {
    const QStringList taken = OnTarget([&] { return suite_.SheetNames(target_.Document); });
    QString name;
    for (qsizetype n = outputSheets_.size() + 1;
         name.isEmpty() || taken.contains(name, Qt::CaseInsensitive); ++n) {
        name = QStringLiteral("Sheet%1").arg(n);
    }
    // First, where every step of the join finds the sheet it works in.
    OnTarget([&] { suite_.insertNewByName(suite_.Sheets(target_.Document), name, 0); });
    outputSheets_ << name;
    targetSheet_ = {};
    place_ = {.InOrder = true};
    blocksOnSheet_ = 0;
    nothingAbove_ = true;
    firstRow_ = 0;
}

void SheetAppender::OrderOutputSheets() {
    if (outputSheets_.size() < 2) return;
    OnTarget([&] {
        const SuiteRef sheets = suite_.Sheets(target_.Document);
        for (qsizetype i = 0; i < outputSheets_.size(); ++i)
            suite_.moveByName(sheets, outputSheets_.at(i), std::int16_t(i));
    });
    targetSheet_ = {};
}

std::optional<std::vector<std::int32_t>> SheetAppender::SheetsSelected(const SuiteRef& document) {
    if (!selection_ || selection_->TakesAll()) return std::nullopt;
    std::vector<std::int32_t> taken;
    if (names_.isEmpty()) names_ = suite_.SheetNames(document);
    for (std::int32_t i = 0; i < std::int32_t(names_.size()); ++i) {
        if (selection_->Takes(i + 1, names_.at(i))) taken.push_back(i);
    }
    tookNoSheet_ = taken.empty();
    return taken;
}

std::vector<PlacedBlock> SheetAppender::TakePastedBlocks() { return std::exchange(pasted_, {}); }

bool SheetAppender::YieldedNothing(const SuiteRef& document,
                                   const std::vector<SuiteRef>& firstCellBlocks) {
    // The suite opens some damaged files (a spoilt .xlsx, say) as an empty sheet without a
    // word. A file that gave no cell at all is reported, unless it states itself that it holds
    // none.
    for (const SuiteRef& block : firstCellBlocks) {
        if (!suite_.IsEmptyRange(block)) return false;
    }
    return suite_.StatedCellCount(document) != 0;
}

void SheetAppender::KeepReferences(const SuiteRef& document, const SuiteRef& block,
                                   const SuiteRef& targetController, std::int32_t row,
                                   const std::function<QString()>& sheetName, const QString& url) {
    try {
        OnTarget([&] { suite_.KeepExternalReferences(document, block, targetController, row); });
    } catch (const RunEndingError&) {
        throw;
    } catch (const RunTimeError& e) {
        ReportSheet(sheetName(), url,
                    QStringLiteral(" was joined, but not all of its references to other files "
                                   "could be kept: %1")
                        .arg(e.Description()));
    }
}

void SheetAppender::KeepBlockReferences(const SuiteRef& document,
                                        const std::vector<PastedSheet>& pasted,
                                        const QString& url) {
    if (pasted.empty()) return;
    OnTarget([&] { suite_.KeepDefaultLook(document, target_.Document, pasted); });
    BlockFormulasKept kept = OnTarget([&] {
        return suite_.KeepBlockReferences(document, target_.Document, pasted, !reachingOut_);
    });
    reachingOut_ = reachingOut_ || kept.ReachesOut;
    // A file that counts its dates from another day shows them as in its own.
    const std::int32_t days = suite_.DaysToAdd(document, target_.Document);
    for (std::size_t i = 0; days != 0 && i < pasted.size() && i < kept.Sheets.size(); ++i) {
        kept.Sheets[i].Dates = OnTarget([&] {
            return suite_.MoveDates(target_.Document, pasted[i].Block, pasted[i].Row, days,
                                    !reachingOut_);
        });
    }
    for (std::size_t i = 0; i < pasted.size() && i < kept.Sheets.size(); ++i) {
        const std::int32_t number = pasted[i].Sheet;
        ReportValuesKept(
            number < std::int32_t(names_.size()) ? names_.at(number) : QString::number(number + 1),
            url, kept.Sheets[i]);
    }
}

void SheetAppender::NoteColumnWidths(const std::vector<std::int32_t>& widths) {
    if (columnWidths_.size() < widths.size()) columnWidths_.resize(widths.size(), 0);
    for (std::size_t c = 0; c < widths.size(); ++c)
        columnWidths_[c] = std::max(columnWidths_[c], widths[c]);
}

void SheetAppender::ApplyColumnWidths() {
    if (columnWidths_.empty()) return;
    if (outputSheets_.size() < 2) {
        OnTarget([&] { suite_.SetColumnWidths(TargetSheet(), columnWidths_); });
        return;
    }
    // Every sheet alike, so that they read as one table.
    OnTarget([&] {
        const SuiteRef sheets = suite_.Sheets(target_.Document);
        const QStringList names = suite_.SheetNames(target_.Document);
        for (qsizetype at = 0; at < names.size(); ++at) {
            if (outputSheets_.contains(names.at(at)))
                suite_.SetColumnWidths(suite_.getByIndex(sheets, std::int32_t(at)), columnWidths_);
        }
    });
}

void SheetAppender::ReportDrawings(const QString& sheetName, const QString& url,
                                   std::int32_t drawings) {
    if (drawings <= 0) return;
    ReportSheet(sheetName, url,
                drawings == 1 ? QStringLiteral(" was joined without the chart or picture on it: a "
                                               "copy of cells leaves drawings behind")
                              : QStringLiteral(" was joined without the %1 charts or pictures on "
                                               "it: a copy of cells leaves drawings behind")
                                    .arg(drawings));
}

void SheetAppender::ReportValuesKept(const QString& sheetName, const QString& url,
                                     const FormulasKept& kept) {
    if (kept.NotJoined == 1) {
        ReportSheet(sheetName, url,
                    QStringLiteral(" was joined, but 1 of its formulas names cells that were not "
                                   "joined: it keeps the value it showed"));
    } else if (kept.NotJoined > 1) {
        ReportSheet(sheetName, url,
                    QStringLiteral(" was joined, but %1 of its formulas name cells that were not "
                                   "joined: they keep the values they showed")
                        .arg(kept.NotJoined));
    }
    if (kept.RulesLeftOut > 0) {
        ReportSheet(sheetName, url,
                    QStringLiteral(" was joined, but %1 of its cells lost a conditional format or "
                                   "validity check that names cells that were not joined")
                        .arg(kept.RulesLeftOut));
    }
    if (kept.Dates > 0) {
        ReportSheet(sheetName, url,
                    QStringLiteral(" was joined, but %1 of its formulas shown as dates keep the "
                                   "dates they showed: its file counts dates from another day, "
                                   "and calculating them again would fetch data from other "
                                   "computers")
                        .arg(kept.Dates));
    }
    if (kept.Uncalculated > 0) {
        ReportSheet(sheetName, url,
                    QStringLiteral(" was joined, but %1 of its formulas that name other cells of "
                                   "its file keep the values they showed: calculating them would "
                                   "fetch data from other computers")
                        .arg(kept.Uncalculated));
    }
}

void SheetAppender::ReportSheet(const QString& sheetName, const QString& url, const QString& rest) {
    const QString sheet = QStringLiteral("Sheet \"%1\"").arg(sheetName);
    reportBlock_(FileError(sheet + QStringLiteral(" of ") + ShownPath(url) + rest,
                           ReasonText(sheet + rest)));
}

void SheetAppender::ReportDoesNotFit(const QString& sheetName, const QString& url, qint64 rows,
                                     std::int32_t row, std::int32_t rowCount) {
    ReportSheet(sheetName, url,
                QStringLiteral(" (%1 rows) does not fit below row %2 of the joined sheet, which "
                               "ends at row %3; it was not joined")
                    .arg(rows)
                    .arg(qint64(row))
                    .arg(rowCount));
}

void SheetAppender::ReportLeftOut(bool sheetFull, const QString& sheetName, const QString& url,
                                  qint64 rows, std::int32_t row, std::int32_t rowCount) {
    if (overflow_ && rows > rowCount) {
        ReportLargerThanSheet(sheetName, url, rows, rowCount);
    } else if (sheetFull) {
        ReportSheetFull(sheetName, url, rows);
    } else {
        ReportDoesNotFit(sheetName, url, rows, row, rowCount);
    }
}

void SheetAppender::ReportLargerThanSheet(const QString& sheetName, const QString& url, qint64 rows,
                                          std::int32_t rowCount) {
    ReportSheet(sheetName, url,
                QStringLiteral(" (%1 rows) is larger than a whole sheet of the output, which "
                               "holds %2 rows; it was not joined")
                    .arg(rows)
                    .arg(rowCount));
}

void SheetAppender::ReportSheetFull(const QString& sheetName, const QString& url, qint64 rows) {
    ReportSheet(sheetName, url,
                QStringLiteral(" (%1 rows) does not fit into the joined sheet, which is filled to "
                               "its last row; it was not joined")
                    .arg(rows));
}

SheetAppender::BlockArea SheetAppender::BlockAreaOf(const SuiteRef& sheet) {
    const CellRangeAddress end = UsedArea(sheet);
    const CellRangeAddress used{0, 0, end.EndColumn, end.EndRow};
    // Merged cells are copied whole. A merged area that runs below the used area (whose last
    // rows hold nothing) would otherwise be pasted reaching below the block, and the cursor
    // moves would put the next block into its hidden cells, where the suite pastes nothing and
    // says nothing.
    return {used, suite_.MergedExtent(sheet, used)};
}

SuiteRef SheetAppender::TargetSheet() {
    if (!targetSheet_) targetSheet_ = suite_.getByIndex(suite_.Sheets(target_.Document), 0);
    return targetSheet_;
}

CellRangeAddress SheetAppender::UsedArea(const SuiteRef& sheet) {
    const SuiteRef firstCell = suite_.getCellRangeByPosition(sheet, 0, 0, 0, 0);
    const SuiteRef cursor = suite_.createCursorByRange(sheet, firstCell);
    suite_.GotoEndOfUsedArea(cursor, false);
    return suite_.RangeAddress(cursor);
}

bool SheetAppender::UseSheetMover() {
    if (!suite_.HasSheetMover()) return false;
    const SuiteRef controller = suite_.getCurrentController(target_.Document);
    place_.NextRow = suite_.CellCursorRoom(controller).Row;
    sheetMoverController_ = controller;
    return true;
}

}  // namespace tessaly
