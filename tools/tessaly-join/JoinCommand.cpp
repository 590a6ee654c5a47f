#include "tools/tessaly-join/JoinCommand.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "app/shared/Contact.h"
#include "engine/DocumentStore.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "engine/UnoOfficeSuite.h"
#include "engine/UnoSession.h"
#include "filelist/PathCleanup.h"
#include "scan/FolderCommand.h"
#include "scan/FolderScan.h"
#include "scan/RealFileSystem.h"
#include "tools/tessaly-join/OutputFile.h"

namespace tessaly {

ExportFormat ExportFormatFor(const QString& outputPath) {
    const QString extension = QFileInfo(outputPath).suffix().toLower();
    if (extension == QLatin1String("ods")) return {QStringLiteral("calc8"), {}};
    if (extension == QLatin1String("fods"))
        return {QStringLiteral("OpenDocument Spreadsheet Flat XML"), {}};
    if (extension == QLatin1String("xlsx")) return {QStringLiteral("Calc MS Excel 2007 XML"), {}};
    if (extension == QLatin1String("xls")) return {QStringLiteral("MS Excel 97"), {}};
    // Comma separated, double quotes around text, UTF-8.
    if (extension == QLatin1String("csv"))
        return {QStringLiteral("Text - txt - csv (StarCalc)"), QStringLiteral("44,34,76,1")};
    if (extension == QLatin1String("pdf")) return {QStringLiteral("calc_pdf_Export"), {}};
    return {};
}

QString JoinUsage() {
    return QStringLiteral(
        "Usage: tessaly-join [--visible] [--extension EXT] -o OUTPUT INPUT...\n"
        "\n"
        "Stacks the used area of every sheet of the INPUT spreadsheet files, in the order given,\n"
        "in the first sheet of one new document, and saves it as OUTPUT. An INPUT that is a\n"
        "folder stands for every file with the extension EXT in it and in its sub-folders, at any\n"
        "depth: the folder's own files first, then each level below, folder by folder.\n"
        "The format follows OUTPUT's extension: .ods, .fods, .xlsx, .xls, .csv or .pdf.\n"
        "\n"
        "Options:\n"
        "  -o, --output OUTPUT  the file to write; never one of the inputs\n"
        "  -e, --extension EXT  the extension of the files taken from input folders, without\n"
        "                       the dot (default ods; * for every file)\n"
        "  --visible            use your own LibreOffice, with its windows, instead of a\n"
        "                       private headless one\n"
        "  -h, --help           show this help\n"
        "  -v, --version        show the version\n"
        "\n"
        "Progress and error reports go to standard error; the output's path is printed on\n"
        "standard output once it is written.\n"
        "Exit status: 0 all joined; 1 written, but some steps failed; 2 bad command line;\n"
        "3 nothing written (LibreOffice unreachable or gone away, nothing joined, or the save\n"
        "failed; an existing OUTPUT is left as it was); 128+N interrupted by signal N.\n");
}

JoinArguments ParseJoinArguments(const QStringList& arguments) {
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, {},
                                    QStringLiteral("OUTPUT"));
    const QCommandLineOption extension({QStringLiteral("e"), QStringLiteral("extension")}, {},
                                       QStringLiteral("EXT"), QStringLiteral("ods"));
    const QCommandLineOption visible(QStringLiteral("visible"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    QCommandLineParser parser;
    // "-output" is "--output", never "-o utput", and "-vh" is no option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({output, extension, visible, help, version});

    JoinArguments parsed;
    const bool understood = parser.parse(arguments);
    parsed.Help = parser.isSet(help);
    parsed.Version = parser.isSet(version);
    if (!understood) {
        parsed.Error = parser.errorText();
        return parsed;
    }
    parsed.Visible = parser.isSet(visible);
    parsed.Output = parser.value(output);
    parsed.Extension = parser.value(extension);
    for (const QString& input : parser.positionalArguments()) {
        // Made absolute an empty argument would name the current folder and join all of it;
        // kept empty, it is reported as the input that cannot be joined that it is.
        parsed.Inputs << (input.isEmpty() ? input : QFileInfo(input).absoluteFilePath());
    }
    if (parsed.Help || parsed.Version) return parsed;
    if (parsed.Extension.isEmpty()) {
        parsed.Error = QStringLiteral("--extension needs an extension");
    } else if (parsed.Output.isEmpty()) {
        parsed.Error = QStringLiteral("no output file given (-o OUTPUT)");
    } else if (parsed.Inputs.isEmpty()) {
        parsed.Error = QStringLiteral("no input files given");
    } else {
        parsed.Output = QFileInfo(parsed.Output).absoluteFilePath();
    }
    return parsed;
}

void ConsoleJoinWindow::FileStarts(int position, const QString& path) {
    out_ << QStringLiteral("[%1/%2] Processing: %3\n")
                .arg(position)
                .arg(ListCount())
                .arg(FileNameFromPath(path));
    out_.flush();
}

void ConsoleJoinWindow::ShowNotice(const QString& text) {
    out_ << text << '\n';
    out_.flush();
}

void ConsoleReport::Report(const QString& location, int step, const QString& description) {
    out_ << QStringLiteral("Application Error: ")
         << WithDisplayLineBreaks(BuildReportText(description, location, step, SupportEmailAddress))
         << "\n\n";
    out_.flush();
}

QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report) {
    RealFileSystem files;
    ScanContext context{files, report, [] {}};
    GuardedSteps steps(report, Location::PushButton4Click);
    const QString pattern = ExtensionPattern(extension);
    QStringList expanded;
    for (const QString& input : inputs) {
        if (!QFileInfo(input).isDir()) {
            expanded << input;
            continue;
        }
        CollectFolderTreeFiles(context, steps, input, pattern, [&](const QString& path) {
            expanded << RemoveDoubleBackslashes(path);
        });
    }
    return expanded;
}

namespace {

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// The private profile is kept between runs so that later runs start fast. Two runs at once
// cannot share one profile: the second one gets a fresh temporary profile of its own.
class PrivateProfile {
public:
    PrivateProfile() {
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/tessaly");
        if (QDir().mkpath(cache)) {
            const QByteArray lockPath = QFile::encodeName(cache + QStringLiteral("/profile.lock"));
            lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
                folder_ = cache + QStringLiteral("/libreoffice-profile");
                return;
            }
        }
        temporary_ = std::make_unique<QTemporaryDir>();
        folder_ = temporary_->path();
    }
    ~PrivateProfile() {
        if (lockFd_ >= 0) ::close(lockFd_);
    }
    const QString& Folder() const { return folder_; }
    bool Kept() const { return !temporary_; }

private:
    int lockFd_ = -1;
    QString folder_;
    std::unique_ptr<QTemporaryDir> temporary_;
};

// What the command line asks for, once checked.
struct JoinJob {
    QStringList Inputs;  // the files, folders expanded
    QString Output;
    ExportFormat Format;
    bool Visible = false;
};

// Fills in the job; gives what makes the command line unusable, or nothing. The folders are
// expanded on the way, and what fails in them is reported.
QString CheckJob(const JoinArguments& parsed, ErrorReport& report, JoinJob& job) {
    if (!parsed.Error.isEmpty()) return parsed.Error;
    job.Output = parsed.Output;
    job.Visible = parsed.Visible;
    job.Format = ExportFormatFor(parsed.Output);
    if (job.Format.FilterName.isEmpty()) {
        return QStringLiteral(
                   "cannot tell the format of %1: use .ods, .fods, .xlsx, .xls, .csv or .pdf")
            .arg(parsed.Output);
    }
    job.Inputs = ExpandInputs(parsed.Inputs, parsed.Extension, report);
    if (job.Inputs.isEmpty()) {
        return QStringLiteral("no files to join: the input folders hold no *.%1 files")
            .arg(parsed.Extension);
    }
    for (const QString& input : job.Inputs) {
        if (SameFile(input, parsed.Output)) {
            return QStringLiteral("the output %1 is also an input; choose another output file")
                .arg(parsed.Output);
        }
    }
    const QFileInfo outputFolder(QFileInfo(parsed.Output).absolutePath());
    if (!outputFolder.isDir() || !outputFolder.isWritable()) {
        return QStringLiteral("cannot write into the folder %1").arg(outputFolder.filePath());
    }
    if (QFileInfo(parsed.Output).isDir())
        return QStringLiteral("the output %1 is a folder").arg(parsed.Output);
    if (parsed.Visible && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QStringLiteral("--visible needs a display to show LibreOffice's windows on");
    }
    return {};
}

// The user's own suite, or a private headless one on a profile of ours, which `profile` holds
// for as long as the suite runs.
// The sheet mover library that comes with the program: beside it, as in the build tree, or
// where it is installed (lib/tessaly beside the program's bin folder); empty when neither.
QString SheetMoverLibrary() {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("tessaly-sheet-mover.so");
    for (const QString& candidate :
         {folder + QLatin1Char('/') + name,
          QDir::cleanPath(folder + QStringLiteral("/" TESSALY_MOVER_FROM_PROGRAM "/") + name)}) {
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return {};
}

SuiteSettings SuiteFor(bool visible, std::unique_ptr<PrivateProfile>& profile) {
    SuiteSettings settings;
    if (visible) {
        settings.SuiteMode = SuiteSettings::Mode::UserSuite;
        settings.PipeName = UserSuitePipeName();
        return settings;
    }
    profile = std::make_unique<PrivateProfile>();
    settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
    settings.PipeName =
        PrivatePipeName(QStringLiteral("tessaly-join-%1-%2").arg(getuid()).arg(getpid()));
    settings.ProfileFolder = profile->Folder();
    settings.ProfileKept = profile->Kept();
    settings.SheetMoverLibrary = SheetMoverLibrary();
    return settings;
}

// The suite writes only into a folder that no one else can enter, so that nothing planted beside
// the output can turn its write elsewhere; the output is then put in place by us, in one step.
void SaveOutput(DocumentStore& store, const SuiteRef& document, const ExportFormat& format,
                const QString& output) {
    QTemporaryDir privateFolder(QDir::tempPath() + QStringLiteral("/tessaly-join-XXXXXX"));
    if (!privateFolder.isValid()) {
        throw RunTimeError(QStringLiteral("cannot make a private folder in %1: %2")
                               .arg(QDir::tempPath(), privateFolder.errorString()));
    }
    const QString saved = privateFolder.filePath(QFileInfo(output).fileName());
    store.storeToURL(document, FileUrlFromPath(saved), format.FilterName, format.FilterOptions);
    PlaceOutputFile(saved, output);
}

void CloseJoined(OfficeSuite& suite, const SuiteRef& document) {
    try {
        suite.Close(document, 0);
    } catch (const RunTimeError&) {
        // The suite is ended next; the document goes with it.
    }
}

// Joins the job's files and puts the joined document in place as its output; gives the exit
// code.
int JoinAndSave(OfficeSuite& suite, DocumentStore& store, const JoinJob& job, ErrorReport& report,
                QTextStream& out, QTextStream& err) {
    ConsoleJoinWindow window(job.Inputs, err);
    JoinRun run(suite, window, report,
                JoinOptions{.HiddenDocuments = !job.Visible, .LeanBlocks = !job.Visible});
    const JoinResult result = run.Run();
    if (!result.TargetDocument) {
        err << "tessaly-join: no joined document was made; " << job.Output
            << " is left as it was\n";
        return JoinExit::NothingWritten;
    }
    // A run that stopped half way, or joined nothing at all, would write a document that looks
    // like a result; an OUTPUT from an earlier run is worth more.
    if (result.Ended || result.BlocksPasted == 0) {
        for (const QString& path : result.NotJoined)
            err << "tessaly-join: not joined: " << path << "\n";
        err << "tessaly-join: "
            << (result.Ended ? "the join stopped before its end" : "nothing could be joined")
            << "; nothing was written, " << job.Output << " is left as it was\n";
        // A run that ended lost its suite or its document: there is nothing left to close.
        if (!result.Ended) CloseJoined(suite, result.TargetDocument);
        return JoinExit::NothingWritten;
    }

    int exitCode = result.Failures == 0 ? JoinExit::Joined : JoinExit::StepsFailed;
    try {
        SaveOutput(store, result.TargetDocument, job.Format, job.Output);
        out << job.Output << "\n";
    } catch (const RunTimeError& e) {
        err << "tessaly-join: could not save " << job.Output << ": " << e.Description() << "\n";
        exitCode = JoinExit::NothingWritten;
    }
    CloseJoined(suite, result.TargetDocument);
    return exitCode;
}

}  // namespace

int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    const JoinArguments parsed = ParseJoinArguments(arguments);
    if (parsed.Help) {
        out << JoinUsage();
        return JoinExit::Joined;
    }
    if (parsed.Version) {
        out << "tessaly-join " TESSALY_VERSION "\n";
        return JoinExit::Joined;
    }
    ConsoleReport report(err);
    JoinJob job;
    if (const QString unusable = CheckJob(parsed, report, job); !unusable.isEmpty()) {
        err << "tessaly-join: " << unusable << "\n"
            << "Try 'tessaly-join --help'.\n";
        return JoinExit::BadUsage;
    }

    std::unique_ptr<PrivateProfile> profile;
    const auto session = std::make_shared<UnoSession>(SuiteFor(job.Visible, profile));
    UnoOfficeSuite suite(session);
    try {
        session->Context();
    } catch (const RunTimeError& e) {
        err << "tessaly-join: cannot reach LibreOffice: " << e.Description() << "\n";
        return JoinExit::NothingWritten;
    }
    const int exitCode = JoinAndSave(suite, suite, job, report, out, err);
    session->Shutdown();
    return exitCode;
}

}  // namespace tessaly
