/*
 * Loads a sheet mover shared library into a suite through the suite's own shared-library loader,
 * calls it as a UNO job and turns its answers into SheetsMoved. LoadSheetMover accepts a job only
 * after CheckLibrary has vetted the file's owner, write rights and ELF completeness, and after a
 * probe holding only the protocol version gets back that same version. MoveSheetsByJob packs the
 * two documents, the joined place and the sheets to take into named values and runs the job. It
 * then passes the answer to ReadSheetMoverAnswer, which checks the version again and requires each
 * per-sheet list to hold one entry per sheet asked for.
 */
#include "uno/SheetMoverClient.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/loader/XImplementationLoader.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "uno/SuitePipe.h"
#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"
#include "uno/sheetmover/SheetMoverProtocol.h"

using namespace css;

namespace tessaly {

namespace {

// The value of `name` in an answer of the mover; throws when it lacks it.
uno::Any AnswerValue(const uno::Sequence<beans::NamedValue>& results, const char* name) {
    // Searches linearly by name, and the first entry with a matching name wins.
    for (const beans::NamedValue& value : results) {
        if (value.Name.equalsAscii(name)) return value.Value;
    }
    throw RunTimeError(
        QStringLiteral("The sheet mover's answer lacks %1").arg(QLatin1String(name)));
}

// Throws unless the answer is of this program's version of what the two say to each other.
void CheckVersion(const uno::Sequence<beans::NamedValue>& results) {
    // Starts at 0, so a Version that cannot be extracted as a sal_Int32 leaves 0 and fails the
    // comparison below.
    sal_Int32 version = 0;
    AnswerValue(results, sheetmover::Version) >>= version;
    if (version != sheetmover::ProtocolVersion) {
        throw RunTimeError(
            QStringLiteral("it is of another version (%1, where this program needs %2)")
                .arg(version)
                .arg(sheetmover::ProtocolVersion));
    }
}

// Throws unless `bytes` hold all that an ELF file's headers say it holds: a library cut short
// would be read past its end inside the suite, which crashes it.
template <typename Header, typename Segment, typename Section>
void CheckWholeElf(const QByteArray& bytes) {
    // Checks that the span from offset for length bytes lies inside the buffer without computing
    // offset + length, which could wrap: with 100 bytes, offset 90 and length 20 give 20 <= 10,
    // false, and a huge offset fails the first test.
    const auto fits = [&](quint64 offset, quint64 length) {
        return offset <= quint64(bytes.size()) && length <= quint64(bytes.size()) - offset;
    };
    const auto cut = [] { return RunTimeError(QStringLiteral("it is cut short")); };
    if (!fits(0, sizeof(Header))) throw cut();
    Header header;
    // The header is copied out rather than cast, so the struct's alignment does not depend on the
    // buffer's.
    std::memcpy(&header, bytes.constData(), sizeof header);
    // Both header tables must lie in the file, and each entry must be at least as large as the
    // struct read from it, so the loops below never copy past the buffer. Counts are widened to 64
    // bits before multiplying, so 65535 entries of 64 bytes cannot overflow.
    if (!fits(header.e_phoff, quint64(header.e_phnum) * header.e_phentsize) ||
        !fits(header.e_shoff, quint64(header.e_shnum) * header.e_shentsize) ||
        (header.e_phnum > 0 && header.e_phentsize < sizeof(Segment)) ||
        (header.e_shnum > 0 && header.e_shentsize < sizeof(Section))) {
        throw cut();
    }
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        Segment segment;
        std::memcpy(&segment, bytes.constData() + header.e_phoff + i * header.e_phentsize,
                    sizeof segment);
        // p_filesz counts only the bytes the segment takes from the file, so only that part must
        // be present.
        if (!fits(segment.p_offset, segment.p_filesz)) throw cut();
    }
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Section section;
        std::memcpy(&section, bytes.constData() + header.e_shoff + i * header.e_shentsize,
                    sizeof section);
        // SHT_NOBITS sections occupy no file bytes, so their offset and size say nothing about the
        // file's length.
        if (section.sh_type != SHT_NOBITS && !fits(section.sh_offset, section.sh_size)) throw cut();
    }
}

// Throws, saying why, unless the file and its folder are this user's or root's and no other user
// can write to them, and the file is a whole shared library: the suite runs whatever it loads.
void CheckLibrary(const QString& library) {
    const QByteArray native = QFile::encodeName(library);
    // realpath allocates its result with malloc, hence free as the deleter; it resolves every
    // symbolic link, so the checks below look at the resolved file and folder, and lstat meets no
    // link.
    const std::unique_ptr<char, void (*)(void*)> real(realpath(native.constData(), nullptr),
                                                      std::free);
    if (!real) {
        throw RunTimeError(QStringLiteral("it cannot be found (%1)")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QByteArray file(real.get());
    // The folder is everything before the last slash, at least one character long: "/a/b.so" gives
    // "/a", and "/b.so" gives "/", since lastIndexOf is 0 there.
    const QByteArray folder = file.left(std::max<qsizetype>(1, file.lastIndexOf('/')));
    // The same checks run first for the file, then for its folder; `what` names each in the error
    // text.
    for (const auto& [path, what] : {std::pair{file, "it"}, std::pair{folder, "its folder"}}) {
        struct stat status {};
        if (lstat(path.constData(), &status) != 0) {
            throw RunTimeError(
                QStringLiteral("%1 cannot be checked (%2)")
                    .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The folder's message adds its path; the file's does not, as "it" already names the
        // library.
        const QString shown =
            QLatin1String(what) +
            (path == file ? QString() : QStringLiteral(" ") + QFile::decodeName(path));
        // The owner must be the real uid of this process or root.
        if (status.st_uid != getuid() && status.st_uid != 0) {
            throw RunTimeError(
                QStringLiteral("%1 belongs to %2").arg(shown, OwnerText(status.st_uid)));
        }
        // Any non-empty text from WritableByOthers is the reason given after the name.
        if (const QString writable = WritableByOthers(status); !writable.isEmpty())
            throw RunTimeError(shown + QLatin1Char(' ') + writable);
        if (path == file && !S_ISREG(status.st_mode))
            throw RunTimeError(QStringLiteral("it is not a file"));
    }
    QFile opened(QFile::decodeName(file));
    if (!opened.open(QIODevice::ReadOnly))
        throw RunTimeError(QStringLiteral("it cannot be read (%1)").arg(opened.errorString()));
    // The whole file is read so that every header offset can be checked against its true length.
    const QByteArray bytes = opened.readAll();
    // startsWith also rejects a file shorter than the magic.
    if (!bytes.startsWith(ELFMAG)) throw RunTimeError(QStringLiteral("it is no shared library"));
    // Only ELFCLASS32 selects the 32-bit layouts; any other class byte is checked with the 64-bit
    // ones, whose header size test rejects a file that is too short.
    if (bytes.size() > EI_CLASS && bytes.at(EI_CLASS) == ELFCLASS32) {
        CheckWholeElf<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(bytes);
    } else {
        CheckWholeElf<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(bytes);
    }
}

}  // namespace

SheetsMoved ReadSheetMoverAnswer(const uno::Sequence<beans::NamedValue>& results,
                                 sal_Int32 sheetsAsked) {
    // Each lookup throws through AnswerValue when a name is missing; a value of another type fails
    // its >>= and leaves the target as it was.
    const auto result = [&](const char* name) { return AnswerValue(results, name); };
    // The version is checked before any field is read, so an answer of another version is refused
    // even if its fields happen to match.
    CheckVersion(results);
    SheetsMoved moved;
    result(sheetmover::NextRow) >>= moved.Place.NextRow;
    result(sheetmover::BelowMergedCells) >>= moved.Place.BelowMergedCells;
    result(sheetmover::Full) >>= moved.Place.Full;
    result(sheetmover::RowCount) >>= moved.Place.RowCount;
    // A list that cannot be extracted stays empty, which the length checks below then catch
    // whenever any sheet was asked for.
    uno::Sequence<rtl::OUString> names;
    uno::Sequence<sal_Int32> endColumns, endRows, rows, outcomes, notJoined, uncalculated, dates,
        drawings, rulesLeftOut;
    result(sheetmover::Names) >>= names;
    result(sheetmover::EndColumns) >>= endColumns;
    result(sheetmover::EndRows) >>= endRows;
    result(sheetmover::Rows) >>= rows;
    result(sheetmover::Outcomes) >>= outcomes;
    result(sheetmover::NotJoined) >>= notJoined;
    result(sheetmover::Uncalculated) >>= uncalculated;
    result(sheetmover::RulesLeftOut) >>= rulesLeftOut;
    result(sheetmover::Dates) >>= dates;
    result(sheetmover::Drawings) >>= drawings;
    result(sheetmover::ReachesOut) >>= moved.ReachesOut;
    uno::Sequence<uno::Sequence<sal_Int32>> columnWidths;
    result(sheetmover::ColumnWidths) >>= columnWidths;
    // Names sets the count: asking for 3 sheets and getting 3 names but 2 EndRows passes this test
    // and throws at the next.
    const sal_Int32 count = names.getLength();
    if (count != sheetsAsked) {
        throw RunTimeError(
            QStringLiteral("The sheet mover told of %1 sheets where %2 were asked for")
                .arg(count)
                .arg(sheetsAsked));
    }
    if (endColumns.getLength() != count || endRows.getLength() != count ||
        rows.getLength() != count || outcomes.getLength() != count ||
        notJoined.getLength() != count || uncalculated.getLength() != count ||
        dates.getLength() != count || drawings.getLength() != count ||
        rulesLeftOut.getLength() != count || columnWidths.getLength() != count) {
        throw RunTimeError(QStringLiteral("The sheet mover's answer does not tell of every sheet"));
    }
    for (sal_Int32 i = 0; i < count; ++i) {
        MovedSheet sheet;
        sheet.Name = ToQString(names[i]);
        // UsedArea always starts at column 0, row 0 and ends at the mover's reported end cell.
        sheet.UsedArea = CellRangeAddress{0, 0, endColumns[i], endRows[i]};
        sheet.Row = rows[i];
        // Any outcome code other than Pasted and DoesNotFit, including an unknown one, becomes
        // SheetFull.
        sheet.Result = outcomes[i] == sheetmover::Pasted       ? MovedSheet::Outcome::Pasted
                       : outcomes[i] == sheetmover::DoesNotFit ? MovedSheet::Outcome::DoesNotFit
                                                               : MovedSheet::Outcome::SheetFull;
        sheet.Kept = {notJoined[i], uncalculated[i], dates[i], rulesLeftOut[i]};
        sheet.Drawings = drawings[i];
        // Each sheet's widths are copied as they come; their count is not checked against the
        // sheet.
        sheet.ColumnWidths.assign(columnWidths[i].begin(), columnWidths[i].end());
        moved.Sheets.push_back(sheet);
    }
    return moved;
}

bool SheetMoverAllowed(const SuiteSettings& settings) {
    // Never into a user's suite: code of ours runs inside the suite we started for ourselves.
    return settings.SuiteMode == SuiteSettings::Mode::PrivateHeadless &&
           !settings.SheetMoverLibrary.isEmpty();
}

uno::Reference<task::XJob> LoadSheetMover(const uno::Reference<uno::XComponentContext>& context,
                                          const QString& library) {
    // The library is vetted before the suite is asked to load it, because loading runs its code
    // inside the suite.
    CheckLibrary(library);
    // Using the suite's shared-library loader directly means the library is registered nowhere;
    // UNO_QUERY_THROW throws if the service lacks XImplementationLoader.
    const uno::Reference<loader::XImplementationLoader> loader(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.loader.SharedLibrary",
                                                                context),
        uno::UNO_QUERY_THROW);
    // activate takes the implementation name, an empty loader URL, the library's location as a
    // file URL and no registry key; the result must be a single component factory, or this throws.
    const uno::Reference<lang::XSingleComponentFactory> factory(
        loader->activate(rtl::OUString::createFromAscii(sheetmover::ImplementationName), {},
                         ToOUString(QString::fromLatin1(QUrl::fromLocalFile(library).toEncoded())),
                         {}),
        uno::UNO_QUERY_THROW);
    const uno::Reference<task::XJob> job(factory->createInstanceWithContext(context),
                                         uno::UNO_QUERY_THROW);
    // A mover of an older version answers no version; it would take the sheets of another
    // request than ours.
    const beans::NamedValue asked(rtl::OUString::createFromAscii(sheetmover::Version),
                                  uno::Any(sal_Int32(sheetmover::ProtocolVersion)));
    uno::Sequence<beans::NamedValue> answer;
    try {
        // The probe holds only Version. A current mover answers with its version; an older one
        // either rejects the arguments with IllegalArgumentException or returns nothing, and both
        // count as an older version.
        job->execute(uno::Sequence<beans::NamedValue>(&asked, 1)) >>= answer;
    } catch (const lang::IllegalArgumentException&) {
        throw RunTimeError(QStringLiteral("it is of an older version"));
    }
    // A result that is not a NamedValue sequence also leaves answer empty.
    if (!answer.hasElements()) throw RunTimeError(QStringLiteral("it is of an older version"));
    // A non-empty answer of another version throws with both version numbers.
    CheckVersion(answer);
    return job;
}

SheetsMoved MoveSheetsByJob(const uno::Reference<task::XJob>& job, const SuiteRef& sourceDocument,
                            const SuiteRef& targetDocument, const JoinedPlace& place,
                            const std::vector<std::int32_t>& take, bool mayCalculate) {
    const auto named = [](const char* name, const uno::Any& value) {
        return beans::NamedValue(rtl::OUString::createFromAscii(name), value);
    };
    // The keys come from the protocol header that the mover also uses; integers are sent as
    // sal_Int32 so the mover's extractions match their types.
    const std::vector<beans::NamedValue> arguments = {
        named(sheetmover::Source, uno::Any(As<frame::XModel>(sourceDocument, "document"))),
        named(sheetmover::Target, uno::Any(As<frame::XModel>(targetDocument, "document"))),
        named(sheetmover::NextRow, uno::Any(sal_Int32(place.NextRow))),
        named(sheetmover::BelowMergedCells, uno::Any(sal_Int32(place.BelowMergedCells))),
        named(sheetmover::Full, uno::Any(place.Full)),
        named(sheetmover::InOrder, uno::Any(place.InOrder)),
        named(sheetmover::RowLimit, uno::Any(sal_Int32(place.RowLimit))),
        named(sheetmover::FirstFile, uno::Any(place.FirstFile)),
        named(sheetmover::Take,
              uno::Any(uno::Sequence<sal_Int32>(take.data(), sal_Int32(take.size())))),
        named(sheetmover::MayCalculate, uno::Any(mayCalculate)),
    };
    uno::Sequence<beans::NamedValue> results;
    // Anything other than a NamedValue sequence, such as a void result, fails the extraction.
    if (!(job->execute(uno::Sequence<beans::NamedValue>(
              arguments.data(), sal_Int32(arguments.size()))) >>= results)) {
        throw RunTimeError(QStringLiteral("The sheet mover gave no answer"));
    }
    // An empty take means every sheet of the source: a source of 4 sheets expects 4 names when
    // take is empty, and 2 when take is {0, 2}.
    const sal_Int32 sheetsAsked = take.empty()
                                      ? As<sheet::XSpreadsheetDocument>(sourceDocument, "document")
                                            ->getSheets()
                                            ->getElementNames()
                                            .getLength()
                                      : sal_Int32(take.size());
    return ReadSheetMoverAnswer(results, sheetsAsked);
}

}  // namespace tessaly
