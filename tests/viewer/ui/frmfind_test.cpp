#include "viewer/ui/frmfind.h"

#include "../../support/scripteddialogs.h"
#include "viewer/find.h"
#include "viewer/ui/textpane.h"
#include "workspace/tasktree.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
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
        QTimer::singleShot(0, [drive] {
            auto* dlg = qobject_cast<frmFind*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            drive(*dlg);
            if (dlg->isVisible())
                dlg->cmdcancel->click();
        });
    }

private slots:
    void init() { findState() = FindState{}; }

    void controlsAndCaptions()
    {
        TextPane pane;
        frmFind dlg(pane);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Find"));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Text to find(&N):"));
        QCOMPARE(dlg.Frame1->title(), QStringLiteral("Direction"));
        QCOMPARE(dlg.optDirection[1]->text(), QStringLiteral("Forward(&D)"));
        QCOMPARE(dlg.optDirection[0]->text(), QStringLiteral("backward(&U)"));
        QCOMPARE(dlg.chkCase->text(), QStringLiteral("Match case(&C)"));
        QCOMPARE(dlg.cmdFind->text(), QStringLiteral("Find(&F)"));
        QCOMPARE(dlg.cmdcancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(dlg.Text1->toolTip(), QStringLiteral("要查找的文本"));
        QCOMPARE(dlg.optDirection[1]->toolTip(), QStringLiteral("搜索到文档尾部"));
        QCOMPARE(dlg.optDirection[0]->toolTip(), QStringLiteral("搜索到文档头部"));
        QCOMPARE(dlg.chkCase->toolTip(), QStringLiteral("大小写敏感"));
        QCOMPARE(dlg.cmdFind->toolTip(), QStringLiteral("开始搜索"));
        QCOMPARE(dlg.cmdcancel->toolTip(), QStringLiteral("返回记事本"));
        QVERIFY(dlg.cmdFind->isDefault());
        QVERIFY(dlg.optDirection[1]->isChecked());

        // The Find button follows the text box.
        QVERIFY(!dlg.cmdFind->isEnabled());
        findState().FindRestart = false;
        dlg.Text1->setText(QStringLiteral("x"));
        QVERIFY(dlg.cmdFind->isEnabled());
        QVERIFY(findState().FindRestart);
        dlg.Text1->clear();
        QVERIFY(!dlg.cmdFind->isEnabled());

        dlg.optDirection[0]->click();
        QCOMPARE(findState().FindDirection, 0);
        dlg.chkCase->click();
        QCOMPARE(findState().MatchCase, 1);
    }

    void findStepsThroughThePaneAndSaysWhenItCannot()
    {
        test::ScriptedDialogs dialogs;
        TextPane pane;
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
        whenDialogShows([&](frmFind&) { shown = true; });
        commands.FindNext();
        QVERIFY(shown);
    }

    void findInAllFilesAddsAResultNode()
    {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            const QString p = dir.filePath(name);
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return p.toStdString();
        };
        TaskTree tree;
        TaskNode* task = tree.addTopLevel("My Batch Task", 12, 13);
        tree.setTag(tree.addLastChild(task, "a"), write(QStringLiteral("a.txt"), "xyz"));
        tree.setTag(tree.addLastChild(task, "b"), write(QStringLiteral("b.txt"), "XYZ"));
        tree.setTag(tree.addLastChild(task, "gone"), dir.filePath(QStringLiteral("gone.txt")).toStdString());

        test::ScriptedDialogs dialogs;
        dialogs.inputs = {QStringLiteral("<cancel>"), QString(), QStringLiteral("xyz")};
        TextPane pane;
        FindCommands commands(pane, nullptr);
        QVERIFY(!commands.FindInAllFile(tree));
        QVERIFY(!commands.FindInAllFile(tree));   // an empty answer ends it too
        QCOMPARE(tree.count(), 4);
        findState().MatchCase = 1;
        findState().FindDirection = 0;
        TaskNode* result = commands.FindInAllFile(tree);
        QVERIFY(result);
        QCOMPARE(dialogs.prompts.last(), QStringLiteral("What do you want to find in all files?"));
        QCOMPARE(QString::fromStdString(result->Text()), QStringLiteral("Include Files:xyz "));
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
