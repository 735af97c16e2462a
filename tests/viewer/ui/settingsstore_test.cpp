#include "viewer/ui/recentmenu.h"
#include "viewer/ui/settingsstore.h"

#include <QAction>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

class SettingsStoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("Zendaloft.ini")); }

private slots:
    void init()
    {
        QFile::remove(ini());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void keysCompareWithoutCase()
    {
        {
            SettingsStore store(ini());
            store.setValue(QStringLiteral("AFson"), QStringLiteral("False"));
            store.setValue(QStringLiteral("AFSon"), QStringLiteral("True"));   // the same key
            QCOMPARE(store.value(QStringLiteral("afson")), std::optional<QString>(QStringLiteral("True")));
            QVERIFY(!store.value(QStringLiteral("missing")));
            QVERIFY(store.sync());
        }
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[Setting]"));
        QVERIFY(text.contains("AFSon=True"));
        QVERIFY(!text.contains("AFson="));
    }

    void preferencesWrittenAndReadBack()
    {
        Preferences p = DefaultPreferences("/opt/q");
        p.fontName = "DejaVu Sans";
        p.fontSize = 10.5;
        p.fontItalic = true;
        p.dragSameLevel = false;
        p.DefBrowse = "/usr/bin/my viewer";
        p.DataPath = "/data, with comma/";
        p.windowState = kWindowNormal;
        p.split = 3300;
        p.unixLines = true;
        {
            SettingsStore store(ini());
            store.writePreferences(p, QStringLiteral("/work/dir"));
            QCOMPARE(store.value(QStringLiteral("LastDir")), std::optional<QString>(QStringLiteral("/work/dir")));
            QCOMPARE(store.value(QStringLiteral("split")), std::optional<QString>(QStringLiteral("3300")));
        }
        SettingsStore again(ini());
        Preferences back = DefaultPreferences("/opt/q");
        again.readPreferences(back, QStringLiteral("/opt/q"));
        QCOMPARE(back, p);

        // An empty store: the defaults.
        SettingsStore empty(m_dir.filePath(QStringLiteral("none.ini")));
        Preferences first;
        empty.readPreferences(first, QStringLiteral("/opt/q"));
        QCOMPARE(first, DefaultPreferences("/opt/q"));
    }

    void valuesLeftByHandAreUnderstood()
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Setting]\nafson=0\nDEALHTML=False\nDrag=-1\nwndstyle=1\nfontsize=big\n");
        f.close();
        SettingsStore store(ini());
        Preferences p = DefaultPreferences("/q");
        p.fontSize = 9;
        store.readPreferences(p, QStringLiteral("/q"));
        QVERIFY(!p.addFileInSub);
        QVERIFY(!p.showHtml);
        QVERIFY(p.drag);
        QCOMPARE(p.windowState, kWindowMinimized);
        QCOMPARE(p.fontSize, 9.0);
    }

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
        QCOMPARE(menu.FindRecentFile(QStringLiteral("history")), 5);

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

QTEST_MAIN(SettingsStoreTest)
#include "settingsstore_test.moc"
