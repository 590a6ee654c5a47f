/*
 * Picks the suite a join run talks to: the user's visible one, or a private headless one. The
 * private suite's profile is either the cached folder, held through an exclusive lock on a file in
 * the cache, or a temporary folder when that lock is taken or the cache folder cannot be made.
 * SuiteFor builds the profile first, then copies its folder and kept flag into the settings.
 */
#include "tools/tessaly-join/PrivateSuite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "uno/UnoSession.h"

namespace tessaly {

PrivateProfile::PrivateProfile() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/tessaly");
    if (QDir().mkpath(cache)) {
        const QByteArray lockPath = QFile::encodeName(cache + QStringLiteral("/profile.lock"));
        lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // LOCK_NB makes a second run fall through to a temporary profile at once instead of
        // waiting. The lock lasts while lockFd_ stays open, until the destructor closes it.
        if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
            folder_ = cache + QStringLiteral("/libreoffice-profile");
            return;
        }
    }
    temporary_ = std::make_unique<QTemporaryDir>();
    folder_ = temporary_->path();
}

PrivateProfile::~PrivateProfile() {
    // Closing the descriptor releases the flock, so the next run can take the cached profile.
    if (lockFd_ >= 0) ::close(lockFd_);
}

namespace {

// The sheet mover library that comes with the program: beside it, as in the build tree, or
// where it is installed (lib/tessaly beside the program's bin folder); empty when neither.
QString SheetMoverLibrary() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("tessaly-sheet-mover.so");
    for (const QString& candidate :
         {folder + QLatin1Char('/') + name,
          QDir::cleanPath(folder + QStringLiteral("/" TESSALY_MOVER_FROM_PROGRAM "/") + name)}) {
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

}  // namespace

SuiteSettings SuiteFor(bool visible, std::unique_ptr<PrivateProfile>& profile) {
    SuiteSettings settings;
    if (visible) {
        settings.SuiteMode = SuiteSettings::Mode::UserSuite;
        settings.PipeName = UserSuitePipeName();
        return settings;
    }
    profile = std::make_unique<PrivateProfile>();
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    // The user id and process id give each run a pipe name of its own, even for two runs by one
    // user at once.
    settings.PipeName =
        PrivatePipeName(QStringLiteral("tessaly-join-%1-%2").arg(getuid()).arg(getpid()));
    settings.ProfileFolder = profile->Folder();
    settings.ProfileKept = profile->Kept();
    settings.SheetMoverLibrary = SheetMoverLibrary();
    return settings;
}

}  // namespace tessaly
