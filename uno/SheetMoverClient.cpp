#include "uno/SheetMoverClient.h"

#include <QUrl>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/loader/XImplementationLoader.hpp>

#include "uno/UnoObjects.h"
#include "uno/UnoStrings.h"
#include "uno/sheetmover/SheetMoverProtocol.h"

using namespace css;

namespace tessaly {

namespace {

SheetsMoved ReadAnswer(const uno::Sequence<beans::NamedValue>& results) {
    const auto result = [&](const char* name) {
        for (const beans::NamedValue& value : results) {
            if (value.Name.equalsAscii(name)) return value.Value;
        }
        throw RunTimeError(
            QStringLiteral("The sheet mover's answer lacks %1").arg(QLatin1String(name)));
    };
    SheetsMoved moved;
    result(sheetmover::NextRow) >>= moved.Place.NextRow;
    result(sheetmover::BelowMergedCells) >>= moved.Place.BelowMergedCells;
    result(sheetmover::Full) >>= moved.Place.Full;
    result(sheetmover::RowCount) >>= moved.Place.RowCount;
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
    const sal_Int32 count = names.getLength();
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
        sheet.UsedArea = CellRangeAddress{0, 0, endColumns[i], endRows[i]};
        sheet.Row = rows[i];
        sheet.Result = outcomes[i] == sheetmover::Pasted       ? MovedSheet::Outcome::Pasted
                       : outcomes[i] == sheetmover::DoesNotFit ? MovedSheet::Outcome::DoesNotFit
                                                               : MovedSheet::Outcome::SheetFull;
        sheet.Kept = {notJoined[i], uncalculated[i], dates[i], rulesLeftOut[i]};
        sheet.Drawings = drawings[i];
        sheet.ColumnWidths.assign(columnWidths[i].begin(), columnWidths[i].end());
        moved.Sheets.push_back(sheet);
    }
    return moved;
}

}  // namespace

bool SheetMoverAllowed(const SuiteSettings& settings) {
    // Never into a user's suite: code of ours runs inside the suite we started for ourselves.
    return settings.SuiteMode == SuiteSettings::Mode::PrivateHeadless &&
           !settings.SheetMoverLibrary.isEmpty();
}

uno::Reference<task::XJob> LoadSheetMover(const uno::Reference<uno::XComponentContext>& context,
                                          const QString& library) {
    const uno::Reference<loader::XImplementationLoader> loader(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.loader.SharedLibrary",
                                                                context),
        uno::UNO_QUERY_THROW);
    const uno::Reference<lang::XSingleComponentFactory> factory(
        loader->activate(rtl::OUString::createFromAscii(sheetmover::ImplementationName), {},
                         ToOUString(QString::fromLatin1(QUrl::fromLocalFile(library).toEncoded())),
                         {}),
        uno::UNO_QUERY_THROW);
    return uno::Reference<task::XJob>(factory->createInstanceWithContext(context),
                                      uno::UNO_QUERY_THROW);
}

SheetsMoved MoveSheetsByJob(const uno::Reference<task::XJob>& job, const SuiteRef& sourceDocument,
                            const SuiteRef& targetDocument, const JoinedPlace& place,
                            const std::vector<std::int32_t>& take, bool mayCalculate) {
    const auto named = [](const char* name, const uno::Any& value) {
        return beans::NamedValue(rtl::OUString::createFromAscii(name), value);
    };
    const std::vector<beans::NamedValue> arguments = {
        named(sheetmover::Source, uno::Any(As<frame::XModel>(sourceDocument, "document"))),
        named(sheetmover::Target, uno::Any(As<frame::XModel>(targetDocument, "document"))),
        named(sheetmover::NextRow, uno::Any(sal_Int32(place.NextRow))),
        named(sheetmover::BelowMergedCells, uno::Any(sal_Int32(place.BelowMergedCells))),
        named(sheetmover::Full, uno::Any(place.Full)),
        named(sheetmover::Take,
              uno::Any(uno::Sequence<sal_Int32>(take.data(), sal_Int32(take.size())))),
        named(sheetmover::MayCalculate, uno::Any(mayCalculate)),
    };
    uno::Sequence<beans::NamedValue> results;
    if (!(job->execute(uno::Sequence<beans::NamedValue>(
              arguments.data(), sal_Int32(arguments.size()))) >>= results)) {
        throw RunTimeError(QStringLiteral("The sheet mover gave no answer"));
    }
    return ReadAnswer(results);
}

}  // namespace tessaly
