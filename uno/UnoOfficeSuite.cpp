/*
 * Carries out the engine's office-suite operations over a UNO session. Each operation unwraps the
 * engine's SuiteRef handles into UNO references with Unwrap or As, makes its calls inside
 * Translate under the operation's name, and wraps any object it gets back with Wrap or Need.
 * Longer jobs (opening, saving, external references, sheet shaping, the sheet mover) are handed to
 * helper functions that run inside the same Translate. State between calls is the shared session,
 * a row count cached per view, and the sheet mover, which is loaded at most once.
 */
#include "uno/UnoOfficeSuite.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <vector>

#include "base/RunTimeError.h"
#include "uno/DocumentSaving.h"
#include "uno/ExternalReferences.h"
#include "uno/FileOpening.h"
#include "uno/SheetMoverClient.h"
#include "uno/SheetShaping.h"
#include "uno/UnoObjects.h"
#include "uno/UnoSession.h"
#include "uno/UnoStrings.h"
#include "uno/UnoTranslate.h"
#include "uno/sheetmover/SheetAreas.h"

using namespace css;

namespace tessaly {

// An empty reference yields an empty SuiteRef rather than a wrapper around nothing, so callers can
// test the handle itself; the context is kept only so that createInstance can create services in
// it.
SuiteRef Wrap(const uno::Reference<uno::XInterface>& object,
              const uno::Reference<uno::XComponentContext>& context) {
    if (!object.is()) return {};
    auto wrapped = std::make_shared<UnoObject>();
    wrapped->Object = object;
    wrapped->Context = context;
    return wrapped;
}

const UnoObject& Unwrap(const SuiteRef& ref, const char* what) {
    // Only handles made by Wrap pass: a null handle, a SuiteObject of another kind, or one whose
    // reference is empty all raise the same error, e.g. "Object variable not set (no sheet)".
    const auto* object = dynamic_cast<const UnoObject*>(ref.get());
    if (object == nullptr || !object->Object.is()) {
        throw RunTimeError(
            QStringLiteral("Object variable not set (no %1)").arg(QLatin1String(what)));
    }
    return *object;
}

// The sequence is sized once up front and filled in order; only Bool, Int (as a 32-bit value) and
// QString convert, and any other type, such as a double, throws naming the property and its Qt
// type before anything is sent to the suite.
uno::Sequence<beans::PropertyValue> ToUno(const PropertyValues& values) {
    uno::Sequence<beans::PropertyValue> result(static_cast<sal_Int32>(values.size()));
    auto* out = result.getArray();
    for (std::size_t i = 0; i < values.size(); ++i) {
        out[i].Name = ToOUString(values[i].Name);
        const QVariant& value = values[i].Value;
        switch (value.typeId()) {
            case QMetaType::Bool:
                out[i].Value <<= value.toBool();
                break;
            case QMetaType::Int:
                out[i].Value <<= sal_Int32(value.toInt());
                break;
            case QMetaType::QString:
                out[i].Value <<= ToOUString(value.toString());
                break;
            default:
                throw RunTimeError(
                    QStringLiteral("Type mismatch: property %1 has a value of type %2")
                        .arg(values[i].Name, QString::fromLatin1(value.typeName())));
        }
    }
    return result;
}

void Append(uno::Sequence<beans::PropertyValue>& arguments, const char* name,
            const uno::Any& value) {
    // Each call grows the sequence by one and writes into the new last slot, so arguments keep the
    // order in which they were appended.
    const sal_Int32 at = arguments.getLength();
    arguments.realloc(at + 1);
    arguments.getArray()[at].Name = rtl::OUString::createFromAscii(name);
    arguments.getArray()[at].Value = value;
}

// Unlike Unwrap this never throws: a null or foreign handle yields an empty reference.
uno::Reference<uno::XInterface> UnoObjectOf(const SuiteRef& ref) {
    const auto* object = dynamic_cast<const UnoObject*>(ref.get());
    return object ? object->Object : uno::Reference<uno::XInterface>();
}

// Remembers the row count of the active sheet of the last view asked about in CellCursorRoom, so
// that repeated calls for the same view skip counting the rows again.
struct UnoOfficeSuite::RowCountCache {
    uno::Reference<uno::XInterface> Controller;
    sal_Int32 Rows = 0;
};

// The cache and the sheet mover state are created here, so member functions can use them without
// null checks.
UnoOfficeSuite::UnoOfficeSuite(std::shared_ptr<UnoSession> session)
    : session_(std::move(session)),
      rowCounts_(std::make_unique<RowCountCache>()),
      sheetMover_(std::make_unique<SheetMover>()) {}

// Defined here rather than in the header because RowCountCache is complete only in this file, and
// destroying the unique_ptr needs the complete type.
UnoOfficeSuite::~UnoOfficeSuite() = default;

// Reaching the suite is the whole probe: success reports Reachable, a suite that is not installed
// reports NotInstalled, any other RunTimeError reports NotAnswering with its description, and
// other exceptions pass through.
SuitePresence UnoOfficeSuite::Reachable() {
    try {
        session_->Context();
        return {SuitePresence::State::Reachable, {}};
    } catch (const SuiteNotInstalledError& e) {
        return {SuitePresence::State::NotInstalled, e.Description()};
    } catch (const RunTimeError& e) {
        return {SuitePresence::State::NotAnswering, e.Description()};
    }
}

SuiteRef UnoOfficeSuite::CreateServiceManager() {
    // Reaching the suite bounds its own waits and says why it failed.
    const auto context = session_->Context();
    return Translate("CreateObject", [&] {
        // The service manager is wrapped together with the context it was taken from, which
        // createInstance later needs.
        const auto factory = context->getServiceManager();
        if (!factory.is())
            throw RunTimeError(QStringLiteral("The office suite has no service manager"));
        return Wrap(factory, context);
    });
}

SuiteRef UnoOfficeSuite::createInstance(const SuiteRef& serviceManager,
                                        const QString& serviceName) {
    return Translate("createInstance", [&] {
        const UnoObject& manager = Unwrap(serviceManager, "service manager");
        // A handle that is not a factory throws a UNO exception that Translate words; a factory
        // that returns no instance gives the "no service" message naming the service.
        const uno::Reference<lang::XMultiComponentFactory> factory(manager.Object,
                                                                   uno::UNO_QUERY_THROW);
        return Need(factory->createInstanceWithContext(ToOUString(serviceName), manager.Context),
                    QStringLiteral("The office suite has no service %1").arg(serviceName));
    });
}

PropertyValue UnoOfficeSuite::Bridge_GetStruct(const SuiteRef& serviceManager,
                                               const QString& typeName) {
    // No call reaches the suite: the handle is only checked, the one accepted type name yields a
    // default PropertyValue, and any other name throws.
    Unwrap(serviceManager, "service manager");
    if (typeName != QLatin1String("com.sun.star.beans.PropertyValue")) {
        throw RunTimeError(QStringLiteral("Bridge_GetStruct: unknown structure %1").arg(typeName));
    }
    return {};
}

SuiteRef UnoOfficeSuite::loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                              const QString& targetFrameName,
                                              std::int16_t searchFlags,
                                              const PropertyValues& arguments) {
    // Built before Translate so that a failure can be reworded by the opening itself, which knows
    // the URL and arguments.
    const FileOpening opening(url, arguments, textEncoding_);
    try {
        return Translate("loadComponentFromURL",
                         [&] { return opening.Load(desktop, targetFrameName, searchFlags); });
    } catch (const SuiteLostError&) {
        throw;
    } catch (const RunTimeError& e) {
        throw opening.Failure(e);
    }
}

SuiteRef UnoOfficeSuite::getCurrentController(const SuiteRef& document) {
    // A document without a current controller gives an error here instead of an empty handle.
    return Translate("getCurrentController", [&] {
        return Need(As<frame::XModel>(document, "document")->getCurrentController(),
                    QStringLiteral("The document has no controller"));
    });
}

SuiteRef UnoOfficeSuite::getFrame(const SuiteRef& controller) {
    return Translate("getFrame", [&] {
        return Need(As<frame::XController>(controller, "controller")->getFrame(),
                    QStringLiteral("The controller has no frame"));
    });
}

SuiteRef UnoOfficeSuite::Sheets(const SuiteRef& document) {
    return Translate("Sheets", [&] {
        // Queried with UNO_QUERY and tested separately, instead of through As, so that a document
        // of another kind gets its own message.
        const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(
            Unwrap(document, "document").Object, uno::UNO_QUERY);
        if (!spreadsheet.is())
            throw RunTimeError(QStringLiteral("The document is not a spreadsheet"));
        return Need(spreadsheet->getSheets(), QStringLiteral("The document has no sheets"));
    });
}

std::int32_t UnoOfficeSuite::getCount(const SuiteRef& sheets) {
    return Translate("getCount",
                     [&] { return As<container::XIndexAccess>(sheets, "sheets")->getCount(); });
}

SuiteRef UnoOfficeSuite::getByIndex(const SuiteRef& sheets, std::int32_t index) {
    return Translate("getByIndex", [&] {
        // getByIndex returns an Any; a value that holds no interface becomes an empty reference,
        // reported with the index, while an index out of range raises the suite's own exception
        // for Translate to word.
        const uno::Reference<uno::XInterface> sheet(
            As<container::XIndexAccess>(sheets, "sheets")->getByIndex(index), uno::UNO_QUERY);
        return Need(sheet, QStringLiteral("There is no sheet at index %1").arg(index));
    });
}

void UnoOfficeSuite::removeByName(const SuiteRef& sheets, const QString& name) {
    Translate("removeByName", [&] {
        As<container::XNameContainer>(sheets, "sheets")->removeByName(ToOUString(name));
    });
}

void UnoOfficeSuite::insertNewByName(const SuiteRef& sheets, const QString& name,
                                     std::int16_t position) {
    Translate("insertNewByName", [&] {
        // Position is a 16-bit value because the suite's sheet calls take one.
        As<sheet::XSpreadsheets>(sheets, "sheets")->insertNewByName(ToOUString(name), position);
    });
}

void UnoOfficeSuite::moveByName(const SuiteRef& sheets, const QString& name,
                                std::int16_t position) {
    Translate("moveByName", [&] {
        As<sheet::XSpreadsheets>(sheets, "sheets")->moveByName(ToOUString(name), position);
    });
}

SuiteRef UnoOfficeSuite::getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left,
                                                std::int32_t top, std::int32_t right,
                                                std::int32_t bottom) {
    return Translate("getCellRangeByPosition", [&] {
        // Arguments run column, row, column, row, all zero-based and inclusive: (0, 0, 3, 9) is
        // A1:D10.
        return Need(
            As<table::XCellRange>(sheet, "sheet")->getCellRangeByPosition(left, top, right, bottom),
            QStringLiteral("The sheet has no such range"));
    });
}

SuiteRef UnoOfficeSuite::createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) {
    return Translate("createCursorByRange", [&] {
        // The range must itself be a sheet cell range, or As throws before the suite is asked.
        return Need(As<sheet::XSpreadsheet>(sheet, "sheet")
                        ->createCursorByRange(As<sheet::XSheetCellRange>(range, "cell range")),
                    QStringLiteral("The sheet gave no cursor"));
    });
}

void UnoOfficeSuite::GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) {
    // With expand true the cursor grows from its start to the end of the used area; with false it
    // moves onto the last used cell.
    Translate("GotoEndOfUsedArea",
              [&] { As<sheet::XUsedAreaCursor>(cursor, "cursor")->gotoEndOfUsedArea(expand); });
}

CellRangeAddress UnoOfficeSuite::RangeAddress(const SuiteRef& cursor) {
    return Translate("RangeAddress", [&] {
        const table::CellRangeAddress a =
            As<sheet::XCellRangeAddressable>(cursor, "cursor")->getRangeAddress();
        // Only columns and rows are copied; the sheet index of the suite's address is dropped.
        return CellRangeAddress{a.StartColumn, a.StartRow, a.EndColumn, a.EndRow};
    });
}

void UnoOfficeSuite::Select(const SuiteRef& controller, const SuiteRef& range) {
    Translate("Select", [&] {
        // The selection is handed over as the raw object; a false answer from select counts as a
        // failure.
        const uno::Any selection(Unwrap(range, "cell range").Object);
        if (!As<view::XSelectionSupplier>(controller, "controller")->select(selection)) {
            throw RunTimeError(QStringLiteral("The range could not be selected"));
        }
    });
}

void UnoOfficeSuite::executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame,
                                     const QString& command, const QString& targetFrameName,
                                     std::int16_t searchFlags, const PropertyValues& arguments) {
    // The command is part of the operation's name, so a failure reads e.g. "executeDispatch
    // .uno:Copy"; the byte array lives until Translate returns, since only its pointer is passed.
    const QByteArray operation = QStringLiteral("executeDispatch %1").arg(command).toUtf8();
    Translate(operation.constData(), [&] {
        As<frame::XDispatchHelper>(dispatcher, "dispatcher")
            ->executeDispatch(As<frame::XDispatchProvider>(frame, "frame"), ToOUString(command),
                              ToOUString(targetFrameName), searchFlags, ToUno(arguments));
    });
}

void UnoOfficeSuite::Close(const SuiteRef& document, std::int16_t deliverOwnership) {
    // Any nonzero deliverOwnership is passed as true.
    Translate("Close",
              [&] { As<util::XCloseable>(document, "document")->close(deliverOwnership != 0); });
}

void UnoOfficeSuite::EnableFrameWindow(const SuiteRef& frame, bool enable) {
    Translate("setEnable", [&] {
        // A frame without a container window is left as it is, with no error.
        const auto window = As<frame::XFrame>(frame, "frame")->getContainerWindow();
        if (window.is()) window->setEnable(enable);
    });
}

SuiteRef UnoOfficeSuite::getController(const SuiteRef& frame) {
    return Translate("getController", [&] {
        const auto controller = As<frame::XFrame>(frame, "frame")->getController();
        // A distinct error type, so callers can tell a closed document apart from a failed call.
        if (!controller.is())
            throw DocumentClosedError(QStringLiteral("The frame shows no document any more"));
        return Wrap(controller);
    });
}

SuiteRef UnoOfficeSuite::getTransferable(const SuiteRef& controller) {
    return Translate("getTransferable", [&] {
        const uno::Reference<datatransfer::XTransferableSupplier> supplier(
            Unwrap(controller, "controller").Object, uno::UNO_QUERY);
        // A controller that offers no transferables yields an empty handle, whereas
        // insertTransferable throws for one.
        return supplier.is() ? Wrap(supplier->getTransferable()) : SuiteRef();
    });
}

void UnoOfficeSuite::insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) {
    Translate("insertTransferable", [&] {
        As<datatransfer::XTransferableSupplier>(controller, "controller")
            ->insertTransferable(As<datatransfer::XTransferable>(transferable, "transferable"));
    });
}

CursorRoom UnoOfficeSuite::CellCursorRoom(const SuiteRef& controller) {
    return Translate("CellCursorRoom", [&] {
        const uno::Reference<sheet::XCellRangeAddressable> cursor(
            As<view::XSelectionSupplier>(controller, "controller")->getSelection(), uno::UNO_QUERY);
        if (!cursor.is())
            throw RunTimeError(QStringLiteral("The joined sheet's cell cursor cannot be found"));
        const uno::Reference<uno::XInterface> view = Unwrap(controller, "controller").Object;
        // The cache is keyed only by the view object: for the first call on a view whose active
        // sheet has 1048576 rows and whose selection starts at row 10 the result is {10, 1048576};
        // later calls on that view ask only for the selection.
        if (rowCounts_->Controller != view) {
            const uno::Reference<table::XColumnRowRange> sheet(
                As<sheet::XSpreadsheetView>(controller, "controller")->getActiveSheet(),
                uno::UNO_QUERY_THROW);
            rowCounts_->Rows = sheet->getRows()->getCount();
            rowCounts_->Controller = view;
        }
        return CursorRoom{cursor->getRangeAddress().StartRow, rowCounts_->Rows};
    });
}

void UnoOfficeSuite::ForgetViews() {
    // Only our reference is dropped: nothing is asked of the suite, which may be gone.
    rowCounts_->Controller.clear();
}

void UnoOfficeSuite::storeToURL(const SuiteRef& document, const QString& url,
                                const QString& filterName, const QString& filterOptions) {
    Translate("storeToURL", [&] {
        // The session's context goes along so that saving can reach the suite's services; it is
        // fetched inside Translate, so a failure to reach the suite is worded under "storeToURL".
        StoreDocument(session_->Context(), As<frame::XStorable>(document, "document"), url,
                      filterName, filterOptions);
    });
}

QString UnoOfficeSuite::getName(const SuiteRef& sheet) {
    return Translate("getName",
                     [&] { return ToQString(As<container::XNamed>(sheet, "sheet")->getName()); });
}

void UnoOfficeSuite::enableAutomaticCalculation(const SuiteRef& document, bool enable) {
    Translate("enableAutomaticCalculation", [&] {
        As<sheet::XCalculatable>(document, "document")->enableAutomaticCalculation(enable);
    });
}

std::vector<std::int32_t> UnoOfficeSuite::RowsOfFormulas(const SuiteRef& sheet,
                                                         const QString& regularExpression) {
    // Searching the sheet's formulas is done by the helper; Translate adds only the bounds and
    // wording.
    return Translate("RowsOfFormulas",
                     [&] { return RowsOfFormulasMatching(sheet, regularExpression); });
}

QString UnoOfficeSuite::FindFormula(const SuiteRef& sheet, const QString& regularExpression) {
    return Translate("FindFormula", [&] { return FirstFormulaMatching(sheet, regularExpression); });
}

bool UnoOfficeSuite::HasExternalReferences(const SuiteRef& document) {
    // Deciding whether the document links to other files is left wholly to the helper.
    return Translate("HasExternalReferences", [&] { return LinksToOtherFiles(document); });
}

void UnoOfficeSuite::KeepExternalReferences(const SuiteRef& sourceDocument,
                                            const SuiteRef& sourceBlock,
                                            const SuiteRef& targetController,
                                            std::int32_t targetRow) {
    Translate("KeepExternalReferences", [&] {
        // Every argument is passed through as given; the helper does the suite's work.
        KeepReferencesToOtherFiles(sourceDocument, sourceBlock, targetController, targetRow);
    });
}

CellRangeAddress UnoOfficeSuite::MergedExtent(const SuiteRef& sheet,
                                              const CellRangeAddress& range) {
    return Translate("MergedExtent", [&] {
        // The engine's address is copied field by field into the suite's struct, leaving its sheet
        // index at the default, and the answer is copied back the same way.
        table::CellRangeAddress cut;
        cut.StartColumn = range.StartColumn;
        cut.StartRow = range.StartRow;
        cut.EndColumn = range.EndColumn;
        cut.EndRow = range.EndRow;
        const table::CellRangeAddress a =
            sheetareas::MergedExtent(As<sheet::XSpreadsheet>(sheet, "sheet"), cut);
        return CellRangeAddress{a.StartColumn, a.StartRow, a.EndColumn, a.EndRow};
    });
}

bool UnoOfficeSuite::IsEmptyRange(const SuiteRef& range) {
    return Translate("IsEmptyRange", [&] {
        using namespace sheet::CellFlags;
        const auto filled =
            As<sheet::XCellRangesQuery>(range, "cell range")
                ->queryContentCells(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | OBJECTS);
        return !filled.is() || filled->getCount() == 0;
    });
}

std::int64_t UnoOfficeSuite::StatedCellCount(const SuiteRef& document) {
    return Translate("StatedCellCount", [&] {
        const auto properties = As<document::XDocumentPropertiesSupplier>(document, "document")
                                    ->getDocumentProperties();
        // The first statistic named CellCount whose value extracts as a 32-bit integer is
        // returned; -1 means the statistics had no usable count.
        for (const beans::NamedValue& statistic : properties->getDocumentStatistics()) {
            sal_Int32 count = 0;
            if (statistic.Name == "CellCount" && (statistic.Value >>= count))
                return std::int64_t(count);
        }
        return std::int64_t(-1);
    });
}

bool UnoOfficeSuite::HasSheetMover() {
    const SuiteSettings& settings = session_->Settings();
    // In private mode without a library the reason is recorded on every call, before the
    // permission check, so SheetMoverProblem can explain why the mover is absent.
    if (settings.SuiteMode == SuiteSettings::Mode::PrivateHeadless &&
        settings.SheetMoverLibrary.isEmpty()) {
        sheetMover_->Problem = QStringLiteral("the sheet mover was not found");
    }
    if (!SheetMoverAllowed(settings)) return false;
    // Tried is set before the attempt, so loading happens at most once: a failure leaves Job empty
    // and is not retried, and a lost suite propagates without a second try later.
    if (!sheetMover_->Tried) {
        sheetMover_->Tried = true;
        try {
            sheetMover_->Job = Translate("loading the sheet mover", [&] {
                return LoadSheetMover(session_->Context(), settings.SheetMoverLibrary);
            });
        } catch (const SuiteLostError&) {
            throw;
        } catch (const RunTimeError& e) {
            // Then the sheets travel one call at a time: slower, the same result.
            sheetMover_->Problem =
                QStringLiteral("the sheet mover %1 was not used: %2")
                    .arg(settings.SheetMoverLibrary, ReasonText(e.Description()));
        }
    }
    // The answer is whether a job was obtained, which stays false after any failed or refused
    // load.
    return sheetMover_->Job.is();
}

QString UnoOfficeSuite::SheetMoverProblem() const { return sheetMover_->Problem; }

SheetsMoved UnoOfficeSuite::MoveSheetsBySheetMover(const SuiteRef& sourceDocument,
                                                   const SuiteRef& targetDocument,
                                                   const JoinedPlace& place,
                                                   const std::vector<std::int32_t>& take,
                                                   bool mayCalculate) {
    return Translate("MoveSheetsBySheetMover", [&] {
        // Loads the sheet mover on first use; when it cannot be had, the move fails with this
        // message instead of falling back.
        if (!HasSheetMover()) throw RunTimeError(QStringLiteral("The sheet mover is not loaded"));
        return MoveSheetsByJob(sheetMover_->Job, sourceDocument, targetDocument, place, take,
                               mayCalculate);
    });
}

QStringList UnoOfficeSuite::SheetNames(const SuiteRef& document) {
    // These shaping operations add nothing but Translate around the shaping helpers, which do the
    // suite's work and let its exceptions out.
    return Translate("SheetNames", [&] { return shaping::SheetNames(document); });
}

std::vector<QStringList> UnoOfficeSuite::CellTexts(const SuiteRef& sheet,
                                                   const CellRangeAddress& range) {
    return Translate("CellTexts", [&] { return shaping::CellTexts(sheet, range); });
}

void UnoOfficeSuite::RemoveRows(const SuiteRef& sheet, std::int32_t row, std::int32_t count) {
    // Row and count are handed on unchanged; the helper does the removal.
    Translate("RemoveRows", [&] { shaping::RemoveRows(sheet, row, count); });
}

void UnoOfficeSuite::InsertColumns(const SuiteRef& sheet, std::int32_t column, std::int32_t count) {
    Translate("InsertColumns", [&] { shaping::InsertColumns(sheet, column, count); });
}

void UnoOfficeSuite::moveRange(const SuiteRef& sheet, const CellRangeAddress& source,
                               std::int32_t column, std::int32_t row) {
    // The source block and target cell are handed on unchanged to the helper.
    Translate("moveRange", [&] { shaping::moveRange(sheet, source, column, row); });
}

void UnoOfficeSuite::FillText(const SuiteRef& sheet, std::int32_t column, std::int32_t firstRow,
                              std::int32_t lastRow, const QString& text) {
    Translate("FillText", [&] { shaping::FillText(sheet, column, firstRow, lastRow, text); });
}

void UnoOfficeSuite::SplitIntoSheets(
    const SuiteRef& document, const std::vector<std::pair<QString, CellRangeAddress>>& parts) {
    // Each name is paired with the range it covers; the helper makes the sheets.
    Translate("SplitIntoSheets", [&] { shaping::SplitIntoSheets(document, parts); });
}

void UnoOfficeSuite::FormulasToValues(const SuiteRef& sheet) {
    // The helper does the conversion of the whole sheet.
    Translate("FormulasToValues", [&] { shaping::FormulasToValues(sheet); });
}

}  // namespace tessaly
