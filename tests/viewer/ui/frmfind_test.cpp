/*
 * Exercises text search from the dialog's controls down to the caret in a TextPane, and the search
 * over the files of a task tree. The dialog, FindCommands and the tests all work on the one
 * FindState returned by findState(), so init() resets it before each test. Find() blocks while its
 * modal dialog is up, so whenDialogShows must be called first to queue the steps that run inside
 * it. Message and input boxes are answered by ScriptedDialogs.
 */
#include "viewer/ui/frmfind.h"

#include "../../support/qtfiles.h"
#include "../../support/scripteddialogs.h"
#include "viewer/find.h"
#include "viewer/ui/textpane.h"
#include "workspace/tasktree.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

class FrmFindTest : public QObject {
    Q_OBJECT

    // Runs `drive` on the modal find dialog once it is up.
    static void whenDialogShows(std::function<void(frmFind&)> drive)
    {
        // The zero timer fires once an event loop runs, here the one the modal dialog starts;
        // calling drive directly would come before the dialog exists.
        QTimer::singleShot(0, [drive] {
            auto* dlg = qobject_cast<frmFind*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            drive(*dlg);
            // A dialog still open would keep the blocked command from returning and hang the test,
            // so Cancel closes it.
            if (dlg->isVisible())
                dlg->cmdcancel->click();
        });
    }

private slots:
    // The state outlives each test's panes and dialogs; without this, one test's text or direction
    // would leak into the next.
    void init() { findState() = FindState{}; }

    // Enter finds, forward is the first direction, the Find button follows the text box, and
    // the direction and case are taken as they are clicked.
    void theControlsAndWhatTheyStore()
    {
        TextPane pane;
        frmFind dlg(pane);
        QVERIFY(dlg.cmdFind->isDefault());
        QVERIFY(dlg.optDirection[1]->isChecked());

        QVERIFY(!dlg.cmdFind->isEnabled());
        // Set to false first, so that the true checked below can come only from the change of
        // text.
        findState().FindRestart = false;
        dlg.Text1->setText(QStringLiteral("x"));
        QVERIFY(dlg.cmdFind->isEnabled());
        QVERIFY(findState().FindRestart);
        dlg.Text1->clear();
        QVERIFY(!dlg.cmdFind->isEnabled());

        // Index 0 is backward and 1 forward, the same numbers FindDirection stores.
        dlg.optDirection[0]->click();
        QCOMPARE(findState().FindDirection, 0);
        dlg.chkCase->click();
        QCOMPARE(findState().MatchCase, 1);
    }

    void findStepsThroughThePaneAndSaysWhenItCannot()
    {
        // Takes over the program's dialogs for its lifetime, so a "Can't find" message is recorded
        // instead of blocking the test.
        test::ScriptedDialogs dialogs;
        TextPane pane;
        // The two matches sit at offsets 1 and 3, which the caret positions below refer to.
        pane.setText(QStringLiteral("abcb"));
        pane.setSelStart(0);
        FindCommands commands(pane, nullptr);
        whenDialogShows([&](frmFind& dlg) {
            dlg.Text1->setText(QStringLiteral("b"));
            dlg.cmdFind->click();
            QCOMPARE(pane.selStart(), 1);
            QCOMPARE(pane.selectedText(), QStringLiteral("b"));
        });
        commands.Find();
        QCOMPARE(QString::fromStdU16String(findState().FindText), QStringLiteral("b"));

        // The search goes on past the selected match at 1 and reaches 3; the next call finds
        // nothing further, leaves the caret there and gives one message.
        commands.FindNext();
        QCOMPARE(pane.selStart(), 3);
        QVERIFY(dialogs.messages.isEmpty());
        commands.FindNext();
        QCOMPARE(pane.selStart(), 3);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].text, QStringLiteral("Can't find \"b\""));
        QVERIFY(dialogs.messages[0].title.isEmpty());   // the application title

        // Backward from there finds the first b.
        findState().FindDirection = 0;
        commands.FindNext();
        QCOMPARE(pane.selStart(), 1);
    }

    void theDialogStartsFromTheSelectionAndTheStoredCase()
    {
        TextPane pane;
        pane.setText(QStringLiteral("one Two three"));
        // Offset 4 with length 3 selects "Two", which must win over the stored text "other".
        pane.selectSpan(4, 3);
        findState().MatchCase = 1;
        findState().FindText = u"other";
        FindCommands commands(pane, nullptr);
        whenDialogShows([](frmFind& dlg) {
            QCOMPARE(dlg.Text1->text(), QStringLiteral("Two"));
            QVERIFY(dlg.chkCase->isChecked());
            QVERIFY(dlg.cmdFind->isEnabled());
            dlg.Text1->setText(QStringLiteral("three"));
            dlg.chkCase->setChecked(false);   // stored by Cancel, not by the click
        });
        commands.Find();
        QCOMPARE(QString::fromStdU16String(findState().FindText), QStringLiteral("three"));
        QCOMPARE(findState().MatchCase, 0);
    }

    void findNextWithoutATextOpensTheDialog()
    {
        TextPane pane;
        FindCommands commands(pane, nullptr);
        bool shown = false;
        // The helper cancels the dialog after this runs, so FindNext can return.
        whenDialogShows([&](frmFind&) { shown = true; });
        commands.FindNext();
        QVERIFY(shown);
    }

    void findInAllFilesAddsAResultNode()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt")), b = dir.filePath(QStringLiteral("b.txt"));
        QVERIFY(test::writeFile(a, "xyz") && test::writeFile(b, "XYZ"));
        TaskTree tree;
        TaskNode* task = tree.addTopLevel("My Batch Task", 12, 13);
        tree.setTag(tree.addLastChild(task, "a"), a.toStdString());
        tree.setTag(tree.addLastChild(task, "b"), b.toStdString());
        // This file is not created: a node whose file is absent must not stop the search or appear
        // in the result.
        tree.setTag(tree.addLastChild(task, "gone"), dir.filePath(QStringLiteral("gone.txt")).toStdString());

        test::ScriptedDialogs dialogs;
        // Taken one per call: a cancel, an empty answer, then a real text for the third search.
        dialogs.inputs = {QStringLiteral("<cancel>"), QString(), QStringLiteral("xyz")};
        TextPane pane;
        FindCommands commands(pane, nullptr);
        QVERIFY(!commands.FindInAllFile(tree));
        QVERIFY(!commands.FindInAllFile(tree));   // an empty answer ends it too
        // The task and its three children; neither abandoned search has added a node.
        QCOMPARE(tree.count(), 4);
        // Case and direction are set to values the search must replace, so the checks on 0 and 1
        // at the end prove a reset.
        findState().MatchCase = 1;
        findState().FindDirection = 0;
        TaskNode* result = commands.FindInAllFile(tree);
        QVERIFY(result);
        QCOMPARE(dialogs.prompts.last(), QStringLiteral("What do you want to find in all files?"));
        QCOMPARE(QString::fromStdString(result->Text()), QStringLiteral("Include Files:xyz "));
        // Just "a" matches: b.txt holds "XYZ" in capitals, and the third file is absent.
        QCOMPARE(result->childCount(), 1);
        QCOMPARE(result->child(0)->Text(), std::string("a"));
        const FindState& st = findState();
        QCOMPARE(QString::fromStdU16String(st.FindText), QStringLiteral("xyz"));
        QCOMPARE(st.FindDirection, 1);
        QCOMPARE(st.MatchCase, 0);
        QCOMPARE(st.LastFindPos, 1);
        QVERIFY(st.FindRestart);
    }
};

QTEST_MAIN(FrmFindTest)
#include "frmfind_test.moc"
