#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "base/ErrorReport.h"
#include "engine/JoinWindow.h"
#include "tests/support/InputList.h"
#include "tests/support/QtPrinting.h"

namespace tessaly::test {

/// One error report as shown.
struct ShownReport {
    QString Location;
    int Step = 0;
    QString Description;
};

/// Keeps every report instead of showing it.
class RecordingReport : public ErrorReport {
public:
    std::vector<ShownReport> Reports;
    void Report(const QString& location, int step, const QString& description) override {
        Reports.push_back({location, step, description});
    }
    std::vector<int> Steps() const {
        std::vector<int> steps;
        for (const ShownReport& r : Reports) steps.push_back(r.Step);
        return steps;
    }
};

/// A join window over an input list that logs what the run shows on it.
class RecordingJoinWindow : public JoinWindow {
public:
    RecordingJoinWindow(InputList& list, QStringList& log) : List(list), log_(log) {}

    InputList& List;
    /// Runs inside every yield, as a user's command would.
    std::function<void()> OnYield;

    int ListCount() override { return List.Count(); }
    QString ListText(int position) override { return List.TextAt(position); }
    void SetProgressValue(int value) override { log_ << QStringLiteral("progress %1").arg(value); }
    void SetProgressText(const QString& text) override { log_ << QStringLiteral("text ") + text; }
    void FileStarts(int position, const QString& path) override {
        log_ << QStringLiteral("file %1 %2").arg(position).arg(path);
    }
    void SetMousePointer(MousePointer p) override {
        log_ << QStringLiteral("pointer %1").arg(int(p));
    }
    void ShowNotice(const QString& text) override { log_ << QStringLiteral("notice ") + text; }
    void Yield() override {
        log_ << QStringLiteral("yield");
        if (OnYield) OnYield();
    }
    void FileFinished(const InputOutcome& outcome) override { Finished.push_back(outcome); }
    void RunProblem(const QString& reason) override { RunProblems << reason; }
    void RunEnded(const QString& reason, const std::vector<InputOutcome>& notJoined) override {
        EndedBecause = reason;
        LeftNotJoined = notJoined;
    }
    void RunFinished(const JoinResult& result) override { FinishedWith.push_back(result); }

    /// What the run told of the files, and of itself, apart from the log.
    std::vector<InputOutcome> Finished;
    QStringList RunProblems;
    QString EndedBecause;
    std::vector<InputOutcome> LeftNotJoined;
    std::vector<JoinResult> FinishedWith;

private:
    QStringList& log_;
};

}  // namespace tessaly::test
