#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

#include "base/ErrorReport.h"
#include "engine/JoinShaping.h"
#include "tools/tessaly-join/FolderInputs.h"
#include "tools/tessaly-join/OutputFile.h"

namespace tessaly {

/// Exit codes of tessaly-join.
namespace JoinExit {
constexpr int Joined = 0;          // every file joined, output written
constexpr int StepsFailed = 1;     // output written, but some steps failed (reported)
constexpr int BadUsage = 2;        // nothing done
constexpr int NothingWritten = 3;  // the suite or the save failed; OUTPUT untouched
}  // namespace JoinExit

/// What the command line asks for: parsed from the arguments, then checked, with its input
/// folders expanded into the files to join.
struct JoinArguments {
    bool Visible = false;
    bool Help = false;
    bool Version = false;
    bool List = false;                          // print the files to join, and join nothing
    bool Quiet = false;                         // no progress lines
    bool Verbose = false;                       // the full error report for each failure
    QString Output;                             // absolute
    QStringList Inputs;                         // absolute, in the order given
    QString Extension = QStringLiteral("ods");  // of the files taken from input folders
    FolderFilter Filter;                        // the extensions, with the name patterns
    FolderOrder Order = FolderOrder::Scan;
    ShapingOptions Shaping;
    // The character set of text tables without a byte-order mark; empty to tell from the bytes.
    QString TextEncoding;
    QString Report;       // where the JSON report goes, absolute; empty for none
    bool Append = false;  // add the joined rows to the existing OUTPUT
    QString ToSheet;      // the sheet of OUTPUT they go to; empty for its first sheet
    QString Error;        // set when the command line is unusable

    // Once checked:
    QStringList Files;    // the files to join: the inputs, each folder replaced by its files
    ExportFormat Format;  // OUTPUT's, by its extension
    // The parts of input folders among the files that cannot be joined.
    LeftOutParts LeftOut;
};

/// Reads the options and inputs; an unusable command line sets `Error`. A list of inputs
/// named by --files-from is read from its file, or, for "-", from `standardInput`.
JoinArguments ParseJoinArguments(const QStringList& arguments, QIODevice* standardInput = nullptr);

/// The paths of a list of inputs: one a line (an empty line names nothing), or each ended by
/// a NUL byte when `nulSeparated`; taken as the bytes the disk names files by.
QStringList ReadInputList(QIODevice& list, bool nulSeparated);

/// Expands the input folders into `Files` (what fails in them is reported) and checks what
/// reading the words could not: OUTPUT's format and folder, and that no input is the output
/// or the report. Gives what makes the command line unusable, or nothing.
QString CheckJoinArguments(JoinArguments& arguments, ErrorReport& report);

QString JoinUsage();

}  // namespace tessaly
