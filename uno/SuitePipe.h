#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <optional>

namespace tessaly {

/// The pipe name the desktop program uses for the user's suite.
QString UserSuitePipeName();

/// A pipe name for a private suite: the prefix and a random tail nobody can predict.
QString PrivatePipeName(const QString& prefix);

/// The identity of the suite's pipe in the file system.
struct PipeFile {
    dev_t Device = 0;
    ino_t Inode = 0;
};

/// Where the suite's pipe of this name is: /tmp/OSL_PIPE_<uid>_<name>.
QString SuitePipePath(const QString& pipeName);

/// The pipe at `path` when it may be connected to: a socket of this user's that no other user
/// can write to (a group write bit only for the user's private group, named as the user).
/// Empty when there is nothing there. Throws SuiteLostError, naming the path and its owner,
/// for anything else.
std::optional<PipeFile> CheckSuitePipe(const QString& path);

/// "the user NAME (uid N)", or "the user with uid N" for a user without a name.
QString OwnerText(uid_t uid);

/// How a file or folder can be written by other users than its owner: "can be written by every
/// user (mode 0666)", or by a group other than the user's private group (named as the user);
/// empty when it cannot.
QString WritableByOthers(const struct stat& status);

/// The paths of the sockets that the processes of one process group hold open: a suite's pipes.
QStringList SocketPathsOfGroup(pid_t group);

}  // namespace tessaly
