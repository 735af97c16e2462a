/*
 * Checks everything the viewer hands to the system: the shown file, the chosen program, the help
 * page, the home page and feedback mail, together with the about box. Most tests put a
 * RecordingLauncher in place and inspect the addresses and commands it noted. Two leave the real
 * launcher active, one to run a script and one to provoke a failed start. ScriptedDialogs captures
 * the messages and supplies the answers where a test expects them.
 */
#include "viewer/ui/shell.h"

#include "../../support/scripteddialogs.h"
#include "viewer/ui/aboutbox.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace qm;

namespace {

// Replaces the process-wide launcher from construction to destruction, so a test controls by scope
// which calls are recorded and which reach the system.
class RecordingLauncher final : public Launcher {
public:
    RecordingLauncher() { setLauncher(this); }
    ~RecordingLauncher() override { setLauncher(nullptr); }
    QList<QUrl> urls;
    // Program and argument list are kept apart, as passed, so a test can tell one argument with a
    // space from two.
    QList<QPair<QString, QStringList>> started;
    // False plays a desktop that cannot open addresses; the address is still recorded.
    bool desktopHasLauncher = true;
    bool openUrl(const QUrl& url) override { urls << url; return desktopHasLauncher; }
    bool startDetached(const QString& p, const QStringList& a) override { started.append({p, a}); return true; }
};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void openInDefault()
    {
        RecordingLauncher rec;
        // No shown file means nothing happens, even with a program chosen.
        OpenInDefault(nullptr, QString(), QStringLiteral("/usr/bin/viewer"));
        QVERIFY(rec.urls.isEmpty() && rec.started.isEmpty());

        OpenInDefault(nullptr, QStringLiteral("/m/a song.mp3"), QStringLiteral("/usr/bin/viewer"));
        QCOMPARE(rec.urls.size(), 1);
        // The local path must become a file URL; comparing with fromLocalFile also covers the
        // space in the name.
        QCOMPARE(rec.urls[0], QUrl::fromLocalFile(QStringLiteral("/m/a song.mp3")));

        // Without a chosen program a text file goes to the desktop as well.
        OpenInDefault(nullptr, QStringLiteral("/x y/a.txt"), QString());
        QCOMPARE(rec.urls.size(), 2);
        QVERIFY(rec.started.isEmpty());

        // Now the text file goes to the program instead, and the launcher receives no third
        // address.
        OpenInDefault(nullptr, QStringLiteral("/x y/a.txt"), QStringLiteral("/opt/my viewer"));
        QCOMPARE(rec.started.size(), 1);
        QCOMPARE(rec.started[0].first, QStringLiteral("/opt/my viewer"));
        QCOMPARE(rec.started[0].second, QStringList{QStringLiteral("/x y/a.txt")});
    }

    // The real start: a script that writes what it was given shows that no shell split the name.
    void theChosenProgramGetsTheFileAsOneArgument()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        // The space in the script's own name checks the program path as well as the argument.
        const QString script = dir.filePath(QStringLiteral("my viewer.sh"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script writes the argument count and then each argument, with a bar after each.
            // It writes to a .part file and renames it at the end, so the awaited file appears
            // with its contents complete.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"%1.part\"\nmv \"%1.part\" \"%1\"\n")
                        .arg(out).toUtf8());
            // Without the execute right the script could not be started; leaving this block then
            // closes the file, as Linux refuses to run one that is open for writing.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QString file = dir.filePath(QStringLiteral("it's \"a\" $(touch pwned); `id` & x.txt"));
        OpenInDefault(nullptr, file, script);
        // The program runs detached, with no handle to wait on, so its output file is polled for
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The leading 1 is the count: a name split at its spaces would give a higher number and
        // extra bars.
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("1|%1|").arg(file));
        // If a shell had expanded the name, touch would have made this file in the folder or in
        // the working directory.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(QStringLiteral("pwned")));
    }

    void aProgramThatCannotStartIsReported()
    {
        test::ScriptedDialogs dialogs;
        // No recording launcher exists yet, so this goes through the real start and its failure.
        OpenInDefault(nullptr, QStringLiteral("/x/a.txt"), QStringLiteral("/no/such/program"));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.contains(QStringLiteral("/no/such/program")));

        // No launcher on the desktop (no xdg-open): said, naming the file, for either way there.
        RecordingLauncher rec;
        rec.desktopHasLauncher = false;
        OpenInDefault(nullptr, QStringLiteral("/m/a song.mp3"), QStringLiteral("/usr/bin/viewer"));
        OpenInDefault(nullptr, QStringLiteral("/x y/a.txt"), QString());
        OpenHomePage(nullptr);
        // One message from the failed program plus one for each of the three addresses the desktop
        // refused.
        QCOMPARE(dialogs.messages.size(), 4);
        QVERIFY(dialogs.messages[1].text.startsWith(QStringLiteral("Can't open \"/m/a song.mp3\"")));
        QVERIFY(dialogs.messages[2].text.startsWith(QStringLiteral("Can't open \"/x y/a.txt\"")));
        QVERIFY(dialogs.messages[3].text.contains(QStringLiteral("https://")));
        QVERIFY(dialogs.messages[1].text.contains(QStringLiteral("xdg-utils")));
        // A mail program is not needed for anything: its absence stays quiet.
        SendFeedback(nullptr);
        QCOMPARE(dialogs.messages.size(), 4);
    }

    void chooseProgram()
    {
        test::ScriptedDialogs dialogs;
        QString chosen;
        // One answer for the file chooser; later calls find the list empty, which counts as
        // cancelled.
        dialogs.files = {QStringLiteral("/usr/bin/gedit")};
        ChooseProgram(nullptr, chosen);
        QCOMPARE(chosen, QStringLiteral("/usr/bin/gedit"));
        QCOMPARE(dialogs.fileCaptions.last(), QStringLiteral("select browser "));
        QVERIFY(dialogs.fileFilters.last().contains(QStringLiteral("(*)")));

        // Cancelled with a program chosen: the question; Yes forgets it, No keeps it.
        dialogs.answers = {Dialogs::Answer::No};
        ChooseProgram(nullptr, chosen);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Use(NotePad) , or just cancel?"));
        QCOMPARE(int(dialogs.messages[0].buttons), int(Dialogs::Buttons::YesNo));
        QCOMPARE(chosen, QStringLiteral("/usr/bin/gedit"));
        dialogs.answers = {Dialogs::Answer::Yes};
        ChooseProgram(nullptr, chosen);
        QVERIFY(chosen.isEmpty());
        // Cancelled with none chosen: nothing is asked.
        ChooseProgram(nullptr, chosen);
        // Two questions so far, from the No and the Yes; the last cancel added none because the
        // choice was already empty.
        QCOMPARE(dialogs.messages.size(), 2);
    }

    void helpHomePageAndFeedback()
    {
        QTemporaryDir dir;
        // An empty path is the answer when no help page is found.
        QVERIFY(HelpDocumentPath(dir.path()).isEmpty());
        QDir(dir.path()).mkpath(QStringLiteral("build"));
        QDir(dir.path()).mkpath(QStringLiteral("docs"));
        // The temporary QFile is destroyed at the end of the statement, which closes it and leaves
        // an empty file; its existence is enough here.
        QFile(dir.filePath(QStringLiteral("docs/help.html"))).open(QIODevice::WriteOnly);
        // From the build folder the page is found in the neighbouring docs folder. Canonical paths
        // are compared because the search may go through ".." or links.
        QCOMPARE(HelpDocumentPath(dir.filePath(QStringLiteral("build"))),
                 QFileInfo(dir.filePath(QStringLiteral("docs/help.html"))).canonicalFilePath());
        // A page beside the program takes precedence over the one in docs, which still exists.
        QFile(dir.filePath(QStringLiteral("build/help.html"))).open(QIODevice::WriteOnly);
        QCOMPARE(HelpDocumentPath(dir.filePath(QStringLiteral("build"))),
                 QFileInfo(dir.filePath(QStringLiteral("build/help.html"))).canonicalFilePath());
        // Installed: found from the program's folder under any prefix.
        const QString installed = dir.filePath(QStringLiteral("opt/q/bin/" QUILLMERE_HELP_FOLDER "/help.html"));
        // The installed path leads from the bin folder into share, as the ending checked below
        // shows, so the folders must be there before the file can be made.
        QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("opt/q/bin"))));
        QFile(installed).open(QIODevice::WriteOnly);
        QCOMPARE(HelpDocumentPath(dir.filePath(QStringLiteral("opt/q/bin"))), QFileInfo(installed).canonicalFilePath());
        QVERIFY(QFileInfo(installed).canonicalFilePath().endsWith(QStringLiteral("/opt/q/share/quillmere/help.html")));

        RecordingLauncher rec;
        OpenHomePage(nullptr);
        SendFeedback(nullptr);
        QCOMPARE(rec.urls.size(), 2);
        QCOMPARE(rec.urls[0].scheme(), QStringLiteral("https"));
        QCOMPARE(rec.urls[1].scheme(), QStringLiteral("mailto"));
        // The query value comes back decoded, with a space where the link has %20.
        QCOMPARE(QUrlQuery(rec.urls[1]).queryItemValue(QStringLiteral("subject")), QStringLiteral("Quillmere Feedback"));
    }

    void aboutBoxIsModelessAndKept()
    {
        QWidget window;
        window.show();
        ShowAbout(&window);
        // The box is a child of the window it was shown for, so it can be looked up there.
        auto* box = window.findChild<about*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        // The button hides the box without deleting it, so the pointer stays valid for the checks
        // that follow.
        box->Command1->click();
        QVERIFY(!box->isVisible());
        ShowAbout(&window);
        // A second call shows the same box again; a new one each time would pile up under the
        // window.
        QCOMPARE(window.findChildren<about*>().size(), 1);
        QVERIFY(box->isVisible());

        RecordingLauncher rec;
        // The signals stand for clicks on the two links, and each must send one address to the
        // launcher.
        emit box->Label3->linkActivated(QStringLiteral("home"));
        emit box->Label4->linkActivated(QStringLiteral("mail"));
        QCOMPARE(rec.urls.size(), 2);
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
