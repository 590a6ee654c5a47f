#pragma once

// One window per user: a second start ("Open with" while Tessaly runs) hands its files to the
// window that runs, over a local socket only this user may reach, and ends.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tessaly {

/// The files a start is given on its command line, as full paths: a relative one written out
/// from `currentFolder` as the shell reads it, without "./" and "../"; a full one untouched;
/// an empty argument, which would name the current folder, left out.
QStringList GivenPaths(const QStringList& commandLine, const QString& currentFolder);

/// Where this user's window listens: in the user's private runtime folder when there is one,
/// else a name of the user's own in /tmp.
QString WindowChannelPath();

class WindowChannel : public QObject {
public:
    explicit WindowChannel(QString path = WindowChannelPath());

    /// Hands the paths to the window that listens, if one does and the socket is this user's
    /// own; true when it took them.
    bool HandOver(const QStringList& paths) const;

    /// Listens for the paths later starts hand over, giving each start's paths to `take`. A
    /// socket left by a window that ended is replaced; one that is not this user's own, or
    /// anything else at the path, is left alone and nothing is listened for. True when
    /// listening.
    bool Listen(std::function<void(const QStringList&)> take);

private:
    QString path_;
    QLocalServer server_;
};

}  // namespace tessaly
