// The command line is one document path: the whole argument text, blanks kept; "--help" and
// "--version" alone are answered without a display.
#include "app/commandline.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

// Checks the argument handling twice: as plain functions over argument lists, and through the
// built program run as a child process.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void wholeArgumentText_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("info");
        // The enum travels through the table as int, so it needs no metatype declaration for
        // QFETCH.
        const int none = int(qm::InfoRequest::None);
        QTest::newRow("none") << QStringList{"quillmere"} << QString() << none;
        QTest::newRow("one path") << QStringList{"quillmere", "/home/u/my doc.tsk"} << "/home/u/my doc.tsk" << none;
        // The program name is dropped and the remaining arguments are joined with one blank:
        // "/home/u/my" and "doc.tsk" become "/home/u/my doc.tsk".
        QTest::newRow("unquoted path with blanks")
            << QStringList{"quillmere", "/home/u/my", "doc.tsk"} << "/home/u/my doc.tsk" << none;
        QTest::newRow("quotes kept") << QStringList{"quillmere", "\"a.tsk\""} << "\"a.tsk\"" << none;
        QTest::newRow("help") << QStringList{"quillmere", "--help"} << "--help" << int(qm::InfoRequest::Help);
        QTest::newRow("version") << QStringList{"quillmere", "--version"} << "--version"
                                 << int(qm::InfoRequest::Version);
        // Only the whole text asks: anything more is a document's path.
        QTest::newRow("help and more") << QStringList{"quillmere", "--help", "x.tsk"} << "--help x.tsk" << none;
        // The trailing blank is part of the text, so it no longer equals "--help" and no help is
        // asked for.
        QTest::newRow("help with a blank") << QStringList{"quillmere", "--help "} << "--help " << none;
    }
    void wholeArgumentText()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        QFETCH(int, info);
        QCOMPARE(qm::CommandLineText(arguments), text);
        QCOMPARE(int(qm::RequestedInfo(arguments)), info);
    }

    // The real program on a machine without a display: no X, no Wayland, no platform chosen.
    void helpAndVersionNeedNoDisplay()
    {
        // The child gets a copy of this environment without the display variables; the test's own
        // environment stays as it is.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        for (const QString& argument : {QStringLiteral("--version"), QStringLiteral("--help")}) {
            QProcess program;
            program.setProcessEnvironment(env);
            program.start(QStringLiteral(QUILLMERE_GUI_EXE), {argument});
            QVERIFY(program.waitForFinished(30000));
            const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QCOMPARE(program.exitCode(), 0);
            // Nothing may appear on standard error, where Qt would complain about a display it
            // cannot reach.
            QCOMPARE(program.readAllStandardError(), QByteArray());
            if (argument == QLatin1String("--version")) {
                // The line break in the expected text ends the version exactly, so a longer
                // version string does not pass; further lines may follow.
                QVERIFY2(out.startsWith(QStringLiteral("quillmere " QUILLMERE_VERSION "\n")), qPrintable(out));
            } else {
                QVERIFY2(out.startsWith(QStringLiteral("usage: quillmere [DOCUMENT.tsk]\n")), qPrintable(out));
                // The help document the program would open: the build tree's copy.
                const QString help = QFileInfo(QFileInfo(QStringLiteral(QUILLMERE_GUI_EXE)).dir().filePath(
                                                   QStringLiteral("help.html")))
                                         .canonicalFilePath();
                // canonicalFilePath() resolves links and gives an empty string for a file that
                // does not exist, so help.html must be found beside the executable for the
                // expected line to hold a path.
                QVERIFY2(out.contains(QStringLiteral("Help document: %1\n").arg(help)), qPrintable(out));
            }
        }
    }
};

// No application object is made. QProcess can still be used here because waitForFinished() needs
// no running event loop.
QTEST_APPLESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
