#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "uno/SuiteSettings.h"

namespace tessaly {

/// The profile of tessaly-join's private suite. It is kept between runs so that later runs
/// start fast; two runs at once cannot share one profile, so the second one gets a fresh
/// temporary profile of its own, removed with this object.
class PrivateProfile {
public:
    PrivateProfile();
    ~PrivateProfile();
    PrivateProfile(const PrivateProfile&) = delete;
    PrivateProfile& operator=(const PrivateProfile&) = delete;

    const QString& Folder() const { return folder_; }
    bool Kept() const { return !temporary_; }

private:
    int lockFd_ = -1;
    QString folder_;
    std::unique_ptr<QTemporaryDir> temporary_;
};

/// The suite a run uses: the user's own (`visible`), or a private headless one on a profile of
/// ours, which `profile` holds for as long as the suite runs, with the sheet mover that comes
/// with the program.
SuiteSettings SuiteFor(bool visible, std::unique_ptr<PrivateProfile>& profile);

}  // namespace tessaly
