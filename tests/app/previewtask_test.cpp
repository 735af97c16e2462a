// SPDX-License-Identifier: MIT
// Preview Task and Runs Of Task from the window: the preview is offered exactly when Run Task
// is and writes nothing at all; the Runs window lists the task's recorded runs, newest first,
// verifies one and removes its outputs after asking.
#include "app/actions.h"
#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/previewtaskcommand.h"
#include "app/runscommand.h"
#include "app/runtaskcommand.h"
#include "app/runworker.h"
#include "app/options.h"
#include "app/toolbar.h"
#include "workspace/ui/tasktreeview.h"
#include "engine/ui/previewwindow.h"
#include "engine/datafolder.h"
#include "engine/ui/runswindow.h"
#include "../support/bookfixture.h"
#include "../support/diskpace.h"
#include "../support/scripteddialogs.h"
#include "taskdef/tasksettings.h"
#include "workspace/edittask.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace qm;
using qm::test::readFile;
using qm::test::ScriptedDialogs;
using qm::test::writeFile;

class PreviewTaskTest : public QObject {
    Q_OBJECT
private:
    test::ScratchSettings m_settings;
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A window whose first task holds `files`, with its file list and `settings` saved.
    std::unique_ptr<frmBook> bookWithTask(const QStringList& files, const TaskSettings& settings)
    {
        auto book = test::startBook(path("data"));
        // A failed setup comes back as null, so each caller checks the book before using it. The
        // move is needed because the conditional expression would otherwise copy the unique_ptr.
        return test::GiveFirstTask(*book, path("data"), files, settings) ? std::move(book) : nullptr;
    }

    // Every file and folder under the test's folder with its size and time.
    QStringList listing() const
    {
        QStringList all;
        // Hidden and system entries are included, so that a dot file left behind counts as a
        // difference too.
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The time catches a file rewritten with the same bytes, which path and size alone
            // would miss. For a.txt, 9 + 2 + 3 + 2 bytes give its path, 16 and the time in
            // milliseconds.
            all << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                    + QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        // QDirIterator promises no order, and two listings are compared as whole lists.
        all.sort();
        return all;
    }

private slots:
    // Qt Test calls this before every slot and every data row, so settings stored by one window do
    // not reach the next.
    void init() { m_settings.clear(); }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(path("a.txt"), "one lorem\r\ntwo\r\n"));
        QVERIFY(writeFile(path("b.txt"), "lorem\r\n"));
    }

    void previewGoesWithRunTask()
    {
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "lorem";
        s.replace1 = "LOREM";
        auto book = bookWithTask({path("a.txt")}, s);
        QVERIFY(book);
        const BookActions& a = book->actions();
        QCOMPARE(a.PreviewTask->shortcut(), QKeySequence(Qt::Key_F9));
        const QList<QAction*> bar = book->tbMain()->actions();
        // Preview must stand directly after button 11. If it were missing from the bar, its index
        // would be -1, which never equals the other index plus one.
        QCOMPARE(bar.indexOf(a.PreviewTask), bar.indexOf(book->tbMain()->button(11)) + 1);
        QVERIFY(isOffered(a.RunTask));
        QVERIFY(isOffered(a.PreviewTask));
        QVERIFY(isOffered(a.mnuRuns));
        // A file of the task: neither runs, and Runs is for tasks.
        TaskTree& tree = book->tree();
        tree.select(tree.firstTopLevel()->child(0));
        book->commandStates().refresh();
        QVERIFY(!isOffered(a.RunTask));
        QVERIFY(!isOffered(a.PreviewTask));
        QVERIFY(!isOffered(a.mnuRuns));
        // A task whose settings are incomplete.
        TaskNode* other = tree.addTopLevel("other");
        tree.setTag(tree.addLastChild(other, "f"), path("b.txt").toStdString());
        tree.select(other);
        book->commandStates().refresh();
        // Equality would also hold with both offered; only with the next check does it say that
        // neither is.
        QCOMPARE(isOffered(a.PreviewTask), isOffered(a.RunTask));
        QVERIFY(!isOffered(a.PreviewTask));
    }

    // A copy, parts in a new folder, a merge into a data folder not made yet: nothing of them
    // is written, nor the task's file list, nor a record.
    void previewWritesNothing_data()
    {
        // The fields of TaskSettings are text, so the codes are passed as strings. The last column
        // is the result expected in the preview's first row.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("replace") << "4" << "0" << "would write a.txt.modify";
        QTest::newRow("divide") << "6" << "1" << "would divide into 2 parts";
        QTest::newRow("merge") << "6" << "5" << "would be file 1 of the merge";
    }

    void previewWritesNothing()
    {
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = page.toStdString();
        s.divideMergeCode = code.toStdString();
        // One row per file splits the two lines of a.txt into the 2 parts the divide row expects.
        s.rowsPerFile = "1";
        s.find1 = "lorem";
        s.replace1 = "LOREM";
        auto book = bookWithTask({path("a.txt")}, s);
        QVERIFY(book);
        // A file added since the list was saved is previewed too, and the list stays as it was.
        TaskTree& tree = book->tree();
        // This goes into the tree only, after the helper saved the list with a.txt alone. Two
        // previewed inputs therefore show that the preview reads the tree.
        tree.setTag(tree.addLastChild(tree.firstTopLevel(), "f"), path("b.txt").toStdString());
        tree.select(tree.firstTopLevel());
        book->commandStates().refresh();
        // Taken after the setup, so that only what the preview itself writes can make a
        // difference.
        const QStringList before = listing();

        // A shortcut fires only in the active window, so F9 has to wait for the activation.
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        QTest::keyClick(book->tvMain(), Qt::Key_F9);
        // The key press returns while the preview is still under way, and the action is withdrawn
        // until it ends.
        QVERIFY(book->previewTask().running());
        QVERIFY(!isOffered(book->actions().PreviewTask));
        QTRY_VERIFY(book->previewTask().window() != nullptr);
        QVERIFY(!book->previewTask().running());
        QVERIFY(isOffered(book->actions().PreviewTask));

        PreviewModel* model = book->previewTask().window()->model();
        // Two inputs give two rows; the merge, code 5, has one row more.
        QCOMPARE(model->rowCount(), code == "5" ? 3 : 2);
        QCOMPARE(model->data(model->index(0, PreviewModel::ResultColumn)).toString(), shown);
        QCOMPARE(listing(), before);
        // Equal listings would also hold if these folders had been there before, so their absence
        // is checked by itself.
        QVERIFY(!QFileInfo::exists(path("data/runs")));
        QVERIFY(!QFileInfo::exists(path("data/outcome")));
        QVERIFY(dialogs.messages.isEmpty());
        book->previewTask().window()->close();
    }

    // On the run worker: Escape stops the preview as it stops a run, and the window says so.
    void escapeStopsAPreview()
    {
        // 2 MB a file read in 40 ms: Escape after the first file comes well before the last.
        test::DiskPace pace(50u << 20);
        ScriptedDialogs dialogs;
        QStringList inputs;
        QByteArray text;
        // Each line has 33 bytes, so the loop stops at 63551 lines, 2097183 bytes. At 40 ms a
        // file, about 280 ms of reading remain after the first of the eight.
        while (text.size() < 2 * 1024 * 1024)
            text += "a line with lorem and more text\r\n";
        for (int i = 0; i < 8; ++i) {
            inputs << m_dir.filePath(QStringLiteral("big%1.txt").arg(i));
            QVERIFY(writeFile(inputs.last(), text));
        }
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "lorem";
        s.replace1 = "LOREM";
        auto book = bookWithTask(inputs, s);
        QVERIFY(book);
        // With several jobs the last file could be done before Escape arrives, and the check on
        // row 7 would fail.
        book->options().set(&Preferences::jobs, 1);
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        // Once the first file is done, so that a finished one is shown.
        bool pressed = false;
        // With this object as context, the lambda runs in the test's thread even if the signal
        // comes from another one; widgets may be used only there.
        connect(&book->runTask().worker(), &RunWorker::fileDone, this, [&] {
            // The exchange returns the old value: false for the first file, which sends the key,
            // and true for later ones, which send nothing.
            if (!std::exchange(pressed, true))
                QTest::keyClick(book.get(), Qt::Key_Escape);
        });
        const QStringList before = listing();
        book->actions().PreviewTask->trigger();
        // A preview counts as a run under way here, although Run Task was not triggered.
        QVERIFY(book->runTask().running());
        QTRY_VERIFY(book->previewTask().window() != nullptr);
        QVERIFY(!book->runTask().running());
        QCOMPARE(listing(), before);
        PreviewWindow* window = book->previewTask().window();
        // Row 0 was finished before the key was sent and keeps its result; row 7 was not reached.
        QVERIFY(window->model()->wouldWrite(0));
        QVERIFY(!window->model()->wouldWrite(7));
        // Only the start is compared, as the rest depends on when the stop took hold.
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("lbProblems"))->text().startsWith(
            QStringLiteral("The preview was stopped by the user after ")));
        window->close();
        for (const QString& input : std::as_const(inputs))
            QFile::remove(input);
    }

    void runsWindowListsVerifiesAndRemoves()
    {
        ScriptedDialogs dialogs;
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "lorem";
        s.replace1 = "LOREM";
        auto book = bookWithTask({path("a.txt"), path("b.txt")}, s);
        QVERIFY(book);
        // Each run is waited for before the next is triggered, so that there are two separate
        // records.
        for (int run = 0; run < 2; ++run) {
            book->actions().RunTask->trigger();
            QTRY_VERIFY(!book->runTask().running());
        }
        QCOMPARE(readFile(path("b.txt.modify")), QByteArray("LOREM\r\n"));

        book->actions().mnuRuns->trigger();
        RunsWindow* runs = book->runs().window();
        QVERIFY(runs);
        QTreeWidget* list = runs->runs();
        QCOMPARE(list->topLevelItemCount(), 2);
        // Column 1 counts the inputs that were run: 2 here, 1 after the partial re-run below.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("2"));
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("0"));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("2"));
        // Newest first.
        QVERIFY(runs->selectedRecord() > list->topLevelItem(1)->data(0, Qt::UserRole).toString());
        // Nothing was clicked, so the window itself selects the top row; the calls below act on
        // that record.
        QVERIFY(runs->selectedRecord().endsWith(list->topLevelItem(0)->text(4)));

        // One of the four recorded files now differs, which gives the "1 no longer as recorded"
        // below.
        QVERIFY(writeFile(path("b.txt.modify"), "edited\r\n"));
        runs->verify();
        QCOMPARE(runs->output()->toPlainText(),
                 QStringLiteral("Verify %1:\nresult changed: %2\n2 inputs and 2 results recorded, 1 no longer as recorded")
                     .arg(runs->selectedRecord(), path("b.txt.modify")));

        // One No serves two calls: the first removes nothing, the second finds no scripted answer
        // left and goes ahead.
        dialogs.answers = {Dialogs::Answer::No};
        runs->removeOutputs();
        QVERIFY(QFileInfo::exists(path("a.txt.modify")));
        runs->removeOutputs();
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.messages.last().buttons, Dialogs::Buttons::YesNo);
        QVERIFY(!QFileInfo::exists(path("a.txt.modify")));
        // An output edited since its run is kept, and the inputs are not touched.
        QCOMPARE(readFile(path("b.txt.modify")), QByteArray("edited\r\n"));
        QCOMPARE(readFile(path("a.txt")), QByteArray("one lorem\r\ntwo\r\n"));
        QCOMPARE(runs->output()->toPlainText(),
                 QStringLiteral("Remove outputs of %1:\nremoved: %2\nkept, changed: %3")
                     .arg(runs->selectedRecord(), path("a.txt.modify"), path("b.txt.modify")));

        // The result of a.txt is gone, so that input runs again. The edited result of b.txt does
        // not count as a reason, and its text survives.
        runs->rerunChanged();
        QVERIFY(book->runTask().running());
        // Both must be idle before the report and the list are read.
        QTRY_VERIFY(!book->runTask().running() && !book->runs().running());
        QCOMPARE(readFile(path("a.txt.modify")), QByteArray("one LOREM\r\ntwo\r\n"));
        QCOMPARE(readFile(path("b.txt.modify")), QByteArray("edited\r\n"));
        QVERIFY2(runs->output()->toPlainText().startsWith(QStringLiteral("Re-run changed: 1 of 2 inputs to run again\n")),
                 qPrintable(runs->output()->toPlainText()));
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("1"));
        runs->close();
    }

    // Re-run Changed of a merge runs every input again and tells and shows the merge file as
    // Run Task does.
    void reRunningAMergeTellsAndShowsTheMergeFile()
    {
        ScriptedDialogs dialogs;
        QVERIFY(writeFile(path("a.txt"), "a\r\n"));
        QVERIFY(writeFile(path("b.txt"), "b\r\n"));
        TaskSettings s;
        s.pageCode = "6";
        s.divideMergeCode = "5";
        auto book = bookWithTask({path("a.txt"), path("b.txt")}, s);
        QVERIFY(book);
        QStringList opened;
        // Stands in for opening the folder on the desktop and counts how often that is asked for.
        book->runTask().setFolderOpener([&opened](const QString& folder) { opened << folder; });
        book->actions().RunTask->trigger();
        QTRY_VERIFY(!book->runTask().running());
        QCOMPARE(opened.size(), 1);

        // Only one input changes, yet both must run: the merge file holds the lines of both, and a
        // run of a.txt alone would lose "b".
        QVERIFY(writeFile(path("a.txt"), "A\r\n"));
        book->actions().mnuRuns->trigger();
        RunsWindow* runs = book->runs().window();
        QVERIFY(runs);
        runs->rerunChanged();
        QTRY_VERIFY(!book->runTask().running() && !book->runs().running());
        const QString merged = QString::fromStdString(MergeFilePath(path("data").toStdString()));
        QCOMPARE(readFile(merged), QByteArray("A\r\nb\r\n"));
        const QString told = runs->output()->toPlainText();
        QVERIFY2(told.startsWith(QStringLiteral("Re-run changed: 2 of 2 inputs to run again\n")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Merged into ") + merged), qPrintable(told));
        // One opening for each of the two runs, both of the same folder.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), opened.first());
        runs->close();
    }
};

// Supplies main with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(PreviewTaskTest)
#include "previewtask_test.moc"
