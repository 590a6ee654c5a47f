#pragma once

#include <QStringList>
#include <QTextStream>

namespace tessaly {

/// Runs tessaly-join with its command line (the program's name first); returns its exit code.
int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace tessaly
