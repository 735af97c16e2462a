// The four recent-document entries mLastFile of the File menu. The ring lives in the settings
// store: every change reads it from the store, changes it with the ring's own rules
// (viewer/recentfiles.h), writes it back and refills the entries.
#pragma once

#include "viewer/ui/settingsstore.h"

#include <QString>

#include <array>

class QAction;

namespace qm {

class RecentFilesMenu {
public:
    // The store and the actions are not owned and must outlive this.
    RecentFilesMenu(SettingsStore& store, std::array<QAction*, 4> mLastFile);

    // Fills the entries from the store: each listed document's caption, visible and enabled;
    // the rest hidden; with no document, entry 0 alone, disabled, "no history".
    void ShowRecentFiles();
    // What Open and Save As do with the document's path: a listed path moves to the top, any
    // other becomes the most recent.
    void RecordRecentFile(const QString& path);
    // The path of the entry at `index` as the menu shows it; empty for an entry without one.
    QString pathAt(int index) const;

private:
    SettingsStore& m_store;
    std::array<QAction*, 4> m_entries;
};

} // namespace qm
