/*
 * Builds the error report's text and reshapes it for display, names the exception being handled,
 * and lets GuardedSteps count each failure before passing it, with the procedure's location, to
 * the ErrorReport.
 */
#include "base/ErrorReport.h"

#include <new>
#include <typeinfo>

namespace tessaly {

QString BuildReportText(const QString& description, const QString& location, int step,
                        const QString& supportAddress) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(step) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + supportAddress;
}

QString WithDisplayLineBreaks(const QString& text) {
    QString shown = text;
    // CR LF is replaced first; otherwise its CR and its LF would each become a line break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString DescribeCurrentException() {
    try {
        // Rethrows the exception being handled. RunTimeError derives from std::exception, so it
        // must be caught first.
        throw;
    } catch (const RunTimeError& e) {
        return e.Description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected failure");
    }
}

void GuardedSteps::Fail(int number) { Report(number, DescribeCurrentException()); }

void GuardedSteps::Report(int number, const QString& description) {
    ++failures_;
    report_.Report(location_, number, description);
}

}  // namespace tessaly
