#include "SheetAppender.h"

#include <utility>

#include "FileUrl.h"
#include "RunTimeError.h"

namespace tessaly {

namespace {
const QString DesktopService = QStringLiteral("com.sun.star.frame.Desktop");
const QString DispatchHelperService = QStringLiteral("com.sun.star.frame.DispatchHelper");

void Dispatch(OfficeSuite& suite, const SuiteRef& dispatcher, const SuiteRef& frame,
              const QString& command, const PropertyValues& arguments = {}) {
    suite.executeDispatch(dispatcher, frame, command, QString(), 0, arguments);
}

// The suite pastes nothing, and says nothing, when a block would run past the sheet's last
// row. One row always stays free below a block so that the cursor can step below the data
// and the next block can never land on top of it.
void CheckRoomBelowCursor(const CursorRoom& room, const CellRangeAddress& block, int sheetNumber) {
    const qint64 blockRows = qint64(block.EndRow) + 1;
    if (qint64(room.Row) + blockRows < qint64(room.RowCount)) return;
    throw RunTimeError(
        QStringLiteral("Sheet %1 (%2 rows) does not fit below row %3 of the joined sheet, "
                       "which ends at row %4; it was not pasted")
            .arg(sheetNumber)
            .arg(blockRows)
            .arg(qint64(room.Row))
            .arg(room.RowCount));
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

SheetAppender::SheetAppender(OfficeSuite& suite, std::function<void()> yield, bool hidden)
    : suite_(suite), yield_(std::move(yield)), hidden_(hidden) {}

void SheetAppender::AppendCalcFile(const SuiteRef& targetFrame, const SuiteRef& targetDispatcher,
                                   QString& path) {
    // 1. The caller's variable holds the URL from here on, whatever follows.
    path = FileUrlFromPath(path);
    const QString url = path;

    // 2.
    const SuiteRef serviceManager = suite_.CreateServiceManager();
    const SuiteRef desktop = suite_.createInstance(serviceManager, DesktopService);

    // 3.
    const SuiteRef document =
        suite_.loadComponentFromURL(desktop, url, QStringLiteral("_blank"), 0,
                                    {MakePropertyValue(suite_, QStringLiteral("Hidden"), hidden_)});

    // 4.
    const SuiteRef dispatcher = suite_.createInstance(serviceManager, DispatchHelperService);

    // 5.
    const SuiteRef controller = suite_.getCurrentController(document);
    const SuiteRef frame = suite_.getFrame(controller);

    // 6.
    const SuiteRef sheets = suite_.Sheets(document);
    const std::int32_t sheetCount = suite_.getCount(sheets);

    // 7.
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
        suite_.Select(controller, block);

        // The block travels as the view's own transferable, so the shared system clipboard
        // is neither read nor overwritten; the clipboard is the fallback for a view that
        // offers no transferable.
        const SuiteRef transferable = suite_.getTransferable(controller);
        if (!transferable) Dispatch(suite_, dispatcher, frame, QStringLiteral(".uno:Copy"));

        const SuiteRef targetController = suite_.getController(targetFrame);
        CheckRoomBelowCursor(suite_.CellCursorRoom(targetController), usedArea, i);
        if (transferable) {
            suite_.insertTransferable(targetController, transferable);
        } else {
            Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:Paste"));
        }
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToEndOfData"));
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoDown"));
        Dispatch(suite_, targetDispatcher, targetFrame, QStringLiteral(".uno:GoToStartOfRow"));
    }

    // 8.
    suite_.Close(document, 0);
}

}  // namespace tessaly
