#pragma once

#include <QString>

namespace tessaly {

/// The application name every remembered value is stored under.
inline const QString SettingsApplication = QStringLiteral("Korvash");
/// The section every remembered value is stored under.
inline const QString SettingsSection = QStringLiteral("Tessaly");

/// The keys of the remembered values.
namespace SettingKey {
inline const QString Extension = QStringLiteral("Extension");
inline const QString LastFolder = QStringLiteral("LastFolder");
inline const QString Snapshot = QStringLiteral("Snapshot");
inline const QString AddFilesFolder = QStringLiteral("AddFilesFolder");
// The window's join options.
inline const QString SkipRows = QStringLiteral("SkipRows");
inline const QString HeaderRows = QStringLiteral("HeaderRows");
inline const QString MatchColumns = QStringLiteral("MatchColumns");
inline const QString SourceColumn = QStringLiteral("SourceColumn");
inline const QString ValuesOnly = QStringLiteral("ValuesOnly");
}  // namespace SettingKey

/// The per-user store of remembered texts, addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    /// The stored value, or `defaultValue` when the key has none; throws RunTimeError when the
    /// store cannot be read.
    virtual QString GetSetting(const QString& application, const QString& section,
                               const QString& key, const QString& defaultValue) = 0;
    /// Stores the value at once, replacing any; throws RunTimeError when it cannot be written.
    virtual void SaveSetting(const QString& application, const QString& section, const QString& key,
                             const QString& value) = 0;
};

/// The store as INI files: one file per application, named after it, one group per section.
class IniSettingsStore : public SettingsStore {
public:
    /// Keeps the files in `folder`; empty for the user's configuration folder.
    explicit IniSettingsStore(QString folder = {});

    QString GetSetting(const QString& application, const QString& section, const QString& key,
                       const QString& defaultValue) override;
    void SaveSetting(const QString& application, const QString& section, const QString& key,
                     const QString& value) override;

    /// The file that holds an application's values.
    QString FilePath(const QString& application) const;

private:
    QString folder_;
};

}  // namespace tessaly
