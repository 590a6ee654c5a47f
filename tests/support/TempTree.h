#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tessaly::test {

/// Files, folders, links and pipes on the real disk below a temporary folder, which goes with
/// the tree. Paths are given relative to the root; folders with a trailing "/".
class TempTree {
public:
    TempTree() { EXPECT_TRUE(dir_.isValid()); }
    explicit TempTree(const QStringList& entries) : TempTree() { Add(entries); }

    QString Root() const { return dir_.path(); }
    QString Path(const QString& relative) const { return Root() + QLatin1Char('/') + relative; }
    QStringList Paths(const QStringList& relatives) const {
        QStringList paths;
        for (const QString& relative : relatives) paths << Path(relative);
        return paths;
    }

    /// Makes empty files, and folders, each with the folders it stands in.
    void Add(const QStringList& entries) const {
        for (const QString& relative : entries) {
            const QString path = Path(relative);
            if (relative.endsWith(QLatin1Char('/'))) {
                ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
            } else {
                MakeParent(relative);
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
            }
        }
    }
    /// A symbolic link to `target`: an absolute path, or one relative to the link's folder.
    void Link(const QString& relative, const QString& target) const {
        MakeParent(relative);
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), Native(relative).constData()), 0)
            << relative.toStdString();
    }
    /// A named pipe, which blocks whoever opens it to read until someone writes.
    void Fifo(const QString& relative) const {
        MakeParent(relative);
        ASSERT_EQ(mkfifo(Native(relative).constData(), 0644), 0) << relative.toStdString();
    }
    void Mode(const QString& relative, mode_t mode) const {
        ASSERT_EQ(chmod(Native(relative).constData(), mode), 0) << relative.toStdString();
    }

private:
    QByteArray Native(const QString& relative) const { return QFile::encodeName(Path(relative)); }
    void MakeParent(const QString& relative) const {
        QDir().mkpath(QFileInfo(Path(relative)).path());
    }

    QTemporaryDir dir_;
};

}  // namespace tessaly::test
