#include "tools/tessaly-join/JoinCommand.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>

#include "base/Contact.h"
#include "base/ReportLocations.h"
#include "engine/DocumentStore.h"
#include "engine/FileUrl.h"
#include "engine/JoinRun.h"
#include "filelist/PathCleanup.h"
#include "scan/FolderCommand.h"
#include "scan/FolderScan.h"
#include "scan/RealFileSystem.h"
#include "tools/tessaly-join/OutputFile.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"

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
        "Usage: tessaly-join [OPTIONS] -o OUTPUT INPUT...\n"
        "       tessaly-join --list [OPTIONS] INPUT...\n"
        "\n"
        "Stacks the used area of every sheet of the INPUT spreadsheet files, in the order given,\n"
        "in the first sheet of one new document, and saves it as OUTPUT. An INPUT that is a\n"
        "folder stands for every file with the extension EXT in it and in its sub-folders, at any\n"
        "depth: the folder's own files first, then each level below, folder by folder.\n"
        "The format follows OUTPUT's extension: .ods, .fods, .xlsx, .xls, .csv or .pdf.\n"
        "\n"
        "Options:\n"
        "  -o, --output OUTPUT    the file to write; never one of the inputs\n"
        "  -e, --extension EXT    the extension of the files taken from input folders\n"
        "                         (default ods; * for every file; a leading dot is accepted)\n"
        "      --sheets LIST      the sheets taken from each file: comma-separated numbers\n"
        "                         counting from 1, ranges (2-4) and name patterns with * and ?,\n"
        "                         case ignored (default: every sheet)\n"
        "      --skip-rows N      drop the first N rows of every sheet (title lines)\n"
        "      --header-rows N    after those, the first N rows of every sheet are its header:\n"
        "                         kept from the first sheet, dropped from every later one\n"
        "      --match-columns    with --header-rows: each column goes under the first sheet's\n"
        "                         column of the same header (trimmed, case ignored); a header\n"
        "                         not seen before adds a column at the right\n"
        "      --source-column[=KIND]\n"
        "                         a first column, headed \"Source\", naming each row's source:\n"
        "                         file (the default: the file's name), path (its full path) or\n"
        "                         sheet (\"file name: sheet name\")\n"
        "      --values-only      formulas become their values\n"
        "      --sort ORDER       the order of the files of an input folder: scan (default, as\n"
        "                         above), name, natural (\"2\" before \"10\") or mtime\n"
        "                         (oldest first)\n"
        "      --list             print the files to join, in order, and join nothing\n"
        "      --report FILE      write what became of each file to FILE, as JSON\n"
        "  -q, --quiet            no progress lines\n"
        "      --verbose          the full error report of each failure\n"
        "      --visible          use your own LibreOffice, with its windows, instead of a\n"
        "                         private headless one\n"
        "  -h, --help             show this help\n"
        "  -v, --version          show the version\n"
        "\n"
        "Progress, failures and the closing summary go to standard error; the output's path is\n"
        "printed on standard output once it is written.\n"
        "Exit status: 0 all joined; 1 written, but some files or steps failed; 2 bad command\n"
        "line; 3 nothing written (LibreOffice unreachable or gone away, nothing joined, or the\n"
        "save failed; an existing OUTPUT is left as it was); 128+N interrupted by signal N.\n"
        "With --list: 0, or 1 when an input does not exist.\n");
}

namespace {

enum class ValueKind { None, Required, OnlyAfterEquals };

struct OptionSpec {
    char Short;  // 0 for none
    const char* Long;
    ValueKind Value;
    const char* Alone = "";  // the value of an option whose value only follows "=", given alone
};

const OptionSpec Options[] = {
    {'o', "output", ValueKind::Required},
    {'e', "extension", ValueKind::Required},
    {0, "sheets", ValueKind::Required},
    {0, "skip-rows", ValueKind::Required},
    {0, "header-rows", ValueKind::Required},
    {0, "match-columns", ValueKind::None},
    {0, "source-column", ValueKind::OnlyAfterEquals, "file"},
    {0, "values-only", ValueKind::None},
    {0, "sort", ValueKind::Required},
    {0, "list", ValueKind::None},
    {0, "report", ValueKind::Required},
    {'q', "quiet", ValueKind::None},
    {0, "verbose", ValueKind::None},
    {0, "visible", ValueKind::None},
    {'h', "help", ValueKind::None},
    {'v', "version", ValueKind::None},
};

const OptionSpec* OptionNamed(const QString& name, bool shortToo) {
    for (const OptionSpec& option : Options) {
        if (name == QLatin1String(option.Long)) return &option;
        if (shortToo && option.Short != 0 && name == QLatin1Char(option.Short)) return &option;
    }
    return nullptr;
}

// The options as given, by long name (the last of a repeated one counts), and the inputs.
struct OptionWords {
    std::map<QString, QString> Values;
    QStringList Positional;
    QString Error;

    bool Has(const char* name) const { return Values.count(QLatin1String(name)) != 0; }
    QString Value(const char* name) const {
        const auto found = Values.find(QLatin1String(name));
        return found == Values.end() ? QString() : found->second;
    }
};

// "--name", "--name=VALUE", "--name VALUE", "-x VALUE", "-xVALUE", "-x=VALUE" and, as ever,
// "-name" for "--name"; "--" ends the options. A value is the next argument whatever it looks
// like. "-vh" is no option: letters are not bundled.
OptionWords SplitOptions(const QStringList& arguments) {
    OptionWords words;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            words.Positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool doubleDash = argument.startsWith(QLatin1String("--"));
        const QString body = argument.mid(doubleDash ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        std::optional<QString> value;
        if (equals >= 0) value = body.mid(equals + 1);
        const OptionSpec* option = OptionNamed(name, !doubleDash);
        if (!option && !doubleDash) {
            // "-oFILE": a short option with its value attached.
            option = OptionNamed(body.left(1), true);
            if (option && option->Value != ValueKind::Required) option = nullptr;
            if (option) value = body.mid(1);
        }
        if (!option) {
            words.Error = QStringLiteral("unknown option '%1'").arg(argument);
            return words;
        }
        const QString shown = QStringLiteral("--") + QLatin1String(option->Long);
        if (option->Value == ValueKind::None && value) {
            words.Error = QStringLiteral("%1 takes no value").arg(shown);
            return words;
        }
        if (option->Value == ValueKind::Required && !value) {
            if (i + 1 >= arguments.size()) {
                words.Error = QStringLiteral("%1 needs a value").arg(argument);
                return words;
            }
            value = arguments.at(++i);
        }
        words.Values[QLatin1String(option->Long)] = value.value_or(QLatin1String(option->Alone));
    }
    return words;
}

// A count of rows: a whole number, 0 or more.
std::optional<int> RowCount(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!digits.match(text).hasMatch() || !ok) return std::nullopt;
    return count;
}

}  // namespace

JoinArguments ParseJoinArguments(const QStringList& arguments) {
    JoinArguments parsed;
    const OptionWords words = SplitOptions(arguments);
    parsed.Help = words.Has("help");
    parsed.Version = words.Has("version");
    if (!words.Error.isEmpty()) {
        parsed.Error = words.Error;
        return parsed;
    }
    parsed.Visible = words.Has("visible");
    parsed.List = words.Has("list");
    parsed.Quiet = words.Has("quiet");
    parsed.Verbose = words.Has("verbose");
    parsed.Output = words.Value("output");
    if (words.Has("extension")) parsed.Extension = words.Value("extension");
    for (const QString& input : words.Positional) {
        // Made absolute an empty argument would name the current folder and join all of it;
        // kept empty, it is reported as the input that cannot be joined that it is.
        parsed.Inputs << (input.isEmpty() ? input : QFileInfo(input).absoluteFilePath());
    }
    if (parsed.Help || parsed.Version) return parsed;

    const auto fail = [&parsed](const QString& error) {
        parsed.Error = error;
        return parsed;
    };
    if (parsed.Extension.startsWith(QLatin1Char('.'))) parsed.Extension.remove(0, 1);
    if (parsed.Extension.isEmpty()) return fail(QStringLiteral("--extension needs an extension"));

    ShapingOptions& shaping = parsed.Shaping;
    if (words.Has("sheets")) {
        QString error;
        const std::optional<SheetSelection> sheets =
            SheetSelection::Parse(words.Value("sheets"), error);
        if (!sheets) return fail(QStringLiteral("--sheets: %1").arg(error));
        shaping.Sheets = *sheets;
    }
    for (const auto& [name, count] : {std::pair{"skip-rows", &shaping.SkipRows},
                                      std::pair{"header-rows", &shaping.HeaderRows}}) {
        if (!words.Has(name)) continue;
        const std::optional<int> rows = RowCount(words.Value(name));
        if (!rows) {
            return fail(QStringLiteral("--%1 needs a whole number of rows, 0 or more, not '%2'")
                            .arg(QLatin1String(name), words.Value(name)));
        }
        *count = *rows;
    }
    shaping.MatchColumns = words.Has("match-columns");
    if (shaping.MatchColumns && shaping.HeaderRows < 1)
        return fail(QStringLiteral("--match-columns needs --header-rows 1 or more"));
    if (words.Has("source-column")) {
        const QString kind = words.Value("source-column");
        if (kind == QLatin1String("file")) {
            shaping.SourceColumn = ShapingOptions::Source::File;
        } else if (kind == QLatin1String("path")) {
            shaping.SourceColumn = ShapingOptions::Source::Path;
        } else if (kind == QLatin1String("sheet")) {
            shaping.SourceColumn = ShapingOptions::Source::Sheet;
        } else {
            return fail(QStringLiteral("unknown --source-column kind '%1' (file, path or sheet)")
                            .arg(kind));
        }
    }
    shaping.ValuesOnly = words.Has("values-only");
    if (words.Has("sort")) {
        static const std::pair<const char*, FolderOrder> orders[] = {
            {"scan", FolderOrder::Scan},
            {"name", FolderOrder::Name},
            {"natural", FolderOrder::Natural},
            {"mtime", FolderOrder::Modified},
        };
        const QString order = words.Value("sort");
        const auto found = std::find_if(std::begin(orders), std::end(orders), [&](const auto& o) {
            return order == QLatin1String(o.first);
        });
        if (found == std::end(orders)) {
            return fail(QStringLiteral("unknown --sort order '%1' (scan, name, natural or mtime)")
                            .arg(order));
        }
        parsed.Order = found->second;
    }
    if (words.Has("report")) {
        if (words.Value("report").isEmpty()) return fail(QStringLiteral("--report needs a file"));
        parsed.Report = QFileInfo(words.Value("report")).absoluteFilePath();
    }

    if (!parsed.List && parsed.Output.isEmpty())
        return fail(QStringLiteral("no output file given (-o OUTPUT)"));
    if (parsed.Inputs.isEmpty()) return fail(QStringLiteral("no input files given"));
    if (!parsed.Output.isEmpty()) parsed.Output = QFileInfo(parsed.Output).absoluteFilePath();
    return parsed;
}

int CompareNatural(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit()) ++endA;
            while (endB < b.size() && b.at(endB).isDigit()) ++endB;
            // As numbers of any length: without their leading zeros, the longer is the larger,
            // and numbers of one length compare as their digits do.
            qsizetype startA = i, startB = j;
            while (startA + 1 < endA && a.at(startA) == QLatin1Char('0')) ++startA;
            while (startB + 1 < endB && b.at(startB) == QLatin1Char('0')) ++startB;
            const QStringView numberA = QStringView(a).mid(startA, endA - startA);
            const QStringView numberB = QStringView(b).mid(startB, endB - startB);
            if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
            if (const int digits = numberA.compare(numberB); digits != 0) return digits;
            // "7" before "007": fewer leading zeros first, so that the order is a total one.
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const char32_t ca = a.at(i).toCaseFolded().unicode();
        const char32_t cb = b.at(j).toCaseFolded().unicode();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

QString ReasonWithoutPath(const QString& description, const QString& path) {
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*(?:\\r\\n|\\r|\\n)\\s*"));
    QString reason = QString(description).replace(lineBreaks, QStringLiteral(" ")).trimmed();
    if (!path.isEmpty()) {
        const QString p = QRegularExpression::escape(path);
        const std::pair<QString, QString> rewrites[] = {
            {QStringLiteral("^Could not open %1:\\s*").arg(p), QString()},
            {QStringLiteral("^File not found:\\s*%1$").arg(p), QStringLiteral("not found")},
            // "Permission denied: /x/a.ods"
            {QStringLiteral("^(.*\\S)\\s*:\\s*%1$").arg(p), QStringLiteral("\\1")},
            {QStringLiteral("^%1:\\s*").arg(p), QString()},
            // "Sheet "A" of /x/a.ods (12 rows)", "No cell could be read from /x/a.ods: ..."
            {QStringLiteral("\\s+(?:of|from|for|in)\\s+%1(?=\\W|$)").arg(p), QString()},
            {p, QStringLiteral("the file")},
        };
        for (const auto& [pattern, replacement] : rewrites)
            reason.replace(QRegularExpression(pattern), replacement);
    }
    // The reason follows a colon: a plain first word starts in lower case; "LibreOffice" or
    // "URL" stay as they are.
    static const QRegularExpression plainFirstWord(QStringLiteral("^[A-Z][a-z]*(?![\\w])"));
    if (plainFirstWord.match(reason).hasMatch()) reason[0] = reason.at(0).toLower();
    return reason;
}

namespace {

// 60132 as "60,132".
QString WithThousands(qint64 number) {
    QString digits = QString::number(number < 0 ? -number : number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString Counted(qint64 count, const char* one, const char* many) {
    return WithThousands(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

}  // namespace

QString SummaryLine(const JoinTotals& totals) {
    QString line =
        QStringLiteral("joined %1 of %2 (%3, %4)")
            .arg(WithThousands(totals.Joined), Counted(totals.Files, "file", "files"),
                 Counted(totals.Sheets, "sheet", "sheets"), Counted(totals.Rows, "row", "rows"));
    if (totals.Failed > 0) line += QStringLiteral("; %1 failed").arg(WithThousands(totals.Failed));
    if (totals.Skipped > 0)
        line += QStringLiteral("; %1 skipped").arg(WithThousands(totals.Skipped));
    return line;
}

void ConsoleJoinWindow::FileStarts(int position, const QString& path) {
    if (report_) report_->FileStarts(position);
    if (quiet_) return;
    out_ << QStringLiteral("[%1/%2] Processing: %3\n")
                .arg(position)
                .arg(ListCount())
                .arg(FileNameFromPath(path));
    out_.flush();
}

void ConsoleJoinWindow::ShowNotice(const QString& text) {
    if (text == QLatin1String("Done.")) return;
    out_ << text << '\n';
    out_.flush();
}

namespace {

// The run's step that joins one file: what fails in it is about that file, unless it ends the
// whole run.
constexpr int JoinFileStep = 128;

// Whether the failure being reported is one that ends the run (the suite or the joined
// document went away): it then speaks of the run, not of the file whose turn it was.
bool ReportingRunEnding() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return false;
    try {
        std::rethrow_exception(current);
    } catch (const RunEndingError&) {
        return true;
    } catch (...) {
        // Any other failure of a step is its own, not the run's end.
        return false;
    }
}

}  // namespace

int ConsoleReport::FileOf(int step, const QString& description) const {
    // The longest path the description names: "/x/a.ods" also stands in "/x/a.ods.bak".
    int named = 0;
    for (int position = 1; position <= files_.size(); ++position) {
        const QString& path = files_.at(position - 1);
        if (path.isEmpty() || !description.contains(path)) continue;
        if (named == 0 || path.size() > files_.at(named - 1).size()) named = position;
    }
    const bool currentIsValid = current_ >= 1 && current_ <= files_.size();
    if (named != 0) {
        // The same file may be listed twice: its turn now is the one meant.
        return currentIsValid && files_.at(current_ - 1) == files_.at(named - 1) ? current_ : named;
    }
    if (step == JoinFileStep && currentIsValid && !ReportingRunEnding()) return current_;
    return 0;
}

void ConsoleReport::Report(const QString& location, int step, const QString& description) {
    const int position = FileOf(step, description);
    const QString path = position != 0 ? files_.at(position - 1) : QString();
    const QString reason = ReasonWithoutPath(description, path);
    if (position != 0) firstFailures_.try_emplace(position, reason);
    if (verbose_) {
        out_ << QStringLiteral("Application Error: ")
             << WithDisplayLineBreaks(
                    BuildReportText(description, location, step, SupportEmailAddress))
             << "\n\n";
    } else if (position != 0) {
        out_ << "tessaly-join: " << path << ": " << reason << '\n';
    } else {
        out_ << "tessaly-join: " << reason << '\n';
    }
    out_.flush();
}

namespace {

void SortFolderFiles(QStringList& files, FolderOrder order) {
    if (order == FolderOrder::Scan) return;
    struct Entry {
        QString Path;
        QString Name;
        qint64 Modified = 0;
    };
    std::vector<Entry> entries;
    for (const QString& path : files) {
        entries.push_back({path, FileNameFromPath(path),
                           order == FolderOrder::Modified
                               ? QFileInfo(path).lastModified().toMSecsSinceEpoch()
                               : 0});
    }
    const auto byName = [](const Entry& a, const Entry& b) {
        const int names = a.Name.compare(b.Name, Qt::CaseInsensitive);
        return names != 0 ? names < 0 : a.Path < b.Path;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        switch (order) {
            case FolderOrder::Natural:
                if (const int names = CompareNatural(a.Name, b.Name); names != 0) return names < 0;
                return a.Path < b.Path;
            case FolderOrder::Modified:
                if (a.Modified != b.Modified) return a.Modified < b.Modified;
                return byName(a, b);
            case FolderOrder::Name:
            case FolderOrder::Scan:
                break;
        }
        return byName(a, b);
    });
    files.clear();
    for (const Entry& entry : entries) files << entry.Path;
}

}  // namespace

QStringList ExpandInputs(const QStringList& inputs, const QString& extension, ErrorReport& report,
                         FolderOrder order) {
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
        QStringList folderFiles;
        CollectFolderTreeFiles(context, steps, input, pattern, [&](const QString& path) {
            folderFiles << RemoveDoubleBackslashes(path);
        });
        SortFolderFiles(folderFiles, order);
        expanded << folderFiles;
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
    bool Quiet = false;
    ShapingOptions Shaping;
    QString Report;
};

// Whether a folder can take a new file.
QString UnwritableFolder(const QString& file) {
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return QStringLiteral("cannot write into the folder %1").arg(folder.filePath());
    return {};
}

// Fills in the job; gives what makes the command line unusable, or nothing. The folders are
// expanded on the way, and what fails in them is reported.
QString CheckJob(const JoinArguments& parsed, ErrorReport& report, JoinJob& job) {
    if (!parsed.Error.isEmpty()) return parsed.Error;
    job.Output = parsed.Output;
    job.Visible = parsed.Visible;
    job.Quiet = parsed.Quiet;
    job.Shaping = parsed.Shaping;
    job.Report = parsed.Report;
    job.Format = ExportFormatFor(parsed.Output);
    if (job.Format.FilterName.isEmpty()) {
        return QStringLiteral(
                   "cannot tell the format of %1: use .ods, .fods, .xlsx, .xls, .csv or .pdf")
            .arg(parsed.Output);
    }
    job.Inputs = ExpandInputs(parsed.Inputs, parsed.Extension, report, parsed.Order);
    if (job.Inputs.isEmpty()) {
        return QStringLiteral("no files to join: the input folders hold no *.%1 files")
            .arg(parsed.Extension);
    }
    for (const QString& input : job.Inputs) {
        if (SameFile(input, parsed.Output)) {
            return QStringLiteral("the output %1 is also an input; choose another output file")
                .arg(parsed.Output);
        }
        if (!job.Report.isEmpty() && SameFile(input, job.Report))
            return QStringLiteral("the report %1 is also an input").arg(job.Report);
    }
    if (const QString unwritable = UnwritableFolder(parsed.Output); !unwritable.isEmpty())
        return unwritable;
    if (QFileInfo(parsed.Output).isDir())
        return QStringLiteral("the output %1 is a folder").arg(parsed.Output);
    if (!job.Report.isEmpty()) {
        if (SameFile(job.Report, parsed.Output))
            return QStringLiteral("the report %1 is also the output").arg(job.Report);
        if (const QString unwritable = UnwritableFolder(job.Report); !unwritable.isEmpty())
            return unwritable;
        if (QFileInfo(job.Report).isDir())
            return QStringLiteral("the report %1 is a folder").arg(job.Report);
    }
    if (parsed.Visible && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QStringLiteral("--visible needs a display to show LibreOffice's windows on");
    }
    return {};
}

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

// The user's own suite, or a private headless one on a profile of ours, which `profile` holds
// for as long as the suite runs.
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

// What became of one file of the command.
struct FileRecord {
    QString Path;
    InputOutcome::Status Status = InputOutcome::Status::Joined;
    QString Error;  // the reason, when it failed
    std::vector<PlacedBlock> Blocks;
};

// What the command did, for its summary and its report.
struct CommandRecord {
    std::vector<FileRecord> Files;
    QString Written;  // the output, once it is written
};

JoinTotals TotalsOf(const CommandRecord& record) {
    JoinTotals totals;
    totals.Files = int(record.Files.size());
    for (const FileRecord& file : record.Files) {
        switch (file.Status) {
            case InputOutcome::Status::Joined:
                ++totals.Joined;
                break;
            case InputOutcome::Status::Failed:
                ++totals.Failed;
                break;
            case InputOutcome::Status::Skipped:
                ++totals.Skipped;
                break;
        }
        totals.Sheets += qint64(file.Blocks.size());
        for (const PlacedBlock& block : file.Blocks) totals.Rows += block.Rows;
    }
    return totals;
}

// Why an input cannot be given to the suite at all; empty when it is there to try.
QString MissingReason(const QString& path) {
    if (path.isEmpty()) return QStringLiteral("an empty argument is no file name");
    if (!QFileInfo::exists(path)) return QStringLiteral("not found");
    return {};
}

QString FailureLine(const QString& path, const QString& reason) {
    return path.isEmpty() ? QStringLiteral("tessaly-join: %1\n").arg(reason)
                          : QStringLiteral("tessaly-join: %1: %2\n").arg(path, reason);
}

void FailAll(CommandRecord& record, const std::vector<std::size_t>& runFiles,
             const QString& reason) {
    for (const std::size_t index : runFiles) {
        record.Files[index].Status = InputOutcome::Status::Failed;
        record.Files[index].Error = reason;
    }
}

// Takes the run's account of its files into the record: the engine tells what became of
// every file it was given; the reasons told of each file stand in where it names none.
void TakeOutcomes(const JoinResult& result, const std::map<int, QString>& failures,
                  const std::vector<std::size_t>& runFiles, CommandRecord& record) {
    const int count = int(runFiles.size());
    for (int position = 1; position <= count; ++position) {
        FileRecord& file = record.Files[runFiles[position - 1]];
        const auto told = failures.find(position);
        const QString toldReason = told != failures.end() ? told->second : QString();
        if (std::size_t(position) > result.Inputs.size()) {
            // A run that did not get as far as this file.
            file.Status = InputOutcome::Status::Failed;
            file.Error = toldReason.isEmpty() ? QStringLiteral("not joined") : toldReason;
            continue;
        }
        const InputOutcome& outcome = result.Inputs[position - 1];
        file.Status = outcome.Result;
        if (outcome.Result == InputOutcome::Status::Failed) {
            file.Error =
                outcome.Error.isEmpty() ? toldReason : ReasonWithoutPath(outcome.Error, file.Path);
        }
    }
    for (const PlacedBlock& block : result.Blocks) {
        if (block.Input >= 1 && block.Input <= count)
            record.Files[runFiles[block.Input - 1]].Blocks.push_back(block);
    }
}

// Joins the job's files that are there and puts the joined document in place as its output;
// gives the exit code.
int JoinAndSave(OfficeSuite& suite, DocumentStore& store, const JoinJob& job,
                const std::vector<std::size_t>& runFiles, ConsoleReport& report,
                CommandRecord& record, QTextStream& out, QTextStream& err) {
    QStringList paths;
    for (const std::size_t index : runFiles) paths << record.Files[index].Path;
    const bool someMissing = runFiles.size() < record.Files.size();
    ConsoleJoinWindow window(paths, err, job.Quiet, &report);
    report.SetRunFiles(paths);
    JoinRun run(suite, window, report,
                JoinOptions{.HiddenDocuments = !job.Visible,
                            .UseSheetMover = !job.Visible,
                            .Shaping = &job.Shaping});
    const JoinResult result = run.Run();
    report.SetRunFiles({});
    TakeOutcomes(result, report.FirstFailures(), runFiles, record);
    err << SummaryLine(TotalsOf(record)) << '\n';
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

    int exitCode = result.Failures == 0 && !someMissing ? JoinExit::Joined : JoinExit::StepsFailed;
    try {
        SaveOutput(store, result.TargetDocument, job.Format, job.Output);
        record.Written = job.Output;
        out << job.Output << "\n";
    } catch (const RunTimeError& e) {
        err << "tessaly-join: could not save " << job.Output << ": " << e.Description() << "\n";
        exitCode = JoinExit::NothingWritten;
    }
    CloseJoined(suite, result.TargetDocument);
    return exitCode;
}

// Tells of the inputs that are not there and leaves them out; joins the others.
int JoinFiles(const JoinJob& job, ConsoleReport& report, CommandRecord& record, QTextStream& out,
              QTextStream& err) {
    std::vector<std::size_t> runFiles;
    for (const QString& path : job.Inputs) {
        FileRecord file;
        file.Path = path;
        if (const QString missing = MissingReason(path); !missing.isEmpty()) {
            file.Status = InputOutcome::Status::Failed;
            file.Error = missing;
            err << FailureLine(path, missing);
        } else {
            runFiles.push_back(record.Files.size());
        }
        record.Files.push_back(file);
    }
    err.flush();
    if (runFiles.empty()) {
        err << SummaryLine(TotalsOf(record)) << '\n'
            << "tessaly-join: nothing could be joined; nothing was written, " << job.Output
            << " is left as it was\n";
        return JoinExit::NothingWritten;
    }

    std::unique_ptr<PrivateProfile> profile;
    const auto session = std::make_shared<UnoSession>(SuiteFor(job.Visible, profile));
    UnoOfficeSuite suite(session);
    try {
        session->Context();
    } catch (const RunTimeError& e) {
        err << "tessaly-join: cannot reach LibreOffice: " << e.Description() << "\n";
        FailAll(record, runFiles,
                QStringLiteral("cannot reach LibreOffice: %1").arg(e.Description()));
        return JoinExit::NothingWritten;
    }
    const int exitCode = JoinAndSave(suite, suite, job, runFiles, report, record, out, err);
    session->Shutdown();
    return exitCode;
}

QString StatusName(InputOutcome::Status status) {
    switch (status) {
        case InputOutcome::Status::Failed:
            return QStringLiteral("failed");
        case InputOutcome::Status::Skipped:
            return QStringLiteral("skipped");
        case InputOutcome::Status::Joined:
            break;
    }
    return QStringLiteral("joined");
}

QByteArray ReportJson(const CommandRecord& record, const QString& format, double seconds) {
    QJsonArray inputs;
    for (const FileRecord& file : record.Files) {
        QJsonArray sheets;
        for (const PlacedBlock& block : file.Blocks) {
            sheets.append(QJsonObject{{QStringLiteral("name"), block.Sheet},
                                      {QStringLiteral("rows"), block.Rows},
                                      {QStringLiteral("first_row"), block.Row + 1},
                                      {QStringLiteral("last_row"), block.Row + block.Rows}});
        }
        QJsonObject input{{QStringLiteral("path"), file.Path},
                          {QStringLiteral("status"), StatusName(file.Status)},
                          {QStringLiteral("sheets"), sheets}};
        if (file.Status == InputOutcome::Status::Failed)
            input.insert(QStringLiteral("error"), file.Error);
        inputs.append(input);
    }
    const JoinTotals totals = TotalsOf(record);
    const QJsonObject report{
        {QStringLiteral("inputs"), inputs},
        {QStringLiteral("totals"), QJsonObject{{QStringLiteral("files"), totals.Files},
                                               {QStringLiteral("joined"), totals.Joined},
                                               {QStringLiteral("failed"), totals.Failed},
                                               {QStringLiteral("skipped"), totals.Skipped},
                                               {QStringLiteral("sheets"), totals.Sheets},
                                               {QStringLiteral("rows"), totals.Rows}}},
        {QStringLiteral("output"),
         record.Written.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(record.Written)},
        {QStringLiteral("format"), format},
        {QStringLiteral("elapsed_seconds"), std::round(seconds * 100.0) / 100.0},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// Writes the report in one step, so that a reader never sees half of one; false when it cannot.
bool WriteReport(const QString& path, const QByteArray& json, QTextStream& err) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit())
        return true;
    err << "tessaly-join: cannot write the report " << path << ": " << file.errorString() << "\n";
    return false;
}

// --list: the files to join, in order, on standard output; those that are not there on
// standard error.
int ListInputs(const JoinArguments& parsed, ErrorReport& report, QTextStream& out,
               QTextStream& err) {
    int exitCode = JoinExit::Joined;
    for (const QString& path :
         ExpandInputs(parsed.Inputs, parsed.Extension, report, parsed.Order)) {
        if (const QString missing = MissingReason(path); !missing.isEmpty()) {
            err << FailureLine(path, missing);
            exitCode = JoinExit::StepsFailed;
        } else {
            out << path << '\n';
        }
    }
    return exitCode;
}

}  // namespace

int RunJoinCommand(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QElapsedTimer clock;
    clock.start();
    const JoinArguments parsed = ParseJoinArguments(arguments);
    if (parsed.Help) {
        out << JoinUsage();
        return JoinExit::Joined;
    }
    if (parsed.Version) {
        out << "tessaly-join " TESSALY_VERSION "\n";
        return JoinExit::Joined;
    }
    ConsoleReport report(err, parsed.Verbose);
    if (parsed.Error.isEmpty() && parsed.List) return ListInputs(parsed, report, out, err);
    JoinJob job;
    if (const QString unusable = CheckJob(parsed, report, job); !unusable.isEmpty()) {
        err << "tessaly-join: " << unusable << "\n"
            << "Try 'tessaly-join --help'.\n";
        return JoinExit::BadUsage;
    }

    CommandRecord record;
    int exitCode = JoinFiles(job, report, record, out, err);
    if (!job.Report.isEmpty()) {
        const QByteArray json = ReportJson(record, QFileInfo(job.Output).suffix().toLower(),
                                           double(clock.elapsed()) / 1000.0);
        if (!WriteReport(job.Report, json, err) && exitCode == JoinExit::Joined)
            exitCode = JoinExit::StepsFailed;
    }
    return exitCode;
}

}  // namespace tessaly
