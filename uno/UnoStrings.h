#pragma once

#include <QString>
#include <rtl/ustring.hxx>

namespace tessaly {

// Both sides hold UTF-16, so the texts pass through unchanged.

inline rtl::OUString ToOUString(const QString& text) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(text.utf16()), text.size());
}

inline QString ToQString(const rtl::OUString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getStr()), text.getLength());
}

}  // namespace tessaly
