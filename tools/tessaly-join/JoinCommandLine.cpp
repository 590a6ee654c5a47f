/*
 * Parses and checks the tessaly-join command line in two stages. SplitOptions turns the raw
 * arguments into OptionWords, using the Options table by hand. ParseJoinArguments reads those
 * words into a JoinArguments, adds the inputs named by --files-from, makes paths absolute, and
 * refuses values or option combinations that cannot go together. CheckJoinArguments must run after
 * it: it first passes on any parse error, then works out the export format, expands the inputs
 * into files, and checks the output and the report against the inputs and the folders. JoinUsage
 * holds the help text that describes all of these rules.
 */
#include "tools/tessaly-join/JoinCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <optional>

#include "tools/tessaly-join/OutputAppending.h"
#include "uno/FileOpening.h"

namespace tessaly {

// The help text describes the options of the Options table and the combinations that
// ParseJoinArguments and CheckJoinArguments refuse, so a change to either one belongs here too.
QString JoinUsage() {
    return QStringLiteral(
        "Usage: tessaly-join [OPTIONS] -o OUTPUT INPUT...\n"
        "       tessaly-join [OPTIONS] -o OUTPUT --files-from FILE [INPUT...]\n"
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
        "  -e, --extension EXT    the extension of the files taken from input folders, case\n"
        "                         ignored; several comma-separated (ods,xlsx,csv); * for\n"
        "                         every file; a leading . or *. is accepted (default ods)\n"
        "      --include GLOB     take from input folders only files whose names match GLOB\n"
        "                         (a shell pattern such as 'sales-*', case as on the disk);\n"
        "                         may be given again, a file matching any is taken\n"
        "      --exclude GLOB     leave out files of input folders whose names match GLOB;\n"
        "                         may be given again (lock files ~... are always left out)\n"
        "      --files-from FILE  also join the files named in FILE (- for standard input),\n"
        "                         one path a line, after the INPUTs; relative paths are taken\n"
        "                         from the current folder\n"
        "  -0, --null             with --files-from: the paths end with a NUL byte, as\n"
        "                         find -print0 writes them, so that any file name works\n"
        "      --sheets LIST      the sheets taken from each file: comma-separated numbers\n"
        "                         counting from 1, ranges (2-4), name patterns with * and ?,\n"
        "                         and names in double quotes, taken as they are, commas and\n"
        "                         all: --sheets '\"2024-01\",\"North, South\"' (a quote within\n"
        "                         a name is written \"\"); case ignored (default: every sheet)\n"
        "      --skip-rows N      drop the first N rows of every sheet (title lines)\n"
        "      --header-rows N    after those, the first N rows of every sheet are its header:\n"
        "                         kept from the first sheet, dropped from every later one\n"
        "                         (N is a whole number from 0 to 1,048,576, a sheet's rows)\n"
        "      --match-columns    with --header-rows: each column goes under the first sheet's\n"
        "                         column of the same header (trimmed, case ignored); a header\n"
        "                         not seen before adds a column at the right\n"
        "      --source-column[=KIND]\n"
        "                         a first column, headed \"Source\", naming each row's source:\n"
        "                         file (the default: the file's name), path (its full path) or\n"
        "                         sheet (\"file name: sheet name\")\n"
        "      --values-only      formulas become their values\n"
        "      --layout KIND      stack (the default: every sheet below the one before, in\n"
        "                         the first sheet) or sheets (each sheet in a sheet of its own,\n"
        "                         named after its file, and its sheet when the file gives\n"
        "                         several; not with --header-rows, --match-columns or .csv)\n"
        "      --append           add the joined rows below the data of the first sheet of\n"
        "                         the existing OUTPUT, keeping its other sheets, styles and\n"
        "                         formulas; with --header-rows, a sheet that holds rows\n"
        "                         already keeps its own header, which must read as the\n"
        "                         joined one (with --match-columns, the columns go under\n"
        "                         its own, and new ones are added at its right). OUTPUT is\n"
        "                         replaced in one step once the rows are in, and left as it\n"
        "                         was otherwise\n"
        "      --to-sheet NAME    with --append: add to the sheet NAME (case ignored),\n"
        "                         made last when OUTPUT has none\n"
        "      --overflow next-sheet\n"
        "                         once the joined sheet is full (1,048,576 rows, or the\n"
        "                         65,536 of .xls), go on at the top of a new sheet after it,\n"
        "                         so that every row is kept, in order; each sheet is shaped\n"
        "                         on its own, its first block keeping the header of\n"
        "                         --header-rows (not with --layout sheets, --append or .csv)\n"
        "      --encoding NAME    the character set of text tables (.csv, .tsv, .tab) without a\n"
        "                         byte-order mark, such as windows-1251 or UTF-16LE (default:\n"
        "                         UTF-8 where the bytes are, else the locale's or Windows-1252)\n"
        "      --sort ORDER       the order of the files of an input folder: scan (default, as\n"
        "                         above), name, natural (\"2\" before \"10\") or mtime\n"
        "                         (oldest first)\n"
        "      --list             print the files to join, in order, and join nothing\n"
        "      --report FILE      write what became of each file to FILE, as JSON (- for\n"
        "                         standard output); never through a link, nor over anything\n"
        "                         but a regular file of yours, nor over OUTPUT\n"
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
        "line; 3 nothing written (LibreOffice unreachable or gone away, nothing joined, no row\n"
        "left, a shaping asked for that could not be done, a sheet too large for OUTPUT's\n"
        "format, such as .xls with its 65,536 rows and 256 columns, an OUTPUT to --append to\n"
        "that cannot be opened, has no room or another header, or was changed meanwhile, or\n"
        "the save failed; an existing OUTPUT is left as it was); 128+N interrupted by signal N\n"
        "(OUTPUT left as it was).\n"
        "With --list: 0, or 1 when an input does not exist.\n");
}

namespace {

// The options are read by hand: Qt's parser has no option whose value may only follow "="
// (--source-column[=KIND], where "--source-column path" is the option alone and an input).
enum class ValueKind { None, Required, OnlyAfterEquals };

// One row of the option table. Alone only matters for ValueKind::OnlyAfterEquals; for
// ValueKind::None options its default "" becomes the stored value, so Has() still sees them.
struct OptionSpec {
    char Short;  // 0 for none
    const char* Long;
    ValueKind Value;
    const char* Alone = "";  // the value of an option whose value only follows "=", given alone
};

// The long name of each row is also the key under which SplitOptions stores the option, so "-o x"
// and "--output=x" both end up under "output".
const OptionSpec Options[] = {
    {'o', "output", ValueKind::Required},
    {'e', "extension", ValueKind::Required},
    {0, "include", ValueKind::Required},
    {0, "exclude", ValueKind::Required},
    {0, "files-from", ValueKind::Required},
    {'0', "null", ValueKind::None},
    {0, "sheets", ValueKind::Required},
    {0, "skip-rows", ValueKind::Required},
    {0, "header-rows", ValueKind::Required},
    {0, "match-columns", ValueKind::None},
    {0, "source-column", ValueKind::OnlyAfterEquals, "file"},
    {0, "values-only", ValueKind::None},
    {0, "layout", ValueKind::Required},
    {0, "append", ValueKind::None},
    {0, "to-sheet", ValueKind::Required},
    {0, "overflow", ValueKind::Required},
    {0, "encoding", ValueKind::Required},
    {0, "sort", ValueKind::Required},
    {0, "list", ValueKind::None},
    {0, "report", ValueKind::Required},
    {'q', "quiet", ValueKind::None},
    {0, "verbose", ValueKind::None},
    {0, "visible", ValueKind::None},
    {'h', "help", ValueKind::None},
    {'v', "version", ValueKind::None},
};

// The long name is compared before the short letter within each row. With shortToo, "output" and
// "o" both find the first row, and "0" finds --null. With shortToo false, "--o" finds nothing.
const OptionSpec* OptionNamed(const QString& name, bool shortToo) {
    for (const OptionSpec& option : Options) {
        if (name == QLatin1String(option.Long)) return &option;
        if (shortToo && option.Short != 0 && name == QLatin1Char(option.Short)) return &option;
    }
    return nullptr;
}

// The options as given, by long name (the last of a repeated one counts), and the inputs.
struct OptionWords {
    // Holds the last value of a repeated option, so "--sort name --sort mtime" leaves "mtime".
    std::map<QString, QString> Values;
    // Every value of each option, in the order given, for options that may be repeated.
    std::map<QString, QStringList> AllValues;
    // Keeps the order given. It includes "-" and empty arguments, which are too short to be
    // options, and everything after "--".
    QStringList Positional;
    // Set at the first bad argument; the words parsed so far are kept, and the rest of the line is
    // not read.
    QString Error;

    // Tells whether an option was given at all, even with an empty value such as "--report=".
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
    // Index 0 is the program's name and is skipped by the loop below.
    OptionWords words;
    bool optionsEnded = false;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as an input rather than an option, because it is shorter than 2
        // characters.
        if (optionsEnded || argument.size() < 2 || !argument.startsWith(QLatin1Char('-'))) {
            words.Positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const bool doubleDash = argument.startsWith(QLatin1String("--"));
        // For example, "--sheets=1,3" gives the body "sheets=1,3", the name "sheets" and the value
        // "1,3". "-e=csv" gives the name "e" and the value "csv".
        const QString body = argument.mid(doubleDash ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        std::optional<QString> value;
        if (equals >= 0) value = body.mid(equals + 1);
        // Short letters are only tried after a single dash, so "--o" is an unknown option while
        // "-output" works as "--output".
        const OptionSpec* option = OptionNamed(name, !doubleDash);
        if (!option && !doubleDash) {
            // "-oFILE": a short option with its value attached.
            option = OptionNamed(body.left(1), true);
            // Only an option that needs a value can have it attached. "-oout.ods" gives --output
            // "out.ods", but "-vh" leaves 'v', which takes no value, so it is reported as unknown.
            if (option && option->Value != ValueKind::Required) option = nullptr;
            if (option) value = body.mid(1);
        }
        if (!option) {
            words.Error = QStringLiteral("unknown option '%1'").arg(argument);
            return words;
        }
        const QString shown = QStringLiteral("--") + QLatin1String(option->Long);
        // For example, "--append=yes" is refused here instead of being stored.
        if (option->Value == ValueKind::None && value) {
            words.Error = QStringLiteral("%1 takes no value").arg(shown);
            return words;
        }
        // The next argument is taken even if it starts with a dash: "-o -x.ods" makes "-x.ods" the
        // output.
        if (option->Value == ValueKind::Required && !value) {
            if (i + 1 >= arguments.size()) {
                words.Error = QStringLiteral("%1 needs a value").arg(argument);
                return words;
            }
            value = arguments.at(++i);
        }
        // A --source-column without "=" stores its Alone value "file". The following argument
        // stays positional, because only Required options consume it.
        words.Values[QLatin1String(option->Long)] = value.value_or(QLatin1String(option->Alone));
        // Reads back the value just stored, so AllValues gets exactly what Values holds, including
        // the Alone fallback.
        words.AllValues[QLatin1String(option->Long)] << words.Values[QLatin1String(option->Long)];
    }
    return words;
}

// A count of rows: a whole number from 0 to a sheet's rows.
std::optional<int> RowCount(const QString& text) {
    // Both checks are needed. The pattern refuses signs and spaces that toLongLong might accept,
    // and toLongLong refuses digit runs too long for 64 bits, such as twenty nines, which the
    // pattern lets through.
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    bool ok = false;
    const qint64 count = text.toLongLong(&ok);
    // More rows than a sheet has would only mean every row; bounded, no sum of counts can
    // overflow.
    if (!digits.match(text).hasMatch() || !ok || count > SheetRowCount) return std::nullopt;
    return int(count);
}

}  // namespace

// Reads the whole device at once. Empty pieces are dropped, so blank lines and a trailing
// separator add no input. For example, "a.ods\r\nb.ods\n" gives ["a.ods", "b.ods"]. In NUL mode a
// '\r' is kept as part of the name. Bytes are decoded with QFile::decodeName, the local file-name
// encoding.
QStringList ReadInputList(QIODevice& list, bool nulSeparated) {
    QStringList paths;
    const QByteArray bytes = list.readAll();
    for (QByteArray path : bytes.split(nulSeparated ? '\0' : '\n')) {
        if (!nulSeparated && path.endsWith('\r')) path.chop(1);
        if (!path.isEmpty()) paths << QFile::decodeName(path);
    }
    return paths;
}

JoinArguments ParseJoinArguments(const QStringList& arguments, QIODevice* standardInput) {
    JoinArguments parsed;
    const OptionWords words = SplitOptions(arguments);
    // Help and Version are read before the error check. An error result still carries them, but
    // only for options that came before the bad argument, since splitting stops there.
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
    // The extension is only overwritten when given; otherwise the default already in JoinArguments
    // stays.
    if (words.Has("extension")) parsed.Extension = words.Value("extension");
    // Help and version skip every later check, so "--help" alone is accepted without an output or
    // any inputs.
    if (parsed.Help || parsed.Version) return parsed;

    // Returns a copy of parsed with the error set, so each refusal below is a single return.
    const auto fail = [&parsed](const QString& error) {
        parsed.Error = error;
        return parsed;
    };
    QStringList inputs = words.Positional;
    if (words.Has("files-from")) {
        // The inputs it names follow those of the command line.
        const QString from = words.Value("files-from");
        QFile file(from);
        const bool standard = from == QLatin1String("-");
        // Standard input counts only when the caller passed a device that is readable. A null
        // standardInput gives the "it is closed" error instead of being dereferenced.
        const bool opened = standard ? standardInput && standardInput->isReadable()
                                     : file.open(QIODevice::ReadOnly);
        if (!opened) {
            return fail(QStringLiteral("--files-from: cannot read %1: %2")
                            .arg(standard ? QStringLiteral("standard input") : from,
                                 standard ? QStringLiteral("it is closed") : file.errorString()));
        }
        inputs << ReadInputList(standard ? *standardInput : file, words.Has("null"));
    } else if (words.Has("null")) {
        return fail(QStringLiteral("--null goes with --files-from"));
    }
    // Relative inputs, including those from --files-from, are resolved against the current folder
    // at the time of parsing.
    for (const QString& input : inputs) {
        // Made absolute an empty argument would name the current folder and join all of it;
        // kept empty, it is reported as the input that cannot be joined that it is.
        parsed.Inputs << (input.isEmpty() ? input : QFileInfo(input).absoluteFilePath());
    }
    // An empty Extensions list after FolderFilter means the --extension text named no extension.
    // The normalised list is written back comma-joined, so later messages show it in its
    // normalised form.
    parsed.Filter = FolderFilter(parsed.Extension);
    if (parsed.Filter.Extensions.isEmpty())
        return fail(QStringLiteral("--extension needs an extension"));
    parsed.Extension = parsed.Filter.Extensions.join(QLatin1Char(','));
    // Include and exclude take every value given, from AllValues, so repeated --include options
    // add up instead of replacing each other.
    if (const auto found = words.AllValues.find(QStringLiteral("include"));
        found != words.AllValues.end())
        parsed.Filter.Include = found->second;
    if (const auto found = words.AllValues.find(QStringLiteral("exclude"));
        found != words.AllValues.end())
        parsed.Filter.Exclude = found->second;

    ShapingOptions& shaping = parsed.Shaping;
    if (words.Has("sheets")) {
        QString error;
        const std::optional<SheetSelection> sheets =
            SheetSelection::Parse(words.Value("sheets"), error);
        if (!sheets) return fail(QStringLiteral("--sheets: %1").arg(error));
        shaping.Sheets = *sheets;
    }
    // One loop validates both row counts the same way, writing through the pointer into the
    // shaping options.
    for (const auto& [name, count] : {std::pair{"skip-rows", &shaping.SkipRows},
                                      std::pair{"header-rows", &shaping.HeaderRows}}) {
        if (!words.Has(name)) continue;
        const std::optional<int> rows = RowCount(words.Value(name));
        if (!rows) {
            return fail(
                QStringLiteral("--%1 needs a whole number of rows from 0 to 1,048,576 (the rows "
                               "of a sheet), not '%2'")
                    .arg(QLatin1String(name), words.Value(name)));
        }
        *count = *rows;
    }
    shaping.MatchColumns = words.Has("match-columns");
    // This relies on HeaderRows having been set by the loop above. Without --header-rows it is
    // still at its default, and the check refuses --match-columns.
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
    if (words.Has("layout")) {
        const QString layout = words.Value("layout");
        if (layout == QLatin1String("sheets")) {
            shaping.SheetPerBlock = true;
        } else if (layout != QLatin1String("stack")) {
            return fail(QStringLiteral("unknown --layout '%1' (stack or sheets)").arg(layout));
        }
        // A header is kept from the first block only, and matched against it: in sheets of
        // their own, every block keeps its own.
        if (shaping.SheetPerBlock && (shaping.HeaderRows > 0 || shaping.MatchColumns))
            return fail(
                QStringLiteral("--layout sheets keeps every sheet's header: --header-rows "
                               "and --match-columns do not go with it"));
    }
    // Append is read before the --to-sheet and --overflow checks below, which depend on it.
    parsed.Append = words.Has("append");
    if (words.Has("to-sheet")) {
        if (!parsed.Append) return fail(QStringLiteral("--to-sheet goes with --append"));
        parsed.ToSheet = words.Value("to-sheet");
        // SheetNameProblem returns an empty string for a usable name, or else the reason the name
        // is refused.
        if (const QString bad = SheetNameProblem(parsed.ToSheet); !bad.isEmpty())
            return fail(QStringLiteral("--to-sheet: %1").arg(bad));
    }
    // Each block in a sheet of its own makes new sheets; adding goes below one sheet's data.
    if (parsed.Append && shaping.SheetPerBlock)
        return fail(
            QStringLiteral("--append adds to one sheet: --layout sheets does not go with it"));
    if (words.Has("overflow")) {
        const QString kind = words.Value("overflow");
        if (kind != QLatin1String("next-sheet"))
            return fail(QStringLiteral("unknown --overflow kind '%1' (next-sheet)").arg(kind));
        // The split into sheets takes its blocks from the first sheet alone.
        if (shaping.SheetPerBlock) {
            return fail(QStringLiteral(
                "--overflow next-sheet goes on in next sheets of the stack; it does not go "
                "with --layout sheets"));
        }
        shaping.OverflowToNextSheet = true;
        // The rows are added to one sheet of OUTPUT.
        if (parsed.Append) {
            return fail(
                QStringLiteral("--append adds to one sheet: --overflow does not go with it"));
        }
    }
    if (words.Has("encoding")) {
        parsed.TextEncoding = words.Value("encoding");
        // The name is checked against what LibreOffice can read, so an unknown character set is
        // refused here as a command-line error.
        if (!SuiteReadsTextEncoding(parsed.TextEncoding))
            return fail(QStringLiteral("--encoding: LibreOffice reads no character set named '%1'")
                            .arg(parsed.TextEncoding));
    }
    if (words.Has("sort")) {
        static const std::pair<const char*, FolderOrder> orders[] = {
            {"scan", FolderOrder::Scan},
            {"name", FolderOrder::Name},
            {"natural", FolderOrder::Natural},
            {"mtime", FolderOrder::Modified},
        };
        const QString order = words.Value("sort");
        // The match is exact and case-sensitive, so "Name" is refused as an unknown order.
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
        // Only the "--report=" form can reach this with an empty value; "--report" as the last
        // argument already failed in SplitOptions.
        if (words.Value("report").isEmpty()) return fail(QStringLiteral("--report needs a file"));
        const QString report = words.Value("report");
        // "-" is standard output; "./-" names a file so called.
        parsed.Report =
            report == QLatin1String("-") ? report : QFileInfo(report).absoluteFilePath();
    }

    // --list only prints the files, so it alone may go without an output.
    if (!parsed.List && parsed.Output.isEmpty())
        return fail(QStringLiteral("no output file given (-o OUTPUT)"));
    // This also catches a --files-from list that held only blank lines when the command line gave
    // no inputs.
    if (parsed.Inputs.isEmpty()) return fail(QStringLiteral("no input files given"));
    if (!parsed.Output.isEmpty()) parsed.Output = QFileInfo(parsed.Output).absoluteFilePath();
    return parsed;
}

namespace {

// Cleaned absolute paths match even when neither file exists yet, for example "dir/../b.ods" and
// "b.ods". Canonical paths also see through links, but only when both files exist: for a missing
// file canonicalFilePath is empty, and two empty paths would wrongly compare equal.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath()))
        return true;
    return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// The private profile is kept between runs so that later runs start fast. Two runs at once

// Whether a folder can take a new file.
QString UnwritableFolder(const QString& file) {
    // Checks the folder that would hold the file, not the file itself, and returns an empty string
    // when the folder can take it.
    const QFileInfo folder(QFileInfo(file).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return QStringLiteral("cannot write into the folder %1").arg(folder.filePath());
    return {};
}

}  // namespace

// Fills Format, RowsPerSheet, Files and LeftOut in the arguments, and returns the first problem
// found or an empty string.
QString CheckJoinArguments(JoinArguments& arguments, ErrorReport& report) {
    // A parse error is passed on unchanged, so callers can run this check on any parse result.
    if (!arguments.Error.isEmpty()) return arguments.Error;
    const QString& output = arguments.Output;
    // A report on standard output ("-") has no file, so the file checks on the report below are
    // skipped.
    const QString reportFile =
        arguments.Report == QLatin1String("-") ? QString() : arguments.Report;
    arguments.Format = ExportFormatFor(output);
    // An empty filter name means the output's extension maps to no export format.
    if (arguments.Format.FilterName.isEmpty()) {
        return QStringLiteral(
                   "cannot tell the format of %1: use .ods, .fods, .xlsx, .xls, .csv or .pdf")
            .arg(output);
    }
    if (QFileInfo(output).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        if (arguments.Shaping.SheetPerBlock) {
            return QStringLiteral(
                "a .csv file holds one sheet: --layout sheets needs .ods, .fods, "
                ".xlsx or .xls");
        }
        if (arguments.Shaping.OverflowToNextSheet) {
            return QStringLiteral(
                "a .csv file holds one sheet, and any number of rows: --overflow next-sheet "
                "needs .ods, .fods, .xlsx or .xls");
        }
    }
    if (arguments.Append) {
        // The extension is lowercased first, so "OUT.XLSX" is handled like "out.xlsx".
        const QString extension = QFileInfo(output).suffix().toLower();
        if (extension == QLatin1String("pdf")) {
            return QStringLiteral(
                "LibreOffice cannot add to a .pdf file: --append needs .ods, .fods, .xlsx, "
                ".xls or .csv");
        }
        if (extension == QLatin1String("csv") && !arguments.ToSheet.isEmpty())
            return QStringLiteral("a .csv file holds one sheet: --to-sheet does not go with it");
        // Longer names are cut short in these formats.
        if ((extension == QLatin1String("xlsx") || extension == QLatin1String("xls")) &&
            arguments.ToSheet.size() > KeptSheetNameLength) {
            return QStringLiteral("--to-sheet: a .%1 file keeps %2 characters of a sheet's name")
                .arg(extension)
                .arg(KeptSheetNameLength);
        }
        // NotToAddTo returns the reason the existing output cannot be added to, or an empty
        // string.
        if (const QString refused = NotToAddTo(output); !refused.isEmpty()) return refused;
    }
    // Each sheet holds what the format holds.
    if (arguments.Shaping.OverflowToNextSheet)
        arguments.Shaping.RowsPerSheet = arguments.Format.MaxRows;
    // Folder inputs are expanded here, and failures go into the report. The output checks below
    // therefore run on the expanded files, and catch an output lying inside an input folder.
    arguments.Files = ExpandInputs(arguments.Inputs, arguments.Filter, report, arguments.Order,
                                   &arguments.LeftOut);
    // The message lists every extension: Extensions ["ods", "xlsx"] reads ".ods or .xlsx". It
    // names the patterns only when --include or --exclude was given.
    if (arguments.Files.isEmpty()) {
        const bool patterns =
            !arguments.Filter.Include.isEmpty() || !arguments.Filter.Exclude.isEmpty();
        return QStringLiteral(
                   "no files to join: the input folders hold no files whose names end "
                   "in .%1%2")
            .arg(
                arguments.Filter.Extensions.join(QStringLiteral(" or .")),
                patterns ? QStringLiteral(" that --include and --exclude let through") : QString());
    }
    for (const QString& input : arguments.Files) {
        if (SameFile(input, output)) {
            return QStringLiteral("the output %1 is also an input; choose another output file")
                .arg(output);
        }
        if (!reportFile.isEmpty() && SameFile(input, reportFile))
            return QStringLiteral("the report %1 is also an input").arg(reportFile);
    }
    // The folder must take a new file even when the output already exists.
    if (const QString unwritable = UnwritableFolder(output); !unwritable.isEmpty())
        return unwritable;
    if (QFileInfo(output).isDir()) return QStringLiteral("the output %1 is a folder").arg(output);
    if (!reportFile.isEmpty()) {
        if (SameFile(reportFile, output))
            return QStringLiteral("the report %1 is also the output").arg(reportFile);
        if (const QString unwritable = UnwritableFolder(reportFile); !unwritable.isEmpty())
            return unwritable;
        if (QFileInfo(reportFile).isDir())
            return QStringLiteral("the report %1 is a folder").arg(reportFile);
        // ReportTargetProblem checks the report's target against the output, and returns an empty
        // string when it finds nothing wrong.
        if (const QString problem = ReportTargetProblem(reportFile, output); !problem.isEmpty())
            return problem;
    }
    // qEnvironmentVariableIsEmpty is true for a variable that is unset as well as for one set to
    // "", so a display is only seen when one of the two variables has a value.
    if (arguments.Visible && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return QStringLiteral("--visible needs a display to show LibreOffice's windows on");
    }
    return {};
}

}  // namespace tessaly
