#include "engine/SheetAppender.h"

#include <QUrl>
#include <utility>
#include <vector>

#include "app/shared/RunTimeError.h"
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

SheetAppender::SheetAppender(OfficeSuite& suite, std::function<void()> yield,
                             std::function<void(const QString&)> reportBlock, bool hidden)
    : suite_(suite),
      yield_(std::move(yield)),
      reportBlock_(std::move(reportBlock)),
      hidden_(hidden) {}

void SheetAppender::AppendCalcFile(const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                                   QString& path) {
    // The caller's variable holds the URL from here on, whatever follows.
    path = FileUrlFromPath(path);
    const QString url = path;

    const SuiteRef serviceManager = suite_.CreateServiceManager();
    const SuiteRef desktop = suite_.createInstance(serviceManager, DesktopService);
    const SuiteRef document =
        suite_.loadComponentFromURL(desktop, url, QStringLiteral("_blank"), 0,
                                    {MakePropertyValue(suite_, QStringLiteral("Hidden"), hidden_)});
    bool yieldedNothing = false;
    try {
        yieldedNothing = AppendSheets(document, serviceManager, targetFrame, targetDispatcher, url);
    } catch (const SuiteLostError&) {
        throw;  // Nothing can be closed in a suite that is gone.
    } catch (const RunTimeError&) {
        // A file left open would stay in the suite, in a window of its own, until the user
        // finds it; what failed is reported all the same.
        try {
            suite_.Close(document, 0);
        } catch (const RunTimeError&) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
    suite_.Close(document, 0);
    if (yieldedNothing) {
        throw RunTimeError(
            QStringLiteral("No cell could be read from %1: the file is empty, or damaged "
                           "in a way the office suite passed over without a word")
                .arg(ShownPath(url)));
    }
}

bool SheetAppender::AppendSheets(const SuiteRef& document, const SuiteRef& serviceManager,
                                 const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                                 const QString& url) {
    const SuiteRef dispatcher = suite_.createInstance(serviceManager, DispatchHelperService);
    const SuiteRef controller = suite_.getCurrentController(document);
    const SuiteRef frame = suite_.getFrame(controller);

    const SuiteRef sheets = suite_.Sheets(document);
    const std::int32_t sheetCount = suite_.getCount(sheets);
    // A paste turns a reference to another file into one to this file; such references are
    // put back after each paste.
    const bool externalReferences = suite_.HasExternalReferences(document);

    // Blocks of sheets whose used area is the first cell alone: if every sheet is like that,
    // the file may have yielded nothing at all.
    std::vector<SuiteRef> firstCellBlocks;

    for (std::int32_t i = 1; i <= sheetCount; ++i) {
        yield_();

        Dispatch(suite_, dispatcher, frame, QStringLiteral(".uno:JumpToTable"),
                 {MakePropertyValue(suite_, QStringLiteral("Nr"), QVariant::fromValue<qint32>(i))});

        const SuiteRef sheet = suite_.getByIndex(sheets, i - 1);

        const SuiteRef firstCell = suite_.getCellRangeByPosition(sheet, 0, 0, 0, 0);
        const SuiteRef cursor = suite_.createCursorByRange(sheet, firstCell);
        suite_.GotoEndOfUsedArea(cursor, false);
        const CellRangeAddress usedArea = suite_.RangeAddress(cursor);

        const SuiteRef block =
            suite_.getCellRangeByPosition(sheet, 0, 0, usedArea.EndColumn, usedArea.EndRow);
        if (usedArea.EndColumn == 0 && usedArea.EndRow == 0) firstCellBlocks.push_back(block);
        suite_.Select(controller, block);

        // The block travels as the view's own transferable, so the shared system clipboard
        // is neither read nor overwritten; the clipboard is the fallback for a view that
        // offers no transferable.
        const SuiteRef transferable = suite_.getTransferable(controller);
        if (!transferable) Dispatch(suite_, dispatcher, frame, QStringLiteral(".uno:Copy"));

        // The suite pastes nothing, and says nothing, when a block would run past the sheet's
        // last row; and once a block has reached that row, the cursor cannot step below it.
        const qint64 blockRows = qint64(usedArea.EndRow) + 1;
        const auto doesNotFit = [&](const QString& where) {
            reportBlock_(
                QStringLiteral("Sheet \"%1\" of %2 (%3 rows) does not fit %4; it was not joined")
                    .arg(suite_.getName(sheet), ShownPath(url))
                    .arg(blockRows)
                    .arg(where));
        };
        if (targetFull_) {
            doesNotFit(QStringLiteral("into the joined sheet, which is filled to its last row"));
            continue;
        }
        const SuiteRef targetController =
            OnTarget([&] { return suite_.getController(targetFrame); });
        const CursorRoom room = OnTarget([&] { return suite_.CellCursorRoom(targetController); });
        const qint64 rowsAfterBlock = qint64(room.Row) + blockRows;
        if (rowsAfterBlock > qint64(room.RowCount)) {
            doesNotFit(QStringLiteral("below row %1 of the joined sheet, which ends at row %2")
                           .arg(qint64(room.Row))
                           .arg(room.RowCount));
            continue;
        }
        OnTarget([&] {
            if (transferable) {
                suite_.insertTransferable(targetController, transferable);
            } else {
                Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:Paste"));
            }
        });
        ++blocksPasted_;
        if (rowsAfterBlock == qint64(room.RowCount)) targetFull_ = true;

        if (externalReferences) {
            try {
                OnTarget([&] {
                    suite_.KeepExternalReferences(document, block, targetController, room.Row);
                });
            } catch (const RunEndingError&) {
                throw;
            } catch (const RunTimeError& e) {
                reportBlock_(
                    QStringLiteral("Sheet \"%1\" of %2 was joined, but not all of its references "
                                   "to other files could be kept: %3")
                        .arg(suite_.getName(sheet), ShownPath(url), e.Description()));
            }
        }

        OnTarget([&] {
            Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToEndOfData"));
            Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoDown"));
            Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToStartOfRow"));
        });
    }

    // The suite opens some damaged files (a spoilt .xlsx, say) as an empty sheet without a
    // word. A file that gave no cell at all is reported, unless it states itself that it holds
    // none.
    bool yieldedNothing = sheetCount > 0 && std::int32_t(firstCellBlocks.size()) == sheetCount;
    for (const SuiteRef& block : firstCellBlocks) {
        if (!yieldedNothing) break;
        yieldedNothing = suite_.IsEmptyRange(block);
    }
    return yieldedNothing && suite_.StatedCellCount(document) != 0;
}

}  // namespace tessaly
