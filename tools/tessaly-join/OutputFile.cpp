#include "tools/tessaly-join/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "base/RunTimeError.h"

namespace tessaly {

ExportFormat ExportFormatFor(const QString& outputPath) {
    const QString extension = QFileInfo(outputPath).suffix().toLower();
    if (extension == QLatin1String("ods")) return {QStringLiteral("calc8"), {}};
    if (extension == QLatin1String("fods"))
        return {QStringLiteral("OpenDocument Spreadsheet Flat XML"), {}};
    if (extension == QLatin1String("xlsx")) return {QStringLiteral("Calc MS Excel 2007 XML"), {}};
    if (extension == QLatin1String("xls"))
        return {.FilterName = QStringLiteral("MS Excel 97"), .MaxRows = 65536, .MaxColumns = 256};
    // Comma separated, double quotes around text, UTF-8.
    if (extension == QLatin1String("csv"))
        return {QStringLiteral("Text - txt - csv (StarCalc)"), QStringLiteral("44,34,76,1")};
    if (extension == QLatin1String("pdf")) return {QStringLiteral("calc_pdf_Export"), {}};
    return {};
}

namespace {

QString SystemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// umask() can only be read by setting it, and for that moment files made by other threads (the
// suite's bridge runs some) would get wider permissions; the kernel shows it in /proc.
mode_t CurrentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A replaced output keeps its permissions; anything but a regular file (a link, which is
// replaced and not followed) counts as no output.
mode_t ModeForOutput(const QString& output) {
    struct stat st {};
    if (::lstat(QFile::encodeName(output).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return 0666 & ~CurrentUmask();
}

void WriteAll(int fd, const char* data, ssize_t size, const QString& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            throw RunTimeError(
                QStringLiteral("cannot write %1: %2").arg(path, SystemMessage(errno)));
        data += written;
        size -= written;
    }
}

void CopyAll(int from, const QString& fromPath, int to, const QString& toPath) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw RunTimeError(
                QStringLiteral("cannot read %1: %2").arg(fromPath, SystemMessage(errno)));
        if (got == 0) return;
        WriteAll(to, buffer, got, toPath);
    }
}

// So that the new name, and not only the bytes, survives a crash. Some file systems do not
// sync folders; the file is in place either way, so that is no failure.
void SyncFolder(const QString& folder) {
    const OpenFile fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

FileBeside::FileBeside(const QString& target) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString base = QLatin1Char('.') + info.completeBaseName();
    auto nameOf = [&] { return QFile::encodeName(base + QStringLiteral(".XXXXXX") + suffix); };
    // The extra dot and random part must not push a long name over the folder's limit.
    while (nameOf().size() > NAME_MAX && base.size() > 1) base.chop(1);
    QByteArray pattern = QFile::encodeName(folder) + '/' + nameOf();
    // O_EXCL (as mkostemps creates) fails on any name that exists, a link included.
    fd_ =
        ::mkostemps(pattern.data(), static_cast<int>(QFile::encodeName(suffix).size()), O_CLOEXEC);
    if (fd_ < 0) {
        throw RunTimeError(
            QStringLiteral("cannot create a file in %1: %2").arg(folder, SystemMessage(errno)));
    }
    path_ = QFile::decodeName(pattern);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        // Nothing to compare with yet, but the name was created by us a moment ago.
        ::unlink(pattern.constData());
        ::close(fd_);
        throw RunTimeError(
            QStringLiteral("cannot create a file in %1: %2").arg(folder, SystemMessage(error)));
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

FileBeside::~FileBeside() {
    // The folder may be writable by others: whatever stands under our name now is removed
    // only if it is still the file we created.
    const QByteArray path = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path.constData());
    ::close(fd_);
}

void FileBeside::RenameOnto(const QString& target) {
    // An output that is a link is replaced by the file, not written through: the usual way of
    // tools that replace their output in one step.
    const QByteArray targetName = QFile::encodeName(target);
    if (::rename(QFile::encodeName(path_).constData(), targetName.constData()) != 0) {
        throw RunTimeError(
            QStringLiteral("cannot replace %1: %2").arg(target, SystemMessage(errno)));
    }
    struct stat st {};
    if (::lstat(targetName.constData(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
        throw RunTimeError(
            QStringLiteral("%1 was replaced by another file right after it was written")
                .arg(target));
    }
}

namespace {

// Fills a new file of ours beside `target` by `write`, then puts it in place as `target`, through
// `gate` when given.
void PlaceFile(const QString& target, const std::function<void(FileBeside&)>& write,
               OutputGate* gate) {
    const mode_t mode = ModeForOutput(target);
    FileBeside temporary(target);
    write(temporary);
    if (::fsync(temporary.Descriptor()) != 0) {
        throw RunTimeError(
            QStringLiteral("cannot write %1: %2").arg(temporary.Path(), SystemMessage(errno)));
    }
    if (::fchmod(temporary.Descriptor(), mode) != 0) {
        throw RunTimeError(QStringLiteral("cannot set the permissions of %1: %2")
                               .arg(temporary.Path(), SystemMessage(errno)));
    }
    if (!gate) {
        temporary.RenameOnto(target);
    } else if (!gate->Replace([&] { temporary.RenameOnto(target); })) {
        throw RunTimeError(QStringLiteral("interrupted before it was replaced"));
    }
    SyncFolder(QFileInfo(target).absolutePath());
}

}  // namespace

bool OutputGate::Interrupt(int signal) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (replaced_) return true;
    if (signal_ == 0) signal_ = signal;
    return false;
}

bool OutputGate::Replace(const std::function<void()>& replace) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (signal_ != 0) return false;
    replace();
    replaced_ = true;
    return true;
}

bool OutputGate::Replaced() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return replaced_;
}

void PlaceOutputFile(const QString& savedFile, const QString& output, OutputGate* gate) {
    const OpenFile saved(
        ::open(QFile::encodeName(savedFile).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (saved.Get() < 0 || ::fstat(saved.Get(), &st) != 0) {
        throw RunTimeError(QStringLiteral("cannot read the saved file %1: %2")
                               .arg(savedFile, SystemMessage(errno)));
    }
    if (!S_ISREG(st.st_mode)) {
        throw RunTimeError(
            QStringLiteral("the saved file %1 is not a regular file").arg(savedFile));
    }
    PlaceFile(
        output,
        [&](FileBeside& temporary) {
            CopyAll(saved.Get(), savedFile, temporary.Descriptor(), temporary.Path());
        },
        gate);
}

QString ReportTargetProblem(const QString& report, const QString& output) {
    struct stat there {};
    if (::lstat(QFile::encodeName(report).constData(), &there) != 0) return {};
    if (!S_ISREG(there.st_mode) || there.st_uid != ::geteuid()) {
        return QStringLiteral(
                   "the report %1 is there and is no regular file of yours (a link, a device, a "
                   "pipe or another user's file); choose another report file")
            .arg(report);
    }
    struct stat written {};
    if (::stat(QFile::encodeName(output).constData(), &written) == 0 &&
        written.st_dev == there.st_dev && written.st_ino == there.st_ino) {
        return QStringLiteral("the report %1 is also the output").arg(report);
    }
    return {};
}

void PlaceReportFile(const QByteArray& bytes, const QString& report, const QString& output) {
    if (const QString problem = ReportTargetProblem(report, output); !problem.isEmpty())
        throw RunTimeError(problem);
    PlaceFile(
        report,
        [&](FileBeside& temporary) {
            WriteAll(temporary.Descriptor(), bytes.constData(), bytes.size(), temporary.Path());
        },
        nullptr);
}

}  // namespace tessaly
