/*
 * Checks how a file reaches the text pane: described by name, shown as text, or stripped of its
 * tags by way of a scratch file. loadtext takes a path, optionally preceded by a remark and a NUL,
 * and reports through its result, the pane and the shown path. On failure the last two must stay
 * as they were and one message must appear. Loading also resets the shared FindState, so a
 * following search starts at the top of the new text.
 */
#include "viewer/ui/loadtext.h"

#include "../../support/qtfiles.h"
#include "../../support/scripteddialogs.h"
#include "viewer/find.h"
#include "viewer/ui/frmfind.h"
#include "viewer/ui/textpane.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

class LoadTextTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Scratch path for stripped HTML, inside a subfolder that initTestCase creates before the
    // tests run.
    QString m_temp;

    // Returns an empty path when writing fails, so the load that follows fails its check.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        return test::writeFile(path, bytes) ? path : QString();
    }

private slots:
    void initTestCase() { m_temp = m_dir.filePath(QStringLiteral("private/zendaloft.tmp")); QDir(m_dir.path()).mkdir(QStringLiteral("private")); }

    void nonTextFilesAreDescribed()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
        QString shown;
        // The path does not exist, yet the load succeeds: a .zip is described from its name
        // without being read.
        QVERIFY(loadtext(pane, nullptr, QStringLiteral("/nowhere/a.zip"), true, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("File name: /nowhere/a.zip\n\nremark: "));
        QCOMPARE(shown, QStringLiteral("/nowhere/a.zip"));
        // The remark comes before the NUL and the path after it. QChar(0) is appended separately
        // to make that separator explicit. The capital .BMP must count as a picture too.
        const QString withRemark = QStringLiteral("old photos") + QChar(0) + QStringLiteral("/nowhere/P.BMP");
        QVERIFY(loadtext(pane, nullptr, withRemark, true, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("File name: /nowhere/P.BMP\n\nremark: old photos"));
        QCOMPARE(shown, QStringLiteral("/nowhere/P.BMP"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void textAndHtml()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
        QString shown;
        const QString jpeg = write(QStringLiteral("photo.jpeg"), "not really a picture");
        QVERIFY(loadtext(pane, nullptr, jpeg, true, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("not really a picture"));

        // The tag runs over a line end. Stripping drops the tag but keeps that line end, giving
        // "abc", a new line, then the rest; the entity &amp; stays undecoded.
        const QString html = write(QStringLiteral("page.html"), "abc<a\r\nhref=x>rest &amp; more\r\n");
        // A leading NUL means an empty remark.
        QVERIFY(loadtext(pane, nullptr, QString(QChar(0)) + html, true, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("abc\nrest &amp; more\n"));
        QCOMPARE(shown, html);   // the file itself, not the scratch copy
        // With the flag false the markup stays, and the CR LF pairs come out as single line feeds
        // in the pane.
        QVERIFY(loadtext(pane, nullptr, html, false, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("abc<a\nhref=x>rest &amp; more\n"));

        // Having .htm inside the name is enough for stripping, even though the name ends in .txt.
        // The stripped text gains a final line end that the file lacks.
        const QString named = write(QStringLiteral("page.htm.txt"), "<i>x</i>");
        QVERIFY(loadtext(pane, nullptr, named, true, m_temp, shown));
        QCOMPARE(pane.toPlainText(), QStringLiteral("x\n"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void loadingResetsTheFindPosition()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
        QString shown;
        FindState& st = findState();
        // Values a load has to overwrite; left in place, they could make the next search skip the
        // start of the new text.
        st.LastFindPos = 7;
        st.FindRestart = false;
        QVERIFY(loadtext(pane, nullptr, write(QStringLiteral("f.txt"), "find me"), true, m_temp, shown));
        QCOMPARE(st.LastFindPos, 1);
        QVERIFY(st.FindRestart);

        // A forward Find Next right after loading finds the match that starts at the caret.
        st.FindText = u"find";
        st.FindDirection = 1;
        // The match at offset 0 is the edge case: a search that began one past the caret would
        // miss it.
        FindInPane(pane, nullptr);
        QCOMPARE(pane.selStart(), 0);
        QCOMPARE(pane.selectedText(), QStringLiteral("find"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void anUnreadableFileIsReportedAndChangesNothing()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
        QString shown = QStringLiteral("/before.txt");
        pane.setText(QStringLiteral("before"));
        // A folder by a file's name: it exists, and cannot be read as text.
        const QString locked = m_dir.filePath(QStringLiteral("folder.txt"));
        // Opening a folder for reading fails whatever the user's rights, unlike a file with its
        // permissions removed, which root could still read.
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(!loadtext(pane, nullptr, locked, true, m_temp, shown));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.contains(locked));
        QCOMPARE(pane.toPlainText(), QStringLiteral("before"));
        QCOMPARE(shown, QStringLiteral("/before.txt"));
    }

    void aScratchFileThatCannotBeWrittenIsReported()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
        QString shown;
        pane.setText(QStringLiteral("before"));
        const QString html = write(QStringLiteral("p.htm"), "<b>x</b>");
        // The HTML file is readable, but the scratch path lies in folders that do not exist, so
        // the failure comes from the write.
        QVERIFY(!loadtext(pane, nullptr, html, true, m_dir.filePath(QStringLiteral("no/such/folder/z.tmp")), shown));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(pane.toPlainText(), QStringLiteral("before"));
        QVERIFY(shown.isEmpty());
    }
};

QTEST_MAIN(LoadTextTest)
#include "loadtext_test.moc"
