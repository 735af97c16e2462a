// The File menu's recent-document entries over the settings store: the captions, the hidden and
// disabled entries, and the ring kept in the store rather than in the menu.
#include "viewer/ui/recentmenu.h"
#include "viewer/ui/settingsstore.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

class RecentMenuTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("Zendaloft.ini")); }

private slots:
    void recentFilesMenu()
    {
        SettingsStore store(ini());
        QAction a0, a1, a2, a3;
        RecentFilesMenu menu(store, {&a0, &a1, &a2, &a3});
        menu.ShowRecentFiles();
        QVERIFY(a0.isVisible());
        QVERIFY(!a0.isEnabled());
        QCOMPARE(a0.text(), QStringLiteral("no history"));
        QVERIFY(!a1.isVisible() && !a2.isVisible() && !a3.isVisible());

        menu.RecordRecentFile(QStringLiteral("/d/a.tsk"));
        menu.RecordRecentFile(QStringLiteral("/d/b & c.tsk"));
        QCOMPARE(a0.text(), QStringLiteral("&1 /d/b && c.tsk"));
        QCOMPARE(menu.pathAt(0), QStringLiteral("/d/b & c.tsk"));
        QCOMPARE(a1.text(), QStringLiteral("&2 /d/a.tsk"));
        QVERIFY(a0.isEnabled() && a1.isVisible() && !a2.isVisible());

        menu.RecordRecentFile(QStringLiteral("/d/a.tsk"));   // listed: moved to the top
        QCOMPARE(menu.pathAt(0), QStringLiteral("/d/a.tsk"));
        QCOMPARE(menu.pathAt(1), QStringLiteral("/d/b & c.tsk"));
        QVERIFY(!a2.isVisible());

        // The store, not the menu, holds the list.
        SettingsStore reread(ini());
        QAction b0, b1, b2, b3;
        RecentFilesMenu other(reread, {&b0, &b1, &b2, &b3});
        other.ShowRecentFiles();
        QCOMPARE(other.pathAt(0), QStringLiteral("/d/a.tsk"));
        QCOMPARE(reread.value(QStringLiteral("firstfile")), std::optional<QString>(QStringLiteral("2")));
    }
};

QTEST_MAIN(RecentMenuTest)
#include "recentmenu_test.moc"
