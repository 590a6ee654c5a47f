#include "filelist/AddFilesDialog.h"

#include <QFileInfo>

#include "base/ReportLocations.h"

namespace tessaly {

QString AddFilesResultText(const QStringList& chosen, PathStyle style) {
    if (chosen.size() < 2) return chosen.value(0);
    const QChar separator = Separator(style);
    const QString& first = chosen.first();
    const qsizetype last = first.lastIndexOf(separator);
    QString folder = first.left(last);
    // A root folder keeps its separator ("C:\", "/"), as the file dialog gives it.
    if (folder.isEmpty() || (style == PathStyle::Windows && folder.endsWith(QLatin1Char(':')))) {
        folder = first.left(last + 1);
    }
    QString result = folder;
    for (const QString& path : chosen) {
        result += QChar(0) + path.mid(path.lastIndexOf(separator) + 1);
    }
    return result;
}

namespace {

void AppendResultText(FileListView& list, const QString& result, PathStyle style,
                      GuardedSteps& steps) {
    if (steps.Test(104, [&] { return result.isEmpty(); })) return;
    QStringList parts;
    steps.Step(106, [&] { parts = result.split(QChar(0)); });
    if (steps.Test(108, [&] { return parts.size() == 1; })) {
        steps.Step(108, [&] { list.Append(parts.value(0)); });
        return;
    }
    // The folder may end in a separator (a root) or not; the clean-up makes one of the two.
    const QString folder = parts.value(0) + Separator(style);
    for (qsizetype j = 1; j < parts.size(); ++j) {
        steps.Step(110, [&] { list.Append(RemoveDoubleBackslashes(folder + parts[j], style)); });
    }
}

}  // namespace

void AddCalcFiles(FileListView& list, OpenFilesDialog& dialog, MessageBoxes& boxes,
                  ErrorReport& report, PathStyle style, SettingsStore* settings) {
    GuardedSteps steps(report, Location::PushButton1Click);
    // A folder that cannot be read from the settings leaves the dialog where it opens.
    QString folder;
    if (settings) {
        steps.Step(100, [&] {
            folder = settings->GetSetting(SettingsApplication, SettingsSection,
                                          SettingKey::AddFilesFolder, QString());
        });
    }
    QStringList chosen;
    steps.Step(100,
               [&] { chosen = dialog.GetOpenFileNames(AddFilesTitle, AddFilesFilter, folder); });
    if (settings && !chosen.isEmpty()) {
        steps.Step(100, [&] {
            settings->SaveSetting(SettingsApplication, SettingsSection, SettingKey::AddFilesFolder,
                                  QFileInfo(chosen.front()).absolutePath());
        });
    }
    QString result;
    steps.Step(102, [&] { result = AddFilesResultText(chosen, style); });
    // Users know this limit from the Windows dialog's name buffer; a larger choice is sent to
    // "Add All", which has none.
    if (result.size() > AddFilesResultLimit) {
        steps.Step(102, [&] { boxes.Notice(TooManyFilesText); });
        return;
    }
    AppendResultText(list, result, style, steps);
}

}  // namespace tessaly
