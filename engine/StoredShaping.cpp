/*
 * Reads and writes the window's join options as trimmed text settings under one application and
 * section, and turns options into a problem message or a short summary. Numbers are stored in
 * decimal, switches as "True" or "False", and the source column as a word from SourceKinds. That
 * same table serves reads and writes, so a saved kind reads back as itself. Reading is forgiving:
 * text that does not parse, or a row count that is out of range, falls back to 0, false or the
 * ShapingOptions default source. Matched columns are dropped when there is no header row.
 */
#include "engine/StoredShaping.h"

#include <QLocale>
#include <QStringList>
#include <array>
#include <utility>

namespace tessaly {

namespace {

using Source = ShapingOptions::Source;

// The source column's kinds as stored, in the words tessaly-join takes for them.
constexpr std::array<std::pair<Source, const char*>, 4> SourceKinds = {{
    {Source::None, "none"},
    {Source::File, "file"},
    {Source::Path, "path"},
    {Source::Sheet, "sheet"},
}};

QString Stored(SettingsStore& settings, const QString& key) {
    // Trimmed, so a stored " 3 " reads as 3.
    return settings.GetSetting(SettingsApplication, SettingsSection, key, QString()).trimmed();
}

void Store(SettingsStore& settings, const QString& key, const QString& value) {
    settings.SaveSetting(SettingsApplication, SettingsSection, key, value);
}

int StoredRows(SettingsStore& settings, const QString& key) {
    bool number = false;
    const int rows = Stored(settings, key).toInt(&number);
    // For example "-2", "abc" or a number above SheetRowCount each read as 0.
    return number && rows >= 0 && rows <= SheetRowCount ? rows : 0;
}

bool StoredSwitch(SettingsStore& settings, const QString& key) {
    // Only "True", in any letter case, counts as on; "yes" or "1" reads as off.
    return Stored(settings, key).compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

QString SwitchText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

QString RowsText(int rows, const char* one, const char* many) {
    // The C locale writes the count the same way on every system.
    return rows == 1 ? QString::fromLatin1(one)
                     : QString::fromLatin1(many).arg(QLocale::c().toString(rows));
}

}  // namespace

ShapingOptions ReadStoredShaping(SettingsStore& settings) {
    ShapingOptions options;
    options.SkipRows = StoredRows(settings, SettingKey::SkipRows);
    options.HeaderRows = StoredRows(settings, SettingKey::HeaderRows);
    options.MatchColumns = StoredSwitch(settings, SettingKey::MatchColumns);
    const QString source = Stored(settings, SettingKey::SourceColumn);
    // A word that matches no kind leaves the ShapingOptions default in place.
    for (const auto& [kind, word] : SourceKinds) {
        if (source.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            options.SourceColumn = kind;
    }
    options.ValuesOnly = StoredSwitch(settings, SettingKey::ValuesOnly);
    // Keeps the same rule that ShapingProblem reports, so options read from storage never carry
    // that problem.
    if (options.HeaderRows < 1) options.MatchColumns = false;
    return options;
}

void SaveStoredShaping(SettingsStore& settings, const ShapingOptions& options) {
    Store(settings, SettingKey::SkipRows, QString::number(options.SkipRows));
    Store(settings, SettingKey::HeaderRows, QString::number(options.HeaderRows));
    Store(settings, SettingKey::MatchColumns, SwitchText(options.MatchColumns));
    // The word is looked up by its kind in the table that reading uses.
    for (const auto& [kind, word] : SourceKinds) {
        if (options.SourceColumn == kind)
            Store(settings, SettingKey::SourceColumn, QLatin1String(word));
    }
    Store(settings, SettingKey::ValuesOnly, SwitchText(options.ValuesOnly));
}

QString ShapingProblem(const ShapingOptions& options) {
    // Built once and shared by both row checks, with the sheet's row count written in.
    const QString rows = QStringLiteral("must be a whole number from 0 to %1")
                             .arg(QLocale::c().toString(SheetRowCount));
    if (options.SkipRows < 0 || options.SkipRows > SheetRowCount)
        return QStringLiteral("The title rows ") + rows + QLatin1Char('.');
    if (options.HeaderRows < 0 || options.HeaderRows > SheetRowCount)
        return QStringLiteral("The header rows ") + rows + QLatin1Char('.');
    if (options.MatchColumns && options.HeaderRows < 1)
        return QStringLiteral(
            "Matching columns by their headers needs at least 1 header row: say how many rows "
            "the header has, or leave the columns as they are.");
    return {};
}

QString ShapingSummary(const ShapingOptions& options) {
    QStringList said;
    if (options.SkipRows > 0) {
        said << RowsText(options.SkipRows, "the first row of each sheet left out",
                         "the first %1 rows of each sheet left out");
    }
    if (options.HeaderRows > 0) {
        said << RowsText(options.HeaderRows, "one header row, from the first sheet",
                         "a header of %1 rows, from the first sheet");
    }
    // Matched columns are named only when there is a header, which mirrors the rule applied on
    // reading.
    if (options.MatchColumns && options.HeaderRows > 0)
        said << QStringLiteral("columns matched by header");
    switch (options.SourceColumn) {
        case Source::None:
            break;
        case Source::File:
            said << QStringLiteral("a Source column with the file's name");
            break;
        case Source::Path:
            said << QStringLiteral("a Source column with the file's full path");
            break;
        case Source::Sheet:
            said << QStringLiteral("a Source column with the file's and the sheet's name");
            break;
    }
    if (options.ValuesOnly) said << QStringLiteral("formulas as their values");
    // For example, SkipRows 1 with ValuesOnly gives "the first row of each sheet left out;
    // formulas as their values".
    return said.isEmpty() ? QStringLiteral("none") : said.join(QStringLiteral("; "));
}

}  // namespace tessaly
