#include "JoinRun.h"

#include <cmath>
#include <limits>

#include "FileUrl.h"
#include "SheetAppender.h"

namespace tessaly {

void RemoveSheet(OfficeSuite& suite, const SuiteRef& document, const QString& sheetName) {
    try {
        suite.removeByName(suite.Sheets(document), sheetName);
    } catch (...) {
        // A new document may not have that sheet; nothing to tell the user.
    }
}

int ProgressValue(int i, int count) {
    if (count == 0) throw RunTimeError(QStringLiteral("Division by zero"));
    const double value = std::floor(double(i) / double(count) * 100.0);
    if (value < double(std::numeric_limits<int>::min()) || value > double(std::numeric_limits<int>::max())) {
        throw RunTimeError(QStringLiteral("Overflow: progress %1 of %2").arg(i).arg(count));
    }
    return int(value);
}

JoinRun::JoinRun(OfficeSuite& suite, JoinWindow& window, ErrorReport& report, JoinOptions options)
    : suite_(suite), window_(window), report_(report), options_(options) {}

JoinResult JoinRun::Run() {
    JoinResult result;
    // 100
    if (joinRunning_) return result;
    result.Ran = true;

    // 102
    joinRunning_ = true;
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{joinRunning_};

    GuardedSteps steps(report_, Location::PushButton2Click);
    SheetAppender appender(suite_, [this] { window_.Yield(); }, options_.HiddenDocuments);
    SuiteRef serviceManager, desktop, targetDocument, targetDispatcher, targetFrame;

    steps.Step(104, [&] { serviceManager = suite_.CreateServiceManager(); });
    steps.Step(106, [&] {
        desktop = suite_.createInstance(serviceManager, QStringLiteral("com.sun.star.frame.Desktop"));
    });
    steps.Step(108, [&] {
        targetDocument = suite_.loadComponentFromURL(
            desktop, QStringLiteral("private:factory/scalc"), QStringLiteral("_blank"), 0,
            {MakePropertyValue(suite_, QStringLiteral("Hidden"), options_.HiddenDocuments)});
    });
    steps.Step(110, [&] {
        targetDispatcher = suite_.createInstance(serviceManager,
                                                 QStringLiteral("com.sun.star.frame.DispatchHelper"));
    });
    steps.Step(112, [&] { targetFrame = suite_.getFrame(suite_.getCurrentController(targetDocument)); });

    if (steps.Test(114, [&] { return window_.ListCount() >= 1; })) {
        int end = 0;
        steps.Step(116, [&] { end = window_.ListCount(); });
        QString currentPath;
        for (int i = 1; i <= end; ++i) {
            steps.Step(118, [&] { currentPath = window_.ListText(i); });
            // The count is read again: the list may have changed during the last yield.
            steps.Step(120, [&] { window_.SetProgressValue(ProgressValue(i, window_.ListCount())); });
            steps.Step(122, [&] {
                window_.SetProgressText(QStringLiteral("Processing: ") + FileNameFromPath(currentPath));
            });
            steps.Step(124, [&] { window_.Yield(); });
            steps.Step(126, [&] { window_.SetMousePointer(MousePointer::Wait); });
            steps.Step(128, [&] { appender.AppendCalcFile(targetFrame, targetDispatcher, currentPath); });
        }
        steps.Step(132, [&] { RemoveSheet(suite_, targetDocument, QStringLiteral("Sheet2")); });
        steps.Step(134, [&] { RemoveSheet(suite_, targetDocument, QStringLiteral("Sheet3")); });
        steps.Step(136, [&] { window_.SetMousePointer(MousePointer::Default); });
        steps.Step(138, [&] { window_.SetProgressValue(0); });
        steps.Step(140, [&] { window_.SetProgressText(QStringLiteral("Progress Bar")); });
        steps.Step(142, [&] { window_.ShowNotice(QStringLiteral("Done.")); });
    } else {
        steps.Step(144, [&] { window_.ShowNotice(QStringLiteral("No files added.")); });
    }

    // 146: the flag clears as the run ends.
    result.TargetDocument = targetDocument;
    result.Failures = steps.Failures();
    return result;
}

}  // namespace tessaly
