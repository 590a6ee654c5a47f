/*
 * Turns a CommandRecord into the JSON report of --report and writes it. ReportJson walks each
 * file's outcome and the blocks it placed, then adds the totals from TotalsOf, the written output,
 * the format and the rounded seconds. WriteReport either prints those bytes or hands them to
 * PlaceReportFile, and turns its RunTimeError into a message on `err` and a false result.
 */
#include "tools/tessaly-join/JoinRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "base/RunTimeError.h"
#include "tools/tessaly-join/OutputFile.h"

namespace tessaly {

JoinTotals TotalsOf(const CommandRecord& record) { return TotalsOf(record.Files); }

namespace {

// Joined leaves the switch and falls through to the return after it, so every path of the switch
// gives a name.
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

}  // namespace

QByteArray ReportJson(const CommandRecord& record, const QString& format, double seconds) {
    QJsonArray inputs;
    for (const InputOutcome& file : record.Files) {
        QJsonArray sheets;
        for (const PlacedBlock& block : file.Blocks) {
            // Block rows are counted from zero, but the report gives them from one and inclusive:
            // Row 4 with Rows 3 becomes first_row 5 and last_row 7.
            QJsonObject sheet{{QStringLiteral("name"), block.Sheet},
                              {QStringLiteral("rows"), block.Rows},
                              {QStringLiteral("first_row"), block.Row + 1},
                              {QStringLiteral("last_row"), block.Row + block.Rows}};
            // OutputSheet is set only once MoveBlocksTo has placed the blocks in an existing
            // OUTPUT, so the key is absent for a fresh output.
            if (!block.OutputSheet.isEmpty())
                sheet.insert(QStringLiteral("output_sheet"), block.OutputSheet);
            sheets.append(sheet);
        }
        QJsonObject input{{QStringLiteral("path"), file.Path},
                          {QStringLiteral("status"), StatusName(file.Result)},
                          {QStringLiteral("sheets"), sheets}};
        // Only failed files carry an error; joined and skipped files get no such key.
        if (file.Result == InputOutcome::Status::Failed)
            input.insert(QStringLiteral("error"), file.Error);
        inputs.append(input);
    }
    const JoinTotals totals = TotalsOf(record);
    // elapsed_seconds is rounded to hundredths, so 1.236 becomes 1.24. An empty Written becomes
    // JSON null.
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

bool WriteReport(const QString& path, const QByteArray& json, const QString& output,
                 QTextStream& out, QTextStream& err) {
    // "-" sends the report to `out` and never touches the disk. The flush makes it appear in full
    // before anything written later.
    if (path == QLatin1String("-")) {
        out << QString::fromUtf8(json);
        out.flush();
        return true;
    }
    try {
        PlaceReportFile(json, path, output);
        return true;
    } catch (const RunTimeError& e) {
        err << "tessaly-join: cannot write the report " << ShellQuoted(path) << ": "
            << e.Description() << "\n";
        return false;
    }
}

}  // namespace tessaly
