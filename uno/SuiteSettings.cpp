/*
 * Picks the suite's start program: the first path, in the order given, that names an executable
 * file, trying the build-time program folder first and then "soffice" and "libreoffice" on the
 * search path; empty when none qualifies.
 */
#include "uno/SuiteSettings.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace tessaly {

QString FindSoffice() {
    const QStringList candidates = {
        QStringLiteral(TESSALY_LO_PROGRAM_DIR "/soffice"),
        QStandardPaths::findExecutable(QStringLiteral("soffice")),
        QStandardPaths::findExecutable(QStringLiteral("libreoffice")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!candidate.isEmpty() && info.isFile() && info.isExecutable()) return candidate;
    }
    return {};
}

}  // namespace tessaly
