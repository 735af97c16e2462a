// The viewer's side of the main window: preferences at start-up and closing, shown by the
// option items; the recent files in the File menu; a node's file in the pane and the caret panel.
#include "app/actions.h"
#include "engine/run.h"
#include "app/booklayout.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "../support/bookfixture.h"
#include "../support/scripteddialogs.h"
#include "viewer/find.h"
#include "viewer/ui/settingsstore.h"
#include "viewer/ui/textpane.h"
#include "taskdef/tasksettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

// Each test builds a frmBook over the scratch settings, starts it with Form_Load, drives it
// through its menu items and toolbar buttons, and closes it. What should outlast the window is
// then read from a new SettingsStore or from a second window. The settings are the state the tests
// share, so they are emptied before each test. A ScriptedDialogs object is declared ahead of the
// window, so it is still there to answer while the window closes and is destroyed.
class ViewerHooksTest : public QObject {
    Q_OBJECT

    test::ScratchSettings m_settings;

private slots:
    // Fixes the default locale for the whole run, so text formatted through it does not vary with
    // the machine's language.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs before each test function. Without it, a value stored by one test, such as four jobs,
    // would be taken for a default by the next.
    void init() { m_settings.clear(); }

    // Follows the options through a full cycle: defaults in an empty store, changes made through
    // the menu, the stored text after closing, and the same values in a second window.
    void aFirstStartShowsTheDefaultsAndClosingWritesThem()
    {
        test::ScriptedDialogs dialogs;
        {
            // The inner block destroys this window before the store is read, so the checks after
            // it see what closing left behind and not the live options.
            frmBook book;
            book.Form_Load(QString());
            // The window must be using the scratch file. Otherwise the test would read and change
            // some other settings.
            QCOMPARE(SettingsStore().fileName(), m_settings.ini());
            const BookActions& a = book.actions();
            // family() returns the name that was asked for, not the font the system substitutes,
            // so this holds where the font is not installed.
            QCOMPARE(book.txtMain()->font().family(), QStringLiteral("宋体"));
            QCOMPARE(book.txtMain()->font().pointSizeF(), 12.0);
            QVERIFY(a.mnuHtml->isChecked());
            QVERIFY(a.mnuAFSon->isChecked());
            QVERIFY(a.mnuSun->isChecked());
            QVERIFY(!a.mnuDrag->isChecked());
            QVERIFY(a.mnuLineEndsAuto->isChecked());
            QVERIFY(!a.mnuLineEndsCrLf->isChecked() && !a.mnuLineEndsLf->isChecked());
            // Jobs: one per core, the cores named, then fixed numbers; one item checked.
            QCOMPARE(a.mnuJobsItems.size(), std::size_t(6));
            // The expected label is built from AvailableCores(), so the check holds on a machine
            // with any number of cores.
            QCOMPARE(a.mnuJobsItems[0]->text(), QStringLiteral("One per core (%1)").arg(AvailableCores()));
            QVERIFY(a.mnuJobsItems[0]->isChecked());
            for (std::size_t i = 1; i < a.mnuJobsItems.size(); ++i)
                QVERIFY(!a.mnuJobsItems[i]->isChecked());
            QVERIFY(book.tbMain()->button(18)->isChecked());
            QVERIFY(book.windowState() & Qt::WindowMaximized);
            // With no recent files the first entry serves as a placeholder: visible but disabled,
            // while the second entry is hidden.
            QCOMPARE(a.mLastFile[0]->text(), QStringLiteral("no history"));
            QVERIFY(a.mLastFile[0]->isVisible() && !a.mLastFile[0]->isEnabled());
            QVERIFY(!a.mLastFile[1]->isVisible());

            // Toggling an option item changes the preference the window acts on.
            a.mnuAFSon->trigger();
            a.mnuLineEndsLf->trigger();
            // The item at index 3 stands for four jobs, and checking it must uncheck the
            // one-per-core item at index 0.
            a.mnuJobsItems[3]->trigger();
            QCOMPARE(book.options().value().jobs, 4);
            QVERIFY(a.mnuJobsItems[3]->isChecked() && !a.mnuJobsItems[0]->isChecked());
            QVERIFY(!book.options().value().addFileInSub);
            QVERIFY(book.options().value().lineEnds == LineEndChoice::UnixLf);
            QVERIFY(a.mnuLineEndsLf->isChecked() && !a.mnuLineEndsAuto->isChecked());
            // This preference is set directly, without a menu item. The space in the path shows
            // that the value is stored and read back as one piece.
            book.options().set(&Preferences::DefBrowse, std::string("/usr/bin/my viewer"));
            // The window started maximized. Returning it to normal before closing is what makes
            // the stored WndStyle 0 and keeps the second window from being maximized.
            book.showNormal();
            book.close();
        }
        SettingsStore store;
        // Comparing with an optional keeps a missing key apart from an empty value: a key that was
        // never written fails the check. Switches are stored as words, the job count as decimal
        // text.
        QCOMPARE(store.value(QStringLiteral("AFSon")), std::optional<QString>(QStringLiteral("False")));
        QCOMPARE(store.value(QStringLiteral("LineEnds")), std::optional<QString>(QStringLiteral("LF")));
        QCOMPARE(store.value(QStringLiteral("Jobs")), std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(store.value(QStringLiteral("WndStyle")), std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(store.value(QStringLiteral("defbrowse")), std::optional<QString>(QStringLiteral("/usr/bin/my viewer")));

        // Read back at the next start.
        frmBook again;
        again.Form_Load(QString());
        QVERIFY(!again.actions().mnuAFSon->isChecked());
        QVERIFY(again.actions().mnuLineEndsLf->isChecked());
        QVERIFY(!again.actions().mnuLineEndsAuto->isChecked());
        QVERIFY(again.actions().mnuJobsItems[3]->isChecked());
        QCOMPARE(again.options().value().jobs, 4);
        QVERIFY(!again.options().value().addFileInSub);
        QCOMPARE(again.options().value().DefBrowse, std::string("/usr/bin/my viewer"));
        QVERIFY(!(again.windowState() & Qt::WindowMaximized));
        again.close();
    }

    // Stored options reach the items that show them: Show Html off and Strict Drag off show on
    // their menu items and their buttons, and the first click of a button turns its option on.
    void storedOptionsShowOnTheirItems()
    {
        {
            SettingsStore store;
            // The two options are stored as off in different spellings, "False" here and "0"
            // below, and both must be read as off.
            store.setValue(QStringLiteral("DealHtml"), QStringLiteral("False"));
            store.setValue(QStringLiteral("AddSon"), QStringLiteral("0"));
            // The values are flushed and the store is gone before the window is built, so
            // Form_Load finds them.
            store.sync();
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        const BookActions& a = book.actions();
        QVERIFY(!book.options().value().showHtml);
        QVERIFY(!a.mnuHtml->isChecked());
        QVERIFY(!book.tbMain()->button(18)->isChecked());
        QVERIFY(!book.options().value().dragSameLevel);
        QVERIFY(!a.mnuSun->isChecked());
        QVERIFY(!book.tbMain()->button(17)->isChecked());

        // A button left checked while its option is off would need two clicks to turn it on. One
        // click must change the option and its menu item together.
        book.tbMain()->button(18)->trigger();
        QVERIFY(book.options().value().showHtml);
        QVERIFY(a.mnuHtml->isChecked());
        book.tbMain()->button(17)->trigger();
        QVERIFY(book.options().value().dragSameLevel);
        QVERIFY(a.mnuSun->isChecked());
        QVERIFY(book.tbMain()->button(17)->isChecked());
        book.tbMain()->button(17)->trigger();
        QVERIFY(!book.options().value().dragSameLevel);
        book.close();
        // Closing replaces the "False" written at the beginning with the state after the click.
        QCOMPARE(SettingsStore().value(QStringLiteral("DealHtml")), std::optional<QString>(QStringLiteral("True")));
    }

    // A font chosen in the dialog goes to the pane whole and is stored at closing, all but its
    // strikethrough.
    void aChosenFontIsStoredWithoutItsStrikethrough()
    {
        QFont chosen(QStringLiteral("DejaVu Sans Mono"));
        chosen.setPointSizeF(15);
        chosen.setBold(true);
        chosen.setUnderline(true);
        chosen.setStrikeOut(true);
        test::ScriptedDialogs dialogs;
        // Only one font is queued, so the first chooser call gets it and the second finds no
        // answer left, which counts as a cancel.
        dialogs.fonts = {chosen};
        {
            frmBook book;
            book.Form_Load(QString());
            book.actions().mnuXFont->trigger();
            // The strikethrough is dropped only on the way to the store. The pane of the running
            // window still has it.
            QVERIFY(book.txtMain()->font().strikeOut());
            QCOMPARE(book.txtMain()->font().pointSizeF(), 15.0);
            book.actions().mnuFont->trigger();   // cancelled: the font stays
            QCOMPARE(book.txtMain()->font().family(), chosen.family());
            book.close();
        }
        frmBook again;
        again.Form_Load(QString());
        const QFont font = again.txtMain()->font();
        QCOMPARE(font.family(), chosen.family());
        QCOMPARE(font.pointSizeF(), 15.0);
        QVERIFY(font.bold() && font.underline() && !font.italic());
        QVERIFY(!font.strikeOut());
        again.close();
    }

    void aMinimizedWindowDoesNotReopenMinimized()
    {
        {
            SettingsStore store;
            // A stored 1 means the window was closed while minimized. Starting up must not restore
            // that state.
            store.setValue(QStringLiteral("WndStyle"), QStringLiteral("1"));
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
            // The file is closed at the end of this block, so its contents are on disk before the
            // window reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<p>hello</p>\r\nworld\r\n");
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        TaskNode* task = book.tree().firstTopLevel();
        TaskNode* node = book.tree().addLastChild(task, "page", 10);
        book.tree().setTag(node, path.toStdString());
        book.tree().select(node);
        book.NodeSelection(node);
        TextPane* txt = book.txtMain();
        // With Show Html on, the paragraph tags are removed and each CR LF becomes a single
        // newline in the pane.
        QCOMPARE(txt->toPlainText(), QStringLiteral("hello\nworld\n"));
        QCOMPARE(book.ShownFile, path.toStdString());

        // Show Html off: the tags come back at once.
        book.tbMain()->button(18)->trigger();
        QVERIFY(!book.options().value().showHtml);
        QVERIFY(!book.actions().mnuHtml->isChecked());
        // The node is not selected again here: switching the option alone must show the file anew.
        QCOMPARE(txt->toPlainText(), QStringLiteral("<p>hello</p>\nworld\n"));

        txt->setFocus();
        txt->setSelStart(0);
        QTest::keyPress(txt, Qt::Key_Down);
        QTest::keyRelease(txt, Qt::Key_Down);
        // Rows and columns count from 1: the caret starts at offset 0, which is row 1, and one
        // Down key takes it to row 2, column 1.
        QCOMPARE(book.sbMain()->panelText(3), QStringLiteral("row: 2  column:1"));
        book.close();
    }

    // A file is shown as Run Task reads it: in its task's encoding, its rows by the line-end
    // items; Reload with encoding shows it again in another.
    void aFileIsShownInItsTasksEncodingAndWithItsRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gbk.txt"));
        // The file has a CR LF, a lone LF and a final CR LF, so the line-end option decides
        // whether it has two rows or three.
        QVERIFY(test::writeFile(path, QByteArray("\xD6\xD0\r\n\xCE\xC4\nb\r\n")));
        test::ScriptedDialogs dialogs;
        auto book = test::startBook(dir.filePath(QStringLiteral("data")));
        TaskNode* task = book->tree().firstTopLevel();
        TaskNode* node = book->tree().addLastChild(task, "gbk", 10);
        book->tree().setTag(node, path.toStdString());
        TaskSettings settings;
        settings.encoding = "GBK";
        const std::string stem = TaskFileStem(dir.filePath(QStringLiteral("data")).toStdString(), task->Text());
        // section() with -2 keeps all but the last part of the path, which leaves the folder. It
        // has to exist before the settings file can be written into it.
        QVERIFY(QDir().mkpath(QString::fromStdString(stem).section(QLatin1Char('/'), 0, -2)));
        std::string error;
        QVERIFY(WriteTaskSettings(stem + ".ttp", settings, error));

        book->tree().select(node);
        book->NodeSelection(node);
        TextPane* txt = book->txtMain();
        // CR LF first: the lone LF is no row end, as the run reads the file.
        const QString shown = QStringLiteral("\u4E2D\n\u6587") + QChar(QChar::LineSeparator) + QStringLiteral("b\n");
        // The lone LF appears as a line separator character, so it stays visible as a break
        // without starting a new row.
        QCOMPARE(txt->text(), shown);
        // Offsets: 0 is the first character, 1 the newline, 2 the second character, 3 the line
        // separator, 4 the "b". Row 2 begins at offset 2, so the "b" is in column 3, because the
        // separator takes up a column.
        txt->setSelStart(4); // the "b" of row 2
        std::int32_t row = 0, column = 0;
        GetCursorPos(*txt, row, column);
        QCOMPARE(row, 2);
        QCOMPARE(column, 3);

        // Unix LF: every LF ends a row, and the file is shown again so.
        book->actions().mnuLineEndsLf->trigger();
        QCOMPARE(txt->text(), QStringLiteral("\u4E2D\n\u6587\nb\n"));

        // Reload with encoding, Windows-1252: the same bytes as other characters.
        QAction* latin = nullptr;
        // The encoding is looked up by the data of the menu item, so the test does not depend on
        // the item's label or position.
        for (QAction* a : book->actions().mnuXReloadEncodings)
            if (a->data().toString() == QStringLiteral("Windows-1252"))
                latin = a;
        QVERIFY(latin);
        latin->trigger();
        // Each two-byte character now reads as two single-byte ones. The rows still follow the
        // Unix LF choice made above.
        QCOMPARE(txt->text(), QStringLiteral("\u00D6\u00D0\n\u00CE\u00C4\nb\n"));
        QCOMPARE(book->ShownFile, path.toStdString());

        // A file outside any task's choice is UTF-8.
        settings.encoding.clear();
        QVERIFY(WriteTaskSettings(stem + ".ttp", settings, error));
        book->ShownFile.clear();
        book->NodeSelection(node);
        // Read as UTF-8, the first byte announces a two-byte sequence that the second byte does
        // not continue, so the text starts with the replacement character. It also shows that the
        // reload in Windows-1252 applied to that one showing only.
        QVERIFY(txt->text().startsWith(QChar(0xFFFD)));
        book->close();
    }

    void theRecentFilesFollowOpenAndSaveAs()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("a.tsk"));
        test::ScriptedDialogs dialogs;
        dialogs.files = {doc};
        frmBook book;
        book.Form_Load(QString());
        book.actions().mnuSaveAs->trigger();
        QVERIFY(QFile::exists(doc));
        QCOMPARE(book.actions().mLastFile[0]->text(), QStringLiteral("&1 ") + doc);
        // The placeholder entry was disabled. Once it holds a real path it must be enabled, or the
        // trigger below would do nothing.
        QVERIFY(book.actions().mLastFile[0]->isEnabled());

        // Choosing the entry opens the document again.
        book.actions().mLastFile[0]->trigger();
        QCOMPARE(book.doc().DocumentPath, doc.toStdString());
        book.close();
    }

    void aRecentEntryChosenAfterSavingUnderANewNameIsTheOneMovedToTheTop()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.tsk"));
        const QString b = dir.filePath(QStringLiteral("b.tsk"));
        const QString c = dir.filePath(QStringLiteral("c.tsk"));
        for (const QString& doc : {a, b}) {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\"K 0\",\"Task\",\"\xff\"\r\n");
        }
        test::ScriptedDialogs dialogs;
        // The answers are used in order, a for the first Open and b for the second, which leaves b
        // as entry 1 and a as entry 2.
        dialogs.files = {a, b};
        frmBook book;
        book.Form_Load(QString());
        book.actions().mnuOpen->trigger();
        book.actions().mnuOpen->trigger();
        QCOMPARE(book.actions().mLastFile[1]->text(), QStringLiteral("&2 ") + a);

        // An untitled document with changes; choosing entry 2 (a) saves it first as c, which
        // enters c at the top and moves a down to the third place.
        book.actions().mnuNew->trigger();
        // Marking the document as changed brings up the question whether to save. The scripted Yes
        // then leads to the file chooser, which returns c.
        book.doc().markChanged();
        dialogs.answers = {Dialogs::Answer::Yes};
        dialogs.files = {c};
        // The list goes from b, a to c, b, a while the document is being saved, so position 2 then
        // holds b. The path must be the one the entry had when it was chosen: a is opened and
        // moves to the top, giving a, c, b.
        book.actions().mLastFile[1]->trigger();
        QVERIFY(QFile::exists(c));
        QCOMPARE(book.doc().DocumentPath, a.toStdString());
        QCOMPARE(book.actions().mLastFile[0]->text(), QStringLiteral("&1 ") + a);
        QCOMPARE(book.actions().mLastFile[1]->text(), QStringLiteral("&2 ") + c);
        QCOMPARE(book.actions().mLastFile[2]->text(), QStringLiteral("&3 ") + b);
        book.close();
    }

    void aStoredSplitterIsLimitedByTheMaximizedWidth()
    {
        {
            SettingsStore store;
            // Wider than any ordinary screen in twips, so the limit and not the stored value
            // decides where the splitter ends up.
            store.setValue(QStringLiteral("Split"), QStringLiteral("99999"));
            store.setValue(QStringLiteral("WndStyle"), QStringLiteral("2"));
            store.sync();
        }
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        BookLayout& layout = book.layoutParts();
        const int screenWidth = layout.toTwips(book.screen()->availableGeometry().width());
        // The screen must be wider than the normal window, or the result could not tell a limit
        // taken from the maximized width from one taken from the normal width.
        QVERIFY(book.screen()->availableGeometry().width() > book.normalGeometry().width());
        // The limit leaves 2000 twips at the right. With 1920 pixels at 15 twips each, that is
        // 28800 - 2000 = 26800.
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
        // Gives the window its normal size, as if the maximized state had been refused. Hiding and
        // showing it again then sends it through another show event at that size.
        book.resize(book.normalGeometry().size());
        QCoreApplication::processEvents();
        book.hide();
        book.show();
        QCoreApplication::processEvents();
        const QWidget* central = book.centralWidget();
        // right() is the last pixel column inside the pane, so in an area 800 wide the largest
        // value that passes is 799.
        QVERIFY2(book.txtMain()->geometry().right() < central->width(),
                 qPrintable(QStringLiteral("pane ends at %1, window area is %2 wide")
                                .arg(book.txtMain()->geometry().right()).arg(central->width())));
        book.close();
    }

    void startUpSearchesForward()
    {
        // The find state lives outside the window. Setting it to 0 first proves that the 1 checked
        // below comes from starting the window and is not left over.
        findState().FindDirection = 0;
        test::ScriptedDialogs dialogs;
        frmBook book;
        book.Form_Load(QString());
        QCOMPARE(findState().FindDirection, std::int16_t(1));
        book.close();
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The moc include after it is needed because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(ViewerHooksTest)
#include "viewerhooks_test.moc"
