#include "uno/DocumentSaving.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly {

namespace {

// The suite writes links relative to the saved file unless its setting "Save URLs relative to
// file system" is off; it is off for as long as this lives.
class AbsoluteLinks {
public:
    explicit AbsoluteLinks(const uno::Reference<uno::XComponentContext>& context) {
        const uno::Reference<lang::XMultiServiceFactory> provider(
            context->getServiceManager()->createInstanceWithContext(
                "com.sun.star.configuration.ConfigurationProvider", context),
            uno::UNO_QUERY_THROW);
        beans::PropertyValue path;
        path.Name = "nodepath";
        path.Value <<= rtl::OUString("/org.openoffice.Office.Common/Save/URL");
        const uno::Any where(path);
        settings_.set(provider->createInstanceWithArguments(
                          "com.sun.star.configuration.ConfigurationUpdateAccess",
                          uno::Sequence<uno::Any>(&where, 1)),
                      uno::UNO_QUERY_THROW);
        settings_->getPropertyValue("FileSystem") >>= relative_;
        if (relative_) Set(false);
    }
    ~AbsoluteLinks() {
        try {
            if (relative_) Set(true);
        } catch (...) {
            // The save is what counts; the setting only decides how later saves write links.
        }
    }
    AbsoluteLinks(const AbsoluteLinks&) = delete;
    AbsoluteLinks& operator=(const AbsoluteLinks&) = delete;

private:
    void Set(bool relative) {
        settings_->setPropertyValue("FileSystem", uno::Any(relative));
        uno::Reference<util::XChangesBatch>(settings_, uno::UNO_QUERY_THROW)->commitChanges();
    }

    uno::Reference<beans::XPropertySet> settings_;
    bool relative_ = false;
};

}  // namespace

void StoreDocument(const uno::Reference<uno::XComponentContext>& context,
                   const uno::Reference<frame::XStorable>& document, const QString& url,
                   const QString& filterName, const QString& filterOptions) {
    uno::Sequence<beans::PropertyValue> arguments;
    Append(arguments, "FilterName", uno::Any(ToOUString(filterName)));
    Append(arguments, "Overwrite", uno::Any(true));
    // The picture of the first page that OpenDocument files carry costs a rendering of the
    // joined sheet, and says little of a sheet of stacked blocks.
    Append(arguments, "NoThumbnail", uno::Any(true));
    if (!filterOptions.isEmpty()) {
        Append(arguments, "FilterOptions", uno::Any(ToOUString(filterOptions)));
    }
    const AbsoluteLinks absolute(context);
    document->storeToURL(ToOUString(url), arguments);
}

}  // namespace tessaly
