// One whole path through the window as a user takes it: import two files into the first task,
// Edit Task, choose Find and Replace with one pair, OK, Run Task, and the modified copies.
#include "../../support/scripteddialogs.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/runtaskcommand.h"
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

using namespace qm;
using qm::test::ScriptedDialogs;

namespace {

std::string readAll(const QString& path)
{
    std::string text, error;
    if (!ReadWholeFile(path.toStdString(), text, error))
        return "<unreadable: " + error + ">";
    return text;
}

void writeFile(const QString& path, const std::string& text)
{
    std::string error;
    QVERIFY2(WriteFileAtomically(path.toStdString(), text, error), error.c_str());
}

} // namespace

class EditTaskPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Keep the user's own preferences out of the test.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
    }

    void findAndReplaceOverTwoFiles();
    void cancelThenAnotherTaskGetsTheKeptValues();
    void taskTextThatIsNotUtf8();

private:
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
    writeFile(second, "concatenate\rlast cat");

    ScriptedDialogs script;
    frmBook book;
    book.runTask().setDataFolder(data.toStdString());
    book.runTask().setFolderOpener([](const QString&) {});
    book.Form_Load(QString());
    QVERIFY(QTest::qWaitForWindowExposed(&book));

    TaskTreeView* tree = book.tvMain();
    auto pressTask = [&] {
        const QModelIndex task = tree->model()->index(0, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(task).center());
    };

    // Import File into "My Batch Task".
    pressTask();
    script.fileLists = {{first, second}};
    book.actions().mnuAddfile->trigger();
    QCOMPARE(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
    QVERIFY(!book.actions().RunTask->isEnabled());

    // Edit Task: Find and Replace with one pair, then OK.
    pressTask();
    QVERIFY(book.actions().mnuEditCap->isEnabled());
    bool shown = false;
    bool clearedOnLoad = false;
    QTimer::singleShot(0, [&] {
        TaskEdit* editor = LoadedTaskEdit(&book);
        if (!editor)
            return;
        shown = editor->isVisible();
        clearedOnLoad = !book.TaskPagesSaved();
        editor->findChild<QCheckBox*>("Check4")->click();
        editor->findChild<QLineEdit*>("Text1")->setText("cat");
        editor->findChild<QLineEdit*>("Text2")->setText("dog");
        editor->findChild<QAbstractButton*>("ok")->click();
        if (editor->isVisible())
            editor->close();  // OK refused: end the modal loop so the test can report it
    });
    book.actions().mnuEditCap->trigger();
    QVERIFY(shown);
    QVERIFY(clearedOnLoad);
    QCOMPARE(script.texts(), QStringList());
    QVERIFY(!LoadedTaskEdit(&book));
    QVERIFY(book.TaskPagesSaved());
    QVERIFY(book.actions().RunTask->isEnabled());
    QVERIFY(book.actions().mnuSplit8->isEnabled());

    // Run Task.
    script.messages.clear();
    book.actions().RunTask->trigger();
    QCOMPARE(script.texts(), QStringList{"Vell down!"});
    QCOMPARE(readAll(first + ".modify"), std::string("the dog sat\r\nno match here\r\ndog, dog\r\n"));
    QCOMPARE(readAll(second + ".modify"), std::string("condogenate\r\nlast dog\r\n"));
    QCOMPARE(readAll(first), std::string("the cat sat\r\nno match here\r\ncat, cat\r\n"));
}

void EditTaskPathTest::cancelThenAnotherTaskGetsTheKeptValues()
{
    QTemporaryDir work;
    const QString data = work.filePath("data");
    QVERIFY(QDir().mkpath(data));
    const QString first = work.filePath("first.txt");
    const QString second = work.filePath("second.txt");
    writeFile(first, "cat\r\n");
    writeFile(second, "a cat\r\n");

    ScriptedDialogs script;
    frmBook book;
    book.runTask().setDataFolder(data.toStdString());
    book.runTask().setFolderOpener([](const QString&) {});
    book.Form_Load(QString());
    book.tree().addTopLevel("Second task");
    QVERIFY(QTest::qWaitForWindowExposed(&book));

    TaskTreeView* tree = book.tvMain();
    auto pressTask = [&](int row) {
        const QModelIndex task = tree->model()->index(row, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(task).center());
    };
    script.fileLists = {{first}, {second}};
    pressTask(0);
    book.actions().mnuAddfile->trigger();
    pressTask(1);
    book.actions().mnuAddfile->trigger();
    QCOMPARE(tree->model()->rowCount(tree->model()->index(1, 0)), 1);

    // Edit Task on the first task, fill in a pair, Cancel.
    pressTask(0);
    TaskEdit* kept = nullptr;
    QTimer::singleShot(0, [&] {
        kept = LoadedTaskEdit(&book);
        if (!kept)
            return;
        kept->findChild<QCheckBox*>("Check4")->click();
        kept->findChild<QLineEdit*>("Text1")->setText("cat");
        kept->findChild<QLineEdit*>("Text2")->setText("dog");
        kept->findChild<QAbstractButton*>("cancel")->click();
    });
    book.actions().mnuEditCap->trigger();
    QVERIFY(kept);
    QCOMPARE(LoadedTaskEdit(&book), kept);  // only hidden
    QVERIFY(!book.actions().RunTask->isEnabled());
    const QString firstSettings = data + "/task/My Batch Task.ttp";
    QVERIFY(QFileInfo::exists(firstSettings));
    QCOMPARE(QFileInfo(firstSettings).size(), 0);

    // Edit Task on the second task shows the same values; OK writes them there.
    pressTask(1);
    QString shownFind;
    QTimer::singleShot(0, [&] {
        TaskEdit* editor = LoadedTaskEdit(&book);
        if (!editor)
            return;
        shownFind = editor->findChild<QLineEdit*>("Text1")->text();
        editor->findChild<QAbstractButton*>("ok")->click();
        if (editor->isVisible())
            editor->close();
    });
    book.actions().mnuEditCap->trigger();
    QCOMPARE(shownFind, QString("cat"));
    QCOMPARE(script.texts(), QStringList());
    QVERIFY(!LoadedTaskEdit(&book));
    QVERIFY(book.actions().RunTask->isEnabled());
    QCOMPARE(QFileInfo(firstSettings).size(), 0);
    TaskSettings saved;
    std::string error;
    QVERIFY2(ReadTaskSettings((data + "/task/Second task.ttp").toStdString(), saved, error), error.c_str());
    QCOMPARE(saved.pageCode, std::string("4"));
    QCOMPARE(saved.find1, std::string("cat"));
    QCOMPARE(saved.replace1, std::string("dog"));

    book.actions().RunTask->trigger();
    QCOMPARE(script.texts(), QStringList{"Vell down!"});
    QCOMPARE(readAll(second + ".modify"), std::string("a dog\r\n"));
    QVERIFY(!QFileInfo::exists(first + ".modify"));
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
    const std::string taskText = "Aufgabe \xE4";  // Latin-1
    book.tree().addTopLevel(taskText);
    QVERIFY(QTest::qWaitForWindowExposed(&book));

    TaskTreeView* tree = book.tvMain();
    auto pressTask = [&] {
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
    const std::string settings = data.toStdString() + "/task/" + taskText + ".ttp";
    TaskSettings saved;
    std::string error;
    QVERIFY2(ReadTaskSettings(settings, saved, error), error.c_str());
    QCOMPARE(saved.find1, std::string("cat"));

    book.actions().RunTask->trigger();
    QCOMPARE(script.texts(), QStringList{"Vell down!"});
    QCOMPARE(readAll(input + ".modify"), std::string("dog\r\n"));
}

QTEST_MAIN(EditTaskPathTest)
#include "edittaskpath_test.moc"
