#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <utility>

#include "FileSystem.h"

namespace tessaly::test {

/// A file system in memory, for attribute values and failures that a Linux disk cannot show.
/// Paths use "/"; repeated and trailing separators are ignored, as POSIX does. Folders list
/// their entries in the order they were added.
class FakeFileSystem : public FileSystem {
public:
    /// The reads that can be made to fail.
    enum class Read { Attributes, IsRootFolder, SubFolderNames, FileNames };

    FakeFileSystem() { entries_[QStringLiteral("/")] = {FileAttribute::Folder, true, {}}; }

    /// Adds files, and folders given with a trailing "/"; missing parents become plain folders.
    void Add(const QStringList& paths) {
        for (const QString& path : paths) {
            const bool folder = path.endsWith(QLatin1Char('/'));
            AddEntry(Key(path), folder ? FileAttribute::Folder : FileAttribute::Archive, folder);
        }
    }
    void SetAttributes(const QString& path, int attributes) { At(path).Attributes = attributes; }
    /// Makes one read of one path fail with a failure number.
    void Fail(Read read, const QString& path, int number) { failures_[{read, Key(path)}] = number; }

    int Attributes(const QString& path) override {
        Check(Read::Attributes, path);
        return At(path).Attributes;
    }
    bool IsRootFolder(const QString& path) override {
        Check(Read::IsRootFolder, path);
        return Key(path) == QLatin1String("/");
    }
    QStringList SubFolderNames(const QString& folder) override {
        Check(Read::SubFolderNames, folder);
        return Children(folder, true);
    }
    QList<ListedFile> FileNames(const QString& folder) override {
        Check(Read::FileNames, folder);
        QList<ListedFile> files;
        for (const QString& name : Children(folder, false)) files.push_back({name, true});
        return files;
    }
    bool FileIsPresent(const QString& path) override {
        const auto found = entries_.find(Key(path));
        return found != entries_.end() && !found->second.IsFolder;
    }
    std::optional<int> PresentFileAttributes(const QString& path) override {
        if (!FileIsPresent(path)) return std::nullopt;
        return Attributes(path);
    }

private:
    struct Entry {
        int Attributes;
        bool IsFolder;
        QStringList Children;
    };

    static QString Key(const QString& path) {
        QString key;
        for (const QChar c : path) {
            if (c != QLatin1Char('/') || !key.endsWith(QLatin1Char('/'))) key += c;
        }
        if (key.size() > 1 && key.endsWith(QLatin1Char('/'))) key.chop(1);
        return key;
    }
    static QString Parent(const QString& key) {
        const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
        return slash == 0 ? QStringLiteral("/") : key.left(slash);
    }

    void AddEntry(const QString& key, int attributes, bool folder) {
        if (entries_.count(key) != 0) return;
        const QString parent = Parent(key);
        AddEntry(parent, FileAttribute::Folder, true);
        entries_[parent].Children << key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
        entries_[key] = {attributes, folder, {}};
    }
    Entry& At(const QString& path) {
        const auto found = entries_.find(Key(path));
        if (found == entries_.end()) {
            throw FileSystemError(PathNotFound, QStringLiteral("Path not found: ") + path);
        }
        return found->second;
    }
    QStringList Children(const QString& folder, bool folders) {
        const Entry& entry = At(folder);
        if (!entry.IsFolder) throw FileSystemError(PathNotFound, QStringLiteral("Path not found"));
        QStringList names;
        const QString prefix = Key(folder) == QLatin1String("/") ? QString() : Key(folder);
        for (const QString& name : entry.Children) {
            if (entries_[prefix + QLatin1Char('/') + name].IsFolder == folders) names << name;
        }
        return names;
    }
    void Check(Read read, const QString& path) const {
        const auto found = failures_.find({read, Key(path)});
        if (found != failures_.end()) {
            throw FileSystemError(found->second,
                                  QStringLiteral("Failure %1 on %2").arg(found->second).arg(path));
        }
    }

    std::map<QString, Entry> entries_;
    std::map<std::pair<Read, QString>, int> failures_;
};

}  // namespace tessaly::test
