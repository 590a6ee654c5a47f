#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "scan/FileSystem.h"

namespace tessaly::test {

/// A file system in memory, for attribute values and failures that a Linux disk cannot show.
/// Paths use "/"; repeated and trailing separators are ignored, as POSIX does. Folders list
/// their entries in the order they were added. Links lead to folders given by absolute paths
/// and are followed everywhere but in the attributes of the link itself; every folder has an
/// identity of its own, which a link shares with its target.
class FakeFileSystem : public FileSystem {
public:
    /// The reads that can be made to fail.
    enum class Read { Attributes, IsRootFolder, SubFolderNames, FileNames };

    FakeFileSystem() { entries_[QStringLiteral("/")] = {FileAttribute::Folder, true, {}, {}, 0}; }

    /// Adds files, and folders given with a trailing "/"; missing parents become plain folders.
    void Add(const QStringList& paths) {
        for (const QString& path : paths) {
            const bool folder = path.endsWith(QLatin1Char('/'));
            AddEntry(Key(path), folder ? FileAttribute::Folder : FileAttribute::Archive, folder);
        }
    }
    /// Adds a link to a folder (as a folder link, attributes 1040); nothing is added below it.
    void Link(const QString& path, const QString& target) {
        AddEntry(Key(path), FileAttribute::Link | FileAttribute::Folder, true);
        entries_[Key(path)].Target = Key(target);
    }
    void SetAttributes(const QString& path, int attributes) {
        At(path, false).Attributes = attributes;
    }
    /// Makes the identity of the folder a path leads to unreadable, by any path.
    void HideIdentity(const QString& folder) { hiddenIdentities_.insert(Resolve(Key(folder))); }
    /// Makes one read of one path fail with a failure number.
    void Fail(Read read, const QString& path, int number) { failures_[{read, Key(path)}] = number; }
    /// Makes one read of one path throw a programming error rather than a failure of the disk.
    void Break(Read read, const QString& path) { broken_.insert({read, Key(path)}); }

    int Attributes(const QString& path) override {
        Check(Read::Attributes, path);
        return At(path, false).Attributes;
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
    std::optional<int> PresentFileAttributes(const QString& path) override {
        const auto found = entries_.find(Resolve(Key(path)));
        if (found == entries_.end() || found->second.IsFolder) return std::nullopt;
        return Attributes(path);
    }
    std::optional<QString> RealPath(const QString& path) override {
        try {
            const QString key = Resolve(Key(path));
            if (entries_.count(key) != 0) return key;
        } catch (const FileSystemError&) {
        }
        return std::nullopt;
    }
    std::optional<FolderIdentity> Identity(const QString& folder) override {
        QString key;
        try {
            key = Resolve(Key(folder));
        } catch (const FileSystemError&) {
            return std::nullopt;
        }
        const auto found = entries_.find(key);
        if (found == entries_.end() || !found->second.IsFolder ||
            hiddenIdentities_.count(key) != 0) {
            return std::nullopt;
        }
        return FolderIdentity{1, found->second.Number};
    }

private:
    struct Entry {
        int Attributes;
        bool IsFolder;
        QStringList Children;
        /// The key of the folder a link leads to; empty for all else.
        QString Target;
        /// The inode number of its identity.
        quint64 Number;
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
        entries_[key] = {attributes, folder, {}, {}, entries_.size()};
    }
    // The key a path leads to with the links on its way followed, its last part too when
    // `followLast` is set.
    QString Resolve(const QString& key, bool followLast = true, int depth = 0) const {
        // A ring of links never resolves; the system gives up after as many.
        if (depth > 40) throw FileSystemError(40, QStringLiteral("Too many links: ") + key);
        QString resolved;
        const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            resolved += QLatin1Char('/') + parts[i];
            const auto found = entries_.find(resolved);
            if (found != entries_.end() && !found->second.Target.isEmpty() &&
                (followLast || i + 1 < parts.size())) {
                resolved = Resolve(found->second.Target, true, depth + 1);
                if (resolved == QLatin1String("/")) resolved.clear();
            }
        }
        return resolved.isEmpty() ? QStringLiteral("/") : resolved;
    }
    Entry& At(const QString& path, bool followLast = true) {
        const auto found = entries_.find(Resolve(Key(path), followLast));
        if (found == entries_.end()) {
            throw FileSystemError(PathNotFound, QStringLiteral("Path not found: ") + path);
        }
        return found->second;
    }
    QStringList Children(const QString& folder, bool folders) {
        const Entry& entry = At(folder);
        if (!entry.IsFolder) throw FileSystemError(PathNotFound, QStringLiteral("Path not found"));
        QStringList names;
        const QString resolved = Resolve(Key(folder));
        const QString prefix = resolved == QLatin1String("/") ? QString() : resolved;
        for (const QString& name : entry.Children) {
            if (entries_[prefix + QLatin1Char('/') + name].IsFolder == folders) names << name;
        }
        return names;
    }
    void Check(Read read, const QString& path) const {
        if (broken_.count({read, Key(path)}) != 0) throw std::logic_error("broken read");
        const auto found = failures_.find({read, Key(path)});
        if (found != failures_.end()) {
            throw FileSystemError(found->second,
                                  QStringLiteral("Failure %1 on %2").arg(found->second).arg(path));
        }
    }

    std::map<QString, Entry> entries_;
    std::map<std::pair<Read, QString>, int> failures_;
    std::set<std::pair<Read, QString>> broken_;
    std::set<QString> hiddenIdentities_;
};

}  // namespace tessaly::test
