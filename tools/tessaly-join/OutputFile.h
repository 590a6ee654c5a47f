#pragma once

#include <sys/types.h>

#include <QString>

namespace tessaly {

/// The export filter for an output file name, chosen by its extension; empty when unknown.
struct ExportFormat {
    QString FilterName;
    QString FilterOptions;
};
ExportFormat ExportFormatFor(const QString& outputPath);

/// A new file of ours beside a target file, named ".NAME.XXXXXX.EXT" with a random part, so
/// that nobody can plant anything under its name beforehand; open for writing, mode 0600.
/// Removed when destroyed, but only while its name still holds the file we created.
class FileBeside {
public:
    /// Throws RunTimeError when no file can be created in the target's folder.
    explicit FileBeside(const QString& target);
    ~FileBeside();
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    /// The open descriptor of our file.
    int Descriptor() const { return fd_; }
    /// Where our file was created.
    const QString& Path() const { return path_; }
    /// Renames our file onto `target` and checks that `target` then is our file; throws
    /// RunTimeError otherwise.
    void RenameOnto(const QString& target);

private:
    int fd_ = -1;
    QString path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

/// Puts a copy of `savedFile` in place as `output` in one step: written in full and synced
/// under a name of our own beside `output`, given the mode of the existing `output` (or
/// 0666 & ~umask for a new one), then renamed onto it. Throws RunTimeError with `output` left
/// as it was and nothing of ours left beside it.
void PlaceOutputFile(const QString& savedFile, const QString& output);

}  // namespace tessaly
