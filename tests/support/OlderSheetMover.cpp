// A stand-in for a sheet mover of an older version, for the tests: it knows nothing of the
// version it is asked for and, as the older movers did, wants a whole request.

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implementationentry.hxx>

#include "uno/sheetmover/SheetMoverProtocol.h"

using namespace css;

namespace {

rtl::OUString Name(const char* ascii) { return rtl::OUString::createFromAscii(ascii); }

// A UNO job component registered under the sheet mover protocol's implementation name; its execute
// rejects every request.
class OlderSheetMover : public cppu::WeakImplHelper1<task::XJob> {
public:
    // Factory used by the entry table; the new object is handed out as an XInterface, and
    // reference counting owns it from then on.
    static uno::Reference<uno::XInterface> SAL_CALL
    Create(const uno::Reference<uno::XComponentContext>&) {
        return static_cast<cppu::OWeakObject*>(new OlderSheetMover);
    }
    static rtl::OUString SAL_CALL ImplementationName() {
        return Name(tessaly::sheetmover::ImplementationName);
    }
    // Offers one service name, equal to the implementation name.
    static uno::Sequence<rtl::OUString> SAL_CALL ServiceNames() {
        const rtl::OUString name = ImplementationName();
        return uno::Sequence<rtl::OUString>(&name, 1);
    }

    // Ignores its arguments and always throws IllegalArgumentException, reporting argument
    // position 0.
    uno::Any SAL_CALL execute(const uno::Sequence<beans::NamedValue>&) override {
        throw lang::IllegalArgumentException(Name("The sheet mover needs Source"), {}, 0);
    }
};

// The table ends with an all-null entry, which tells component_getFactoryHelper where to stop.
const cppu::ImplementationEntry Entries[] = {
    {OlderSheetMover::Create, OlderSheetMover::ImplementationName, OlderSheetMover::ServiceNames,
     cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

// Exported entry point through which UNO asks this library for the factory that matches an
// implementation name.
extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementationName,
                                                                    void* serviceManager,
                                                                    void* registryKey) {
    return cppu::component_getFactoryHelper(implementationName, serviceManager, registryKey,
                                            Entries);
}
