#pragma once

#include <QString>

#include "base/Settings.h"
#include "engine/JoinShaping.h"

namespace tessaly {

/// The join options of the window as the user last chose them: title rows, header rows, matched
/// columns, the source column and values only. Nothing stored is no option at all, and so is a
/// value that does not read as one (an edited file, say); matched columns without a header row
/// are left out. Throws RunTimeError when the store cannot be read.
ShapingOptions ReadStoredShaping(SettingsStore& settings);

/// Stores those options, each under its own key; throws RunTimeError when they cannot be written.
void SaveStoredShaping(SettingsStore& settings, const ShapingOptions& options);

/// What keeps the options from being joined with, as the user should read it; empty when
/// nothing does.
QString ShapingProblem(const ShapingOptions& options);

/// What the options do to the join, in a few words each, one after the other; "none" without
/// any.
QString ShapingSummary(const ShapingOptions& options);

}  // namespace tessaly
