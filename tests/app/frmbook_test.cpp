// The main window driven as a user drives it, with every dialog answered from a script: start-up,
// the question before changes are lost, the command states after presses, the toolbar's image
// rule, drops, the task and file commands, and the layout.
#include "app/actions.h"
#include "app/booklayout.h"
#include "app/commandwiring.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/pane.h"
#include "app/runtaskcommand.h"
#include "app/statusbar.h"
#include "app/options.h"
#include "app/toolbar.h"
#include "app/treecommands.h"
#include "app/viewerhooks.h"
#include "../support/bookfixture.h"
#include "../support/fifoguard.h"
#include "../support/scripteddialogs.h"
#include "viewer/ui/textpane.h"
#include "taskdef/tasksettings.h"
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using namespace qm;
using qm::test::readFile;
using qm::test::ScriptedDialogs;
using qm::test::writeFile;
using Answer = Dialogs::Answer;

namespace {

// The full-width question mark U+FF1F, which ends the window's questions. The texts are compared
// exactly, so an ASCII question mark would not match.
const QString kQuestionMark(QChar(0xFF1F));

// A document with two tasks: the first with files a.txt and b.txt, the second with none.
QByteArray twoTaskDocument()
{
    // Each record has three quoted fields. "K 0" makes a task, and "K 1" puts a node under the
    // first record. The literals are split after \xff because a following a or b is a hexadecimal
    // digit and would be read as part of the escape.
    return QByteArray("\"K 0\",\"My Batch Task\",\"\xff\"\r\n"
                      "\"K 1\",\"a\",\"\xff" "a.txt\"\r\n"
                      "\"K 1\",\"b\",\"\xff" "b.txt\"\r\n"
                      "\"K 0\",\"Second\",\"\xff\"\r\n");
}

} // namespace

// Each test starts its own window, but the temporary folder is shared by the whole run. Files left
// there by one test are seen by the later ones, so tests that write either use names of their own
// or clean up what would disturb others.
class FrmBookTest : public QObject {
    Q_OBJECT
private:
    test::ScratchSettings m_settings;
    // Lives as long as the test object and takes its contents with it when destroyed.
    QTemporaryDir m_dir;
    // The path of two.tsk, read by many tests. Tests that save a document work on another file, so
    // this one keeps its two tasks and two files.
    QString m_doc;

    std::unique_ptr<frmBook> start(const QString& commandLine = {})
    {
        // The data folder is the same "data" for each window started here, so task files written
        // under it outlive the window. The caller owns the window, and it is destroyed at the end
        // of the caller's scope.
        return test::startBook(m_dir.filePath(QStringLiteral("data")), commandLine);
    }

    // A press on a node as the user makes it, so the command states are the ones a user gets.
    void press(frmBook& book, TaskNode* node, Qt::MouseButton button)
    {
        // The row is scrolled into view first, because visualRect() gives viewport coordinates and
        // a row outside the viewport could not be hit. The events go to the viewport, which is
        // where an item view receives its mouse input.
        TaskTreeView* view = book.tvMain();
        const QModelIndex i = view->treeModel()->indexOf(node);
        view->scrollTo(i);
        QTest::mousePress(view->viewport(), button, {}, view->visualRect(i).center());
        QTest::mouseRelease(view->viewport(), button, {}, view->visualRect(i).center());
        // A right press may leave the tree's menu open, and an open popup would take the input of
        // the next step.
        book.actions().mnuTree->hide();
    }

    // The names of the items that the command states offer.
    static QStringList offered(std::initializer_list<QAction*> items)
    {
        // The result follows the order of the items passed in, so the expected lists below must be
        // written in the order of the call.
        QStringList on;
        for (QAction* a : items)
            if (isOffered(a))
                on << a->objectName();
        return on;
    }

private slots:
    // Every test starts from the defaults.
    void init() { m_settings.clear(); }

    // Runs once, before the first init(). The two text files lie beside two.tsk because the
    // document names them without a folder, and the tests expect them to be found in the
    // document's own folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_doc = m_dir.filePath(QStringLiteral("two.tsk"));
        QVERIFY(writeFile(m_doc, twoTaskDocument()));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("a.txt")), "alpha\r\n"));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("b.txt")), "beta\r\n"));
    }

    // The shortcuts and the toolbar buttons reach their commands (each shows its first chooser or
    // question), and the shortcut of a withdrawn command does nothing.
    void keysAndButtonsReachTheirCommands_data()
    {
        QTest::addColumn<QString>("key");    // a key sequence, or empty for a button
        QTest::addColumn<int>("button");     // a toolbar button
        QTest::addColumn<QString>("asked");  // the caption or prompt the command shows; empty: nothing
        const QString save = QStringLiteral("Save \u201CQuillmere\u201D Task file As");
        const QString import = QStringLiteral("Select File");
        QTest::newRow("Ctrl+S") << "Ctrl+S" << 0 << save;
        QTest::newRow("button 4") << "" << 4 << save;
        QTest::newRow("button 3") << "" << 3 << "Open \u201CQuillmere\u201D Task File";
        QTest::newRow("F5") << "F5" << 0 << import;
        QTest::newRow("button 8") << "" << 8 << import;
        QTest::newRow("Ctrl+L") << "Ctrl+L" << 0 << "What do you want to find in all files?";
        // The window starts with one task that has no files, so the commands behind F6 and F7 are
        // withdrawn and an empty caption stands for no dialog at all.
        QTest::newRow("F6 withdrawn") << "F6" << 0 << "";
        QTest::newRow("F7 withdrawn") << "F7" << 0 << "";
    }
    void keysAndButtonsReachTheirCommands()
    {
        QFETCH(QString, key);
        QFETCH(int, button);
        QFETCH(QString, asked);
        // Declared before the window, so it is destroyed after it and is still there for a
        // question asked while the window goes away. The same order is kept throughout the tests.
        ScriptedDialogs dialogs;
        auto book = start();
        book->activateWindow();
        // Qt delivers shortcuts to the active window, so a key sent earlier could be lost and the
        // test would fail for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        if (key.isEmpty())
            book->tbMain()->button(button)->trigger();
        else
            QTest::keySequence(book->tvMain(), QKeySequence(key));
        // The three logs are joined into one list, so a row passes when exactly the expected
        // caption or prompt was shown. A second dialog of any of these kinds makes the list longer
        // and fails it.
        const QStringList shown = dialogs.fileCaptions + dialogs.prompts + dialogs.texts();
        QCOMPARE(shown, asked.isEmpty() ? QStringList() : QStringList{asked});
    }

    void startsWithTheFirstTaskAndTheTaskCommandsWithdrawn()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        QCOMPARE(book->tree().count(), 1);
        QCOMPARE(book->tree().selected()->Text(), std::string("My Batch Task"));
        QCOMPARE(book->windowTitle(), QStringLiteral("Quillmere v1.0"));
        const BookActions& a = book->actions();
        // Ten items are asked about and two come back. The others need a task with files, a file
        // node, or a task taken as selected by a press, none of which exists just after start-up.
        QCOMPARE(offered({a.mnuEditCap, a.RunTask, a.mnuSort, a.mnuExec, a.mnuMatch, a.mnuClearLink,
                          a.mnuTAddFile, a.mnuTAddPoint, a.mnuAddfile, a.mnuDeleteFile}),
                 (QStringList{"mnuAddfile", "mnuDeleteFile"}));
        // Images 22 and 23 are what buttons 10 and 11 show while their commands are withdrawn;
        // commandStatesFollowThePressedNode sees them change to 15 and 8.
        QCOMPARE(book->tbMain()->buttonImage(10), 22);
        QCOMPARE(book->tbMain()->buttonImage(11), 23);
        QVERIFY(book->tbMain()->button(17)->isChecked());
        QVERIFY(book->ProgressBar1()->palette().color(QPalette::Highlight) == QColor(0, 100, 233));
        QCOMPARE(book->txtMain()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void startsWithTheCommandLineDocument()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        QCOMPARE(book->windowTitle(), QStringLiteral("Quillmere v1.0 - ") + m_doc);
        // Two tasks and the two files under the first make four nodes.
        QCOMPARE(book->tree().count(), 4);
        TaskNode* first = book->tree().firstTopLevel();
        QCOMPARE(book->tree().selected(), first);
        QVERIFY(first->isExpanded());
        // Expansion is kept both in the core node and in the view, so both are checked; either
        // could be right while the other lags behind.
        QVERIFY(book->tvMain()->isExpanded(book->treeModel()->indexOf(first)));
        QVERIFY(!book->doc().DocumentChanged);

        // A second script with its own log, so that messages of the second start are counted apart
        // from the first. A document that does not exist is passed over in silence, and the window
        // comes up as it does with no document.
        ScriptedDialogs quiet;
        auto missing = start(m_dir.filePath(QStringLiteral("none.tsk")));
        QCOMPARE(missing->windowTitle(), QStringLiteral("Quillmere v1.0"));
        QCOMPARE(missing->tree().count(), 1);
        QVERIFY(quiet.messages.isEmpty());
    }

    // New, Open and closing ask before a changed document is lost; Cancel, and Yes with a save
    // that did not happen, keep it.
    void questionBeforeChangesAreLost_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveDialogAnswered");
        QTest::addColumn<bool>("goesOn");
        // Three commands with four outcomes each give twelve rows. For "no" the save dialog stays
        // unanswered because no save should be tried, and the command still goes on.
        for (const char* cmd : {"new", "open", "close"}) {
            QTest::addRow("%s yes", cmd) << cmd << int(Answer::Yes) << true << true;
            QTest::addRow("%s yes, save cancelled", cmd) << cmd << int(Answer::Yes) << false << false;
            QTest::addRow("%s no", cmd) << cmd << int(Answer::No) << false << true;
            QTest::addRow("%s cancel", cmd) << cmd << int(Answer::Cancel) << false << false;
        }
    }
    void questionBeforeChangesAreLost()
    {
        QFETCH(QString, command);
        QFETCH(int, answer);
        QFETCH(bool, saveDialogAnswered);
        QFETCH(bool, goesOn);
        ScriptedDialogs dialogs;
        auto book = start();
        // Adding a task marks the document changed. The window was started without a document, so
        // answering Yes has no file to write to and must ask for a name.
        book->treeCommands().mnuAddPoint_Click();
        
        QVERIFY(book->doc().DocumentChanged);
        QCOMPARE(book->tree().count(), 2);

        const QString saved = m_dir.filePath(QStringLiteral("saved-%1.tsk").arg(QTest::currentDataTag()));
        dialogs.answers.append(Answer(answer));
        // With no file queued the scripted dialog acts as cancelled. That is the save that did not
        // happen, and it must stop the command just as Cancel does.
        if (saveDialogAnswered)
            dialogs.files.append(saved);
        bool closed = false;
        if (command == QLatin1String("new"))
            book->documents().mnuNew_Click();
        else if (command == QLatin1String("open"))
            book->documents().mnuOpen_Click(); // the open dialog is then cancelled
        else
            closed = book->close();

        // Checked before first() is called, which must not be used on an empty list.
        QVERIFY(!dialogs.messages.isEmpty());
        const ScriptedDialogs::Message q = dialogs.messages.first();
        // Closing words its question differently from New and Open, which share one text and one
        // title.
        if (command == QLatin1String("close")) {
            QCOMPARE(q.text, QStringLiteral("Do you want save task") + kQuestionMark);
            QCOMPARE(q.title, QStringLiteral("EXIT"));
        } else {
            QCOMPARE(q.text, QStringLiteral("Save the task") + kQuestionMark);
            QCOMPARE(q.title, QStringLiteral("Open task"));
        }
        QCOMPARE(q.buttons, Dialogs::Buttons::YesNoCancel);
        QCOMPARE(q.icon, Dialogs::Icon::Question);
        // The added task is numbered with the node count before it was added: one node gives "My
        // Batch Task 1". Finding that name in the file shows that the change itself was saved, not
        // just the first task.
        if (saveDialogAnswered)
            QVERIFY(readFile(saved).contains("My Batch Task 1"));

        if (command == QLatin1String("close")) {
            QCOMPARE(closed, goesOn);
        } else if (command == QLatin1String("new")) {
            // New replaces the two nodes by the single starting task when it goes on.
            QCOMPARE(book->tree().count(), goesOn ? 1 : 2);
        } else {
            // For Open, going on shows in its file dialog having appeared. That dialog finds no
            // queued file and is cancelled, so the tree keeps its two nodes in either case.
            QCOMPARE(dialogs.fileCaptions.contains(QStringLiteral("Open \u201CQuillmere\u201D Task File")), goesOn);
            QCOMPARE(book->tree().count(), 2);
        }
        if (!goesOn) {
            QVERIFY(book->doc().DocumentChanged);
            QCOMPARE(book->tree().count(), 2);
        }
    }

    // A name typed in place and not yet confirmed with Enter is what every command that reads or
    // writes the tree sees: the edit is taken first, as Enter would take it.
    void commandsTakeAnOpenInPlaceEditFirst_data()
    {
        QTest::addColumn<QString>("command");
        // Each name serves both as the command to run and as the row's tag, which the test builds
        // into its file names.
        for (const char* c : {"Ctrl+S", "save as", "F6", "run task", "Ctrl+L", "new", "open", "recent", "exit"})
            QTest::newRow(c) << c;
    }
    void commandsTakeAnOpenInPlaceEditFirst()
    {
        QFETCH(QString, command);
        ScriptedDialogs dialogs;
        // Document and data folder belong to this row alone. The F6 case checks that a file named
        // after the old task does not exist, and a shared data folder could already hold one from
        // another test.
        const QString doc = m_dir.filePath(QStringLiteral("edit-%1.tsk").arg(QTest::currentDataTag()));
        QVERIFY(writeFile(doc, twoTaskDocument()));
        const QString data = m_dir.filePath(QStringLiteral("data-%1/").arg(QTest::currentDataTag()));
        auto book = test::startBook(data, doc);
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        TaskTree& tree = book->tree();
        // Find In All File lists file nodes by their text, so there a file is renamed.
        TaskNode* node = command == QLatin1String("Ctrl+L") ? tree.firstTopLevel()->firstChild() : tree.firstTopLevel();
        // Renamed as a user does: a click on the selected node opens its editor.
        if (tree.selected() != node)
            press(*book, node, Qt::LeftButton);
        // The press must fall on a node that is already selected, as that is what opens the
        // editor. The first task is selected at start-up; the file used for Ctrl+L needs the extra
        // press above.
        press(*book, node, Qt::LeftButton);
        QLineEdit* editor = nullptr;
        // The view waits for a possible double click before it opens the editor, so the editor is
        // polled for instead of being expected at once.
        QTRY_VERIFY((editor = book->tvMain()->findChild<QLineEdit*>()) != nullptr);
        // The editor opens with its text selected, so typing replaces the old name instead of
        // adding to it.
        QTest::keyClicks(editor, QStringLiteral("Fresh Name"));
        // Typing alone changes nothing in the document, which shows that the later change comes
        // from the command taking the edit.
        QVERIFY(!book->doc().DocumentChanged);

        if (command == QLatin1String("Ctrl+S")) {
            // The keys go to the editor, where the focus is while a user types, so the shortcut
            // has to work from inside the edit.
            QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+S")));
            QVERIFY(readFile(doc).contains("\"Fresh Name\""));
            // Taking the edit marks the document changed and the save that follows clears the
            // mark. Were the order reversed, the new name would be missing from the file and the
            // mark would remain.
            QVERIFY(!book->doc().DocumentChanged);
        } else if (command == QLatin1String("save as")) {
            const QString other = doc + QStringLiteral(".other.tsk");
            dialogs.files << other;
            book->actions().mnuSaveAs->trigger();
            QVERIFY(readFile(other).contains("\"Fresh Name\""));
        } else if (command == QLatin1String("F6")) {
            // Queued before the key is sent, because the key press does not return until the modal
            // editor is closed; the timer fires inside that editor's own event loop.
            QTimer::singleShot(0, [] {
                if (QWidget* editor = QApplication::activeModalWidget())
                    editor->close();
            });
            QTest::keyClick(editor, Qt::Key_F6);
            // Task files are named after the task's text. A file under the new name and none under
            // the old one shows that the edit was taken before the name was used.
            QVERIFY(QFile::exists(data + QStringLiteral("task/Fresh Name.edt")));
            QVERIFY(!QFile::exists(data + QStringLiteral("task/My Batch Task.edt")));
        } else if (command == QLatin1String("run task")) {
            // Called directly, not through its action: the task has no settings file yet, so the
            // action is withdrawn. The report still names the settings file, and that is enough to
            // see which task name was used.
            book->runTask().RunTask_Click();
            const QString report = test::waitForReport(*book);
            QVERIFY2(report.contains(QStringLiteral("Fresh Name.ttp")), qPrintable(report));
        } else if (command == QLatin1String("Ctrl+L")) {
            dialogs.inputs << QStringLiteral("alpha");
            QTest::keySequence(editor, QKeySequence(QStringLiteral("Ctrl+L")));
            // The search adds its result as the last top-level node with the files found beneath
            // it. The renamed node is linked to a.txt, which holds "alpha", so its new text must
            // appear as the first child.
            QCOMPARE(tree.topLevel(tree.topLevelCount() - 1)->firstChild()->Text(), std::string("Fresh Name"));
        } else {
            // The document is changed now, so each of these asks first; Cancel keeps the name.
            dialogs.answers << Answer::Cancel;
            if (command == QLatin1String("new"))
                book->actions().mnuNew->trigger();
            else if (command == QLatin1String("open"))
                book->actions().mnuOpen->trigger();
            else if (command == QLatin1String("recent")) {
                // Puts the document in the first recent slot, so that the menu item triggered next
                // has a file to open.
                book->viewer().EnterRecentFile(m_doc.toStdString());
                book->actions().mLastFile[0]->trigger();
            } else
                QVERIFY(!book->close());
            // One message means that the command stopped at the question: Cancel led to no second
            // dialog message.
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY(book->doc().DocumentChanged);
        }
        QVERIFY(!book->tvMain()->isEditing());
        // The node pointer is still good here because none of the commands replaced the tree; the
        // four that would have were cancelled.
        QCOMPARE(node->Text(), std::string("Fresh Name"));
    }

    // An in-place edit ended with the text unchanged changes nothing: Exit asks nothing.
    void anUnchangedInPlaceEditIsNoChange()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        TaskNode* task = book->tree().firstTopLevel();
        book->tvMain()->editNode(task);
        // editNode() opens the editor at once, with no wait for a double click, so it can be
        // looked up without polling.
        auto* editor = book->tvMain()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's delegate handles Return through a queued call, so the editor closes a little after
        // the key press returns.
        QTRY_VERIFY(!book->tvMain()->isEditing());
        QVERIFY(!book->doc().DocumentChanged);
        QVERIFY(book->close());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void unchangedDocumentAsksNothing()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        // New goes straight through without a question, and the title loses the document's path
        // because the new document has no file.
        book->documents().mnuNew_Click();
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(book->windowTitle(), QStringLiteral("Quillmere v1.0"));
        QCOMPARE(book->tree().count(), 1);
        QVERIFY(book->close());
    }

    void documentDialogsOfferTaskFilesByName()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        // The option holds the folder with its closing slash. Open places it before the pattern,
        // while Save As, with no document loaded, offers the bare pattern.
        book->options().set(&Preferences::BOIPath, m_dir.path().toStdString() + "/");
        book->documents().mnuOpen_Click();
        book->documents().mnuSaveAs_Click();
        QCOMPARE(dialogs.fileFolders, (QStringList{m_dir.filePath(QStringLiteral("*.tsk")), QStringLiteral("*.tsk")}));
        QVERIFY(book->close());
    }

    void saveThatFailsSaysSoAndKeepsTheChanges()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        book->treeCommands().mnuAddPoint_Click();
        // The folder is not created anywhere, so the file cannot be written however the rest of
        // the path looks.
        const QString bad = m_dir.filePath(QStringLiteral("no-such-folder/x.tsk"));
        dialogs.files.append(bad);
        QVERIFY(!book->documents().mnuSave_Click());
        QCOMPARE(dialogs.messages.size(), 1);
        // The message has to name the path that failed, and the document must stay marked as
        // changed so that a later close still asks.
        QVERIFY(dialogs.messages.first().text.contains(bad));
        QVERIFY(book->doc().DocumentChanged);

        // Closing, answered Yes, with the save failing again: the window stays open.
        dialogs.answers.append(Answer::Yes);
        QVERIFY(!book->close());
        QVERIFY(book->isVisible());
    }

    void saveAsCancelledRewritesTheCurrentFile()
    {
        ScriptedDialogs dialogs;
        const QString copy = m_dir.filePath(QStringLiteral("copy.tsk"));
        QVERIFY(writeFile(copy, twoTaskDocument()));
        auto book = start(copy);
        book->treeCommands().mnuAddPoint_Click();
        // No file is queued, so the Save As dialog is cancelled. The command nevertheless reports
        // success, having written the document to the file it came from, which is why the test
        // works on its own copy.
        QVERIFY(book->documents().mnuSaveAs_Click());
        QVERIFY(!book->doc().DocumentChanged);
        // The copy held four nodes when the task was added, hence the number 4 in the name.
        QVERIFY(readFile(copy).contains("My Batch Task 4"));
    }

    void commandStatesFollowThePressedNode()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        TaskTree& tree = book->tree();
        TaskNode* withFiles = tree.firstTopLevel();
        TaskNode* file = withFiles->firstChild();
        TaskNode* withoutFiles = tree.topLevel(1);
        const BookActions& a = book->actions();
        // The lambdas read the actions when they are called, so the same three can be used again
        // after each press.
        auto control = [&a] {
            return offered({a.mnuAddfile, a.mnuAddPoint, a.mnuDeleteFile, a.mnuSort, a.mnuExec, a.mnuMatch,
                            a.mnuClearLink, a.mnuEditCap, a.RunTask});
        };
        auto treeMenu = [&a] {
            return offered({a.mnuTAddFile, a.mnuTAddPoint, a.mnuTExec, a.mnuTDeleteFile, a.mnuTDelete, a.mnuSplit8});
        };
        auto images = [&] {
            QList<int> l;
            // Buttons 8 to 12 in order; in the expected lists the first number belongs to button 8
            // and the last to button 12.
            for (int b = 8; b <= 12; ++b)
                l << book->tbMain()->buttonImage(b);
            return l;
        };

        // A task without files can take files and further tasks, but there is nothing to edit or
        // run. Buttons 8 and 9 therefore show 5 and 6, and buttons 10 and 11 show their withdrawn
        // images 22 and 23.
        press(*book, withoutFiles, Qt::RightButton);
        QCOMPARE(tree.selected(), withoutFiles);
        QCOMPARE(control(), (QStringList{"mnuAddfile", "mnuAddPoint", "mnuDeleteFile"}));
        QCOMPARE(treeMenu(), (QStringList{"mnuTAddFile", "mnuTAddPoint", "mnuTDeleteFile"}));
        QCOMPARE(images(), (QList<int>{5, 6, 22, 23, 9}));

        press(*book, withFiles, Qt::RightButton);
        // Having files adds Edit Task, and button 10 changes from 22 to 15. Run Task is still
        // missing, since the task has no settings file.
        QCOMPARE(control(),
                 (QStringList{"mnuAddfile", "mnuAddPoint", "mnuDeleteFile", "mnuEditCap"}));
        QCOMPARE(treeMenu(),
                 (QStringList{"mnuTAddFile", "mnuTAddPoint", "mnuTDeleteFile", "mnuTDelete"}));
        QCOMPARE(images(), (QList<int>{5, 6, 15, 23, 9}));

        // Complete settings in the task's settings file offer Run Task.
        TaskSettings settings;
        settings.pageCode = "4";
        settings.find1 = "a";
        std::string error;
        // The settings file is found by the task's text, in the task folder below the data folder
        // given to the window.
        const QString ttp = m_dir.filePath(QStringLiteral("data/task/My Batch Task.ttp"));
        QVERIFY(QDir().mkpath(QFileInfo(ttp).path()));
        QVERIFY(WriteTaskSettings(ttp.toStdString(), settings, error));
        // The states are worked out on a press, so the new settings file is noticed when the node
        // is pressed again.
        press(*book, withFiles, Qt::RightButton);
        QVERIFY(a.RunTask->isEnabled() && a.mnuSplit8->isEnabled());
        QCOMPARE(images(), (QList<int>{5, 6, 15, 8, 9}));
        // Removed because the folder is shared: editTaskWritesTheFileList later expects this same
        // file to be empty.
        QFile::remove(ttp);

        press(*book, file, Qt::RightButton);
        // On a file node the file commands replace the task commands, so buttons 8 and 9 also
        // change to their withdrawn images, 20 and 21.
        QCOMPARE(control(),
                 (QStringList{"mnuDeleteFile", "mnuSort", "mnuExec", "mnuMatch", "mnuClearLink"}));
        QCOMPARE(treeMenu(), (QStringList{"mnuTExec", "mnuTDeleteFile"}));
        QCOMPARE(images(), (QList<int>{20, 21, 22, 23, 9}));

        // The middle button changes nothing.
        press(*book, withFiles, Qt::MiddleButton);
        // The press was aimed at the task, yet the file stays selected and the images are those of
        // the file.
        QCOMPARE(tree.selected(), file);
        QCOMPARE(images(), (QList<int>{20, 21, 22, 23, 9}));
    }

    void inactiveToolbarButtonsRemindInsteadOfRunning_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("reminder");
        // Each row presses the same file node, on which all four buttons are inactive, and each
        // button has its own reminder.
        QTest::newRow("import on a file") << 8 << "please select task";
        QTest::newRow("add task on a file") << 9 << "please select task";
        QTest::newRow("edit without files") << 10 << "please import file";
        QTest::newRow("run before editing") << 11 << "please edit task";
    }
    void inactiveToolbarButtonsRemindInsteadOfRunning()
    {
        QFETCH(int, button);
        QFETCH(QString, reminder);
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        press(*book, book->tree().firstTopLevel()->firstChild(), Qt::LeftButton);
        const int nodes = book->tree().count();
        // A withdrawn button still reacts to being triggered, but with one message box. The
        // unchanged node count and the empty caption log show that the command behind it did not
        // run.
        book->tbMain()->button(button)->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text, reminder);
        QCOMPARE(dialogs.messages.first().title, QString());
        QCOMPARE(dialogs.messages.first().buttons, Dialogs::Buttons::Ok);
        QVERIFY(dialogs.fileCaptions.isEmpty());
        QCOMPARE(book->tree().count(), nodes);
        // This matters for button 10 alone, as the other rows pass by the last condition. Edit
        // Task would write into the task folder, so the folder must be absent or empty. The tests
        // run in the order they are declared, so a test placed earlier must not leave files in
        // that folder.
        QVERIFY(!QDir(m_dir.filePath(QStringLiteral("data/task"))).exists()
                || QDir(m_dir.filePath(QStringLiteral("data/task"))).isEmpty() || button != 10);
    }

    void activeToolbarButtonRunsItsCommand()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        press(*book, book->tree().firstTopLevel(), Qt::LeftButton);
        book->tbMain()->button(9)->trigger(); // Add Task
        // The document's four nodes become five, and the number in the new name is again the count
        // before the addition. The new task is selected and its name is open for typing.
        QCOMPARE(book->tree().count(), 5);
        QCOMPARE(book->tree().selected()->Text(), std::string("My Batch Task 4"));
        QVERIFY(book->tvMain()->isEditing());
        QVERIFY(dialogs.messages.isEmpty());

        book->tbMain()->button(17)->trigger(); // Strict Drag released
        // The button was down at start-up, so one trigger releases it; the option and the menu
        // item have to follow it.
        QVERIFY(!book->options().value().dragSameLevel);
        QVERIFY(!book->actions().mnuSun->isChecked());
    }

    void dropFollowsTheDragOption()
    {
        ScriptedDialogs dialogs;
        const QString doc = m_dir.filePath(QStringLiteral("drop.tsk"));
        // The number after K is the record of the parent, counted from one: A is 1, a1 is 2, a2 is
        // 3 and B is 4, so "K 4" puts b1 under B.
        QVERIFY(writeFile(doc, "\"K 0\",\"A\",\"\xff\"\r\n\"K 1\",\"a1\",\"\xff\"\r\n\"K 1\",\"a2\",\"\xff\"\r\n"
                       "\"K 0\",\"B\",\"\xff\"\r\n\"K 4\",\"b1\",\"\xff\"\r\n\"K 0\",\"C\",\"\xff\"\r\n"));
        auto book = start(doc);
        TaskTree& tree = book->tree();
        TaskNode* a = tree.topLevel(0);
        TaskNode* b = tree.topLevel(1);
        TaskNode* c = tree.topLevel(2);
        // Once a1 has moved under B it is pressed again, and a row below a closed parent has no
        // rectangle to press.
        tree.setExpanded(b, true);
        TaskNode* a1 = a->firstChild();

        // Set: a file dropped on a file of another task goes to the end of that task's files.
        press(*book, a1, Qt::LeftButton);
        QCOMPARE(book->treeCommands().DragNode(), a1);
        // The highlight is set by hand and dropped() called directly, because a real drag would
        // run its own event loop and wait for the mouse. The press before it has already recorded
        // the node being dragged.
        book->tvMain()->setDropHighlight(b->firstChild());
        book->treeCommands().dropped();
        QCOMPARE(a1->parent(), b);
        QCOMPARE(b->lastChild(), a1);
        QVERIFY(book->doc().DocumentChanged);
        // The highlight must be gone after the drop, or the row would stay painted as a target.
        QCOMPARE(book->tvMain()->dropHighlight(), nullptr);

        // Not set: dropped on a task without image, it becomes that task's last child and the
        // task a group.
        book->options().set(&Preferences::dragSameLevel, false);
        QCOMPARE(c->Image(), 0);
        press(*book, a1, Qt::LeftButton);
        book->tvMain()->setDropHighlight(c);
        book->treeCommands().dropped();
        // With the option off the target itself becomes the parent, where before it was the target
        // file's task.
        QCOMPARE(a1->parent(), c);
        QCOMPARE(c->Image(), kGroupImage);
        QCOMPARE(c->SelectedImage(), kGroupSelectedImage);

        // A task dropped on its own file changes nothing.
        press(*book, c, Qt::LeftButton);
        book->tvMain()->setDropHighlight(a1);
        book->treeCommands().dropped();
        QCOMPARE(a1->parent(), c);
        QVERIFY(c->isTopLevel());
    }

    void importDeleteAndLabelEdit()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        TaskTree& tree = book->tree();
        // One entry of fileLists answers one chooser, here with two files picked together.
        dialogs.fileLists.append({m_dir.filePath(QStringLiteral("a.txt")), m_dir.filePath(QStringLiteral("b.txt"))});
        book->actions().mnuAddfile->trigger();
        QCOMPARE(dialogs.fileCaptions.last(), QStringLiteral("Select File"));
        TaskNode* task = tree.firstTopLevel();
        QCOMPARE(task->childCount(), 2);
        QCOMPARE(tree.selected(), task);
        // The folder of the picked files is remembered. The same slash is added to both sides, so
        // DataPath itself must hold the folder without a closing one.
        QCOMPARE(book->options().value().DataPath + "/", m_dir.path().toStdString() + "/");
        QVERIFY(book->actions().mnuEditCap->isEnabled()); // states recomputed after several files

        // Delete of a task with files answered No: unchanged, but marked changed.
        book->doc().markSaved();
        dialogs.answers.append(Answer::No);
        book->actions().mnuDeleteFile->trigger();
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("Delete this task with all folders and files") + kQuestionMark);
        QCOMPARE(dialogs.messages.last().title, QStringLiteral("Request confirmation"));
        QCOMPARE(dialogs.messages.last().buttons, Dialogs::Buttons::YesNo);
        // The task and its two files are still there.
        QCOMPARE(tree.count(), 3);
        QVERIFY(book->doc().DocumentChanged);

        // A file is shown when clicked; an in-place edit renames it and shows the new caption.
        TaskNode* a = task->firstChild();
        press(*book, a, Qt::LeftButton);
        // Trimmed because the file ends with a line break. The status bar's panel 2 shows the full
        // path of the file on display.
        QCOMPARE(book->txtMain()->toPlainText().trimmed(), QStringLiteral("alpha"));
        QCOMPARE(book->sbMain()->panelText(2), m_dir.filePath(QStringLiteral("a.txt")));
        // Stands in for the delegate's commit: the model reports the text through textEdited, and
        // the window is what changes the node and the caption.
        book->treeModel()->setData(book->treeModel()->indexOf(a), QStringLiteral("renamed"));
        QCOMPARE(a->Text(), std::string("renamed"));
        QCOMPARE(book->lbCaption()->text(), QStringLiteral("renamed"));

        // A missing file is reported in the pane.
        QFile::rename(m_dir.filePath(QStringLiteral("b.txt")), m_dir.filePath(QStringLiteral("b.gone")));
        press(*book, task->child(1), Qt::LeftButton);
        QCOMPARE(book->txtMain()->toPlainText(), QStringLiteral("Can't find file - ") + m_dir.filePath("b.txt"));
        // Put back because later tests read b.txt through the shared document.
        QFile::rename(m_dir.filePath(QStringLiteral("b.gone")), m_dir.filePath(QStringLiteral("b.txt")));
    }

    // After a removal the view's current row follows the tree's choice, never the other way.
    void removalsKeepTheViewOnTheTreesSelection()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        TaskTree& tree = book->tree();
        // Fetched before the removal, since this task moves up to first place when the one before
        // it goes.
        TaskNode* second = tree.topLevel(1);
        press(*book, tree.firstTopLevel(), Qt::LeftButton);
        dialogs.answers.append(Answer::Yes);
        book->actions().mnuDeleteFile->trigger();
        // Deleting the first task takes its two files along: four nodes less three leaves one.
        QCOMPARE(tree.count(), 1);
        QCOMPARE(tree.selected(), second);
        // While rows are being removed Qt picks a new current row by itself. The view must end on
        // the node the tree chose, and the caption must belong to that node too.
        QCOMPARE(book->treeModel()->node(book->tvMain()->currentIndex()), second);
        QCOMPARE(book->lbCaption()->text(), QStringLiteral("Second"));

        // A task dropped on another task with the option set is recreated at the end.
        TaskNode* t = tree.addTopLevel("T");
        tree.addLastChild(t, "x");
        tree.addLastChild(t, "y");
        press(*book, t, Qt::LeftButton);
        book->tvMain()->setDropHighlight(second);
        book->treeCommands().dropped();
        // Only Second and T remain at the top, so the drop made no extra copy. The old pointer t
        // must not be used from here on, because the task was built anew.
        QCOMPARE(tree.topLevelCount(), 2);
        TaskNode* recreated = tree.topLevel(1);
        QCOMPARE(recreated->Text(), std::string("T"));
        // T had x before y; after being recreated it starts with y.
        QCOMPARE(recreated->firstChild()->Text(), std::string("y"));
        QCOMPARE(book->treeModel()->node(book->tvMain()->currentIndex()), tree.selected());
    }

    void hiddenMatchShortcutActsOnAFile()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        press(*book, book->tree().firstTopLevel()->firstChild(), Qt::LeftButton);
        // The shortcut is sent to the tree although the menu does not show the item. The chooser
        // has no queued answer and is cancelled, so its caption is the only trace of the command.
        QTest::keyClick(book->tvMain(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(dialogs.fileCaptions, (QStringList{QStringLiteral("\u9009\u62E9\u6587\u4EF6")}));
        TaskNode* file = book->tree().firstTopLevel()->firstChild();
        QTest::keyClick(book->tvMain(), Qt::Key_D, Qt::ControlModifier); // Cancel Match
        // Cancel Match clears the node's link, empties the pane and forgets the shown file; the
        // node itself stays in the tree.
        QVERIFY(file->Tag().empty());
        QVERIFY(book->txtMain()->toPlainText().isEmpty());
        QVERIFY(book->ShownFile.empty());

        // On a task the item is withdrawn, so the shortcut does nothing.
        press(*book, book->tree().firstTopLevel(), Qt::LeftButton);
        QTest::keyClick(book->tvMain(), Qt::Key_M, Qt::ControlModifier);
        // Still the one caption from the first press, so no second chooser was opened.
        QCOMPARE(dialogs.fileCaptions.size(), 1);
    }

    void editTaskWritesTheFileList()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        press(*book, book->tree().firstTopLevel(), Qt::LeftButton);
        // The editor is modal: close it as soon as it shows, leaving the files as Edit Task made them.
        QTimer::singleShot(0, [] {
            if (QWidget* editor = QApplication::activeModalWidget())
                editor->close();
        });
        book->actions().mnuEditCap->trigger();
        const QString stem = m_dir.filePath(QStringLiteral("data/task/My Batch Task"));
        // One full path per line in the order of the tree, each ended by a carriage return and
        // line feed, including the last.
        QCOMPARE(readFile(stem + QStringLiteral(".edt")),
                 (m_dir.filePath("a.txt") + "\r\n" + m_dir.filePath("b.txt") + "\r\n").toUtf8());
        // Existence is checked first because QFileInfo::size() also gives 0 for a file that is not
        // there.
        QVERIFY(QFile::exists(stem + QStringLiteral(".ttp")));
        QCOMPARE(QFileInfo(stem + QStringLiteral(".ttp")).size(), 0);

        // A task without files is refused with the message.
        book->tree().select(book->tree().topLevel(1));
        book->runTask().EditTask();
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("You didn't select files"));
        QCOMPARE(dialogs.messages.last().title, QStringLiteral("Quillmere"));
    }

    // A node linked to a named pipe never opens it, so nothing waits for a writer: the pane says
    // what the node links to, and Find In All File passes it over.
    void aPipeNodeIsNeverOpened()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        // Made after the window, so the pipe is cleaned up before the window is destroyed.
        const test::FifoGuard pipe(m_dir.filePath(QStringLiteral("feed")).toStdString());
        QVERIFY(pipe.made());
        TaskTree& tree = book->tree();
        TaskNode* task = tree.firstTopLevel();
        TaskNode* feed = tree.addLastChild(task, "feed");
        // The tag is the path a node links to. The second node, linked to a.txt, gives the search
        // something to find beside the pipe.
        tree.setTag(feed, pipe.path());
        tree.setTag(tree.addLastChild(task, "a"), m_dir.filePath(QStringLiteral("a.txt")).toStdString());
        // Opened so that the pipe's row can be pressed.
        tree.setExpanded(task, true);

        press(*book, feed, Qt::LeftButton);
        QCOMPARE(book->txtMain()->toPlainText(),
                 QStringLiteral("Not a regular file - %1 (a named pipe)").arg(QString::fromStdString(pipe.path())));
        QVERIFY(book->ShownFile.empty());

        dialogs.inputs << QStringLiteral("alpha");
        book->actions().mnuSearch->trigger();
        const TaskNode* found = tree.topLevel(tree.topLevelCount() - 1);
        // Both nodes were under the searched task, but only the one linked to a.txt appears in the
        // result.
        QCOMPARE(found->childCount(), 1);
        QCOMPARE(found->firstChild()->Text(), std::string("a"));
        // Checked last, so it covers both the press and the search.
        QVERIFY(!pipe.readerSeen());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void layoutFollowsTheWindowAndTheBars()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        book->resize(1000, 600);
        // Lets the resize events arrive before positions are read.
        QTest::qWait(20);
        BookLayout& layout = book->layoutParts();
        // The layout counts in twips. At 15 twips to the pixel, 2700 would be 180 pixels;
        // toPixels() does the conversion so the test holds at other resolutions. The text pane
        // starts 35 twips further right, which leaves room for the splitter.
        QCOMPARE(layout.splitLeft(), 2700);
        QCOMPARE(book->tvMain()->width(), layout.toPixels(2700));
        QCOMPARE(book->txtMain()->x(), layout.toPixels(2735));
        const int treeTop = book->tvMain()->mapTo(book.get(), QPoint(0, 0)).y();
        QLabel* panel2 = book->sbMain()->panel(2);
        // Panel 2 takes what the window's outer width leaves after 5500 twips.
        QCOMPARE(panel2->width(), layout.toPixels(layout.toTwips(book->frameGeometry().width()) - 5500));
        QVERIFY(panel2->x() > book->sbMain()->panel(1)->geometry().right());

        book->actions().mnuTool->trigger();
        QVERIFY(!book->tbMain()->isVisible());
        QCoreApplication::processEvents();
        // With the toolbar hidden the tree must start higher than before.
        QVERIFY(book->tvMain()->mapTo(book.get(), QPoint(0, 0)).y() < treeTop);
        book->actions().mnuStatus->trigger();
        QVERIFY(!book->sbMain()->isVisible());
        QCoreApplication::processEvents();
        const QWidget* central = book->centralWidget();
        // QRect::bottom() is the last row inside the rectangle, so an item filling the height ends
        // at the height less one. The text pane is allowed two pixels more.
        QCOMPARE(book->tvMain()->geometry().bottom(), central->height() - 1);
        QVERIFY(book->txtMain()->geometry().bottom() >= central->height() - 3);

        // The splitter keeps its limits.
        layout.splitDown(Qt::LeftButton, 0);
        // Far beyond the left edge, so the position is held at the lower limit of 1000 twips.
        layout.splitMove(Qt::LeftButton, -100000);
        layout.splitUp(Qt::LeftButton, 0);
        QCOMPARE(layout.splitLeft(), 1000);
        layout.splitDown(Qt::LeftButton, 0);
        layout.splitMove(Qt::LeftButton, 100000);
        QCOMPARE(book->tvMain()->width(), layout.toPixels(1000)); // Drag off: the tree waits
        layout.splitUp(Qt::LeftButton, 0);
        // At the other end the limit is the window's outer width less 2000 twips, and the tree
        // takes its new width when the button is released.
        QCOMPARE(layout.splitLeft(), layout.toTwips(book->frameGeometry().width()) - 2000);
        QCOMPARE(book->tvMain()->width(), layout.toPixels(layout.splitLeft()));

        // Too narrow a window snaps back to 3500 twips.
        QCOMPARE(book->minimumWidth(), layout.toPixels(3500));
        book->resize(50, 600);
        QCoreApplication::processEvents();
        // The 15 twips allow for one pixel of rounding at 96 dots per inch, since an inch has 1440
        // twips.
        QVERIFY(layout.toTwips(book->frameGeometry().width()) >= 3500 - 15);
    }

    // The arrow keys in the tree show each file they reach, as a click does.
    void keyboardMovesInTheTreeShowTheFile()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        TaskTree& tree = book->tree();
        TaskNode* task = tree.firstTopLevel();
        press(*book, task, Qt::LeftButton);
        // The key events need the tree to have the focus. The first task is open after loading, so
        // one step down reaches its first file and the next step the second.
        book->tvMain()->setFocus();
        QTest::keyClick(book->tvMain(), Qt::Key_Down);
        // No mouse button is held during the key, so the view itself reports the new current node
        // as picked, and the window shows it as it would after a click.
        QCOMPARE(book->ShownFile, m_dir.filePath(QStringLiteral("a.txt")).toStdString());
        // The file's carriage return and line feed show as a single line break in the pane.
        QCOMPARE(book->txtMain()->toPlainText(), QStringLiteral("alpha\n"));
        QTest::keyClick(book->tvMain(), Qt::Key_Down);
        QCOMPARE(book->ShownFile, m_dir.filePath(QStringLiteral("b.txt")).toStdString());
        QCOMPARE(book->txtMain()->toPlainText(), QStringLiteral("beta\n"));
        QCOMPARE(book->sbMain()->panelText(2), m_dir.filePath(QStringLiteral("b.txt")));
    }

    // The pane's menu offers Set to Title exactly when text is selected in the pane.
    void setToTitleIsOfferedOnlyForASelection()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        TaskNode* file = book->tree().firstTopLevel()->firstChild();
        press(*book, file, Qt::LeftButton);
        TextPane* txt = book->txtMain();
        QCOMPARE(txt->toPlainText(), QStringLiteral("alpha\n"));
        QAction* item = book->actions().mnuXCap;
        // The last round goes back to no selection, to see that the item is withdrawn again and
        // does not stay enabled from the round before.
        for (const bool selected : {false, true, false}) {
            QTextCursor cursor = txt->textCursor();
            // Setting the position without KeepAnchor drops any selection left from the round
            // before; the move to 3 then selects the first three letters.
            cursor.setPosition(0);
            if (selected)
                cursor.setPosition(3, QTextCursor::KeepAnchor);
            txt->setTextCursor(cursor);
            // The signal is sent by hand in place of a right click. The item's state is read after
            // it, and the menu it opened is hidden so the next round starts clean.
            emit txt->customContextMenuRequested(QPoint(5, 5));
            QCOMPARE(item->isEnabled(), selected);
            book->actions().mnuTxt->hide();
        }
    }

    void copyTakesTheWholeTextWithoutASelection()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        book->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(book.get()));
        TextPane* txt = book->txtMain();
        txt->setPlainText(QStringLiteral("one\ntwo"));
        // Ctrl+C in the pane is the window's Copy, not the pane's own (which copies nothing
        // without a selection).
        QGuiApplication::clipboard()->clear();
        txt->setFocus();
        // With nothing selected, the whole text including its line break must reach the clipboard.
        QTest::keySequence(txt, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
        // Starts at position 4, after "one" and the line break, and spans three letters: "two".
        // With a selection, Copy takes just that part.
        txt->selectSpan(4, 3);
        book->actions().mnuCopy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("two"));

        // The pane starts without wrapping, so the two commands are tried in this order to see
        // each one change the mode.
        book->actions().mnuWrap->trigger();
        QCOMPARE(book->txtMain()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        book->actions().mnuWrapCancel->trigger();
        QCOMPARE(book->txtMain()->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
};

// Makes a full application object with an event loop, which the widgets and the waiting helpers
// used above require.
QTEST_MAIN(FrmBookTest)
#include "frmbook_test.moc"
