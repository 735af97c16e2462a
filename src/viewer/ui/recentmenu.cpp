/*
 * Keeps four menu actions in step with the ring in the settings store. The ring is read afresh on
 * each use and not cached here; the path behind an entry is kept in its action's data, from which
 * pathAt reads it back.
 */
#include "viewer/ui/recentmenu.h"

#include <QAction>

namespace qm {

RecentFilesMenu::RecentFilesMenu(SettingsStore& store, std::array<QAction*, 4> mLastFile)
    : m_store(store), m_entries(mLastFile)
{
}

void RecentFilesMenu::ShowRecentFiles()
{
    const std::vector<std::string> entries = RecentEntries(m_store.readRecent());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        QAction* a = m_entries[i];
        if (i < entries.size()) {
            a->setText(QString::fromStdString(RecentCaption(int(i), entries[i])));
            a->setData(QString::fromStdString(entries[i]));
            a->setVisible(true);
            // Needed for entry 0, which an earlier call may have disabled to show "no history".
            a->setEnabled(true);
        } else if (i == 0) {
            a->setText(QStringLiteral("no history"));
            a->setData(QString());
            a->setVisible(true);
            a->setEnabled(false);
        } else {
            // Clearing the data makes pathAt return an empty path for a hidden entry.
            a->setData(QString());
            a->setVisible(false);
        }
    }
}

void RecentFilesMenu::RecordRecentFile(const QString& path)
{
    RecentRing ring = m_store.readRecent();
    const RecentRing before = ring;
    // The qm:: prefix is required: inside this method the plain name finds the member, not the
    // free function that changes the ring.
    qm::RecordRecentFile(ring, path.toStdString());
    if (ring != before)
        m_store.writeRecent(ring);
    ShowRecentFiles();
}

QString RecentFilesMenu::pathAt(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return {};
    return m_entries[std::size_t(index)]->data().toString();
}

} // namespace qm
