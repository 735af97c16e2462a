// SPDX-License-Identifier: MIT
// A real run through the window over files of a few hundred megabytes: the window keeps
// answering all through it, Cancel (its button or Escape) stops it at once and leaves only
// complete results, closing the window during it asks first, the commands that would change
// what it reads are withdrawn until it ends, and the report window holds what happened.
#include "app/actions.h"
#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/runreport.h"
#include "app/runtaskcommand.h"
#include "app/runworker.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "app/viewerhooks.h"
#include "../support/bookfixture.h"
#include "../support/scripteddialogs.h"
#include "../support/diskpace.h"
#include "engine/report.h"
#include "taskdef/tasksettings.h"
#include "workspace/edittask.h"
#include "workspace/ui/tasktreeview.h"

#include "viewer/ui/shell.h"

#include <QAction>
#include <QClipboard>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

using namespace qm;
using qm::test::ScriptedDialogs;

namespace {

// The longest time the event loop went without running a 5 ms timer, from start() on.
class LoopGaps : public QObject {
public:
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

constexpr int kFiles = 6;
constexpr int kLineBytes = 26;
constexpr qint64 kFileBytes = qint64(kLineBytes) * 1'600'000; // 250 MB in all

// The longest the window may go without answering, and the longest a stop may take. Measured
// on two cores with two more busy processes on them, the gap stays under 30 ms and a stop
// under 25 ms; both are printed.
constexpr qint64 kAnswerMs = 100;
constexpr qint64 kStopMs = 200;
// Showing a long report once the run has ended is work of the window's own thread: 35 to 65 ms
// for 300 files on the same machine. It is held to the same limit with a margin of 100 ms, so
// that a slower machine under load does not fail it.
constexpr qint64 kReportMarginMs = 100;

} // namespace

class RunControlTest : public QObject {
    Q_OBJECT
private:
    test::ScratchSettings m_settings;
    // Each input is read by one reader at the pace of a disk, however fast the machine.
    test::DiskPace m_pace;
    QTemporaryDir m_dir;
    QStringList m_inputs;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A shown, active window whose first task replaces "b" with "B" in every input.
    std::unique_ptr<frmBook> bookWithRun(const QStringList& files, int jobs, const TaskSettings* settings = nullptr)
    {
        auto book = test::startBook(path("data"));
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "b";
        s.replace1 = "B";
        if (!test::GiveFirstTask(*book, path("data"), files, settings ? *settings : s))
            return nullptr;
        book->options().set(&Preferences::jobs, jobs);
        book->activateWindow();
        if (!QTest::qWaitForWindowActive(book.get()))
            return nullptr;
        return book;
    }

    // Every entry of the inputs' folder: inputs and complete results only, no unfinished
    // result under any name. Returns the inputs whose copy is there.
    QStringList completeResults()
    {
        QStringList done;
        const QDir folder(m_dir.path());
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString name = entry.fileName();
            if (m_inputs.contains(entry.filePath()))
                continue;
            const QString input = entry.filePath().chopped(int(qstrlen(".modify")));
            if (!name.endsWith(QLatin1String(".modify")) || !m_inputs.contains(input)) {
                qWarning("left behind: %s", qPrintable(name));
                return {QStringLiteral("<unexpected>")};
            }
            if (entry.size() != kFileBytes) {
                qWarning("partial: %s, %lld bytes", qPrintable(name), entry.size());
                return {QStringLiteral("<partial>")};
            }
            done << input;
        }
        return done;
    }

    void removeResults()
    {
        for (const QString& input : std::as_const(m_inputs))
            QFile::remove(input + QStringLiteral(".modify"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QByteArray block;
        for (int i = 0; i < 40'000; ++i)
            block += QByteArray("line ") + QByteArray::number(i).rightJustified(7, '0') + " abc abc bbb\r\n";
        QCOMPARE(block.size(), 40'000 * kLineBytes);
        for (int f = 0; f < kFiles; ++f) {
            const QString name = path(QStringLiteral("h%1.txt").arg(f, 2, 10, QLatin1Char('0')));
            QFile out(name);
            QVERIFY(out.open(QIODevice::WriteOnly));
            for (qint64 written = 0; written < kFileBytes; written += block.size())
                QVERIFY(out.write(block) == block.size());
            m_inputs << name;
        }
    }

    void cleanup() { removeResults(); }

    // The whole run, watched: the loop answers throughout, the bar moves within files, the
    // status bar names the file, the commands come back afterwards, and every copy is there.
    void theWindowAnswersAllThroughARun()
    {
        ScriptedDialogs dialogs;
        auto book = bookWithRun(m_inputs, 0);
        QVERIFY(book);
        const BookActions& a = book->actions();
        book->viewer().EnterRecentFile(path(QStringLiteral("recent.tsk")).toStdString());
        QVERIFY(a.mLastFile[0]->isEnabled());
        QList<QAction*> withdrawn{a.mnuNew, a.mnuOpen, a.mnuSave, a.mnuSaveAs, a.RunTask, a.mnuEditCap,
                                  a.mnuAddfile, a.mnuDeleteFile, a.mnuLineEndsAuto, a.mnuLineEndsLf,
                                  a.mLastFile[0]};
        for (int b : {2, 3, 4, 8, 10, 11, 12, 15})
            withdrawn << book->tbMain()->button(b);
        for (QAction* item : a.mnuJobsItems)
            withdrawn << item;
        QList<bool> before;
        for (QAction* item : withdrawn)
            before << item->isEnabled();
        QVERIFY(a.RunTask->isEnabled());
        QVERIFY(!a.RunCancel->isEnabled());
        book->tvMain()->setFocus();
        QVERIFY(book->tvMain()->hasFocus());

        QList<int> bar;
        connect(book->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int v) { bar << v; });
        QStringList status;
        QSignalSpy finished(&book->runTask().worker(), &RunWorker::finished);
        LoopGaps gaps;
        gaps.start();
        a.RunTask->trigger();

        QVERIFY(book->runTask().running());
        for (QAction* item : withdrawn)
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName() + item->text()));
        QVERIFY(!book->tvMain()->isEnabled());
        QVERIFY(a.RunCancel->isEnabled());
        QVERIFY(book->RunCancelButton()->isVisible());
        QVERIFY(book->ProgressBar1()->isVisible());
        // Triggered again (its shortcut, the toolbar), Run Task does not start a second run.
        book->runTask().RunTask_Click();
        while (finished.isEmpty()) {
            QTest::qWait(10);
            if (const QString text = book->sbMain()->runLabel()->text(); status.isEmpty() || status.last() != text)
                status << text;
        }
        const qint64 longest = gaps.longest();
        qInfo("longest wait of the event loop during the run: %lld ms", longest);
        QVERIFY2(longest <= kAnswerMs, qPrintable(QString::number(longest)));

        QCOMPARE(completeResults().size(), kFiles);
        QVERIFY(finished.size() == 1);
        QVERIFY(!book->runTask().running());
        for (int i = 0; i < withdrawn.size(); ++i)
            QCOMPARE(withdrawn[i]->isEnabled(), before[i]);
        QVERIFY(book->tvMain()->isEnabled());
        // The tree gave its focus away while disabled, and has it back (the report window in
        // front has the keyboard now).
        QCOMPARE(book->focusWidget(), static_cast<QWidget*>(book->tvMain()));
        QVERIFY(!a.RunCancel->isEnabled());
        QVERIFY(!book->RunCancelButton()->isVisible());
        QVERIFY(!book->ProgressBar1()->isVisible());
        QVERIFY(!book->sbMain()->runLabel()->isVisible());

        // The bar counts bytes: it stood between the ends of two files at some moment.
        const int steps = book->ProgressBar1()->maximum();
        QVERIFY(std::any_of(bar.begin(), bar.end(), [&](int v) { return v > 0 && v < steps && v % (steps / kFiles) != 0; }));
        QVERIFY(std::any_of(status.begin(), status.end(), [](const QString& s) { return s.contains(QStringLiteral("h0")); }));

        const QString report = book->runTask().reportWindow()->text();
        QVERIFY(report.startsWith(QStringLiteral("Vell down!\n\n")));
        for (const QString& input : std::as_const(m_inputs))
            QVERIFY2(report.contains(input + QStringLiteral(": ") + input + QStringLiteral(".modify (41.6 MB, ")),
                     qPrintable(report));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void cancelStopsTheRunAtOnceAndLeavesOnlyCompleteResults_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("jobs");
        QTest::newRow("the button, several files at once") << false << 0;
        QTest::newRow("Escape, one file after another") << true << 1;
    }

    void cancelStopsTheRunAtOnceAndLeavesOnlyCompleteResults()
    {
        QFETCH(bool, escape);
        QFETCH(int, jobs);
        ScriptedDialogs dialogs;
        auto book = bookWithRun(m_inputs, jobs);
        QVERIFY(book);
        QSignalSpy finished(&book->runTask().worker(), &RunWorker::finished);
        QStringList reported;
        connect(&book->runTask().worker(), &RunWorker::fileDone, this, [&](const FileReport& r) {
            if (!r.stopped && !r.outputs.empty())
                reported << QString::fromStdString(r.input);
        });
        bool reading = false;
        connect(&book->runTask().worker(), &RunWorker::progress, this,
                [&](const RunProgressValue& p) { reading = reading || p.doneBytes > 0; });
        book->actions().RunTask->trigger();
        // One file after another: once the first is done, so that a finished one stays. Several
        // at once they all end close together: as soon as the reading shows.
        if (jobs == 1)
            QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty() || !finished.isEmpty(), 60000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(reading || !finished.isEmpty(), 60000);
        QVERIFY2(finished.isEmpty(), "the run ended before it could be stopped");

        QElapsedTimer clock;
        clock.start();
        if (escape)
            QTest::keyClick(book.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(book->RunCancelButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        const qint64 stoppedIn = clock.elapsed();
        qInfo("stopped in %lld ms", stoppedIn);
        QVERIFY2(stoppedIn <= kStopMs, qPrintable(QString::number(stoppedIn)));

        const auto summary = finished.first().first().value<RunSummary>();
        QVERIFY(summary.stopped);
        QVERIFY(summary.files < kFiles);
        // Complete results only, among them every file reported done.
        const QStringList done = completeResults();
        for (const QString& input : std::as_const(reported))
            QVERIFY2(done.contains(input), qPrintable(input));
        QVERIFY(done.size() < kFiles);

        const QString report = test::waitForReport(*book);
        QVERIFY2(report.startsWith(QStringLiteral("Vell down!\n\n")
                                   + QString::fromStdString(StoppedLine(summary.files, kFiles)) + QLatin1Char('\n')),
                 qPrintable(report));
        QVERIFY(book->actions().RunTask->isEnabled());
        QVERIFY(!book->runTask().running());
    }

    // No keeps the run going; yes stops it, and the window closes once it has ended, with no
    // report left behind.
    void closingDuringARunAsksFirst()
    {
        ScriptedDialogs dialogs;
        auto book = bookWithRun(m_inputs, 1);
        QVERIFY(book);
        QSignalSpy finished(&book->runTask().worker(), &RunWorker::finished);
        QSignalSpy files(&book->runTask().worker(), &RunWorker::fileDone);
        book->actions().RunTask->trigger();

        dialogs.answers << Dialogs::Answer::No;
        QVERIFY(!book->close());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().buttons, Dialogs::Buttons::YesNo);
        QVERIFY2(dialogs.messages.first().text.contains(QStringLiteral("running")), qPrintable(dialogs.texts().first()));
        QVERIFY(book->runTask().running());
        QVERIFY(book->isVisible());
        // The run went on: more files are done after the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!files.isEmpty() || !finished.isEmpty(), 60000);
        QVERIFY2(finished.isEmpty(), "the run ended before the second close");

        dialogs.answers << Dialogs::Answer::Yes;
        QVERIFY(!book->close());
        QCOMPARE(dialogs.messages.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!book->isVisible(), 10000);
        QVERIFY(!book->runTask().running());
        QVERIFY(finished.first().first().value<RunSummary>().stopped);
        QVERIFY(book->runTask().reportWindow() == nullptr || !book->runTask().reportWindow()->isVisible());
        const QStringList done = completeResults();
        QVERIFY(!done.contains(QStringLiteral("<partial>")) && !done.contains(QStringLiteral("<unexpected>")));
        QVERIFY(done.size() < kFiles);
    }

    // 300 files that are not there: one line and one problem each, in a window no taller than
    // the screen that scrolls; a pattern that does not compile is told once and no file is read.
    void theReportFitsTheScreenAndTellsATaskProblemOnce()
    {
        ScriptedDialogs dialogs;
        QStringList missing;
        for (int i = 0; i < 300; ++i)
            missing << path(QStringLiteral("gone/missing-%1.txt").arg(i, 3, 10, QLatin1Char('0')));
        auto book = bookWithRun(missing, 0);
        QVERIFY(book);
        LoopGaps gaps;
        gaps.start();
        book->actions().RunTask->trigger();
        const QString report = test::waitForReport(*book);
        // Showing the report is part of the run's time the window must answer in.
        QTest::qWait(20);
        qInfo("longest wait of the event loop, the report shown: %lld ms", gaps.longest());
        QVERIFY2(gaps.longest() <= kAnswerMs + kReportMarginMs, qPrintable(QString::number(gaps.longest())));
        QVERIFY(report.startsWith(QStringLiteral("Vell down!\n")));
        for (const QString& m : std::as_const(missing))
            QVERIFY2(report.contains(m + QStringLiteral(": not processed")), qPrintable(m));
        RunReportWindow* window = book->runTask().reportWindow();
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(window->frameGeometry().height() <= screen.height(), qPrintable(QString::number(window->height())));
        QVERIFY(window->frameGeometry().width() <= screen.width());
        QVERIFY(window->browser()->verticalScrollBar()->maximum() > 0);
        QVERIFY(window->browser()->textInteractionFlags() & Qt::TextSelectableByMouse);
        window->close();

        TaskSettings bad;
        bad.pageCode = "5";
        bad.insertFilterCode = "4";
        bad.filterPattern = "(unclosed";
        bad.filterReplacement = "x";
        auto second = bookWithRun(m_inputs.mid(0, 3), 0, &bad);
        QVERIFY(second);
        second->actions().RunTask->trigger();
        const QString told = test::waitForReport(*second);
        QVERIFY2(told.count(QStringLiteral("(unclosed")) == 1, qPrintable(told));
        QVERIFY2(!told.contains(m_inputs.first()), qPrintable(told));
        QCOMPARE(completeResults().size(), 0);
    }

    // A report longer than the window shows in good time shows its beginning and says how much
    // more there is; Copy takes all of it, and a path opens the folder that holds it.
    void aLongReportShowsItsBeginningCopiesWholeAndOpensFolders()
    {
        struct Recorder final : Launcher {
            Recorder() { setLauncher(this); }
            ~Recorder() override { setLauncher(nullptr); }
            QList<QUrl> urls;
            bool openUrl(const QUrl& url) override { urls << url; return true; }
        } launcher;
        RunReport report;
        const int files = int(RunReportWindow::kShownLines);
        for (int i = 0; i < files; ++i) {
            FileReport file;
            file.index = i;
            file.input = path(QStringLiteral("in-%1.txt").arg(i)).toStdString();
            file.outputs = {{file.input + ".modify", 12}};
            file.changedLines = 1;
            const std::string problem = "a note on \"" + file.input + "\"";
            file.problems = {problem};
            report.problem(QString::fromStdString(problem));
            report.fileDone(file);
        }
        report.finish(RunSummary{files, files, false, {}, {}}, files);
        RunReportWindow window(nullptr);
        window.showReport(report);

        QTextDocument* shown = window.browser()->document();
        QVERIFY(shown->blockCount() <= RunReportWindow::kShownLines + 2);
        QVERIFY2(shown->lastBlock().text().contains(QStringLiteral("more lines: Copy takes the whole report")),
                 qPrintable(shown->lastBlock().text()));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("RunReportCopy")), Qt::LeftButton);
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, window.text());
        QVERIFY(copied.startsWith(QStringLiteral("Vell down!\n\n%1 problems\n\n").arg(files)));
        QCOMPARE(copied.count(QStringLiteral(".txt.modify (12 bytes, 1 line changed)")), files);
        QVERIFY(copied.endsWith(QStringLiteral("    a note on \"%1\"").arg(path(QStringLiteral("in-%1.txt").arg(files - 1)))));

        emit window.browser()->anchorClicked(QUrl::fromLocalFile(path(QStringLiteral("in-0.txt.modify"))));
        emit window.browser()->anchorClicked(QUrl::fromLocalFile(m_dir.path()));
        QCOMPARE(launcher.urls, (QList<QUrl>{QUrl::fromLocalFile(m_dir.path()), QUrl::fromLocalFile(m_dir.path())}));
    }
};

QTEST_MAIN(RunControlTest)
#include "runcontrol_test.moc"
