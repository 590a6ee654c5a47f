/*
 * Names, locates and vets the local sockets through which the office suite is reached. A pipe name
 * is either fixed per user or a prefix plus a random tail, and SuitePipePath turns a name into the
 * socket's path. CheckSuitePipe refuses a socket there that another user owns or could write to,
 * wording the refusal with OwnerText and WritableByOthers. SocketPathsOfGroup finds, through
 * /proc, the named sockets that one process group holds open. User and group names come from the
 * reentrant database lookups.
 */
#include "uno/SuitePipe.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/OfficeSuite.h"

namespace tessaly {

namespace {

// The name an id has in the user or the group database; empty when it has none.
template <typename Entry, typename Id>
QString NameIn(int (*lookUp)(Id, Entry*, char*, size_t, Entry**), Id id, char* Entry::*name) {
    // 16384 bytes is the scratch space for the entry's strings; an entry that needs more makes the
    // lookup fail, and the name then comes back empty, as for an unknown id.
    std::vector<char> buffer(16384);
    Entry entry{};
    Entry* found = nullptr;
    // Both tests are needed: the lookup returns zero with a null `found` when the id simply has no
    // entry.
    if (lookUp(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return QString::fromLocal8Bit(found->*name);
    }
    return {};
}

QString UserName(uid_t uid) { return NameIn(getpwuid_r, uid, &passwd::pw_name); }

QString GroupName(gid_t gid) { return NameIn(getgrgid_r, gid, &group::gr_name); }

}  // namespace

// Falls back to the bare uid when the user database has no name for it, so the message always
// identifies the owner.
QString OwnerText(uid_t uid) {
    const QString name = UserName(uid);
    return name.isEmpty() ? QStringLiteral("the user with uid %1").arg(uid)
                          : QStringLiteral("the user %1 (uid %2)").arg(name).arg(uid);
}

QString WritableByOthers(const struct stat& status) {
    // Masking with 07777 drops the file-type bits, so a socket with st_mode 0140775 prints as
    // "0775".
    const QString mode = QStringLiteral("%1").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    if (status.st_mode & S_IWOTH)
        return QStringLiteral("can be written by every user (mode %1)").arg(mode);
    // A group write bit is tolerated only when the group's name equals the current user's name:
    // mode 0770 with such a group gives an empty result, while the same mode with any other group
    // gives the message.
    if ((status.st_mode & S_IWGRP) && GroupName(status.st_gid) != UserName(getuid())) {
        return QStringLiteral("can be written by the group %1 (mode %2)")
            .arg(GroupName(status.st_gid), mode);
    }
    return {};
}

// The same for every run of one user, so each run finds the suite an earlier run left: uid 1000
// gives "tessaly-1000".
QString UserSuitePipeName() { return QStringLiteral("tessaly-%1").arg(getuid()); }

QString PrivatePipeName(const QString& prefix) {
    // 64 bits from the system generator, printed as 16 hex digits with zero padding: a tail of 255
    // gives "<prefix>-00000000000000ff".
    const quint64 tail = QRandomGenerator::system()->generate64();
    return prefix + QStringLiteral("-%1").arg(tail, 16, 16, QLatin1Char('0'));
}

QString SuitePipePath(const QString& pipeName) {
    // Where the suite's runtime puts its pipes: /tmp, or /var/tmp when /tmp is not writable.
    const char* folder = access("/tmp", W_OK) == 0 ? "/tmp" : "/var/tmp";
    // For uid 1000 and the name "tessaly-1000" this yields "/tmp/OSL_PIPE_1000_tessaly-1000".
    return QStringLiteral("%1/OSL_PIPE_%2_%3")
        .arg(QLatin1String(folder))
        .arg(getuid())
        .arg(pipeName);
}

std::optional<PipeFile> CheckSuitePipe(const QString& path) {
    struct stat status {};
    // lstat rather than stat, so a symbolic link at the path is judged as itself and fails the
    // socket test instead of being followed.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // Nothing at the path is the one failure that is not an error; every other lstat failure
        // throws with the system's reason.
        if (errno == ENOENT) return std::nullopt;
        throw SuiteLostError(
            QStringLiteral("LibreOffice's pipe %1 cannot be checked (%2), so it was not used")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const QString refused = QStringLiteral(
        "LibreOffice's pipe %1 %2; it was not used, since whoever made it could read and answer "
        "everything sent to it. Remove it, or ask its owner to.");
    // The checks run owner, then type, then write bits, and the first that fails throws.
    if (status.st_uid != getuid()) {
        throw SuiteLostError(refused.arg(
            path, QStringLiteral("belongs to %1, not to you").arg(OwnerText(status.st_uid))));
    }
    if (!S_ISSOCK(status.st_mode)) {
        throw SuiteLostError(refused.arg(path, QStringLiteral("is not a socket")));
    }
    if (const QString writable = WritableByOthers(status); !writable.isEmpty())
        throw SuiteLostError(refused.arg(path, writable));
    // Device and inode pin down the very socket that passed the checks.
    return PipeFile{status.st_dev, status.st_ino};
}

QStringList SocketPathsOfGroup(pid_t group) {
    QSet<QByteArray> inodes;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        QFile stat(folder + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The name field may hold spaces and brackets; the fields after it do not.
        const QByteArray line = stat.readAll();
        // Skipping past the last ")" and its space leaves fields[0] as the state, fields[1] as the
        // parent pid and fields[2] as the process group; folders that are not processes have no
        // stat file and were skipped above, as is a process that exits during the scan.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[2].toInt() != group) continue;
        QDirIterator descriptors(folder + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (descriptors.hasNext()) {
            // A socket shows as "socket:[inode]", the inode /proc/net/unix lists it under.
            char target[64] = {};
            // readlink does not add a terminator and returns -1 for a descriptor that closed
            // meanwhile, so the length is taken from n and a failure leaves the text empty.
            const ssize_t n = readlink(QFile::encodeName(descriptors.next()).constData(), target,
                                       sizeof(target) - 1);
            const QByteArray text(target, n > 0 ? int(n) : 0);
            // "socket:[12345]" loses its first 8 characters and its last one, leaving the inode
            // "12345".
            if (text.startsWith("socket:[") && text.endsWith(']')) inodes << text.mid(8).chopped(1);
        }
    }
    QStringList paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    // Without the table no inode can be matched to a path, so the result is empty even if sockets
    // were found.
    if (!table.open(QIODevice::ReadOnly)) return paths;
    table.readLine();  // the heading
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // Columns are Num, RefCount, Protocol, Flags, Type, St, Inode and Path; unnamed sockets
        // have no eighth field, and abstract names begin with "@", so only file-system sockets
        // pass.
        if (fields.size() >= 8 && inodes.contains(fields[6]) && fields[7].startsWith('/')) {
            const QString path = QFile::decodeName(fields[7]);
            // A socket may appear once per holder or listing line; each path is kept once.
            if (!paths.contains(path)) paths << path;
        }
    }
    return paths;
}

}  // namespace tessaly
