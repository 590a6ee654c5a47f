#include "scan/FolderCommand.h"

#include "base/ReportLocations.h"
#include "scan/FileSystem.h"

namespace tessaly {

QString ExtensionPattern(const QString& extension) {
    return extension == QStringLiteral("*") ? QStringLiteral("*.*")
                                            : QStringLiteral("*.") + extension;
}

QString BareExtension(const QString& typed) {
    QString extension = typed.trimmed();
    if (extension == QLatin1String("*.*")) return QStringLiteral("*");
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

void AddAllFilesInFolder(const FolderCommandParts& parts, PathStyle style) {
    GuardedSteps steps(parts.Report, Location::PushButton4Click);
    SettingsStore& settings = parts.Settings;
    const auto read = [&](const QString& key, const QString& defaultValue) {
        return settings.GetSetting(SettingsApplication, SettingsSection, key, defaultValue);
    };
    const auto save = [&](const QString& key, const QString& value) {
        settings.SaveSetting(SettingsApplication, SettingsSection, key, value);
    };

    // A read that fails leaves its value empty and the step goes on, as if nothing was stored.
    QString extension;
    steps.Step(100, [&] { extension = read(SettingKey::Extension, QStringLiteral("ods")); });
    QString answer;
    steps.Step(
        100, [&] { answer = parts.Input.Ask(ExtensionPrompt, parts.ApplicationTitle, extension); });
    // ".ods" and "*.ods" name the extension ods, which the pattern adds its "*." to.
    answer = BareExtension(answer);
    // Stored before the folder is chosen, so a cancelled browser keeps the new extension.
    if (!answer.isEmpty()) steps.Step(100, [&] { save(SettingKey::Extension, answer); });
    if (steps.Test(102, [&] { return answer.isEmpty(); })) return;

    QString rememberedFolder;
    steps.Step(104, [&] { rememberedFolder = read(SettingKey::LastFolder, QString()); });
    QString chosen;
    steps.Step(104, [&] {
        chosen = parts.Chooser.ChooseFolder(ChooseFolderInstruction, rememberedFolder);
    });
    if (steps.Test(106, [&] { return chosen.isEmpty(); })) return;
    steps.Step(333, [&] { rememberedFolder = chosen; });
    // Stored before the scan, so that it survives a scan that fails.
    steps.Step(334, [&] { save(SettingKey::LastFolder, rememberedFolder); });

    steps.Step(112, [&] { parts.Pointer.SetMousePointer(MousePointer::Wait); });
    // The walk guards its own steps; whatever escapes it still must not keep the wait pointer.
    int added = 0;
    steps.Step(114, [&] {
        CollectFolderTreeFiles(parts.Scan, steps, chosen, ExtensionPattern(answer),
                               [&](const QString& path) {
                                   parts.List.Append(RemoveDoubleBackslashes(path, style));
                                   ++added;
                               });
    });
    steps.Step(136, [&] { parts.Pointer.SetMousePointer(MousePointer::Default); });
    // A folder that gave nothing says so, rather than leaving the list as it was without a word.
    if (added == 0 && parts.Boxes) {
        parts.Boxes->Notice(
            answer == QLatin1String("*")
                ? QStringLiteral("No files in %1 or its sub-folders.").arg(chosen)
                : QStringLiteral("No .%1 files in %2 or its sub-folders.").arg(answer, chosen));
    }
}

// A path that is no folder is a file to append, so only a folder's listing is read; a path
// whose attributes or listing cannot be read throws, and the drop passes it over.
bool ScanDropFolders::IsDroppedFolder(const QString& path) {
    FileSystem& files = context_.Files;
    if ((files.Attributes(path) & FileAttribute::Folder) == 0) return false;
    // A folder that can be listed counts, an empty one too (it then adds nothing); one that
    // cannot be listed throws, and the drop passes it over.
    files.SubFolderNames(path);
    return true;
}

void ScanDropFolders::CollectFolderTreeFiles(GuardedSteps& steps, const QString& folder,
                                             const QString& pattern,
                                             const std::function<void(const QString&)>& handOver) {
    tessaly::CollectFolderTreeFiles(context_, steps, folder, pattern, handOver);
}

}  // namespace tessaly
