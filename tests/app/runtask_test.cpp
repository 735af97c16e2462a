// Run Task from the window: the engine runs over the task's file list with the progress bar
// advancing, the merge folder is shown once after the last merged file, and the run ends with
// the report window: "Vell down!", then what each file gave and any problems.
#include "app/actions.h"
#include "app/commandstates.h"
#include "app/options.h"
#include "app/frmbook.h"
#include "app/runtaskcommand.h"
#include "app/toolbar.h"
#include "../support/bookfixture.h"
#include "../support/scripteddialogs.h"
#include "taskdef/tasksettings.h"
#include "viewer/ui/shell.h"
#include "workspace/edittask.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace qm;
using qm::test::readFile;
using qm::test::ScriptedDialogs;
using qm::test::writeFile;

class RunTaskTest : public QObject {
    Q_OBJECT
private:
    test::ScratchSettings m_settings;
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A window whose first task holds the given files, its file list written as Edit Task does,
    // and its settings saved as the editor's OK would. Folders to be shown are listed in
    // `opened`; without it they go to the desktop's launcher.
    std::unique_ptr<frmBook> bookWithTask(const QStringList& files, const TaskSettings& settings,
                                          QStringList* opened)
    {
        std::unique_ptr<frmBook> book;
        if (opened) {
            book = test::startBook(path("data"), {}, opened);
        } else {
            book = std::make_unique<frmBook>();
            book->runTask().setDataFolder(path("data").toStdString());
            book->Form_Load({});
        }
        return test::GiveFirstTask(*book, path("data"), files, settings) ? std::move(book) : nullptr;
    }

private slots:
    // Every test starts from the defaults.
    void init() { m_settings.clear(); }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(path("one.txt"), "a\r\nb\r\n"));
        QVERIFY(writeFile(path("two.txt"), "c\r\n"));
    }

    void progressCountsFilesAndTheRunEndsWithVellDown()
    {
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = "5";
        s.insertFilterCode = "2";
        s.insertString = "END";
        QStringList opened;
        auto book = bookWithTask({path("one.txt"), path("two.txt")}, s, &opened);
        QVERIFY(book);
        QVERIFY(book->tbMain()->isActive(11));
        QList<int> values;
        connect(book->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int v) { values << v; });

        book->tbMain()->button(11)->trigger();
        QVERIFY(book->ProgressBar1()->isVisible());
        const QString report = test::waitForReport(*book);

        QCOMPARE(readFile(path("one.txt.modify")), QByteArray("a\r\nb\r\nEND\r\n"));
        QCOMPARE(readFile(path("two.txt.modify")), QByteArray("c\r\nEND\r\n"));
        // By bytes: it reached the end before it was put back.
        QVERIFY2(values.size() >= 2 && values[values.size() - 2] == book->ProgressBar1()->maximum(),
                 qPrintable(QString::number(values.size())));
        QCOMPARE(values.last(), 0);
        QCOMPARE(report, QStringLiteral("Vell down!\n\n%1: %2 (11 bytes, 1 line changed)\n"
                                        "%3: %4 (8 bytes, 1 line changed)")
                             .arg(path("one.txt"), path("one.txt.modify"), path("two.txt"), path("two.txt.modify")));
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(opened.isEmpty());
        QVERIFY(!book->ProgressBar1()->isVisible());
    }

    void mergeOpensItsFolderOnceAndProblemsAreListed()
    {
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = "6";
        s.divideMergeCode = "5";
        QStringList opened;
        auto book = bookWithTask({path("one.txt"), path("missing.txt"), path("two.txt")}, s, &opened);
        QVERIFY(book);
        book->actions().RunTask->trigger();
        const QString text = test::waitForReport(*book);

        const QString merge = path("data/outcome/merge/merge-application-file.txt");
        QCOMPARE(readFile(merge), QByteArray("a\r\nb\r\nc\r\n"));
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY2(text.startsWith(QStringLiteral("Vell down!\n\n")), qPrintable(text));
        QVERIFY2(text.contains(path("missing.txt")), qPrintable(text));
        // The report names the merge file.
        QVERIFY2(text.contains(QStringLiteral("Merged into %1").arg(merge)), qPrintable(text));
        // Shown once, after the last file of the list was taken for the merge.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QDir(opened.first()).canonicalPath(), QDir(path("data/outcome/merge")).canonicalPath());
    }

    void aMergeFolderTheDesktopCannotShowIsNamedInTheReport()
    {
        struct NoLauncher final : Launcher {
            NoLauncher() { setLauncher(this); }
            ~NoLauncher() override { setLauncher(nullptr); }
            QList<QUrl> urls;
            bool openUrl(const QUrl& url) override { urls << url; return false; }
        } launcher;
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = "6";
        s.divideMergeCode = "5";
        auto book = bookWithTask({path("one.txt"), path("two.txt")}, s, nullptr);
        QVERIFY(book);
        book->actions().RunTask->trigger();
        const QString text = test::waitForReport(*book);

        const QString folder = path("data/outcome/merge");
        QCOMPARE(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY2(text.startsWith(QStringLiteral("Vell down!\n\nMerged into %1/merge-application-file.txt\n"
                                                "Can't open \"%2\"").arg(folder, folder)),
                 qPrintable(text));
    }

    // Run Task is offered for a task whose settings file is complete, also in a window started
    // after the settings were saved, and it runs the files the task holds now.
    void runTaskFollowsTheSettingsFileAndTheFilesNow()
    {
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = "5";
        s.insertFilterCode = "2";
        s.insertString = "NOW";
        auto book = bookWithTask({path("one.txt")}, s, nullptr);
        QVERIFY(book);
        QVERIFY(book->tbMain()->isActive(11));
        QVERIFY(book->actions().RunTask->isEnabled());
        // A file imported after the settings were saved is in the run.
        TaskNode* task = book->tree().firstTopLevel();
        book->tree().setTag(book->tree().addLastChild(task, "g"), path("two.txt").toStdString());
        QFile::remove(path("two.txt.modify"));
        book->actions().RunTask->trigger();
        QVERIFY(test::waitForReport(*book).startsWith(QStringLiteral("Vell down!\n")));
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(readFile(path("two.txt.modify")), QByteArray("c\r\nNOW\r\n"));

        // Incomplete settings: Run Task is withdrawn, and button 11 reminds.
        QVERIFY(writeFile(path("data/task/My Batch Task.ttp"), "1\r\n"));
        book->commandStates().refresh();
        QVERIFY(!book->actions().RunTask->isEnabled());
        book->tbMain()->button(11)->trigger();
        QCOMPARE(dialogs.texts().last(), QStringLiteral("please edit task"));
    }

    // The line-end items reach the run: as each file has them (this file's first line end is a
    // lone LF, so an LF ends its lines and results end with LF), Windows CR LF (a lone LF stays
    // inside its line and every line ends with CR LF), Unix LF.
    void runTaskFollowsTheLineEndOption()
    {
        QVERIFY(writeFile(path("lf.txt"), "ab\nab\r\n"));
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "b";
        s.replace1 = "B";
        const std::pair<LineEndChoice, QByteArray> choices[] = {
            {LineEndChoice::AsEachFileHasThem, "aB\naB\n"},
            {LineEndChoice::WindowsCrLf, "aB\naB\r\n"},
            {LineEndChoice::UnixLf, "aB\naB\n"},
        };
        for (const auto& [choice, result] : choices) {
            ScriptedDialogs dialogs;
            QStringList opened;
            auto book = bookWithTask({path("lf.txt")}, s, &opened);
            QVERIFY(book);
            book->options().set(&Preferences::lineEnds, choice);
            QAction* const items[] = {book->actions().mnuLineEndsAuto, book->actions().mnuLineEndsCrLf,
                                      book->actions().mnuLineEndsLf};
            for (int i = 0; i < 3; ++i)
                QCOMPARE(items[i]->isChecked(), i == static_cast<int>(choice));
            book->actions().RunTask->trigger();
            QVERIFY(!test::waitForReport(*book).isNull());
            QCOMPARE(readFile(path("lf.txt.modify")), result);
        }
    }

    // What Run Task, Preview Task and Re-run Changed hand to the run: the line-end choice and
    // the files at once of the Option menu, every combination.
    void theOptionsReachTheRun()
    {
        const std::pair<LineEndChoice, LineEnds> ends[] = {{LineEndChoice::AsEachFileHasThem, LineEnds::Auto},
                                                           {LineEndChoice::WindowsCrLf, LineEnds::CrLf},
                                                           {LineEndChoice::UnixLf, LineEnds::Lf}};
        for (const auto& [choice, lineEnds] : ends)
            for (const int jobs : {0, 1, 4, 16}) {
                Preferences p;
                p.lineEnds = choice;
                p.jobs = jobs;
                const RunOptions o = RunOptionsOf(p);
                QVERIFY(o.lineEnds == lineEnds);
                QCOMPARE(o.jobs, jobs);
                QVERIFY(o.stop == nullptr);
            }
    }

    // The status bar's estimate: nothing until the pace can be told, then seconds, minutes,
    // hours and minutes.
    void theTimeLeftAsTheStatusBarTellsIt()
    {
        const struct {
            double fraction;
            qint64 elapsedMs;
            const char* text;
        } cases[] = {
            {0.0, 5000, ""},
            {0.5, 900, ""},
            {1.0, 5000, ""},
            {0.5, 1000, "about 1 s left"},
            {0.25, 12000, "about 36 s left"},
            {0.5, 59000, "about 59 s left"},
            {0.5, 60000, "about 1 min left"},
            {0.1, 60000, "about 9 min left"},
            {0.01, 60000, "about 1 h 39 min left"},
            {0.001, 10000, "about 2 h 47 min left"},
        };
        for (const auto& c : cases)
            QCOMPARE(TimeLeftText(c.fraction, c.elapsedMs), QString::fromLatin1(c.text));
    }

    void unreadableSettingsRunNothingAndSaySo()
    {
        ScriptedDialogs dialogs;
        QStringList opened;
        auto book = bookWithTask({path("one.txt")}, TaskSettings{}, &opened);
        QVERIFY(book);
        // The editor was cancelled: the settings file is empty.
        QVERIFY(writeFile(path("data/task/My Batch Task.ttp"), {}));
        QFile::remove(path("one.txt.modify"));
        book->actions().RunTask->trigger();
        QVERIFY(!book->runTask().running());
        const QString text = test::waitForReport(*book);
        QVERIFY(!QFile::exists(path("one.txt.modify")));
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY2(text.startsWith(QStringLiteral("Vell down!\n\n")) && text.contains(QStringLiteral("My Batch Task.ttp")),
                 qPrintable(text));
    }
};

QTEST_MAIN(RunTaskTest)
#include "runtask_test.moc"
