/*
 * Derives the short reason text of a failure, to be shown beside the file it concerns.
 */
#include "base/RunTimeError.h"

#include <QRegularExpression>

namespace tessaly {

QString ReasonText(const QString& description) {
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*(?:\\r\\n|\\r|\\n)\\s*"));
    QString reason = QString(description).replace(lineBreaks, QStringLiteral(" ")).trimmed();
    static const QRegularExpression plainFirstWord(QStringLiteral("^[A-Z][a-z]*(?![\\w])"));
    // The word must end before any other letter, digit or underscore, so "Permission" matches but
    // "LibreOffice" and "URL" do not.
    if (plainFirstWord.match(reason).hasMatch()) reason[0] = reason.at(0).toLower();
    return reason;
}

QString ReasonOf(const RunTimeError& error) {
    if (const auto* file = dynamic_cast<const FileError*>(&error)) return file->Reason();
    return ReasonText(error.Description());
}

}  // namespace tessaly
