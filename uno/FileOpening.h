#pragma once

#include <QString>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/uno/Sequence.hxx>
#include <cstdint>
#include <rtl/ref.hxx>

#include "base/RunTimeError.h"
#include "engine/OfficeSuite.h"

namespace tessaly {

class NeverAsk;

/// A failure of the suite as the user reads it: its message, or a reason by the exception's type.
QString PlainReason(const QString& type, const QString& message);

/// For a text table (.csv, .tsv, .tab): the options of the suite's text filter that write it
/// again as it is read, with its separator and character set; empty for any other file.
QString TextExportOptions(const QString& path, const QString& unmarkedEncoding = {});

/// True when the suite can read text tables in the character set of this name (IANA's, such as
/// "windows-1251", "ISO-8859-2" or "UTF-16LE", or as the system names it).
bool SuiteReadsTextEncoding(const QString& name);

/// One file to open in the suite: arguments that let its load wait on nobody, and its failure.
class FileOpening {
public:
    /// A local file is opened read-only unless `arguments` say "ReadOnly" themselves. A text
    /// table without a byte-order mark is read in `unmarkedTextEncoding` when it is given. Throws
    /// FileError for a path too long for the system and for a text table the suite cannot read
    /// (UTF-32), RunTimeError for a bad argument.
    FileOpening(const QString& url, const PropertyValues& arguments,
                const QString& unmarkedTextEncoding = {});
    ~FileOpening();
    FileOpening(const FileOpening&) = delete;
    FileOpening& operator=(const FileOpening&) = delete;

    /// Has `desktop` load the file; the suite's exceptions come out as they are.
    SuiteRef Load(const SuiteRef& desktop, const QString& targetFrameName,
                  std::int16_t searchFlags) const;

    /// The failure to report for a load that failed with `failure`, naming the file.
    FileError Failure(const RunTimeError& failure) const;

private:
    QString url_;
    QString path_;
    QString shown_;
    rtl::Reference<NeverAsk> handler_;
    css::uno::Sequence<css::beans::PropertyValue> arguments_;
};

}  // namespace tessaly
