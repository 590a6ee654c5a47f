#pragma once

#include <QString>
#include <memory>

#include "base/ErrorReport.h"

class QMessageBox;
class QWidget;

namespace tessaly {

/// The error report as the desktop shows it: a modal box with the warning icon.
class MessageBoxReport : public ErrorReport {
public:
    explicit MessageBoxReport(QWidget* owner = nullptr) : owner_(owner) {}
    /// Boxes are owned by the window once it exists.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    void Report(const QString& location, int step, const QString& description) override;

    /// The box for one report, not yet shown.
    static std::unique_ptr<QMessageBox> MakeBox(const QString& reportText, QWidget* owner);

private:
    QWidget* owner_;
};

}  // namespace tessaly
