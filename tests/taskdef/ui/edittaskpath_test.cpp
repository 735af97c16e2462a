// One whole path through the window as a user takes it: import two files into the first task,
// Edit Task, choose Find and Replace with one pair, OK, Run Task, and the modified copies.
#include "../../support/bookfixture.h"
#include "../../support/scripteddialogs.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/documentcommands.h"
#include "app/runtaskcommand.h"
#include "workspace/document.h"
#include "base/fileio.h"
#include "taskdef/tasksettings.h"
#include "taskdef/ui/taskedit.h"
#include "workspace/ui/tasktreeview.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace qm;
using qm::test::ScriptedDialogs;

namespace {

// Puts a read error into the returned text, so a missing output file shows its reason in the
// failed comparison.
std::string readAll(const QString& path)
{
    std::string text, error;
    if (!ReadWholeFile(path.toStdString(), text, error))
        return "<unreadable: " + error + ">";
    return text;
}

// QVERIFY2 returns from this helper, not from the test that called it: a failed write is recorded,
// but the caller runs on.
void writeFile(const QString& path, const std::string& text)
{
    std::string error;
    QVERIFY2(WriteFileAtomically(path.toStdString(), text, error), error.c_str());
}

} // namespace

// Runs the real main window against files in temporary folders, with dialogs answered by a script.
// Each slot sets up its own data folder and input files, so the slots do not depend on one
// another.
class EditTaskPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keep the user's own preferences out of the test.
        QVERIFY(m_config.isValid());
        // Qt reads this variable to find the settings folder, so it has to be set before a window
        // is made.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
    }

    void findAndReplaceOverTwoFiles();
    void aLookAtSavedSettingsKeepsThem();
    void taskTextThatIsNotUtf8();

private:
    // A member rather than a local, so the folder lasts until the last slot has run.
    QTemporaryDir m_config;
};

void EditTaskPathTest::findAndReplaceOverTwoFiles()
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    QVERIFY(QDir().mkpath(data));
    const QString first = work.filePath("first.txt");
    const QString second = work.filePath("second.txt");
    writeFile(first, "the cat sat\r\nno match here\r\ncat, cat\r\n");
    // The second file has a lone CR as its line break and no break at its end. The copy checked
    // below has CR LF after both lines.
    writeFile(second, "concatenate\rlast cat");

    // Declared before the window so that it is destroyed after it, and stays in place for as long
    // as the window lives.
    ScriptedDialogs script;
    frmBook book;
    // The data folder and the opener are set before Form_Load. The opener does nothing, so a run
    // cannot bring up a folder on the desktop.
    book.runTask().setDataFolder(data.toStdString());
    book.runTask().setFolderOpener([](const QString&) {});
    book.Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(&book));

    TaskTreeView* tree = book.tvMain();
    // Looks the row up again on each call, because an index kept from before the import might no
    // longer be valid.
    auto pressTask = [&] {
        const QModelIndex task = tree->model()->index(0, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(task).center());
    };

    // Import File into "My Batch Task".
    pressTask();
    // One answer holding two files: the outer list is the queue, the inner one a single choice.
    script.fileLists = {{first, second}};
    book.actions().mnuAddfile->trigger();
    QCOMPARE(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
    // Files alone do not make a task ready to run; it also needs settings saved by the editor.
    QVERIFY(!book.actions().RunTask->isEnabled());

    // Edit Task: Find and Replace with one pair, then OK.
    pressTask();
    QVERIFY(book.actions().mnuEditCap->isEnabled());
    bool shown = false;
    // The trigger below does not return while the editor is open, so the steps inside it are
    // queued first and run from the editor's own event loop.
    QTimer::singleShot(0, [&] {
        TaskEdit* editor = LoadedTaskEdit(&book);
        // With no editor, shown stays false and the check after the trigger fails.
        if (!editor)
            return;
        shown = editor->isVisible();
        editor->findChild<QCheckBox*>("Check4")->click();
        editor->findChild<QLineEdit*>("Text1")->setText("cat");
        editor->findChild<QLineEdit*>("Text2")->setText("dog");
        editor->findChild<QAbstractButton*>("ok")->click();
        if (editor->isVisible())
            editor->close();  // OK refused: end the modal loop so the test can report it
    });
    book.actions().mnuEditCap->trigger();
    QVERIFY(shown);
    QCOMPARE(script.texts(), QStringList());
    QVERIFY(!LoadedTaskEdit(&book));
    QVERIFY(book.actions().RunTask->isEnabled());
    QVERIFY(book.actions().mnuSplit8->isEnabled());

    // Run Task.
    script.messages.clear();
    book.actions().RunTask->trigger();
    QVERIFY(test::waitForReport(book).startsWith("Vell down!\n"));
    QCOMPARE(script.texts(), QStringList());
    QCOMPARE(readAll(first + ".modify"), std::string("the dog sat\r\nno match here\r\ndog, dog\r\n"));
    // The search works inside words, so "concatenate" turns into "condogenate".
    QCOMPARE(readAll(second + ".modify"), std::string("condogenate\r\nlast dog\r\n"));
    // The run writes to a ".modify" file beside the input and leaves the input as it was.
    QCOMPARE(readAll(first), std::string("the cat sat\r\nno match here\r\ncat, cat\r\n"));
}

// A saved task survives a look: after a restart Run Task is offered for it, Edit Task shows its
// settings, and cancel or the close box leave its settings file as it was. A task never edited
// gets an empty settings file and opens at the defaults.
void EditTaskPathTest::aLookAtSavedSettingsKeepsThem()
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    QVERIFY(QDir().mkpath(data));
    const QString first = work.filePath("first.txt");
    const QString second = work.filePath("second.txt");
    writeFile(first, "cat\r\n");
    writeFile(second, "a cat\r\n");
    const QString firstSettings = data + "/task/My Batch Task.ttp";
    ScriptedDialogs script;
    // Returns the window by pointer, so the first one can be destroyed and a second one made over
    // the same data folder, as after a restart.
    auto startBook = [&] {
        auto book = std::make_unique<frmBook>();
        book->runTask().setDataFolder(data.toStdString());
        book->runTask().setFolderOpener([](const QString&) {});
        book->Form_Load(QString());
        return book;
    };
    auto pressTask = [](frmBook& book, int row) {
        TaskTreeView* tree = book.tvMain();
        const QModelIndex task = tree->model()->index(row, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(task).center());
    };
    // Edit Task with `act` run on the editor while it shows.
    auto editTask = [](frmBook& book, const std::function<void(TaskEdit&)>& act) {
        // The lambda may hold act and book by reference because it runs inside the trigger below,
        // before this function returns.
        QTimer::singleShot(0, [&] {
            if (TaskEdit* editor = LoadedTaskEdit(&book)) {
                act(*editor);
                // An act that leaves the editor open ends here, by closing the window; the "close
                // box" case below relies on this.
                if (editor->isVisible())
                    editor->close();
            }
        });
        book.actions().mnuEditCap->trigger();
    };

    std::string saved;
    {
        // The inner block ends the first window's life before the second one starts, so what the
        // second knows comes from the disk.
        auto book = startBook();
        QVERIFY(QTest::qWaitForWindowExposed(book.get()));
        script.fileLists = {{first}};
        pressTask(*book, 0);
        book->actions().mnuAddfile->trigger();
        pressTask(*book, 0);
        editTask(*book, [](TaskEdit& editor) {
            editor.findChild<QCheckBox*>("Check4")->click();
            editor.findChild<QLineEdit*>("Text1")->setText("cat");
            editor.findChild<QLineEdit*>("Text2")->setText("dog");
            editor.findChild<QAbstractButton*>("ok")->click();
        });
        QCOMPARE(script.texts(), QStringList());
        saved = readAll(firstSettings);
        book->doc().markSaved();
        // The document keeps the task; the next window reads it.
        std::string error;
        const QString doc = work.filePath("doc.tsk");
        DocumentState state;
        state.setTitled(doc.toStdString());
        QVERIFY(SaveDocument(book->tree(), state, error));
    }

    auto book = startBook();
    QVERIFY(QTest::qWaitForWindowExposed(book.get()));
    book->documents().CommandLineLoad(work.filePath("doc.tsk").toStdString());
    pressTask(*book, 0);
    // The document holds the task and the data folder holds its settings; both are needed for Run
    // Task to be offered here.
    QVERIFY(book->actions().RunTask->isEnabled());

    for (const char* way : {"cancel", "close box"}) {
        QString shownFind;
        editTask(*book, [&](TaskEdit& editor) {
            shownFind = editor.findChild<QLineEdit*>("Text1")->text();
            editor.findChild<QLineEdit*>("Text2")->setText("changed, then dropped");
            if (QByteArray(way) == "cancel")
                editor.findChild<QAbstractButton*>("cancel")->click();
        });
        QCOMPARE(shownFind, QString("cat"));
        QCOMPARE(readAll(firstSettings), saved);
        QVERIFY(book->actions().RunTask->isEnabled());
    }
    // Runs after both looks, so "cat" turned into "dog" shows that the dropped replacement text
    // never reached the settings.
    book->actions().RunTask->trigger();
    QVERIFY(test::waitForReport(*book).startsWith("Vell down!\n"));
    QCOMPARE(script.texts(), QStringList());
    QCOMPARE(readAll(first + ".modify"), std::string("dog\r\n"));

    // A task never edited: an empty settings file, the defaults, and the reminder.
    book->tree().addTopLevel("Second task");
    script.fileLists = {{second}};
    pressTask(*book, 1);
    book->actions().mnuAddfile->trigger();
    pressTask(*book, 1);
    QVERIFY(!book->actions().RunTask->isEnabled());
    // Starts with a text the box would not hold, so the comparison with an empty string fails if
    // the editor never appeared.
    QString shownFind = "not shown";
    editTask(*book, [&](TaskEdit& editor) { shownFind = editor.findChild<QLineEdit*>("Text1")->text(); });
    QCOMPARE(shownFind, QString());
    QCOMPARE(QFileInfo(data + "/task/Second task.ttp").size(), 0);
    QVERIFY(!book->actions().RunTask->isEnabled());
}

// A document written on another system can name a task in bytes that are not UTF-8. The
// editor saves into the very file Edit Task emptied and Run Task reads.
void EditTaskPathTest::taskTextThatIsNotUtf8()
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    QVERIFY(QDir().mkpath(data));
    const QString input = work.filePath("in.txt");
    writeFile(input, "cat\r\n");

    ScriptedDialogs script;
    frmBook book;
    book.runTask().setDataFolder(data.toStdString());
    book.runTask().setFolderOpener([](const QString&) {});
    book.Form_Load(QString());
    // In UTF-8 the byte E4 opens a three-byte sequence, and nothing follows it here, so the name
    // is not valid UTF-8.
    const std::string taskText = "Aufgabe \xE4";  // Latin-1
    book.tree().addTopLevel(taskText);
    QVERIFY(QTest::qWaitForWindowExposed(&book));

    TaskTreeView* tree = book.tvMain();
    auto pressTask = [&] {
        // Row 1, because the added task stands below the one the window starts with.
        const QModelIndex task = tree->model()->index(1, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(task).center());
    };
    script.fileLists = {{input}};
    pressTask();
    book.actions().mnuAddfile->trigger();
    pressTask();
    QTimer::singleShot(0, [&] {
        TaskEdit* editor = LoadedTaskEdit(&book);
        if (!editor)
            return;
        editor->findChild<QCheckBox*>("Check4")->click();
        editor->findChild<QLineEdit*>("Text1")->setText("cat");
        editor->findChild<QLineEdit*>("Text2")->setText("dog");
        editor->findChild<QAbstractButton*>("ok")->click();
        if (editor->isVisible())
            editor->close();
    });
    book.actions().mnuEditCap->trigger();
    QCOMPARE(script.texts(), QStringList());
    // Built from bytes, not through QString, which would replace the invalid byte and so name
    // another file.
    const std::string settings = data.toStdString() + "/task/" + taskText + ".ttp";
    TaskSettings saved;
    std::string error;
    QVERIFY2(ReadTaskSettings(settings, saved, error), error.c_str());
    QCOMPARE(saved.find1, std::string("cat"));

    book.actions().RunTask->trigger();
    QVERIFY(test::waitForReport(book).startsWith("Vell down!\n"));
    QCOMPARE(script.texts(), QStringList());
    QCOMPARE(readAll(input + ".modify"), std::string("dog\r\n"));
}

// The class is declared in this source file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(EditTaskPathTest)
#include "edittaskpath_test.moc"
