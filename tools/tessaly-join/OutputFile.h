#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tessaly {

/// The export filter for an output file name, chosen by its extension; empty when unknown.
struct ExportFormat {
    QString FilterName = {};
    QString FilterOptions = {};
    /// The rows and columns a file of the format holds; 0 where it holds any sheet of the suite.
    std::int32_t MaxRows = 0;
    std::int32_t MaxColumns = 0;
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

/// Keeps interrupts and the replacing of OUTPUT apart, so that an interrupted run either left
/// OUTPUT as it was or replaced it and says it succeeded.
class OutputGate {
public:
    /// For the handling of an interrupt (not the signal handler itself): notes the signal once
    /// a replacing under way is over. True when OUTPUT was replaced already: the run's own
    /// status then stands.
    bool Interrupt(int signal);
    /// Runs `replace` unless an interrupt was noted; false when it did not run.
    bool Replace(const std::function<void()>& replace);
    bool Replaced() const;

private:
    mutable std::mutex mutex_;
    int signal_ = 0;
    bool replaced_ = false;
};

/// Puts a copy of `savedFile` in place as `output` in one step: written in full and synced
/// under a name of our own beside `output`, given the mode of the existing `output` (or
/// 0666 & ~umask for a new one), then renamed onto it, through `gate` when given. Throws
/// RunTimeError with `output` left as it was and nothing of ours left beside it.
void PlaceOutputFile(const QString& savedFile, const QString& output, OutputGate* gate = nullptr);

/// Why `report` may not be replaced by a report: it is there but no regular file of ours (a
/// link, a device, a pipe, a folder), or it is `output` under another name. Empty when it may.
QString ReportTargetProblem(const QString& report, const QString& output);

/// Puts `bytes` in place as `report` as PlaceOutputFile puts a saved file, once
/// ReportTargetProblem has nothing against it; throws RunTimeError otherwise.
void PlaceReportFile(const QByteArray& bytes, const QString& report, const QString& output);

}  // namespace tessaly
