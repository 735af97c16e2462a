// The viewer's parts inside the main window: preferences at start-up and closing, the recent
// files in the File menu, a node's file in the pane and the caret panel.
#include "app/booklayout.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"

#include "app/statusbar.h"
#include "app/toolbar.h"
#include "../../support/scripteddialogs.h"
#include "viewer/find.h"
#include "viewer/ui/settingsstore.h"
#include "viewer/ui/textpane.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

// Each test opens a real frmBook, loads it with Form_Load and closes it again, because closing is
// what writes the preferences. All of them share the settings file in m_config, which lasts as
// long as the test object and is emptied of earlier results by init().
class ViewerWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Where the redirected per-user store must end up; the first test checks that SettingsStore
    // really uses this path.
    QString ini() const { return m_config.filePath(QStringLiteral("Zendaloft.ini")); }

private slots:
    // Runs once before all tests. The path has to be set before a settings object is created,
    // since QSettings::setPath does not affect existing ones.
    void initTestCase()
    {
        // The user's own store is never touched: the per-user INI files live in a scratch folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Without the file every test begins like a first start; a test that needs stored values
    // writes them itself.
    void init() { QFile::remove(ini()); }

    void aFirstStartShowsTheDefaultsAndClosingWritesThem()
    {
        // Declared outside the inner block, so the scripted dialogs outlive both windows.
        test::ScriptedDialogs dialogs;
        {
            frmBook book;
            book.Form_Load(QString());
            QCOMPARE(SettingsStore().fileName(), ini());
            // static_cast makes no check at run time, so txtMain() must really point to a
            // TextPane.
            auto* txt = static_cast<TextPane*>(book.txtMain());
            QCOMPARE(txt->font().family(), QStringLiteral("宋体"));
            QCOMPARE(txt->font().pointSizeF(), 12.0);
            QVERIFY(book.action("mnuHtml")->isChecked());
            QVERIFY(book.action("mnuAFSon")->isChecked());
            QVERIFY(book.action("mnuSun")->isChecked());
            QVERIFY(!book.action("mnuDrag")->isChecked());
            QVERIFY(book.tbMain()->button(18)->isChecked());
            QVERIFY(book.windowState() & Qt::WindowMaximized);
            // With an empty history the first entry serves as a disabled placeholder and the next
            // one is hidden.
            QAction* first = book.action("mLastFile0");
            QCOMPARE(first->text(), QStringLiteral("no history"));
            QVERIFY(first->isVisible() && !first->isEnabled());
            QVERIFY(!book.action("mLastFile1")->isVisible());

            book.action("mnuAFSon")->setChecked(false);
            book.action("mnuUnixLines")->setChecked(true);
            book.DefBrowse = "/usr/bin/my viewer";
            // The window started maximized; showing it normally makes closing store WndStyle 0.
            book.showNormal();
            book.close();
        }
        // Read only after the first window has been closed and destroyed, so the values come from
        // the store and not from the window.
        SettingsStore store;
        // Comparing with a filled optional also fails when the key is missing. Check marks are
        // stored as the words True and False.
        QCOMPARE(store.value(QStringLiteral("AFSon")), std::optional<QString>(QStringLiteral("False")));
        QCOMPARE(store.value(QStringLiteral("UnixLines")), std::optional<QString>(QStringLiteral("True")));
        QCOMPARE(store.value(QStringLiteral("WndStyle")), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(store.value(QStringLiteral("defbrowse")), std::optional<QString>(QStringLiteral("/usr/bin/my viewer")));

        // Read back at the next start.
        frmBook again;
        again.Form_Load(QString());
        QVERIFY(!again.action("mnuAFSon")->isChecked());
        QVERIFY(again.action("mnuUnixLines")->isChecked());
        QCOMPARE(again.DefBrowse, std::string("/usr/bin/my viewer"));
        // The default is maximized, so a normal window here proves that the stored 0 was used.
        QVERIFY(!(again.windowState() & Qt::WindowMaximized));
        again.close();
    }

    void aMinimizedWindowDoesNotReopenMinimized()
    {
        {
            SettingsStore store;
            // Of the WndStyle values in these tests, 0 is a normal window, 1 a minimized one and 2
            // a maximized one.
            store.setValue(QStringLiteral("WndStyle"), QStringLiteral("1"));
            // The store is synced and destroyed before the window is created, so that Form_Load
            // finds the value.
            store.sync();
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        QVERIFY(!book.isMinimized());
        book.close();
    }

    void aFileNodeIsShownAndThePanelFollowsTheCaret()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.html"));
        {
            // The inner block destroys the QFile, which flushes and closes it before the window
            // reads the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<p>hello</p>\r\nworld\r\n");
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        TaskNode* task = book.tree().firstTopLevel();
        TaskNode* node = book.tree().addLastChild(task, "page", 10);
        // The tag holds the path of the file that belongs to the node; NodeSelection shows that
        // file in the pane.
        book.tree().setTag(node, path.toStdString());
        book.tree().select(node);
        book.NodeSelection(node);
        auto* txt = static_cast<TextPane*>(book.txtMain());
        // Show Html is on by default, so the tags are stripped, and the CR LF pairs arrive in the
        // pane as LF.
        QCOMPARE(txt->toPlainText(), QStringLiteral("hello\nworld\n"));
        // ShownFile keeps the path of the node's own file, although the pane shows converted text.
        QCOMPARE(book.ShownFile, path.toStdString());

        // Show Html off: the tags come back at once.
        book.tbMain()->button(18)->trigger();
        QVERIFY(!book.action("mnuHtml")->isChecked());
        QCOMPARE(txt->toPlainText(), QStringLiteral("<p>hello</p>\nworld\n"));

        txt->setFocus();
        txt->setSelStart(0);
        QTest::keyPress(txt, Qt::Key_Down);
        QTest::keyRelease(txt, Qt::Key_Down);
        // The press reports the row before the move and the release the row after it, so the panel
        // ends at row 2.
        QCOMPARE(book.sbMain()->panelText(3), QStringLiteral("row: 2  column:1"));
        book.close();
    }

    void theRecentFilesFollowOpenAndSaveAs()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("a.tsk"));
        test::ScriptedDialogs dialogs;
        // The path that the Save As dialog will hand back, set before the command is triggered.
        dialogs.files = {doc};
        frmBook book;
        book.Form_Load(QString());
        book.action("mnuSaveAs")->trigger();
        QVERIFY(QFile::exists(doc));
        // The ampersand makes the digit the entry's shortcut key in the menu.
        QCOMPARE(book.action("mLastFile0")->text(), QStringLiteral("&1 ") + doc);
        QVERIFY(book.action("mLastFile0")->isEnabled());

        // Choosing the entry opens the document again.
        book.action("mLastFile0")->trigger();
        // The entry's text starts with "&1 ", so the path opened has to be the bare one, without
        // that prefix.
        QCOMPARE(book.doc().DocumentPath, doc.toStdString());
        book.close();
    }

    void aRecentEntryChosenAfterSavingUnderANewNameIsTheOneMovedToTheTop()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.tsk"));
        const QString b = dir.filePath(QStringLiteral("b.tsk"));
        const QString c = dir.filePath(QStringLiteral("c.tsk"));
        // Both documents must exist on disk, because they are opened below and not created by the
        // window.
        for (const QString& doc : {a, b}) {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\"K 0\",\"Task\",\"\xff\"\r\n");
        }
        test::ScriptedDialogs dialogs;
        // One path for each of the two Open commands, used in this order, so b is opened last and
        // stands above a.
        dialogs.files = {a, b};
        frmBook book;
        book.Form_Load(QString());
        book.action("mnuOpen")->trigger();
        book.action("mnuOpen")->trigger();
        QCOMPARE(book.action("mLastFile1")->text(), QStringLiteral("&2 ") + a);

        // An untitled document with changes; choosing entry 2 (a) saves it first as c, which
        // enters c at the top and moves a down to the third place.
        book.action("mnuNew")->trigger();
        // Marks the new document as changed, so that opening another one first asks whether to
        // save; the answer is Yes and the name comes from files.
        book.documents().markChanged();
        dialogs.answers = {Dialogs::Answer::Yes};
        dialogs.files = {c};
        book.action("mLastFile1")->trigger();
        QVERIFY(QFile::exists(c));
        // After the save the list reads c, b, a. Looking up position 2 only then would open b, so
        // the path must be settled before the save changes the list.
        QCOMPARE(book.doc().DocumentPath, a.toStdString());
        QCOMPARE(book.action("mLastFile0")->text(), QStringLiteral("&1 ") + a);
        QCOMPARE(book.action("mLastFile1")->text(), QStringLiteral("&2 ") + c);
        // Opening a moves it from third place to the top and pushes c and b down by one, without
        // leaving a second entry for a.
        QCOMPARE(book.action("mLastFile2")->text(), QStringLiteral("&3 ") + b);
        book.close();
    }

    void aStoredSplitterIsLimitedByTheMaximizedWidth()
    {
        {
            SettingsStore store;
            // The value must lie beyond the limit to be cut, which holds for screens narrower than
            // 101,999 twips.
            store.setValue(QStringLiteral("Split"), QStringLiteral("99999"));
            store.setValue(QStringLiteral("WndStyle"), QStringLiteral("2"));
            store.sync();
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        BookLayout& layout = book.layoutParts();
        const int screenWidth = layout.toTwips(book.screen()->availableGeometry().width());
        // A precondition of the test: if the normal window were as wide as the screen, the result
        // could not show which of the two widths set the limit.
        QVERIFY(book.screen()->availableGeometry().width() > book.normalGeometry().width());
        // The splitter stops 2000 twips short of the maximized width, even though the window may
        // not have reached that width yet.
        QCOMPARE(layout.splitLeft(), screenWidth - 2000);
        book.close();
    }

    void thePartsFitTheWindowWhenTheStoredMaximizedStateIsNotGranted()
    {
        {
            SettingsStore store;
            store.setValue(QStringLiteral("WndStyle"), QStringLiteral("2"));
            store.sync();
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        // Without a window manager the window keeps its normal size; the pane must still end
        // inside it.
        book.setWindowState(Qt::WindowNoState);
        book.resize(book.normalGeometry().size());
        QCoreApplication::processEvents();
        // Hiding and showing sends the window a new show event at its normal size, after the
        // stored state has been applied.
        book.hide();
        book.show();
        QCoreApplication::processEvents();
        const QWidget* central = book.centralWidget();
        // QRect::right() is left + width - 1, so the last pixel column must be below the width: a
        // pane from 200 that is 600 wide ends at 799 and just fits into 800.
        QVERIFY2(book.txtMain()->geometry().right() < central->width(),
                 qPrintable(QStringLiteral("pane ends at %1, window area is %2 wide")
                                .arg(book.txtMain()->geometry().right()).arg(central->width())));
        book.close();
    }

    void startUpSearchesForward()
    {
        // findState() gives access to state that exists apart from any window, so a value left
        // from earlier use would persist; 0 is set here to show that Form_Load replaces it.
        findState().FindDirection = 0;
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        // QCOMPARE needs the same type on both sides, hence the explicit std::int16_t.
        QCOMPARE(findState().FindDirection, std::int16_t(1));
        book.close();
    }
};

QTEST_MAIN(ViewerWindowTest)
#include "viewerwindow_test.moc"
