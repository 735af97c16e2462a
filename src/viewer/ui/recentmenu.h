// The four recent-document entries mLastFile of the File menu, kept from the settings store:
// every change reads the ring from the store, changes it, writes it back and refills the entries.
#pragma once

#include "viewer/ui/settingsstore.h"

#include <QString>

#include <array>
#include <cstdint>

class QAction;

namespace qm {

class RecentFilesMenu {
public:
    // The store and the actions are not owned and must outlive this.
    RecentFilesMenu(SettingsStore& store, std::array<QAction*, 4> mLastFile);

    // Fills the entries: "&" position " " path, visible and enabled; the rest hidden; with no
    // document, entry 0 alone, disabled, "no history".
    void ShowRecentFiles();
    void AddRecentFile(const QString& path);
    std::int16_t FindRecentFile(const QString& path) const;
    void UpdateRecentFiles(int findex);
    // What Open and Save As do with the document's path.
    void RecordRecentFile(const QString& path);
    // The path of the entry at `index`; empty for an entry without a document.
    QString pathAt(int index) const;

private:
    SettingsStore& m_store;
    std::array<QAction*, 4> m_entries;
};

} // namespace qm
