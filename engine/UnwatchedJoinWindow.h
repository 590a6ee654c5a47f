#pragma once

#include <QString>
#include <QStringList>
#include <utility>

#include "engine/JoinWindow.h"

namespace tessaly {

/// The join window of a run that nobody watches: its list never changes, and nothing is shown.
/// A program that shows some of it overrides what it shows.
class UnwatchedJoinWindow : public JoinWindow {
public:
    explicit UnwatchedJoinWindow(QStringList files) : files_(std::move(files)) {}

    int ListCount() override { return int(files_.size()); }
    QString ListText(int position) override;
    void SetProgressValue(int /*value*/) override {}
    void SetProgressText(const QString& /*text*/) override {}
    void SetMousePointer(MousePointer /*pointer*/) override {}
    void ShowNotice(const QString& /*text*/) override {}
    void Yield() override {}

private:
    QStringList files_;
};

}  // namespace tessaly
