#pragma once

#include <QString>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace tessaly {

/// Saves a copy of the document to the URL with the named export filter and its options (empty
/// for none). Links to other files are written as absolute URLs: the copy may be moved to
/// another folder afterwards, where a link made relative to the folder it was saved in would
/// lead nowhere. The suite's own setting for that is put back as it was.
void StoreDocument(const css::uno::Reference<css::uno::XComponentContext>& context,
                   const css::uno::Reference<css::frame::XStorable>& document, const QString& url,
                   const QString& filterName, const QString& filterOptions);

}  // namespace tessaly
