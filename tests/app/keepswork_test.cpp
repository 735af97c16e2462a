// Faults a new user met in the window, each driven as the user drove it: commands that acted on
// another node than the one selected, a dropped node out of sight, a Save As that failed but
// looked done, a recent document that stayed "changed", names without ".tsk", the file dialogs'
// size and labels, and a message box left where the window was before it was maximized.
#include "app/actions.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/toolbar.h"
#include "app/treecommands.h"
#include "app/viewerhooks.h"
#include "ui/dialogs.h"
#include "../support/bookfixture.h"
#include "../support/scripteddialogs.h"
#include "viewer/ui/shell.h"
#include "viewer/ui/textpane.h"
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QApplication>
#include <QTimer>
#include <QClipboard>
#include <QLabel>
#include <QGuiApplication>
#include "app/statusbar.h"
#include "viewer/find.h"

using namespace qm;
using qm::test::readFile;
using qm::test::ScriptedDialogs;
using qm::test::writeFile;
using Answer = Dialogs::Answer;

namespace {

class RecordingLauncher final : public Launcher {
public:
    RecordingLauncher() { setLauncher(this); }
    ~RecordingLauncher() override { setLauncher(nullptr); }
    QList<QUrl> urls;
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return true;
    }
    bool startDetached(const QString&, const QStringList&) override { return true; }
};

} // namespace

class KeepsWorkTest : public QObject {
    Q_OBJECT
private:
    test::ScratchSettings m_settings;
    QTemporaryDir m_dir;
    QString m_doc;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<frmBook> start(const QString& commandLine = {})
    {
        auto book = test::startBook(path(QStringLiteral("data")), commandLine);
        book->activateWindow();
        if (!QTest::qWaitForWindowActive(book.get()))
            qWarning("the window did not become active");
        return book;
    }

    static void press(frmBook& book, TaskNode* node, Qt::MouseButton button)
    {
        TaskTreeView* view = book.tvMain();
        const QModelIndex i = view->treeModel()->indexOf(node);
        view->scrollTo(i);
        QTest::mousePress(view->viewport(), button, {}, view->visualRect(i).center());
        QTest::mouseRelease(view->viewport(), button, {}, view->visualRect(i).center());
        book.actions().mnuTree->hide();
    }

private slots:
    void init() { m_settings.clear(); }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_doc = path(QStringLiteral("two.tsk"));
        // Two tasks: the first with the files a.txt and b.txt, the second with none.
        QVERIFY(writeFile(m_doc, "\"K 0\",\"My Batch Task\",\"\xff\"\r\n"
                                 "\"K 1\",\"a\",\"\xff" "a.txt\"\r\n"
                                 "\"K 1\",\"b\",\"\xff" "b.txt\"\r\n"
                                 "\"K 0\",\"Second\",\"\xff\"\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("a.txt")), "alpha\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("b.txt")), "beta\r\n"));
    }

    // The arrow keys move the selection from a task to its file: the commands follow at once, so
    // F6, F7 and F5 no longer act as if the task were still selected.
    void commandsFollowASelectionMovedByKeys()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        TaskTree& tree = book->tree();
        TaskNode* task = tree.firstTopLevel();
        press(*book, task, Qt::LeftButton);
        const BookActions& a = book->actions();
        QVERIFY(isOffered(a.mnuEditCap));
        QVERIFY(isOffered(a.mnuAddfile));

        book->tvMain()->setFocus();
        QTest::keyClick(book->tvMain(), Qt::Key_Down);
        QCOMPARE(tree.selected(), task->firstChild());
        QVERIFY(!isOffered(a.mnuEditCap));
        QVERIFY(!isOffered(a.RunTask));
        QVERIFY(!isOffered(a.mnuAddfile));
        QVERIFY(isOffered(a.mnuSort));
        QCOMPARE(book->tbMain()->buttonImage(10), 22);
        for (Qt::Key key : {Qt::Key_F6, Qt::Key_F7, Qt::Key_F5})
            QTest::keyClick(book->tvMain(), key);
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.texts().join(u'|')));
        QVERIFY(dialogs.fileCaptions.isEmpty());
        QVERIFY(!QFile::exists(path(QStringLiteral("data/task/a.edt"))));

        // Back up to the task: offered again.
        QTest::keyClick(book->tvMain(), Qt::Key_Up);
        QVERIFY(isOffered(a.mnuEditCap));
        QCOMPARE(book->tbMain()->buttonImage(10), 15);
    }

    // Dropped onto a collapsed task, the node is selected where the user can see it.
    void aNodeDroppedOnACollapsedTaskIsInSight()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        book->options().set(&Preferences::dragSameLevel, false);
        TaskTree& tree = book->tree();
        TaskNode* a = tree.firstTopLevel()->firstChild();
        TaskNode* second = tree.topLevel(1);
        tree.addLastChild(second, "x");
        tree.setExpanded(second, false);
        TaskTreeView* view = book->tvMain();
        QVERIFY(!view->isExpanded(book->treeModel()->indexOf(second)));

        press(*book, a, Qt::LeftButton);
        view->setDropHighlight(second);
        book->treeCommands().dropped();
        QCOMPARE(a->parent(), second);
        QCOMPARE(tree.selected(), a);
        QVERIFY(view->isExpanded(book->treeModel()->indexOf(second)));
        QVERIFY(view->visualRect(book->treeModel()->indexOf(a)).isValid());
        QCOMPARE(book->treeModel()->node(view->currentIndex()), a);
    }

    // "Open File in other window" of the tree's menu opens the node it was opened on, not the
    // file the pane showed before.
    void treeMenuOpensTheRightClickedNodesFile()
    {
        ScriptedDialogs dialogs;
        RecordingLauncher launcher;
        auto book = start(m_doc);
        TaskNode* task = book->tree().firstTopLevel();
        press(*book, task->child(0), Qt::LeftButton);
        QCOMPARE(book->ShownFile, path(QStringLiteral("a.txt")).toStdString());
        press(*book, task->child(1), Qt::RightButton);
        QVERIFY(isOffered(book->actions().mnuTExec));
        book->actions().mnuTExec->trigger();
        QCOMPARE(launcher.urls, QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("b.txt")))});
    }

    // A Save As that cannot write keeps the name that holds the document: caption, recent
    // documents and the next Save.
    void aFailedSaveAsKeepsTheDocumentsName()
    {
        ScriptedDialogs dialogs;
        const QString doc = path(QStringLiteral("kept.tsk"));
        QVERIFY(writeFile(doc, readFile(m_doc)));
        auto book = start(doc);
        const QString caption = book->windowTitle();
        const QString bad = path(QStringLiteral("no-such-folder/new.tsk"));
        dialogs.files << bad;
        QVERIFY(!book->documents().mnuSaveAs_Click());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.first().text.contains(bad));
        QCOMPARE(book->windowTitle(), caption);
        QCOMPARE(book->doc().DocumentPath, doc.toStdString());
        QVERIFY(!book->actions().mLastFile[0]->text().contains(bad));
    }

    // A name typed without an extension is saved with ".tsk", so the Open dialog shows it; an
    // existing file of that name is replaced only when the user says so.
    void saveAsAddsTheExtension()
    {
        ScriptedDialogs dialogs;
        auto book = start(m_doc);
        const QString bare = path(QStringLiteral("bare"));
        dialogs.files << bare;
        QVERIFY(book->documents().mnuSaveAs_Click());
        QVERIFY(QFile::exists(bare + QStringLiteral(".tsk")));
        QVERIFY(!QFile::exists(bare));
        QCOMPARE(book->doc().DocumentPath, (bare + QStringLiteral(".tsk")).toStdString());

        QVERIFY(writeFile(bare + QStringLiteral(".tsk"), "keep"));
        dialogs.files << bare;
        dialogs.answers << Answer::No;
        QVERIFY(book->documents().mnuSaveAs_Click());  // written to its current file instead
        QCOMPARE(dialogs.messages.last().buttons, Dialogs::Buttons::YesNo);
    }

    // A recent document opened over changes answered No is the document as it was saved.
    void aRecentDocumentAnsweredNoIsUnchanged()
    {
        ScriptedDialogs dialogs;
        auto book = start();
        book->viewer().EnterRecentFile(m_doc.toStdString());
        book->treeCommands().mnuAddPoint_Click();
        book->tvMain()->commitEdit();
        QVERIFY(book->doc().DocumentChanged);
        dialogs.answers << Answer::No;
        book->actions().mLastFile[0]->trigger();
        QCOMPARE(book->doc().DocumentPath, m_doc.toStdString());
        QVERIFY(!book->doc().DocumentChanged);
        QVERIFY(book->close());
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // The file choosers' labels and size.
    void fileChooserLabelsAndSize()
    {
        QVERIFY(FilterNamesItsPatterns(QStringLiteral("Text File (*.TXT;*.htm) (*.txt *.htm);;All(*.*) (*)")));
        QVERIFY(!FilterNamesItsPatterns(QStringLiteral("task file (*.tsk)")));
        QVERIFY(!FilterNamesItsPatterns(QStringLiteral("Text File (*.txt);;All Files(*)")));
        QCOMPARE(FileDialogSize(QSize(1366, 738)), QSize(960, 600));
        QCOMPARE(FileDialogSize(QSize(800, 500)), QSize(720, 450));
    }

    // A message box follows its window while the window's geometry settles (a window shown
    // maximized is sized by the window manager after the box may have come up).
    void aMessageBoxFollowsTheWindowItIsCentredOn()
    {
        QWidget window;
        window.setGeometry(10, 10, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPoint boxCentre, windowCentre;
        QTimer::singleShot(50, [&] {
            window.setGeometry(0, 0, 760, 560);
            QTimer::singleShot(50, [&] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    boxCentre = box->frameGeometry().center();
                    windowCentre = window.frameGeometry().center();
                    box->close();
                }
            });
        });
        dialogs().message(&window, QStringLiteral("a message during start-up"));
        QVERIFY((boxCentre - windowCentre).manhattanLength() <= 2);
    }

    // While a file is still arriving, the status bar says so; Find Next and Copy work on the
    // whole file, never on the part that has arrived.
    void findAndCopyWaitForTheWholeFile()
    {
        ScriptedDialogs dialogs;
        QByteArray big;
        for (int i = 0; i < 2000; ++i)
            big += "line " + QByteArray::number(i) + "\r\n";
        big += "needle at the end\r\n";
        QVERIFY(writeFile(path(QStringLiteral("big.txt")), big));
        auto book = start();
        TaskTree& tree = book->tree();
        TaskNode* file = tree.addLastChild(tree.firstTopLevel(), "big");
        tree.setTag(file, path(QStringLiteral("big.txt")).toStdString());
        TextPane* txt = book->txtMain();
        txt->setSliceSizes(64, 64);

        book->NodeSelection(file);
        QVERIFY(txt->isLoading());
        QVERIFY(book->sbMain()->loadingLabel()->isVisibleTo(book->sbMain()));
        findState().FindText = u"needle";
        findState().MatchCase = 1;
        findState().FindDirection = 1;
        book->actions().mnuFindNext->trigger();
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(!txt->isLoading());
        QVERIFY(!book->sbMain()->loadingLabel()->isVisibleTo(book->sbMain()));
        QCOMPARE(txt->selectedText(), QStringLiteral("needle"));

        book->ShownFile.clear();
        book->NodeSelection(file);
        QVERIFY(txt->isLoading());
        txt->selectSpan(0, 0);
        book->actions().mnuCopy->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("needle at the end\n")));
    }
};

QTEST_MAIN(KeepsWorkTest)
#include "keepswork_test.moc"
