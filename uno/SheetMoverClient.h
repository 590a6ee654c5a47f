#pragma once

#include <QString>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cstdint>
#include <vector>

#include "engine/OfficeSuite.h"
#include "uno/SuiteSettings.h"

namespace tessaly {

/// The sheet mover of one suite: whether loading it was tried, and its job when that worked.
struct SheetMover {
    bool Tried = false;
    css::uno::Reference<css::task::XJob> Job;
};

/// True when the settings allow the sheet mover into the suite.
bool SheetMoverAllowed(const SuiteSettings& settings);

/// Loads the sheet mover `library` into the suite of `context`, registered nowhere; its job.
css::uno::Reference<css::task::XJob> LoadSheetMover(
    const css::uno::Reference<css::uno::XComponentContext>& context, const QString& library);

/// Has the sheet mover's job move the sheets of the source into the target; what it moved.
SheetsMoved MoveSheetsByJob(const css::uno::Reference<css::task::XJob>& job,
                            const SuiteRef& sourceDocument, const SuiteRef& targetDocument,
                            const JoinedPlace& place, const std::vector<std::int32_t>& take,
                            bool mayCalculate);

}  // namespace tessaly
