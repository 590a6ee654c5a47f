#pragma once

#include <QTextStream>

#include "base/ErrorReport.h"

namespace tessaly {

/// A failing step is not what a benchmark measures, but it changes what is measured: the
/// first few reports are shown, so that a fast run can be told apart from one that skipped its
/// work, and all are counted.
class CountingReport : public ErrorReport {
public:
    explicit CountingReport(QTextStream& shown) : shown_(shown) {}

    void Report(const QString& location, int step, const QString& description) override {
        if (++count_ <= 3) {
            shown_ << "  failure " << location << "at step " << step << ": " << description << "\n";
        }
        shown_.flush();
    }
    int Count() const { return count_; }

private:
    QTextStream& shown_;
    int count_ = 0;
};

}  // namespace tessaly
