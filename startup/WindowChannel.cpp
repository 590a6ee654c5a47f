/*
 * Lets a second start hand its command-line files to a window that is already running, over a
 * local socket. The running window calls Listen, which takes the socket path and gathers each
 * connection's bytes until the peer disconnects. It then passes the NUL-separated paths to its
 * callback. A later start builds its paths with GivenPaths and calls HandOver, which writes them
 * and waits for the listener to close the connection. Before using an existing socket, both sides
 * check with lstat that it belongs to this user and that group and others cannot write to it.
 */
#include "startup/WindowChannel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <memory>

namespace tessaly {

namespace {

// A socket at the path that this user made and no one else may write to; false for nothing
// there or anything else.
bool IsOwnSocket(const QString& path) {
    struct stat status {};
    // lstat does not follow links, so a link at the path is not taken for a socket.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return S_ISSOCK(status.st_mode) && status.st_uid == getuid() &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool Exists(const QString& path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Each wait in HandOver (connect, write, disconnect) gets this much time on its own.
constexpr int AnswerMs = 2000;

}  // namespace

QStringList GivenPaths(const QStringList& commandLine, const QString& currentFolder) {
    const QDir current(currentFolder);
    QStringList paths;
    // mid(1) drops the first argument, the program's own name.
    for (const QString& argument : commandLine.mid(1)) {
        if (argument.isEmpty()) continue;
        // Example: with the current folder /home/u/docs, "../a.ods" becomes /home/u/a.ods.
        paths << (QDir::isAbsolutePath(argument)
                      ? argument
                      : QDir::cleanPath(current.absoluteFilePath(argument)));
    }
    return paths;
}

QString WindowChannelPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat status {};
    // The runtime folder is used only when it is a real folder (a link fails S_ISDIR under lstat),
    // owned by this user and closed to group and others; otherwise the name falls back to /tmp
    // with the user id.
    if (!runtime.isEmpty() && lstat(QFile::encodeName(runtime).constData(), &status) == 0 &&
        S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
        (status.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return runtime + QStringLiteral("/tessaly-window");
    }
    return QStringLiteral("/tmp/tessaly-window-%1").arg(getuid());
}

WindowChannel::WindowChannel(QString path) : path_(std::move(path)) {
    // Limits access to the socket file to this user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

bool WindowChannel::HandOver(const QStringList& paths) const {
    // Another user's socket would read the paths and could answer anything.
    if (!IsOwnSocket(path_)) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(AnswerMs)) return false;
    QByteArray message;
    // Ends each path with a NUL byte, which a file name cannot contain, so the listener can split
    // them without doubt.
    for (const QString& path : paths) message += QFile::encodeName(path) + '\0';
    socket.write(message);
    // A write that times out still succeeds when nothing is left queued.
    if (!socket.waitForBytesWritten(AnswerMs) && socket.bytesToWrite() > 0) return false;
    // The window says it took them by closing its end.
    socket.disconnectFromServer();
    // The disconnect may already be done at this point; otherwise waits for the listener to close
    // its end.
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(AnswerMs);
}

bool WindowChannel::Listen(std::function<void(const QStringList&)> take) {
    if (Exists(path_)) {
        // Left by a window that ended, since none answered; anything else is not ours to
        // remove.
        if (!IsOwnSocket(path_)) return false;
        // Removes the stale socket file so that listen can bind the same path.
        QLocalServer::removeServer(path_);
    }
    if (!server_.listen(path_)) return false;
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this, take] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            // Shared so that the readyRead and disconnected handlers of one connection add to the
            // same buffer.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket,
                             [socket, received] { *received += socket->readAll(); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, received, take] {
                *received += socket->readAll();
                QStringList paths;
                for (const QByteArray& path : received->split('\0')) {
                    // Drops empty pieces, such as the one after the final NUL.
                    if (!path.isEmpty()) paths << QFile::decodeName(path);
                }
                // Deferred, since the socket is still emitting the signal being handled.
                socket->deleteLater();
                take(paths);
            });
        }
    });
    return true;
}

}  // namespace tessaly
