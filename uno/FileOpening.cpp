#include "uno/FileOpening.h"

#include <langinfo.h>
#include <limits.h>
#include <rtl/tencinfo.h>
#include <rtl/textenc.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <com/sun/star/document/FilterOptionsRequest.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XInteractionFilterOptions.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/task/ErrorCodeRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionApprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/IOErrorCode.hpp>
#include <com/sun/star/ucb/InteractiveIOException.hpp>
#include <cppuhelper/implbase1.hxx>
#include <mutex>
#include <optional>

#include "base/MissingFile.h"
#include "engine/TextImport.h"
#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly {

// The suite's messages end with the place in its own sources that raised them, which tells a
// user nothing; some say nothing else. Those get a plain reason by the kind of failure.
QString PlainReason(const QString& type, const QString& message) {
    static const QRegularExpression sourcePlace(
        QStringLiteral("\\s*\\bat\\s+\\.?/?[\\w./+-]+\\.(?:cxx|hxx|cpp|hpp|c|h):\\d+"));
    const QString cleaned = QString(message).remove(sourcePlace).trimmed();
    if (cleaned.contains(QLatin1String("unsupported URL"), Qt::CaseInsensitive))
        return QStringLiteral("LibreOffice cannot open a file by this path");
    if (!cleaned.isEmpty()) return cleaned;
    static const std::pair<const char*, const char*> known[] = {
        {"NoSuchFilterRequest",
         "it is not a spreadsheet, or not of a kind the office suite can open"},
        {"IndexOutOfBoundsException", "a sheet or cell it names is not there"},
        {"IllegalArgumentException", "the office suite refused the request"},
        {"IOException", "the office suite could not read or write the file"},
        {"NoSuchElementException", "a sheet or object it names no longer exists"},
    };
    for (const auto& [ending, reason] : known) {
        if (type.endsWith(QLatin1String(ending))) return QLatin1String(reason);
    }
    return QStringLiteral("the office suite failed (%1)").arg(type.section(QLatin1Char('.'), -1));
}

namespace {

QString InputOutputReason(ucb::IOErrorCode code) {
    switch (code) {
        case ucb::IOErrorCode_ACCESS_DENIED:
            return QStringLiteral("permission denied");
        case ucb::IOErrorCode_LOCKING_VIOLATION:
            return QStringLiteral("it is locked by another program");
        case ucb::IOErrorCode_NOT_EXISTING:
        case ucb::IOErrorCode_NOT_EXISTING_PATH:
            return QStringLiteral("it was not found");
        case ucb::IOErrorCode_NAME_TOO_LONG:
            return QStringLiteral("its name is too long");
        case ucb::IOErrorCode_WRONG_FORMAT:
            return QStringLiteral("it is not in a format the office suite reads");
        default:
            return QStringLiteral("it could not be read (input/output error %1)").arg(int(code));
    }
}

QString LocalPathOf(const QString& url) {
    const QUrl parsed(url);
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

// Longer than the system takes: the suite would only say that it found no such file.
bool PathIsTooLong(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= PATH_MAX) return true;
    for (const QByteArray& name : native.split('/')) {
        if (name.size() > NAME_MAX) return true;
    }
    return false;
}

// The suite's number of a character set by its name (IANA's, or as the system names it).
// The suite reads UTF-16 without a mark in little-endian order only, and UTF-32 not at all.
rtl_TextEncoding EncodingNamed(const QString& name) {
    if (IsUtf16Name(name)) return RTL_TEXTENCODING_UNICODE;
    const QByteArray latin = name.toLatin1();
    if (name.isEmpty() || QString::fromLatin1(latin) != name) return RTL_TEXTENCODING_DONTKNOW;
    const rtl_TextEncoding byMime = rtl_getTextEncodingFromMimeCharset(latin.constData());
    return byMime != RTL_TEXTENCODING_DONTKNOW
               ? byMime
               : rtl_getTextEncodingFromUnixCharset(latin.constData());
}

// The text import's options: the separator, double quotes around fields, the character set,
// from the first line, and otherwise the suite's own defaults (numbers as the locale writes
// them, no guessing of dates other than ISO ones and of currencies).
QString TextFilterOptions(const TextImport& text) {
    rtl_TextEncoding encoding = RTL_TEXTENCODING_UTF8;
    if (text.TextEncoding == TextImport::Encoding::Utf16) {
        // The suite reads the mark, and so the byte order, itself.
        encoding = RTL_TEXTENCODING_UNICODE;
    } else if (text.TextEncoding == TextImport::Encoding::Named) {
        encoding = EncodingNamed(text.EncodingName);
    } else if (text.TextEncoding == TextImport::Encoding::Legacy) {
        // What a file that is not UTF-8 most likely is: the locale's code page, unless that is
        // UTF-8 or plain ASCII, which the file is not; then the usual Western one.
        encoding = rtl_getTextEncodingFromUnixCharset(nl_langinfo(CODESET));
        if (encoding == RTL_TEXTENCODING_DONTKNOW || encoding == RTL_TEXTENCODING_UTF8 ||
            encoding == RTL_TEXTENCODING_ASCII_US) {
            encoding = RTL_TEXTENCODING_MS_1252;
        }
    }
    return QStringLiteral("%1,34,%2,1,,,false,false").arg(int(text.Separator)).arg(int(encoding));
}

}  // namespace

QString TextExportOptions(const QString& path, const QString& unmarkedEncoding) {
    const std::optional<TextImport> text = TextImportFor(path, unmarkedEncoding);
    if (!text) return {};
    // The separator and character set it is read with, fields in double quotes.
    return TextFilterOptions(*text).section(QLatin1Char(','), 0, 3);
}

bool SuiteReadsTextEncoding(const QString& name) {
    return EncodingNamed(name) != RTL_TEXTENCODING_DONTKNOW;
}

// Answers the questions the suite would ask while it opens a file, so that a load never waits
// on a person: import options are left as the suite proposes them, a file locked by someone
// else is opened read-only (we only read it), and anything else (a password, whether to
// repair a damaged file, an error box) is cancelled and remembered for the error report.
class NeverAsk : public cppu::WeakImplHelper1<task::XInteractionHandler> {
public:
    void SAL_CALL handle(const uno::Reference<task::XInteractionRequest>& request) override {
        const uno::Any asked = request->getRequest();
        const auto continuations = request->getContinuations();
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

        QString what;
        if (type.contains(QLatin1String("PasswordRequest"))) {
            what = QStringLiteral("it is protected by a password");
        } else if (type.contains(QLatin1String("BrokenPackageRequest"))) {
            what = QStringLiteral("it is damaged and would need to be repaired");
        } else if (ucb::InteractiveIOException io; asked >>= io) {
            what = InputOutputReason(io.Code);
        } else if (task::ErrorCodeRequest code; asked >>= code) {
            what = QStringLiteral("the office suite could not read it (error code 0x%1)")
                       .arg(quint32(code.ErrCode), 0, 16);
        } else if (uno::Exception e; asked >>= e) {
            what = PlainReason(type, ToQString(e.Message));
        } else {
            what = type;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (asked_.isEmpty()) asked_ = what;
        }
        Select<task::XInteractionAbort>(continuations);
    }
    QString Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }

private:
    template <typename Continuation>
    static bool Select(
        const uno::Sequence<uno::Reference<task::XInteractionContinuation>>& continuations) {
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
    QString asked_;
};

FileOpening::FileOpening(const QString& url, const PropertyValues& arguments,
                         const QString& unmarkedTextEncoding)
    : url_(url), path_(LocalPathOf(url)), shown_(path_.isEmpty() ? url : path_) {
    if (!path_.isEmpty() && PathIsTooLong(path_)) {
        throw FileError(QStringLiteral("File name too long for the system: %1").arg(path_),
                        QStringLiteral("file name too long for the system"));
    }
    // Nobody may be there to answer the suite's questions; linked data is not fetched.
    handler_ = new NeverAsk;
    arguments_ = ToUno(arguments);
    Append(arguments_, "InteractionHandler",
           uno::Any(uno::Reference<task::XInteractionHandler>(handler_.get())));
    Append(arguments_, "UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE));
    // What we open is ours for a moment only: it stays off the user's recent documents.
    Append(arguments_, "PickListEntry", uno::Any(false));
    if (!path_.isEmpty()) {
        // Inputs are only read: opened read-only, they get no lock file beside them (which an
        // interrupted run would leave behind), open in read-only folders, and open although
        // someone else's lock file is there. A caller that changes the document says so.
        const bool readOnlyGiven =
            std::any_of(arguments.begin(), arguments.end(), [](const PropertyValue& argument) {
                return argument.Name == QLatin1String("ReadOnly");
            });
        if (!readOnlyGiven) Append(arguments_, "ReadOnly", uno::Any(true));
        if (const std::optional<TextImport> text = TextImportFor(path_, unmarkedTextEncoding)) {
            // Read as UTF-16 it would lose a character outside the first 65,536 and keep a
            // hidden one after every other.
            if (text->TextEncoding == TextImport::Encoding::Utf32) {
                throw FileError(
                    QStringLiteral("Cannot read %1: it is UTF-32 text").arg(path_),
                    QStringLiteral(
                        "it is UTF-32 text, which LibreOffice cannot read; save it as UTF-8"));
            }
            Append(arguments_, "FilterName",
                   uno::Any(rtl::OUString("Text - txt - csv (StarCalc)")));
            Append(arguments_, "FilterOptions", uno::Any(ToOUString(TextFilterOptions(*text))));
        }
    }
}

FileOpening::~FileOpening() = default;

SuiteRef FileOpening::Load(const SuiteRef& desktop, const QString& targetFrameName,
                           std::int16_t searchFlags) const {
    const auto loader = As<frame::XComponentLoader>(desktop, "desktop");
    const auto document = loader->loadComponentFromURL(
        ToOUString(url_), ToOUString(targetFrameName), searchFlags, arguments_);
    if (!document.is()) {
        throw FileError(QStringLiteral("The office suite opened no document for %1").arg(shown_),
                        QStringLiteral("the office suite opened no document"));
    }
    return Wrap(document);
}

FileError FileOpening::Failure(const RunTimeError& failure) const {
    if (const QString missing = path_.isEmpty() ? QString() : MissingFileReason(path_);
        !missing.isEmpty()) {
        return FileError(missing == QLatin1String("not found")
                             ? QStringLiteral("File not found: %1").arg(path_)
                             : QStringLiteral("%1 cannot be opened: %2").arg(path_, missing),
                         missing);
    }
    if (!path_.isEmpty() && !QFileInfo(path_).isReadable()) {
        return FileError(QStringLiteral("Permission denied: %1").arg(path_),
                         QStringLiteral("permission denied"));
    }
    const QString asked = handler_->Asked();
    if (!asked.isEmpty())
        return FileError(QStringLiteral("Could not open %1: %2").arg(shown_, asked), asked);
    return FileError(QStringLiteral("Could not open %1: %2").arg(shown_, failure.Description()),
                     ReasonOf(failure));
}

}  // namespace tessaly
