#pragma once

#include <QString>
#include <stdexcept>

namespace tessaly {

/// A failure of an operation, carried up to the guarded step that called it. The text is
/// what the user reads in the error report, so it must make sense on its own.
class RunTimeError : public std::runtime_error {
public:
    explicit RunTimeError(const QString& description)
        : std::runtime_error(description.toStdString()), description_(description) {}
    const QString& Description() const { return description_; }

private:
    QString description_;
};

/// A failure about one file, told two ways: in full, naming the file, as the error report
/// shows it ("Could not open /data/a.ods: it is protected by a password"), and as the reason
/// alone, for a list that shows the file beside it ("it is protected by a password").
class FileError : public RunTimeError {
public:
    FileError(const QString& description, const QString& reason)
        : RunTimeError(description), reason_(reason) {}
    const QString& Reason() const { return reason_; }

private:
    QString reason_;
};

/// A description as the reason that follows a file's path and a colon: on one line, its first
/// word in lower case when that is a plain word ("Permission denied" becomes "permission
/// denied"; "LibreOffice" and "URL" stay as they are).
QString ReasonText(const QString& description);

/// The reason of a failure without the path of the file it is about: a FileError's own, or its
/// description as a reason.
QString ReasonOf(const RunTimeError& error);

}  // namespace tessaly
