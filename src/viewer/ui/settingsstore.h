// The per-user settings store: QSettings in INI form, application "Zendaloft", group "Setting",
// with key names compared without case (INI keys are case-sensitive, but the program reads some
// keys under one spelling and writes them under another). Also reads and writes the preference
// value and the recent-files ring.
#pragma once

#include "viewer/preferences.h"
#include "viewer/recentfiles.h"

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace qm {

class SettingsStore {
public:
    // The user's own store (~/.config/Zendaloft.ini, or wherever QSettings::setPath points).
    SettingsStore();
    // A store in the INI file `iniFile`; for tests and tools.
    explicit SettingsStore(const QString& iniFile);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value of the key whose name equals `key` without regard to case; nothing when absent.
    std::optional<QString> value(const QString& key) const;
    // Writes under the spelling `key`, replacing any spelling of the same name.
    void setValue(const QString& key, const QString& value);
    // Writes to disk now; false when the file cannot be written.
    bool sync();
    QString fileName() const;

    // Reads every preference into `prefs` (absent: default; unreadable: unchanged).
    void readPreferences(Preferences& prefs, const QString& programFolder) const;
    // Writes every preference in the store's order, with "LastDir" = `lastDir`.
    void writePreferences(const Preferences& prefs, const QString& lastDir);

    RecentRing readRecent() const;
    void writeRecent(const RecentRing& ring);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace qm
