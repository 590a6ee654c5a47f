#pragma once

#include <QString>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"
#include "uno/SuiteSettings.h"

namespace tessaly {

/// The sheet mover of one suite: whether loading it was tried, and its job when that worked, or
/// why it is not used.
struct SheetMover {
    bool Tried = false;
    css::uno::Reference<css::task::XJob> Job;
    QString Problem = {};
};

/// True when the settings allow the sheet mover into the suite.
bool SheetMoverAllowed(const SuiteSettings& settings);

/// Loads the sheet mover `library` into the suite of `context`, registered nowhere; its job.
/// Throws RunTimeError, saying why, for a library that is not used: it or its folder belongs to
/// another user than this one and root or can be written by another (as the suite's pipe), it
/// is cut short or no shared library, it does not load, or it answers another version.
css::uno::Reference<css::task::XJob> LoadSheetMover(
    const css::uno::Reference<css::uno::XComponentContext>& context, const QString& library);

/// What the mover's answer says it moved; throws RunTimeError for an answer of another version,
/// one that tells of another number of sheets than `sheetsAsked`, or one whose lists of the
/// sheets differ in length.
SheetsMoved ReadSheetMoverAnswer(const css::uno::Sequence<css::beans::NamedValue>& results,
                                 sal_Int32 sheetsAsked);

/// Has the sheet mover's job move the sheets of the source into the target; what it moved.
SheetsMoved MoveSheetsByJob(const css::uno::Reference<css::task::XJob>& job,
                            const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                            const JoinedPlace& place, const std::vector<std::int32_t>& take,
                            bool mayCalculate);

}  // namespace tessaly
