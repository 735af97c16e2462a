/*
 * Checks that preferences survive the trip through the ini file and that hand-edited values are
 * read sensibly. Each test starts without the file, writes it through a SettingsStore or directly,
 * then reads it back through a store or as raw bytes. A value that is absent or cannot be parsed
 * must leave a usable preference behind.
 */
#include "viewer/ui/settingsstore.h"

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
    // The tests share one ini path, so the file left by the previous test is removed. The fixed
    // locale keeps number formats from depending on the machine.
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
            // Pushes the values to disk before the file is read as plain bytes below.
            QVERIFY(store.sync());
        }
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[Setting]"));
        QVERIFY(text.contains("AFSon=True"));
        // The later spelling replaces the earlier one, leaving a single line for the key.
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
        // The comma and the space belong to the path and must not split the value.
        p.DataPath = "/data, with comma/";
        p.windowState = kWindowNormal;
        p.split = 3300;
        p.lineEnds = LineEndChoice::UnixLf;
        {
            SettingsStore store(ini());
            store.writePreferences(p, QStringLiteral("/work/dir"));
            QCOMPARE(store.value(QStringLiteral("LastDir")), std::optional<QString>(QStringLiteral("/work/dir")));
            QCOMPARE(store.value(QStringLiteral("split")), std::optional<QString>(QStringLiteral("3300")));
        }
        // A second store over the same path, so the values come from the file and not from the
        // first store's memory.
        SettingsStore again(ini());
        Preferences back = DefaultPreferences("/opt/q");
        again.readPreferences(back, QStringLiteral("/opt/q"));
        QCOMPARE(back, p);

        // An empty store: the defaults.
        SettingsStore empty(m_dir.filePath(QStringLiteral("none.ini")));
        // Starts without DefaultPreferences, so the defaults must be filled in by the read itself.
        Preferences first;
        empty.readPreferences(first, QStringLiteral("/opt/q"));
        QCOMPARE(first, DefaultPreferences("/opt/q"));
    }

    void valuesLeftByHandAreUnderstood()
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Covers mixed key case and several ways to write a truth value: 0 and False are off, -1
        // is on. "big" is no number, so the size stays at the 9 set before reading.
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
};

QTEST_MAIN(SettingsStoreTest)
#include "settingsstore_test.moc"
