#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "base/RunTimeError.h"

namespace tessaly {

/// The title of the error report's box.
inline const QString ErrorReportTitle = QStringLiteral("Application Error");

/// The report's text: description, CR LF, location, "at line ", the step number, CR CR, and
/// the request to mail a screenshot to the support address.
QString BuildReportText(const QString& description, const QString& location, int step,
                        const QString& supportAddress);

/// The text with each CR LF, lone CR or lone LF turned into one "\n", for showing it.
QString WithDisplayLineBreaks(const QString& text);

/// Shows one failure to the user; returns when the user has acknowledged it.
class ErrorReport {
public:
    virtual ~ErrorReport() = default;
    virtual void Report(const QString& location, int step, const QString& description) = 0;
};

/// The text that describes the exception being handled, for use inside a catch block.
QString DescribeCurrentException();

/// Runs the numbered steps of one reporting procedure. A step that throws is reported with its
/// number and the procedure goes on with its next step; whatever the step had called is
/// abandoned with it.
class GuardedSteps {
public:
    GuardedSteps(ErrorReport& report, QString location)
        : report_(report), location_(std::move(location)) {}

    /// Runs one step; true when it finished without a failure.
    template <typename Action>
    bool Step(int number, Action&& action) {
        try {
            std::forward<Action>(action)();
            return true;
        } catch (...) {
            Fail(number);
            return false;
        }
    }

    /// Evaluates the test of a conditional. A test that fails is reported and counts as
    /// passed, so the step it guards runs next.
    template <typename Condition>
    bool Test(int number, Condition&& test) {
        try {
            return std::forward<Condition>(test)();
        } catch (...) {
            Fail(number);
            return true;
        }
    }

    /// Reports a failure of a step that goes on: part of its work could not be done.
    void Report(int number, const QString& description);

    /// How many failures this procedure has reported so far.
    int Failures() const { return failures_; }

private:
    void Fail(int number);

    ErrorReport& report_;
    QString location_;
    int failures_ = 0;
};

}  // namespace tessaly
