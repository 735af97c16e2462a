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
        if (!a)
            continue;
        if (i < entries.size()) {
            const QString path = QString::fromStdString(entries[i]);
            // An "&" in the path is shown as itself, not taken for an access key.
            QString shown = path;
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setData(path);
            a->setVisible(true);
            a->setEnabled(true);
        } else if (i == 0) {
            a->setText(QStringLiteral("no history"));
            a->setData(QString());
            a->setVisible(true);
            a->setEnabled(false);
        } else {
            a->setData(QString());
            a->setVisible(false);
        }
    }
}

void RecentFilesMenu::AddRecentFile(const QString& path)
{
    RecentRing ring = m_store.readRecent();
    const RecentRing before = ring;
    qm::AddRecentFile(ring, path.toStdString());
    if (!(ring == before))
        m_store.writeRecent(ring);
    ShowRecentFiles();
}

std::int16_t RecentFilesMenu::FindRecentFile(const QString& path) const
{
    return qm::FindRecentFile(m_store.readRecent(), path.toStdString());
}

void RecentFilesMenu::UpdateRecentFiles(int findex)
{
    RecentRing ring = m_store.readRecent();
    const RecentRing before = ring;
    qm::UpdateRecentFiles(ring, findex);
    if (!(ring == before))
        m_store.writeRecent(ring);
    ShowRecentFiles();
}

void RecentFilesMenu::RecordRecentFile(const QString& path)
{
    const std::int16_t i = FindRecentFile(path);
    if (i < 5)
        UpdateRecentFiles(i);
    else
        AddRecentFile(path);
}

QString RecentFilesMenu::pathAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || !m_entries[static_cast<std::size_t>(index)])
        return {};
    return m_entries[static_cast<std::size_t>(index)]->data().toString();
}

} // namespace qm
