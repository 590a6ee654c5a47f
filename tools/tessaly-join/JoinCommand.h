#pragma once

#include <QStringList>
#include <QTextStream>

#include "tools/tessaly-join/OutputFile.h"

namespace tessaly {

/// Runs tessaly-join with its command line (the program's name first); returns its exit code.
/// The output is replaced through `gate`, when given, so that interrupts keep out of it.
int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                   OutputGate* gate = nullptr);

}  // namespace tessaly
