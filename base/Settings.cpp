/*
 * Stores remembered texts in INI files through QSettings, one file per application, all in one
 * folder. Every read and write opens the file anew, and any status other than success becomes a
 * RunTimeError that names the action and the file.
 */
#include "base/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

#include "base/RunTimeError.h"

namespace tessaly {

namespace {

// The action fills %1 ("read" or "saved") and the file's path follows the colon.
void ThrowOnError(const QSettings& settings, const QString& action) {
    switch (settings.status()) {
        case QSettings::NoError:
            return;
        case QSettings::AccessError:
            throw RunTimeError(QStringLiteral("Settings could not be %1 (access denied): %2")
                                   .arg(action, settings.fileName()));
        case QSettings::FormatError:
            throw RunTimeError(QStringLiteral("Settings could not be %1 (damaged file): %2")
                                   .arg(action, settings.fileName()));
    }
}

}  // namespace

IniSettingsStore::IniSettingsStore(QString folder) : folder_(std::move(folder)) {
    // An empty folder means the user's configuration folder as the platform names it.
    if (folder_.isEmpty()) {
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
}

QString IniSettingsStore::FilePath(const QString& application) const {
    // The application "Korvash", for example, gives Korvash.ini in the folder.
    return QDir(folder_).filePath(application + QStringLiteral(".ini"));
}

// A fresh QSettings for every call reads the file as it is now, so two copies of the
// program running for the same user see each other's values.
QString IniSettingsStore::GetSetting(const QString& application, const QString& section,
                                     const QString& key, const QString& defaultValue) {
    QSettings settings(FilePath(application), QSettings::IniFormat);
    // The status is checked before reading, so a file that cannot be read throws instead of
    // quietly yielding the default.
    ThrowOnError(settings, QStringLiteral("read"));
    settings.beginGroup(section);
    const QVariant value = settings.value(key);
    // A key absent from the section gives an invalid value, and so the default.
    return value.isValid() ? value.toString() : defaultValue;
}

void IniSettingsStore::SaveSetting(const QString& application, const QString& section,
                                   const QString& key, const QString& value) {
    QSettings settings(FilePath(application), QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(key, value);
    // sync writes at once and sets the status, so the check after it sees a failed write.
    settings.sync();
    ThrowOnError(settings, QStringLiteral("saved"));
}

}  // namespace tessaly
