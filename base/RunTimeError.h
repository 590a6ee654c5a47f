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

}  // namespace tessaly
