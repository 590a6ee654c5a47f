/*
 * Wraps the office suite's UNO objects in SuiteRef handles and carries out the suite's operations
 * on them. Each operation unwraps its handles, queries the interface it needs, makes the call and
 * wraps what comes back. Most operations run inside Translate, which holds the session's call
 * limit for the call and turns UNO exceptions into RunTimeError messages that name the operation,
 * telling a lost suite apart from a closed document. Loading a document installs a NeverAsk
 * handler, so the load never waits on a dialog and a refused question can explain the failure.
 * CellCursorRoom keeps a per-controller row count in RowCountCache between calls.
 */
#include "UnoOfficeSuite.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/datatransfer/XTransferableSupplier.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <com/sun/star/document/FilterOptionsRequest.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XInteractionFilterOptions.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <mutex>

#include <QFileInfo>
#include <QUrl>

#include "RunTimeError.h"
#include "UnoSession.h"
#include "UnoStrings.h"

using namespace css;

namespace tessaly {

namespace {

// The one handle type this file creates and accepts: Unwrap finds it by dynamic_cast, so a
// SuiteRef of any other kind is reported as not set.
struct UnoObject : SuiteObject {
    uno::Reference<uno::XInterface> Object;
    // Set on service managers: the context that instances are created in.
    uno::Reference<uno::XComponentContext> Context;
};

// A null reference gives an empty SuiteRef rather than a wrapper around null; Need is the variant
// that throws instead where a missing result is an error.
SuiteRef Wrap(const uno::Reference<uno::XInterface>& object,
              const uno::Reference<uno::XComponentContext>& context = {}) {
    if (!object.is()) return {};
    auto wrapped = std::make_shared<UnoObject>();
    wrapped->Object = object;
    wrapped->Context = context;
    return wrapped;
}

// Throws, naming `what`, for an empty handle, a handle of another kind, or one holding a null
// reference; the returned object lives only as long as the caller's SuiteRef.
const UnoObject& Unwrap(const SuiteRef& ref, const char* what) {
    const auto* object = dynamic_cast<const UnoObject*>(ref.get());
    if (object == nullptr || !object->Object.is()) {
        throw RunTimeError(QStringLiteral("Object variable not set (no %1)").arg(QLatin1String(what)));
    }
    return *object;
}

// Keeps two failures apart: an unset handle fails in Unwrap, while an object without the interface
// fails here; for example As<frame::XModel>(ref, "document") on a wrapped sheet throws "The
// document does not support this operation".
template <typename Interface>
uno::Reference<Interface> As(const SuiteRef& ref, const char* what) {
    uno::Reference<Interface> typed(Unwrap(ref, what).Object, uno::UNO_QUERY);
    if (!typed.is()) {
        throw RunTimeError(QStringLiteral("The %1 does not support this operation").arg(QLatin1String(what)));
    }
    return typed;
}

// The result is wrapped without a context, so it cannot serve as a service manager for
// createInstance.
template <typename Interface>
SuiteRef Need(const uno::Reference<Interface>& object, const QString& failure) {
    if (!object.is()) throw RunTimeError(failure);
    return Wrap(object);
}

// Only bool, int and string values convert, int as sal_Int32; anything else, an empty QVariant or
// a 64-bit integer included, throws naming the property and its type. Order and names are kept as
// given.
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
                throw RunTimeError(QStringLiteral("Type mismatch: property %1 has a value of type %2")
                                       .arg(values[i].Name, QString::fromLatin1(value.typeName())));
        }
    }
    return result;
}

// Answers the questions the suite would ask while it opens a file, so that a load never waits
// on a person: import options are left as the suite proposes them, a file locked by someone
// else is opened read-only (we only read it), and anything else (a password, whether to
// repair a damaged file, an error box) is cancelled and remembered for the error report.
class NeverAsk : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    // The first step looks for an XInteractionFilterOptions continuation. When a filter-options
    // request offers none, or a locked-document request offers no approve continuation, the
    // request falls through and is recorded and aborted like any other.
    void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
        const uno::Any asked = request->getRequest();
        const auto continuations = request->getContinuations();
        // Requests are recognised by their type name, by suffix or substring, rather than by
        // extracting each struct.
        const QString type = ToQString(asked.getValueTypeName());

        if (document::FilterOptionsRequest options; asked >>= options) {
            for (const auto& c : continuations) {
                const uno::Reference<document::XInteractionFilterOptions> accept(c, uno::UNO_QUERY);
                if (accept.is()) {
                    accept->setFilterOptions(options.rProperties);
                    accept->select();
                    return;
                }
            }
        }
        if (type.endsWith(QLatin1String("LockedDocumentRequest"))) {
            if (Select<task::XInteractionApprove>(continuations)) return;
        }

        // Defaults to the bare type name. Password and broken-package requests get a readable
        // reason, and any other request that carries an exception with a message uses that
        // message.
        QString what = type;
        if (type.contains(QLatin1String("PasswordRequest"))) {
            what = QStringLiteral("it is protected by a password");
        } else if (type.contains(QLatin1String("BrokenPackageRequest"))) {
            what = QStringLiteral("it is damaged and would need to be repaired");
        } else if (uno::Exception e; (asked >>= e) && !e.Message.isEmpty()) {
            what = ToQString(e.Message);
        }
        {
            // The lock pairs with Asked(), which the loader reads after a failed load. Only the
            // first reason is kept, because one load can raise several requests.
            std::lock_guard<std::mutex> lock(mutex_);
            if (asked_.isEmpty()) asked_ = what;
        }
        // If no abort continuation is offered, nothing is selected.
        Select<task::XInteractionAbort>(continuations);
    }
    QString Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    // Selects the first continuation that supports Continuation and reports false when none does,
    // so the caller can fall through to the next rule.
    template <typename Continuation>
    static bool Select(const uno::Sequence<uno::Reference<task::XInteractionContinuation>>& continuations) {
        for (const auto& c : continuations) {
            const uno::Reference<Continuation> chosen(c, uno::UNO_QUERY);
            if (chosen.is()) {
                chosen->select();
                return true;
            }
        }
        return false;
    }

    std::mutex mutex_;
    // Empty until a request is refused.
    QString asked_;
};

QString LocalPathOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

}  // namespace

// Unlike Unwrap, it never throws; an empty or foreign handle gives a null reference.
uno::Reference<uno::XInterface> UnoObjectOf(const SuiteRef& ref) {
    const auto* object = dynamic_cast<const UnoObject*>(ref.get());
    return object ? object->Object : uno::Reference<uno::XInterface>();
}

// Remembers the row count of the active sheet for the last controller seen by CellCursorRoom.
struct UnoOfficeSuite::RowCountCache {
    uno::Reference<uno::XInterface> Controller;
    sal_Int32 Rows = 0;
};

UnoOfficeSuite::UnoOfficeSuite(std::shared_ptr<UnoSession> session)
    : session_(std::move(session)), rowCounts_(std::make_unique<RowCountCache>()) {}

UnoOfficeSuite::~UnoOfficeSuite() = default;

// The return type is the callable's, so void lambdas pass through. RunTimeError is rethrown
// untouched so that messages from As, Unwrap and Need keep their wording. DisposedException must
// be caught before uno::Exception, from which it derives, or closed documents would get the
// generic message.
template <typename Call>
auto UnoOfficeSuite::Translate(const char* operation, Call&& call) -> decltype(call()) {
    try {
        const UnoSession::CallLimit limit(*session_);
        return call();
    } catch (const RunTimeError&) {
        throw;
    } catch (const lang::DisposedException&) {
        // Either the suite went away, or the object's document was closed under us.
        if (!session_->StillConnected()) throw session_->LostError(QLatin1String(operation));
        throw RunTimeError(QStringLiteral("%1: the document was closed in the office suite")
                               .arg(QLatin1String(operation)));
    } catch (const uno::Exception& e) {
        // A bridge that is gone may also show itself as a runtime error of its own.
        if (!session_->StillConnected()) throw session_->LostError(QLatin1String(operation));
        // The dynamic type name of the caught exception rather than just uno::Exception. With an
        // empty message, getCount gives "getCount failed (<type>)".
        const QString type = ToQString(cppu::getCaughtException().getValueTypeName());
        const QString message = ToQString(e.Message).trimmed();
        throw RunTimeError(message.isEmpty()
                               ? QStringLiteral("%1 failed (%2)").arg(QLatin1String(operation), type)
                               : QStringLiteral("%1: %2 (%3)").arg(QLatin1String(operation), message, type));
    }
}

// Asking for the context may start the suite. The two expected failures become different states
// carrying the error's description; any other exception propagates.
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

// The context is fetched outside Translate, so its own errors keep their wording; the manager is
// wrapped together with that context for createInstance.
SuiteRef UnoOfficeSuite::CreateServiceManager() {
    // Reaching the suite bounds its own waits and says why it failed.
    const auto context = session_->Context();
    return Translate("CreateObject", [&] {
        const auto factory = context->getServiceManager();
        if (!factory.is()) throw RunTimeError(QStringLiteral("The office suite has no service manager"));
        return Wrap(factory, context);
    });
}

// Instances are created in the context stored on the handle, so only a handle from
// CreateServiceManager carries one. A failed UNO_QUERY_THROW is reported through Translate under
// "createInstance".
SuiteRef UnoOfficeSuite::createInstance(const SuiteRef& serviceManager, const QString& serviceName) {
    return Translate("createInstance", [&] {
        const UnoObject& manager = Unwrap(serviceManager, "service manager");
        const uno::Reference<lang::XMultiComponentFactory> factory(manager.Object, uno::UNO_QUERY_THROW);
        return Need(factory->createInstanceWithContext(ToOUString(serviceName), manager.Context),
                    QStringLiteral("The office suite has no service %1").arg(serviceName));
    });
}

// Only checks the handle and the type name; the empty PropertyValue is for the caller to fill in.
PropertyValue UnoOfficeSuite::Bridge_GetStruct(const SuiteRef& serviceManager, const QString& typeName) {
    Unwrap(serviceManager, "service manager");
    if (typeName != QLatin1String("com.sun.star.beans.PropertyValue")) {
        throw RunTimeError(QStringLiteral("Bridge_GetStruct: unknown structure %1").arg(typeName));
    }
    return {};
}

// Messages show the local path when the URL is a file URL, and the URL itself otherwise. The
// handler and UpdateDocMode are appended after the caller's own arguments.
SuiteRef UnoOfficeSuite::loadComponentFromURL(const SuiteRef& desktop, const QString& url,
                                              const QString& targetFrameName, std::int16_t searchFlags,
                                              const PropertyValues& arguments) {
    const QString path = LocalPathOf(url);
    const QString shown = path.isEmpty() ? url : path;
    const auto loader = As<frame::XComponentLoader>(desktop, "desktop");
    // Nobody may be there to answer the suite's questions; linked data is not fetched.
    const rtl::Reference<NeverAsk> handler(new NeverAsk);
    uno::Sequence<beans::PropertyValue> unoArguments = ToUno(arguments);
    const sal_Int32 given = unoArguments.getLength();
    unoArguments.realloc(given + 2);
    unoArguments.getArray()[given].Name = "InteractionHandler";
    unoArguments.getArray()[given].Value <<= uno::Reference<task::XInteractionHandler>(handler.get());
    unoArguments.getArray()[given + 1].Name = "UpdateDocMode";
    unoArguments.getArray()[given + 1].Value <<= document::UpdateDocMode::NO_UPDATE;
    try {
        return Translate("loadComponentFromURL", [&] {
            return Need(loader->loadComponentFromURL(ToOUString(url), ToOUString(targetFrameName),
                                                     searchFlags, unoArguments),
                        QStringLiteral("The office suite opened no document for %1").arg(shown));
        });
    } catch (const RunTimeError& e) {
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            throw RunTimeError(QStringLiteral("File not found: %1").arg(path));
        }
        if (!path.isEmpty() && !QFileInfo(path).isReadable()) {
            throw RunTimeError(QStringLiteral("Permission denied: %1").arg(path));
        }
        const QString asked = handler->Asked();
        if (!asked.isEmpty()) throw RunTimeError(QStringLiteral("Could not open %1: %2").arg(shown, asked));
        throw RunTimeError(QStringLiteral("Could not open %1: %2").arg(shown, e.Description()));
    }
}

SuiteRef UnoOfficeSuite::getCurrentController(const SuiteRef& document) {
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

// Queried by hand instead of through As so that a document of another kind gets the message "not a
// spreadsheet".
SuiteRef UnoOfficeSuite::Sheets(const SuiteRef& document) {
    return Translate("Sheets", [&] {
        const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(Unwrap(document, "document").Object,
                                                                       uno::UNO_QUERY);
        if (!spreadsheet.is()) throw RunTimeError(QStringLiteral("The document is not a spreadsheet"));
        return Need(spreadsheet->getSheets(), QStringLiteral("The document has no sheets"));
    });
}

std::int32_t UnoOfficeSuite::getCount(const SuiteRef& sheets) {
    return Translate("getCount", [&] { return As<container::XIndexAccess>(sheets, "sheets")->getCount(); });
}

// The element comes back as an Any. A non-interface value gives a null reference and so "no
// sheet", while an index out of range makes the container throw, which Translate reports.
SuiteRef UnoOfficeSuite::getByIndex(const SuiteRef& sheets, std::int32_t index) {
    return Translate("getByIndex", [&] {
        const uno::Reference<uno::XInterface> sheet(
            As<container::XIndexAccess>(sheets, "sheets")->getByIndex(index), uno::UNO_QUERY);
        return Need(sheet, QStringLiteral("There is no sheet at index %1").arg(index));
    });
}

// A name that is not there makes the container throw, and Translate reports it.
void UnoOfficeSuite::removeByName(const SuiteRef& sheets, const QString& name) {
    Translate("removeByName",
              [&] { As<container::XNameContainer>(sheets, "sheets")->removeByName(ToOUString(name)); });
}

// Positions are zero-based, and the right and bottom bounds are inclusive.
SuiteRef UnoOfficeSuite::getCellRangeByPosition(const SuiteRef& sheet, std::int32_t left, std::int32_t top,
                                                std::int32_t right, std::int32_t bottom) {
    return Translate("getCellRangeByPosition", [&] {
        return Need(As<table::XCellRange>(sheet, "sheet")->getCellRangeByPosition(left, top, right, bottom),
                    QStringLiteral("The sheet has no such range"));
    });
}

SuiteRef UnoOfficeSuite::createCursorByRange(const SuiteRef& sheet, const SuiteRef& range) {
    return Translate("createCursorByRange", [&] {
        return Need(As<sheet::XSpreadsheet>(sheet, "sheet")
                        ->createCursorByRange(As<sheet::XSheetCellRange>(range, "cell range")),
                    QStringLiteral("The sheet gave no cursor"));
    });
}

// With expand true the cursor's range grows to the end of the used area; with false the cursor
// moves there.
void UnoOfficeSuite::GotoEndOfUsedArea(const SuiteRef& cursor, bool expand) {
    Translate("GotoEndOfUsedArea", [&] { As<sheet::XUsedAreaCursor>(cursor, "cursor")->gotoEndOfUsedArea(expand); });
}

CellRangeAddress UnoOfficeSuite::RangeAddress(const SuiteRef& cursor) {
    return Translate("RangeAddress", [&] {
        const table::CellRangeAddress a = As<sheet::XCellRangeAddressable>(cursor, "cursor")->getRangeAddress();
        return CellRangeAddress{a.StartColumn, a.StartRow, a.EndColumn, a.EndRow};
    });
}

// The range's object is passed as the selection; a false answer from select becomes an error.
void UnoOfficeSuite::Select(const SuiteRef& controller, const SuiteRef& range) {
    Translate("Select", [&] {
        const uno::Any selection(Unwrap(range, "cell range").Object);
        if (!As<view::XSelectionSupplier>(controller, "controller")->select(selection)) {
            throw RunTimeError(QStringLiteral("The range could not be selected"));
        }
    });
}

void UnoOfficeSuite::executeDispatch(const SuiteRef& dispatcher, const SuiteRef& frame, const QString& command,
                                     const QString& targetFrameName, std::int16_t searchFlags,
                                     const PropertyValues& arguments) {
    // The command is part of the operation name, so errors say which dispatch failed. The byte
    // array outlives the call that reads its pointer.
    const QByteArray operation = QStringLiteral("executeDispatch %1").arg(command).toUtf8();
    Translate(operation.constData(), [&] {
        As<frame::XDispatchHelper>(dispatcher, "dispatcher")
            ->executeDispatch(As<frame::XDispatchProvider>(frame, "frame"), ToOUString(command),
                              ToOUString(targetFrameName), searchFlags, ToUno(arguments));
    });
}

void UnoOfficeSuite::Close(const SuiteRef& document, std::int16_t deliverOwnership) {
    // Any nonzero deliverOwnership is passed as true.
    Translate("Close", [&] { As<util::XCloseable>(document, "document")->close(deliverOwnership != 0); });
}

SuiteRef UnoOfficeSuite::getController(const SuiteRef& frame) {
    return Translate("getController", [&] {
        return Need(As<frame::XFrame>(frame, "frame")->getController(),
                    QStringLiteral("The frame shows no document"));
    });
}

// Unlike insertTransferable, a controller without the supplier interface gives an empty handle
// instead of an error.
SuiteRef UnoOfficeSuite::getTransferable(const SuiteRef& controller) {
    return Translate("getTransferable", [&] {
        const uno::Reference<datatransfer::XTransferableSupplier> supplier(
            Unwrap(controller, "controller").Object, uno::UNO_QUERY);
        return supplier.is() ? Wrap(supplier->getTransferable()) : SuiteRef();
    });
}

void UnoOfficeSuite::insertTransferable(const SuiteRef& controller, const SuiteRef& transferable) {
    Translate("insertTransferable", [&] {
        As<datatransfer::XTransferableSupplier>(controller, "controller")
            ->insertTransferable(As<datatransfer::XTransferable>(transferable, "transferable"));
    });
}

// Returns the start row of the controller's current selection together with the active sheet's row
// count; a selection starting at row 9 on a 1000-row sheet gives {9, 1000}. The count is fetched
// only when the controller differs from the cached one, comparing objects by identity. It
// therefore stays as first read for as long as the same controller is passed.
CursorRoom UnoOfficeSuite::CellCursorRoom(const SuiteRef& controller) {
    return Translate("CellCursorRoom", [&] {
        const uno::Reference<sheet::XCellRangeAddressable> cursor(
            As<view::XSelectionSupplier>(controller, "controller")->getSelection(), uno::UNO_QUERY);
        if (!cursor.is()) throw RunTimeError(QStringLiteral("The joined sheet's cell cursor cannot be found"));
        const uno::Reference<uno::XInterface> view = Unwrap(controller, "controller").Object;
        if (rowCounts_->Controller != view) {
            const uno::Reference<table::XColumnRowRange> sheet(
                As<sheet::XSpreadsheetView>(controller, "controller")->getActiveSheet(), uno::UNO_QUERY_THROW);
            rowCounts_->Rows = sheet->getRows()->getCount();
            rowCounts_->Controller = view;
        }
        return CursorRoom{cursor->getRangeAddress().StartRow, rowCounts_->Rows};
    });
}

// Overwrite is always set. FilterOptions is added only when it is non-empty, so the sequence holds
// either two or three entries.
void UnoOfficeSuite::storeToURL(const SuiteRef& document, const QString& url, const QString& filterName,
                                const QString& filterOptions) {
    Translate("storeToURL", [&] {
        uno::Sequence<beans::PropertyValue> arguments(filterOptions.isEmpty() ? 2 : 3);
        arguments.getArray()[0].Name = "FilterName";
        arguments.getArray()[0].Value <<= ToOUString(filterName);
        arguments.getArray()[1].Name = "Overwrite";
        arguments.getArray()[1].Value <<= true;
        if (!filterOptions.isEmpty()) {
            arguments.getArray()[2].Name = "FilterOptions";
            arguments.getArray()[2].Value <<= ToOUString(filterOptions);
        }
        As<frame::XStorable>(document, "document")->storeToURL(ToOUString(url), arguments);
    });
}

}  // namespace tessaly
