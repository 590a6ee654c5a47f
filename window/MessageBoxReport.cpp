/*
 * Shows error reports as modal warning boxes. `MakeBox` builds a box, and `Report` fills it with
 * the report text and runs it.
 */
#include "window/MessageBoxReport.h"

#include <QMessageBox>

#include "base/Contact.h"

namespace tessaly {

std::unique_ptr<QMessageBox> MessageBoxReport::MakeBox(const QString& reportText, QWidget* owner) {
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Warning, ErrorReportTitle,
                                      WithDisplayLineBreaks(reportText), QMessageBox::Ok, owner);
    // Plain text, so nothing in the report is taken as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void MessageBoxReport::Report(const QString& location, int step, const QString& description) {
    MakeBox(BuildReportText(description, location, step, SupportEmailAddress), owner_)->exec();
}

}  // namespace tessaly
