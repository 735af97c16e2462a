// The task editor dialog: availability rules, OK's checks and the file it writes, the range
// boxes, the operator buttons, the template lists, and its life across Edit Task commands.
#include "../../support/scripteddialogs.h"
#include "taskdef/tasksettings.h"
#include "taskdef/ui/taskedit.h"
#include "taskdef/ui/taskeditpages.h"
#include "taskdef/ui/templatelists.h"
#include "base/fileio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace qm;
using qm::test::ScriptedDialogs;

namespace {

// A fixed moment makes the date and time entries predictable. Day 2, month 6 and minute 7 differ
// and have one digit each, so a swapped order or a missing leading zero would show.
const QDateTime kSundayMorning(QDate(2024, 6, 2), QTime(10, 7, 9));

// The window side of the editor: how often it heard that settings were saved.
struct FakeWindow {
    int saved = 0;
    // The hook keeps a pointer to this object, so a FakeWindow has to outlive the dialog that is
    // given its hooks. The tests declare it first for that.
    TaskEditWindow hooks()
    {
        return {[this] { ++saved; }};
    }
};

// A wrong name ends the whole run with the name in the message, so callers can use the result
// without a null check.
QWidget* control(TaskEdit& dlg, const QString& name)
{
    auto* w = dlg.findChild<QWidget*>(name);
    if (!w)
        qFatal("no control named %s", qPrintable(name));
    return w;
}

// The cast gives null for a control of another class. Text7 and Text8 are plain text editors, so
// they are cast separately where they are used.
QLineEdit* line(TaskEdit& dlg, const QString& name)
{
    return qobject_cast<QLineEdit*>(control(dlg, name));
}

// Clicks like a user: a control that is unavailable cannot be clicked, and says so.
bool click(TaskEdit& dlg, const QString& name)
{
    auto* button = qobject_cast<QAbstractButton*>(control(dlg, name));
    if (!button || !button->isEnabled())
        return false;
    // click() does not need the button to be visible, so tests can work on pages whose tab is not
    // in front, or on a dialog that was never shown.
    button->click();
    return true;
}

std::string readAll(const QString& path)
{
    std::string text, error;
    ReadWholeFile(path.toStdString(), text, error);
    return text;
}

} // namespace

// Drives the editor through its controls' object names and then looks at the controls, at
// settings() or at the written .ttp file. ScriptedDialogs is made before the dialog in each test,
// so messages are recorded instead of waiting for a user. Qt Test calls a slot named x_data to
// fill the table for the slot x, which then runs once per row.
class TaskEditTest : public QObject {
    Q_OBJECT

private slots:
    void availability_data();
    void availability();
    void actionsStayExclusiveWhenMadeAvailableAgain();
    void filterDeleteEmptiesReplacement();
    void mergeWarning();

    void okChecks_data();
    void okChecks();
    void okWritesDefaultsAndSteps();
    void encodingIsTheLineAfterTheThirtyOne();
    void eachControlWritesItsLine();
    void codesAreTheCheckedNumbers();
    void rangeModeFollowsOptionAndBoxes();
    void okStoresRangesTidied();
    void multiLineFindRoundTrips();
    void okReportsUnwritableTarget();

    void rangeTidy_data();
    void rangeTidy();
    void rangeMessageKeepsFocusInBox();
    void rangeMessageBringsItsTabBack();
    void rangeMessageTakesThePressedButtonsClick();
    void enterPressesTheFocusedButton();
    void mergeClickedThreeTimes();
    void fitsTheScreen();
    void keyFilters();

    void operatorButtons();

    void dateTimeEntries();
    void weekdayText();
    void filterTemplateList();
    void templateLibrary();
    void openFileButton();

    void captionsAndNames();
    void tabOrderFollowsTheLayout();

    void cancelAndTheCloseBoxWriteNothing();
    void savedSettingsAreShown();
};

// Each row: the controls clicked in order, then the states expected afterwards.
// "Name:e"/"Name:d" = available/unavailable, "Name:c"/"Name:u" = checked/unchecked,
// "tabN:e"/"tabN:d" for the tabs.
void TaskEditTest::availability_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");

    // The first and last members of the groups on the calculate page. The list is shared by the
    // opening state and by the page chosen and dropped again, which must look the same here.
    const QStringList calcControls = {"Combox_cal(1):d", "Combox_cal(3):d", "Text_cal(0):d", "Text_cal(7):d",
                                      "Command_cal(0):d", "Command_cal(5):d"};
    const QStringList insertControls = {"Check_id(0):d", "Check_id(5):d", "Combox_id(0):d", "Text_id(0):d",
                                        "Text_id(4):d", "Command_id:d", "ListView_id:d", "Label_id:d"};
    // On opening, "all range" is selected, no page is chosen and the four page checks are on
    // offer. The controls inside the pages wait for their page's check.
    QStringList opening = {"Option1(0):e", "Option1(0):c", "Option1(1):e", "check1(0):d", "check1(1):d",
                           "Text_row:d", "Text_column:d", "Check2:d", "Check3:e", "Check4:e", "Check5:e",
                           "Check6:e", "Text1:d", "Text8:d", "Check_dm(0):d", "Check_dm(4):d",
                           "Text_dm(0):d", "Text_dm(4):d", "tab0:e", "tab1:e", "tab2:e", "tab3:e", "tab4:e"};
    opening << calcControls << insertControls;
    QTest::newRow("opening") << QStringList{} << opening;

    // Check3 belongs to tab1. Choosing it leaves tab1 and the range tab open and shuts the other
    // three, so one page at most can be chosen.
    QTest::newRow("calculate chosen")
        << QStringList{"Check3"}
        << QStringList{"Combox_cal(1):e", "Combox_cal(2):e", "Combox_cal(3):e", "Text_cal(0):e",
                       "Text_cal(4):e", "Text_cal(7):e", "Command_cal(0):e", "Command_cal(5):e",
                       "tab0:e", "tab1:e", "tab2:d", "tab3:d", "tab4:d"};
    // Clicking the same check twice chooses the page and drops it again, which has to reopen the
    // other tabs.
    QTest::newRow("calculate chosen and dropped")
        << QStringList{"Check3", "Check3"}
        << (QStringList{"tab2:e", "tab3:e", "tab4:e"} << calcControls);
    QTest::newRow("find chosen")
        << QStringList{"Check4"}
        << QStringList{"Text1:e", "Text6:e", "Text7:e", "Text8:e", "tab1:d", "tab2:e", "tab3:d", "tab4:d"};
    QTest::newRow("insert chosen")
        << QStringList{"Check5"}
        << QStringList{"Check_id(0):e", "Check_id(5):e", "Combox_id(0):e", "Text_id(0):e", "Text_id(4):e",
                       "Command_id:e", "ListView_id:e", "Label_id:e", "tab1:d", "tab2:d", "tab3:e", "tab4:d"};
    // With "all range" there are no ranges to divide by, so Check_dm(2) and Check_dm(3) stay off
    // while the actions for rows, columns and merging are on offer.
    QTest::newRow("divide chosen, all range")
        << QStringList{"Check6"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Check_dm(2):d", "Check_dm(3):d", "Check_dm(4):e",
                       "Text_dm(0):e", "Text_dm(1):e", "Text_dm(2):e", "Text_dm(4):e", "tab1:d", "tab4:e"};
    // Ranges that are chosen but not taken out leave merging as the one divide action. The number
    // boxes of the first two actions go off with them, and the file name boxes stay on.
    QTest::newRow("divide chosen, chosen ranges kept in place")
        << QStringList{"Option1(1)", "Check6"}
        << QStringList{"Check_dm(0):d", "Check_dm(1):d", "Check_dm(2):d", "Check_dm(3):d", "Check_dm(4):e",
                       "Text_dm(0):d", "Text_dm(1):d", "Text_dm(2):e", "Text_dm(3):e"};
    QTest::newRow("divide chosen, chosen ranges taken out")
        << QStringList{"Option1(1)", "Check2", "Check6"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Check_dm(2):e", "Check_dm(3):e", "Check_dm(4):e",
                       "Text_dm(0):e", "Text_dm(1):e"};
    QTest::newRow("select by row and column")
        << QStringList{"Option1(1)"}
        << QStringList{"check1(0):e", "check1(1):e", "Text_row:e", "Text_column:e", "Check2:e",
                       "Check_dm(2):d"};
    // The range choices come after the page here. The actions have to be worked out again on each
    // of these clicks, not just when the page is chosen.
    QTest::newRow("select and take-out open the range actions of a chosen divide page")
        << QStringList{"Check6", "Option1(1)", "Check2"}
        << QStringList{"Check_dm(2):e", "Check_dm(3):e", "Check2:e"};
    // The same choices offer the same controls, in whatever order they were made.
    QTest::newRow("divide chosen before the ranges, kept in place")
        << QStringList{"Check6", "Option1(1)"}
        << QStringList{"Check_dm(0):d", "Check_dm(1):d", "Check_dm(2):d", "Check_dm(3):d", "Check_dm(4):e",
                       "Text_dm(0):d", "Text_dm(1):d", "Text_dm(2):e", "Check2:e"};
    // Going to "all range" opens dividing by rows and columns, so coming back has to close both
    // again instead of leaving them as the step between had set them.
    QTest::newRow("there and back to all range, kept in place")
        << QStringList{"Option1(1)", "Check6", "Option1(0)", "Option1(1)"}
        << QStringList{"Check_dm(0):d", "Check_dm(1):d", "Check_dm(2):d", "Check_dm(3):d", "Check_dm(4):e",
                       "Text_dm(0):d", "Text_dm(1):d"};
    QTest::newRow("take-out leaves the actions of an unchosen divide page unavailable")
        << QStringList{"Option1(1)", "Check2"}
        << QStringList{"Check_dm(0):d", "Check_dm(2):d", "Check_dm(4):d", "Text_dm(0):d"};
    // Check2 becomes unavailable but keeps its check, so the user's choice is still there after
    // switching back to chosen ranges.
    QTest::newRow("back to all range keeps the take-out check")
        << QStringList{"Option1(1)", "Check2", "Check6", "Option1(0)"}
        << QStringList{"check1(0):d", "Text_row:d", "Text_column:d", "Check2:d", "Check2:c",
                       "Check_dm(2):d", "Check_dm(3):d", "Check_dm(0):e", "Option1(0):c"};
    // The second click on Check2 unchecks it, so the row ends in the state of ranges kept in
    // place.
    QTest::newRow("take-out switches the divide actions")
        << QStringList{"Option1(1)", "Check6", "Check2", "Check2"}
        << QStringList{"Check_dm(0):d", "Check_dm(3):d", "Check_dm(4):e"};
    // Dividing by rows or columns never stands offered without its number box, nor stays off
    // for the whole file.
    QTest::newRow("take-out after the divide page opens its number boxes")
        << QStringList{"Option1(1)", "Check6", "Check2"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Text_dm(0):e", "Text_dm(1):e"};
    QTest::newRow("take-out dropped again closes them")
        << QStringList{"Option1(1)", "Check6", "Check2", "Check2"}
        << QStringList{"Check_dm(0):d", "Text_dm(0):d", "Text_dm(1):d", "Text_dm(2):e"};
    QTest::newRow("all range after chosen ranges reopens dividing by rows and columns")
        << QStringList{"Option1(1)", "Check6", "Option1(0)"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Text_dm(0):e", "Text_dm(1):e", "Check_dm(2):d",
                       "Check_dm(3):d", "Check_dm(4):e"};
    QTest::newRow("merge checked and unchecked under chosen ranges kept in place")
        << QStringList{"Option1(1)", "Check6", "Check_dm(4)", "Check_dm(4)"}
        << QStringList{"Check_dm(0):d", "Check_dm(1):d", "Text_dm(0):d", "Text_dm(1):d", "Check_dm(4):e"};
    QTest::newRow("merge unchecked, all range, offers the number boxes with their actions")
        << QStringList{"Check6", "Check_dm(4)", "Check_dm(4)"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Text_dm(0):e", "Text_dm(1):e"};
    // Returning to "all range" would put the first two actions on offer again, but the checked
    // merge still has to hold them off.
    QTest::newRow("all range keeps a checked merge exclusive")
        << QStringList{"Option1(1)", "Check2", "Check6", "Check_dm(4)", "Option1(0)"}
        << QStringList{"Check_dm(0):d", "Check_dm(1):d", "Check_dm(4):c"};
    QTest::newRow("insert action excludes the others")
        << QStringList{"Check5", "Check_id(1)"}
        << QStringList{"Check_id(0):d", "Check_id(1):e", "Check_id(2):d", "Check_id(5):d", "Text_id(0):e"};
    QTest::newRow("insert action unchecked frees the others")
        << QStringList{"Check5", "Check_id(1)", "Check_id(1)"}
        << QStringList{"Check_id(0):e", "Check_id(2):e", "Check_id(5):e"};
    QTest::newRow("divide action excludes the others")
        << QStringList{"Check6", "Check_dm(0)"}
        << QStringList{"Check_dm(1):d", "Check_dm(4):d", "Check_dm(0):e"};
    // Unchecking merge frees the actions it held off, but the rule for "all range" still applies,
    // so the two range actions do not come on with the others.
    QTest::newRow("divide action unchecked, all range keeps range actions off")
        << QStringList{"Check6", "Check_dm(4)", "Check_dm(4)"}
        << QStringList{"Check_dm(0):e", "Check_dm(1):e", "Check_dm(2):d", "Check_dm(3):d"};
    // Dropping a page makes its action unavailable without unchecking it. Choosing the page again
    // then finds the action still set.
    QTest::newRow("dropped page keeps its action checked")
        << QStringList{"Check5", "Check_id(2)", "Check5"}
        << QStringList{"Check_id(2):c", "Check_id(2):d", "tab1:e"};
}

// Replays a row's clicks on a fresh dialog, then checks each "name:state" item. A click on an
// unavailable control fails the row, so the table also proves that the order of its clicks is open
// to a user.
void TaskEditTest::availability()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    for (const QString& name : clicks)
        QVERIFY2(click(dlg, name), qPrintable("cannot click " + name));
    for (const QString& item : expected) {
        // The part before the colon is the name and the part after it the state: "Check_dm(2):d"
        // gives "Check_dm(2)" and "d".
        const QString name = item.section(u':', 0, 0);
        const QString state = item.section(u':', 1);
        // The comparison minds case, so "tab3" is taken as a tab with the number 3, while control
        // names such as "Text1" go to the branches below.
        if (name.startsWith(u"tab")) {
            const int tab = name.mid(3).toInt();
            QVERIFY2(dlg.tabs()->isTabEnabled(tab) == (state == u"e"), qPrintable(item));
        } else if (state == u"c" || state == u"u") {
            auto* button = qobject_cast<QAbstractButton*>(control(dlg, name));
            QVERIFY2(button->isChecked() == (state == u"c"), qPrintable(item));
        } else {
            // isEnabled() is also false when a parent is disabled, so this is the state the user
            // meets, whichever widget was switched off.
            QVERIFY2(control(dlg, name)->isEnabled() == (state == u"e"), qPrintable(item));
        }
    }
}

// A page switched off and on again, or take-out switched, makes action boxes available; a box
// beside the one already checked must stay unavailable, or two actions would be stored as the
// sum of their numbers (divide by row + divide by column = divide by range-row).
void TaskEditTest::actionsStayExclusiveWhenMadeAvailableAgain()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Check6"));
    QVERIFY(click(dlg, "Check_dm(0)"));
    // Two clicks switch the page off and on while Check_dm(0) stays checked.
    QVERIFY(click(dlg, "Check6"));
    QVERIFY(click(dlg, "Check6"));
    QVERIFY(!control(dlg, "Check_dm(1)")->isEnabled());
    QVERIFY(!control(dlg, "Check_dm(4)")->isEnabled());
    // Chosen ranges taken out would allow all five divide actions. Check_dm(2) still has to stay
    // off, because Check_dm(0) is checked.
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check2"));
    QVERIFY(!control(dlg, "Check_dm(2)")->isEnabled());
    // The code is the number of the checked action. A second check on "divide by column" would
    // give 1 + 2 = 3, the code of another action.
    QCOMPARE(dlg.settings().divideMergeCode, std::string("1"));

    // The divide page has to be dropped first, since a chosen page keeps the other pages shut.
    QVERIFY(click(dlg, "Check6"));
    QVERIFY(click(dlg, "Check5"));
    QVERIFY(click(dlg, "Check_id(0)"));
    QVERIFY(click(dlg, "Check5"));
    QVERIFY(click(dlg, "Check5"));
    QVERIFY(!control(dlg, "Check_id(1)")->isEnabled());
    QVERIFY(control(dlg, "Check_id(0)")->isEnabled());
    // Unchecking the one checked action puts the others back on offer.
    QVERIFY(click(dlg, "Check_id(0)"));
    QVERIFY(control(dlg, "Check_id(1)")->isEnabled());
}

// Two of the filter actions use no replacement, so checking either of them empties the replacement
// box. "filter and replace with:" does use it and leaves the text alone.
void TaskEditTest::filterDeleteEmptiesReplacement()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Check5"));
    for (const char* action : {"Check_id(4)", "Check_id(5)"}) {
        line(dlg, "Text_id(2)")->setText("keep me?");
        QVERIFY(click(dlg, action));
        QCOMPARE(line(dlg, "Text_id(2)")->text(), QString());
        // The second click unchecks the action; without it the next action in the loop would be
        // unavailable.
        QVERIFY(click(dlg, action));
    }
    line(dlg, "Text_id(2)")->setText("kept");
    QVERIFY(click(dlg, "Check_id(3)"));
    QCOMPARE(line(dlg, "Text_id(2)")->text(), QString("kept"));
}

// Merging with ranges chosen but not taken out brings a warning. Neither "all range" nor ranges
// taken out do, and the test goes through the three cases in one dialog, so the message count
// carries on.
void TaskEditTest::mergeWarning()
{
    const QString warning =
        "You didn't choose take the operating ranges out,the result will be the same as allrange";
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Check6"));
    QVERIFY(click(dlg, "Check_dm(4)"));  // all range: no warning
    QVERIFY(click(dlg, "Check_dm(4)"));
    QCOMPARE(script.texts(), QStringList());
    // Chosen ranges without Check2 are the state that warns.
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check_dm(4)"));  // checking and unchecking both warn
    QVERIFY(click(dlg, "Check_dm(4)"));
    QCOMPARE(script.texts(), QStringList({warning, warning}));
    QCOMPARE(script.titles(), QStringList({QString(), QString()}));  // the application title
    QVERIFY(click(dlg, "Check2"));
    QVERIFY(click(dlg, "Check_dm(4)"));
    // Still the two messages from before: with Check2 checked, the click on merge adds none.
    QCOMPARE(script.messages.size(), 2);
}

// Each row: clicks, texts to fill ("Name=text"), the message OK shows ("" = none) and whether
// the settings file is written.
void TaskEditTest::okChecks_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("saved");

    const QString choose = "What do you want to do?Please press the check button!";
    QTest::newRow("no page") << QStringList{} << QStringList{} << QStringList{"You didn't edit task page"} << false;
    QTest::newRow("calculate without steps")
        << QStringList{"Check3"} << QStringList{} << QStringList{"Calculate steps was empty"} << false;
    QTest::newRow("calculate with steps") << QStringList{"Check3"} << QStringList{"Text_cal(7)=+5,"}
                                          << QStringList{} << true;
    // Text2, Text4, Text6 and Text8 are the replacement boxes. Filling just these leaves nothing
    // to search for, so OK refuses.
    QTest::newRow("find with only replacements")
        << QStringList{"Check4"} << QStringList{"Text2=x", "Text4=y", "Text6=z", "Text8=w"}
        << QStringList{"What string do you want to find"} << false;
    QTest::newRow("find with only the multi-line find")
        << QStringList{"Check4"} << QStringList{"Text7=abc"} << QStringList{} << true;
    // A single blank is a valid text to find, so the check must not trim the box before it asks
    // whether it is empty.
    QTest::newRow("find with a space") << QStringList{"Check4"} << QStringList{"Text5= "} << QStringList{} << true;
    QTest::newRow("insert without action") << QStringList{"Check5"} << QStringList{} << QStringList{choose} << false;
    QTest::newRow("insert with action") << QStringList{"Check5", "Check_id(1)"} << QStringList{}
                                        << QStringList{} << true;
    QTest::newRow("divide without action") << QStringList{"Check6"} << QStringList{} << QStringList{choose} << false;
    // The calculate steps are empty here too, but OK checks the chosen page and not the others.
    QTest::newRow("steps of an unchosen page are not checked")
        << QStringList{"Check6", "Check_dm(0)"} << QStringList{} << QStringList{} << true;
    const QString warning =
        "You didn't choose take the operating ranges out,the result will be the same as allrange";
    // The warning does not refuse anything. It comes once from the click on merge and once from
    // OK, and the file is still written.
    QTest::newRow("merge warned on click and on OK, then saved")
        << QStringList{"Option1(1)", "Check6", "Check_dm(4)"} << QStringList{}
        << QStringList{warning, warning} << true;
}

// Puts each row through a shown dialog and checks the message, the file, the hook, the visibility
// and the unload request together, because a refusal and a save must differ in each of the last
// four.
void TaskEditTest::okChecks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, messages);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    ScriptedDialogs script;
    FakeWindow window;
    TaskEdit dlg(window.hooks(), nullptr, kSundayMorning);
    const QString target = dir.filePath("My Batch Task");
    // The target is a path without its ending; OK adds ".ttp" to it.
    dlg.setTarget(target);
    dlg.show();
    for (const QString& name : clicks)
        QVERIFY2(click(dlg, name), qPrintable(name));
    for (const QString& item : texts) {
        QWidget* box = control(dlg, item.section(u'=', 0, 0));
        // Takes what follows the first "=", blanks included, so "Text5= " fills in one blank and
        // "Text_cal(7)=+5," fills in "+5,".
        const QString text = item.section(u'=', 1);
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            plain->setPlainText(text);
        else
            qobject_cast<QLineEdit*>(box)->setText(text);
    }
    dlg.ok();
    QCOMPARE(script.texts(), messages);
    QCOMPARE(QFile::exists(target + ".ttp"), saved);
    QCOMPARE(window.saved, saved ? 1 : 0);
    // After a save the dialog is hidden and asks to be unloaded. After a refusal it stays open
    // with the user's input and does neither.
    QCOMPARE(dlg.isVisible(), !saved);
    QCOMPARE(dlg.unloadRequested(), saved);
}

// Writes a dialog with nothing but the calculate page and its steps filled in, and compares the
// whole file byte for byte. This pins both the defaults of the controls and the order of the
// lines.
void TaskEditTest::okWritesDefaultsAndSteps()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    QVERIFY(click(dlg, "Check3"));
    // setText goes around the key filter, which takes neither "+" nor a comma from the keyboard in
    // this box.
    line(dlg, "Text_cal(7)")->setText("+5,");
    dlg.ok();
    const std::string date = qobject_cast<QComboBox*>(control(dlg, "Combox_id(0)"))->currentText().toStdString();
    QCOMPARE(date, std::string("02/06/2024"));
    std::vector<std::string> lines = {"1", "", "", "0", "3", "0", "Left", "No", "No", "+5,"};
    lines.insert(lines.end(), 8, "");
    lines.insert(lines.end(), {"0", date});
    lines.insert(lines.end(), 5, "");
    lines.insert(lines.end(), {"0", "", "", "divided file(*).txt", "00001", "99999"});
    QCOMPARE(lines.size(), std::size_t(31));
    std::string want;
    for (const std::string& l : lines)
        want += l + "\r\n";
    QCOMPARE(readAll(dir.filePath("t.ttp")), want);
}

// The encoding choice of the "Edit Range " tab: UTF-8 keeps the plain 31 lines, any other is the
// 32nd; it is on offer whatever the range choice.
void TaskEditTest::encodingIsTheLineAfterTheThirtyOne()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    // The list offers the encodings by name, with UTF-8 selected at the start, and the selected
    // name is what gets written.
    auto* list = qobject_cast<QComboBox*>(control(dlg, "Combox_encoding"));
    QVERIFY(list);
    QCOMPARE(list->currentText(), QString("UTF-8"));
    QVERIFY(list->isEnabled());
    QVERIFY(list->count() >= 10 && list->findText("GBK") >= 0 && list->findText("Windows-1252") >= 0);
    QVERIFY(click(dlg, "Check4"));
    line(dlg, "Text1")->setText("EUR");
    dlg.ok();
    // Splitting leaves an empty piece after the last CR LF, so 31 lines give 32 pieces and no
    // encoding line was added.
    QCOMPARE(QString::fromStdString(readAll(dir.filePath("t.ttp"))).split("\r\n").size(), 32);

    // A second dialog with the same target replaces the file. It selects chosen ranges first, to
    // show that the encoding list stays available under that choice as well.
    TaskEdit other({}, nullptr, kSundayMorning);
    other.setTarget(dir.filePath("t"));
    QVERIFY(click(other, "Option1(1)"));
    auto* otherList = qobject_cast<QComboBox*>(control(other, "Combox_encoding"));
    QVERIFY(otherList->isEnabled());
    otherList->setCurrentIndex(otherList->findText("GBK"));
    QVERIFY(click(other, "Check4"));
    line(other, "Text1")->setText("EUR");
    other.ok();
    const QStringList lines = QString::fromStdString(readAll(dir.filePath("t.ttp"))).split("\r\n");
    QCOMPARE(lines.size(), 33);
    // Index 31 is the 32nd line, straight after the 31 fixed ones.
    QCOMPARE(lines[31], QString("GBK"));
}

// Every control's value lands on its own line of the file, whichever page is chosen.
void TaskEditTest::eachControlWritesItsLine()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    // Each pair gives a line number counted from 1 and the box that fills it. A value names its
    // own line, so two swapped lines would both fail.
    const QList<QPair<int, const char*>> boxes = {
        {2, "Text_row"}, {3, "Text_column"}, {6, "Text_cal(0)"}, {10, "Text_cal(7)"},
        {11, "Text1"}, {12, "Text2"}, {13, "Text3"}, {14, "Text4"}, {15, "Text5"}, {16, "Text6"},
        {17, "Text7"}, {18, "Text8"}, {21, "Text_id(0)"}, {22, "Text_id(1)"}, {23, "Text_id(2)"},
        {24, "Text_id(3)"}, {25, "Text_id(4)"}, {27, "Text_dm(0)"}, {28, "Text_dm(1)"},
        {29, "Text_dm(2)"}, {30, "Text_dm(3)"}, {31, "Text_dm(4)"}};
    for (const auto& [number, name] : boxes) {
        const QString value = QString("value of line %1").arg(number);
        // Values are set on controls of pages that are not chosen too. An unavailable box still
        // keeps its text, and the file is expected to hold it.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(control(dlg, name)))
            plain->setPlainText(value);
        else
            line(dlg, name)->setText(value);
    }
    // Index 1 of the alignment list is "Right" and index 0 of the two alert lists is "Yes",
    // neither of them the opening choice. Index 13 of the date list is the pattern that gives
    // "10-07-09".
    const QList<QPair<const char*, int>> lists = {{"Combox_cal(1)", 1}, {"Combox_cal(2)", 0},
                                                  {"Combox_cal(3)", 0}, {"Combox_id(0)", 13}};
    for (const auto& [name, index] : lists)
        qobject_cast<QComboBox*>(control(dlg, name))->setCurrentIndex(index);
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check2"));
    QVERIFY(click(dlg, "Check4"));
    dlg.ok();
    // The range boxes hold words without a comma or dash, so there is no second piece to compare
    // with and OK has no reason to complain.
    QCOMPARE(script.texts(), QStringList());

    const QStringList lines = QString::fromStdString(readAll(dir.filePath("t.ttp"))).split("\r\n");
    QCOMPARE(lines.size(), 32);  // 31 lines, each ended
    for (const auto& [number, name] : boxes)
        QVERIFY2(lines[number - 1] == QString("value of line %1").arg(number), name);
    // The lines not filled from text boxes: range mode 2 because the range boxes have text,
    // take-out 1, page 4 for Check4, the list choices, and 0 for the two action codes because no
    // action is checked.
    const QList<QPair<int, QString>> fixed = {{1, "2"}, {4, "1"}, {5, "4"}, {7, "Right"}, {8, "Yes"},
                                              {9, "Yes"}, {19, "0"}, {20, "10-07-09"}, {26, "0"}};
    for (const auto& [number, text] : fixed)
        QVERIFY2(lines[number - 1] == text, qPrintable(QString("line %1: %2").arg(number).arg(lines[number - 1])));
}

// The page code and the two action codes are the number of what is checked: 3..6, 1..6, 1..5.
void TaskEditTest::codesAreTheCheckedNumbers()
{
    ScriptedDialogs script;
    const char* const pages[] = {"Check3", "Check4", "Check5", "Check6"};
    // A fresh dialog for each page, so no page has to be dropped before the next is chosen. Check3
    // gives code 3 and Check6 gives code 6.
    for (int p = 0; p < 4; ++p) {
        TaskEdit dlg({}, nullptr, kSundayMorning);
        QVERIFY(click(dlg, pages[p]));
        QCOMPARE(dlg.settings().pageCode, std::to_string(p + 3));
    }
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check2"));  // every divide action on offer
    QVERIFY(click(dlg, "Check5"));
    // Each action is checked, read and unchecked again, since a checked one keeps the others
    // unavailable. The code is the index plus one.
    for (int k = 0; k < 6; ++k) {
        QVERIFY(click(dlg, QString("Check_id(%1)").arg(k)));
        QCOMPARE(dlg.settings().insertFilterCode, std::to_string(k + 1));
        QVERIFY(click(dlg, QString("Check_id(%1)").arg(k)));
    }
    QVERIFY(click(dlg, "Check5"));
    QVERIFY(click(dlg, "Check6"));
    for (int k = 0; k < 5; ++k) {
        QVERIFY(click(dlg, QString("Check_dm(%1)").arg(k)));
        QCOMPARE(dlg.settings().divideMergeCode, std::to_string(k + 1));
        QVERIFY(click(dlg, QString("Check_dm(%1)").arg(k)));
    }
    // With its last action unchecked, the insert code is back at 0 and the divide codes have not
    // leaked into it.
    QCOMPARE(dlg.settings().insertFilterCode, std::string("0"));
}

// Range mode "2" needs both the "select by row and column" option and text in a range box. With
// either missing the mode is "1".
void TaskEditTest::rangeModeFollowsOptionAndBoxes()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Option1(1)"));
    QCOMPARE(dlg.settings().rangeMode, std::string("1"));
    line(dlg, "Text_column")->setText("2-3");
    QCOMPARE(dlg.settings().rangeMode, std::string("2"));
    QVERIFY(click(dlg, "Check2"));
    QCOMPARE(dlg.settings().takeRangesOut, std::string("1"));
    // Going back to "all range" changes the mode and nothing else: the column text and the
    // take-out check stay as they are.
    QVERIFY(click(dlg, "Option1(0)"));
    const TaskSettings s = dlg.settings();
    QCOMPARE(s.rangeMode, std::string("1"));
    QCOMPARE(s.columnRanges, std::string("2-3"));  // kept and written all the same
    QCOMPARE(s.takeRangesOut, std::string("1"));
}

// A box that never lost the focus (its text put there while the window was not active) is
// stored tidied all the same.
void TaskEditTest::okStoresRangesTidied()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check4"));
    line(dlg, "Text1")->setText("a");
    // The text is set without the box ever having the focus, so no focus event tidies it. OK has
    // to do that itself: the runs shrink and the comma at the end goes, which leaves "1-5,7".
    line(dlg, "Text_row")->setText("1--5,,,7,");
    line(dlg, "Text_column")->setText("2-3");
    dlg.ok();
    TaskSettings saved;
    std::string error;
    // Reads the file back instead of the box, because the tidied text has to reach the disk.
    QVERIFY2(ReadTaskSettings(dir.filePath("t.ttp").toStdString(), saved, error), error.c_str());
    QCOMPARE(saved.rowRanges, std::string("1-5,7"));
    QCOMPARE(saved.columnRanges, std::string("2-3"));
    QCOMPARE(script.texts(), QStringList());
}

// Sends texts through the two multi-line boxes, the file and the parser that a plain line-based
// format would damage: line breaks, a % sequence and a no-break space.
void TaskEditTest::multiLineFindRoundTrips()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    QVERIFY(click(dlg, "Check4"));
    auto* find4 = qobject_cast<QPlainTextEdit*>(control(dlg, "Text7"));
    auto* replace4 = qobject_cast<QPlainTextEdit*>(control(dlg, "Text8"));
    // Qt's toPlainText() turns a no-break space into an ordinary one, so the box has to be read in
    // a way that keeps the character. The "%0A" is typed text and must not come back as a line
    // break.
    find4->setPlainText(QString::fromUtf8("first line\nsecond %0A\u00a0line"));  // a no-break space
    // A lone line break is a real replacement, different from an empty one.
    replace4->setPlainText("\n");
    line(dlg, "Text1")->setText("plain");
    dlg.ok();
    QCOMPARE(script.texts(), QStringList());

    TaskSettings read;
    std::string error;
    QVERIFY2(ReadTaskSettings(dir.filePath("t.ttp").toStdString(), read, error), error.c_str());
    QCOMPARE(read.find4, std::string("first line\nsecond %0A\u00a0line"));
    QCOMPARE(read.replace4, std::string("\n"));
    QCOMPARE(read.find1, std::string("plain"));
    QCOMPARE(read.numberTo, std::string("99999"));  // no value spilled into the next line
}

// A failed write has to leave the user where they were: one message, no word to the window, and
// the dialog still open with its input.
void TaskEditTest::okReportsUnwritableTarget()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    FakeWindow window;
    TaskEdit dlg(window.hooks(), nullptr, kSundayMorning);
    // The folder is missing, so the write fails whatever rights the user running the test has.
    dlg.setTarget(dir.filePath("no such folder/t"));
    dlg.show();
    QVERIFY(click(dlg, "Check5"));
    QVERIFY(click(dlg, "Check_id(0)"));
    dlg.ok();
    QCOMPARE(script.messages.size(), 1);
    QVERIFY(script.texts()[0].startsWith("The task settings could not be saved"));
    QCOMPARE(window.saved, 0);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.unloadRequested());
}

// Texts for the two range boxes with what they become and the complaint, if there is one. Tidying
// comes first, so the complaint names numbers from the tidied text.
void TaskEditTest::rangeTidy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tidied");
    QTest::addColumn<QString>("error");  // after "row range error:" / "column range error:"

    QTest::newRow("good") << "1-1,100-200,1000-10000" << "1-1,100-200,1000-10000" << "";
    QTest::newRow("runs") << "1--5,,,7" << "1-5,7" << "";
    // A dash straight after a comma has no start number, so the dash goes and the comma stays.
    QTest::newRow("comma dash") << "1,-5" << "1,5" << "";
    QTest::newRow("ends") << "-3,4-" << "3,4" << "";
    QTest::newRow("mixed") << "1-5,,-,7-9" << "1-5,7-9" << "";
    QTest::newRow("commas only") << ",,," << "" << "";
    QTest::newRow("dash only") << "-" << "" << "";
    // A 0 that starts a number is replaced by 1, so the lone "0" becomes "1".
    QTest::newRow("zero") << "0" << "1" << "";
    QTest::newRow("zero start") << "0-5" << "1-5" << "";
    // Only the digit 0 at the start is replaced, so "05" becomes "15" and not "5". The range is
    // then 15-9, which falls and is reported.
    QTest::newRow("zero digit") << "05-9" << "15-9" << "15 was bigger than 9";
    // An end that is exactly one below its start is accepted; "5-3" in the next row, two below, is
    // not.
    QTest::newRow("insertion point") << "5-4" << "5-4" << "";
    QTest::newRow("falling range") << "5-3" << "5-3" << "5 was bigger than 3";
    // Pieces have to rise as well: the end 10 of the first range lies above the start 5 of the
    // second.
    QTest::newRow("overlap") << "1-10,5-20" << "1-10,5-20" << "10 was bigger than 5";
    QTest::newRow("falling second") << "1-10,20-15" << "1-10,20-15" << "20 was bigger than 15";
    QTest::newRow("later start") << "1-2,3-4,2-9" << "1-2,3-4,2-9" << "3 was bigger than 2";
    // Two ranges may share a number, since 5 is not bigger than 5.
    QTest::newRow("touching") << "1-5,5-9" << "1-5,5-9" << "";
    QTest::newRow("singles") << "3,1" << "3,1" << "3 was bigger than 1";
    // Tabs and line breaks from pasted text are dropped without a complaint.
    QTest::newRow("pasted tab and break") << "1-2,\t3-4\n" << "1-2,3-4" << "";
}

// Leaving a range box tidies it and checks it; the rows box and the columns box behave alike.
void TaskEditTest::rangeTidy()
{
    QFETCH(QString, typed);
    QFETCH(QString, tidied);
    QFETCH(QString, error);
    for (const char* box : {"Text_row", "Text_column"}) {
        ScriptedDialogs script;
        TaskEdit dlg({}, nullptr, kSundayMorning);
        QVERIFY(click(dlg, "Option1(1)"));
        QLineEdit* edit = line(dlg, box);
        edit->setText(typed);  // pasted text is not filtered
        // The event is sent straight to the box, so the test needs neither a shown dialog nor an
        // active window.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        QCOMPARE(edit->text(), tidied);
        const QString words = QString(box) == "Text_row" ? "row range error:" : "column range error:";
        // The same text must bring the same complaint from both boxes, apart from the word that
        // names rows or columns.
        QCOMPARE(script.texts(), error.isEmpty() ? QStringList() : QStringList{words + error});
    }
}

// A wrong range holds the user in its box: the message is shown and the focus comes back with the
// text as typed and tidied. A correct one lets the focus go on without a message.
void TaskEditTest::rangeMessageKeepsFocusInBox()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.show();
    // Qt gives the focus to a widget in the active window, so the focusWidget() checks below
    // depend on this and on the wait.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(click(dlg, "Option1(1)"));
    QLineEdit* rows = line(dlg, "Text_row");
    QLineEdit* columns = line(dlg, "Text_column");
    rows->setFocus();
    QTest::keyClicks(rows, "5-3");
    QTest::keyClick(rows, Qt::Key_Return);  // Enter moves on to the columns box
    QCOMPARE(script.texts(), QStringList{"row range error:5 was bigger than 3"});
    // Enter asks for the columns box, but leaving the rows box runs its check, which fails and
    // takes the focus back.
    QCOMPARE(QApplication::focusWidget(), rows);
    QCOMPARE(rows->text(), QString("5-3"));

    // Mending the text is enough to leave; the count stays at one message.
    rows->setText("2-3");
    columns->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), columns);
    QCOMPARE(script.messages.size(), 1);
    QTest::keyClicks(columns, "3,,1");
    // The text is tidied from "3,,1" to "3,1" as the focus leaves, and then refused because 3 is
    // above 1. The tidied text is what stays in the box.
    QTest::keyClick(columns, Qt::Key_Tab);  // Tab is not a character the box filters
    QVERIFY(QApplication::focusWidget() != columns || !script.messages.isEmpty());
    QCOMPARE(columns->text(), QString("3,1"));
    QCOMPARE(script.texts().last(), QString("column range error:3 was bigger than 1"));
    QCOMPARE(QApplication::focusWidget(), columns);

    columns->setText("1-2");
    QTest::keyClick(columns, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != columns);
    // The two messages are the ones from before, so the corrected box was left in silence.
    QCOMPARE(script.messages.size(), 2);
}

// Leaving a range box by switching tabs (or by covering the tabs with the template library)
// hides the box: the message comes once, and the user is brought back to the box to mend it.
void TaskEditTest::rangeMessageBringsItsTabBack()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(click(dlg, "Option1(1)"));
    QLineEdit* rows = line(dlg, "Text_row");
    rows->setFocus();
    QTest::keyClicks(rows, "5-3");
    QTabBar* bar = dlg.tabs()->tabBar();
    // Clicks the header of the calculate tab, which hides the range box while it still holds the
    // wrong text.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(script.texts(), QStringList{"row range error:5 was bigger than 3"});
    // The way back to the first tab may come after the click has been handled, so this waits for
    // it.
    QTRY_COMPARE(dlg.tabs()->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), rows);
    QVERIFY(rows->isVisible());
    // More typing lands at the end of the old text, which shows that the box can be used again and
    // "5-3" was not selected or lost.
    QTest::keyClicks(rows, "0");
    QCOMPARE(rows->text(), QString("5-30"));

    rows->setText("5-3");
    QTest::mouseClick(qobject_cast<QWidget*>(control(dlg, "Opent")), Qt::LeftButton);
    // Lets events that are already queued run before the state is checked.
    QTest::qWait(0);
    QCOMPARE(script.messages.size(), 2);
    QVERIFY(!rows->isVisible());
    QVERIFY(QApplication::focusWidget() != rows);
}

// A wrong range never stands between the user and cancel: a click on cancel, ok or "all range"
// straight from the range box goes through; ok then refuses the range itself, and a button
// pressed while a message took the release does not stay drawn down.
void TaskEditTest::rangeMessageTakesThePressedButtonsClick()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check4"));
    line(dlg, "Text1")->setText("cat");
    QLineEdit* rows = line(dlg, "Text_row");
    rows->setFocus();
    rows->setText("5-3");
    auto* ok = qobject_cast<QPushButton*>(control(dlg, "ok"));
    // Pressing ok takes the focus from the box with the wrong range. The click must bring one
    // message, not one for leaving the box and a second from ok.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(script.texts(), QStringList{"row range error:5 was bigger than 3"});
    // The button may be released and the focus returned after the click is over, so both checks
    // wait.
    QTRY_VERIFY(!ok->isDown());
    QTRY_COMPARE(QApplication::focusWidget(), rows);
    QVERIFY(dlg.isVisible());
    // The refusal comes before the write, so no file has appeared.
    QVERIFY(!QFile::exists(dir.filePath("t.ttp")));

    auto* all = qobject_cast<QAbstractButton*>(control(dlg, "Option1(0)"));
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));  // on its indicator
    QVERIFY(all->isChecked());
    // "all range" makes the range text irrelevant, so leaving the box for this option adds no
    // message.
    QCOMPARE(script.messages.size(), 1);

    // Chosen ranges again, because the rows box has to be available to take the focus. It still
    // holds "5-3".
    QVERIFY(click(dlg, "Option1(1)"));
    rows->setFocus();
    QTest::mouseClick(qobject_cast<QWidget*>(control(dlg, "cancel")), Qt::LeftButton);
    // Cancel closes the dialog without checking the range, so the count does not go up.
    QCOMPARE(script.messages.size(), 1);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.outcome(), TaskEdit::Outcome::Cancelled);
    QVERIFY(!QFile::exists(dir.filePath("t.ttp")));
}

// Enter on a focused button presses it; Enter in a text box presses none.
void TaskEditTest::enterPressesTheFocusedButton()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // The find page is chosen with no text to find, so pressing ok is bound to show a message.
    // That message proves that Enter reached the button.
    QVERIFY(click(dlg, "Check4"));
    auto* ok = qobject_cast<QPushButton*>(control(dlg, "ok"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(script.texts(), QStringList{"What string do you want to find"});
    auto* cancel = qobject_cast<QPushButton*>(control(dlg, "cancel"));
    cancel->setFocus();
    // The Enter key of the number pad has its own key code in Qt, different from Key_Return, so it
    // is tested separately.
    QTest::keyClick(cancel, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.outcome(), TaskEdit::Outcome::Cancelled);
}

// "merge:" clicked three times leaves it checked, and the rows- and columns-per-file boxes
// unavailable beside their unavailable actions.
void TaskEditTest::mergeClickedThreeTimes()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.show();
    QVERIFY(click(dlg, "Check6"));
    // An odd number of clicks leaves the box checked. With "all range" selected no warning comes
    // in between.
    for (int i = 0; i < 3; ++i)
        QVERIFY(click(dlg, "Check_dm(4)"));
    QVERIFY(qobject_cast<QCheckBox*>(control(dlg, "Check_dm(4)"))->isChecked());
    for (const char* name : {"Check_dm(0)", "Check_dm(1)", "Text_dm(0)", "Text_dm(1)"})
        QVERIFY2(!control(dlg, name)->isEnabled(), name);
    // The fourth click unchecks merge, and the number box comes back along with its action.
    QVERIFY(click(dlg, "Check_dm(4)"));
    QVERIFY(control(dlg, "Text_dm(0)")->isEnabled());
}

// The dialog fits its screen, however large the scale; its pages scroll instead.
void TaskEditTest::fitsTheScreen()
{
    ScriptedDialogs script;
    QWidget window;
    // A parent much smaller than the dialog, so its size cannot be what keeps the dialog within
    // the screen.
    window.resize(300, 200);
    TaskEdit dlg({}, &window, kSundayMorning);
    // The available area leaves out space taken by panels and docks, so the dialog is held to what
    // the user can really see.
    const QSize available = dlg.screen()->availableGeometry().size();
    QVERIFY(dlg.width() <= available.width() && dlg.height() <= available.height());
    // The tab pages are scroll areas, which lets the dialog be smaller than their contents.
    for (int i = 0; i < dlg.tabs()->count(); ++i)
        QVERIFY(qobject_cast<QScrollArea*>(dlg.tabs()->widget(i)));
}

// Types into the boxes through real key events, since setText would go around the filters. The
// window has to be active for the focus to move between boxes.
void TaskEditTest::keyFilters()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(click(dlg, "Option1(1)"));
    QVERIFY(click(dlg, "Check3"));

    struct Case {
        const char* box;
        const char* typed;
        const char* kept;
    } cases[] = {
        {"Text_row", "1a -,5x.", "1-,5"},
        {"Text_column", "7 b-9\t", "7-9"},
        {"Text_cal(0)", "1.5-a2", "152"},
        {"Text_cal(1)", "1.5-a2", "1.52"},
        {"Text_cal(6)", "+3.", "3."},
        {"Text_cal(7)", "+5,", "5"},
    };
    for (const Case& c : cases) {
        QLineEdit* box = line(dlg, c.box);
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, c.typed);
        QCOMPARE(box->text(), QString(c.kept));
        // Backspace has to pass the filter as well, or a typed digit could not be taken back.
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QString(c.kept).chopped(1));
    }

    // Paste arrives as a control character and is swallowed like one.
    QApplication::clipboard()->setText("99");
    QLineEdit* rows = line(dlg, "Text_row");
    rows->setFocus();
    rows->clear();
    QTest::keyClick(rows, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(rows->text(), QString());

    // Enter walks the find and replace boxes.
    QVERIFY(click(dlg, "Check3"));
    QVERIFY(click(dlg, "Check4"));
    // The order in which Enter moves on. Text7 comes last: it takes several lines, so the walk
    // ends there.
    const char* chain[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7"};
    control(dlg, chain[0])->setFocus();
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(QApplication::focusWidget(), control(dlg, chain[i]));
        // These boxes hold free text, so letters and blanks must come through.
        QTest::keyClicks(control(dlg, chain[i]), "a b");
        QTest::keyClick(control(dlg, chain[i]), Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), control(dlg, "Text7"));
    QCOMPARE(line(dlg, "Text3")->text(), QString("a b"));
    QVERIFY(dlg.isVisible());  // Enter never presses ok
    QCOMPARE(script.texts(), QStringList());
}

// Command_cal(k) takes its operand from Text_cal(k + 1) and adds operator, operand and a comma to
// the steps in Text_cal(7). The operand box keeps its text, so one button can be pressed again.
void TaskEditTest::operatorButtons()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Check3"));
    QLineEdit* steps = line(dlg, "Text_cal(7)");
    line(dlg, "Text_cal(1)")->setText("5");
    QVERIFY(click(dlg, "Command_cal(0)"));
    line(dlg, "Text_cal(3)")->setText("2");
    QVERIFY(click(dlg, "Command_cal(2)"));
    QCOMPARE(steps->text(), QString("+5,*2,"));
    // The second press adds the same step again; steps are appended, not replaced or merged.
    QVERIFY(click(dlg, "Command_cal(0)"));
    QCOMPARE(steps->text(), QString("+5,*2,+5,"));
    QCOMPARE(line(dlg, "Text_cal(1)")->text(), QString("5"));

    const char* const ops[] = {"+", "-", "*", "/", "^", "%"};
    // Goes through the six buttons one by one with the steps cleared, so each result shows a
    // single operator.
    for (int k = 0; k < 6; ++k) {
        steps->clear();
        line(dlg, QString("Text_cal(%1)").arg(k + 1))->setText("1.5");
        QVERIFY(click(dlg, QString("Command_cal(%1)").arg(k)));
        QCOMPARE(steps->text(), QString(ops[k]) + "1.5,");
    }

    steps->setText("+5,");
    // With no operand there is a message and the steps stay as they were, so no half step such as
    // "%," can appear.
    line(dlg, "Text_cal(6)")->clear();
    QVERIFY(click(dlg, "Command_cal(5)"));
    QCOMPARE(script.texts(), QStringList{"Please input a number in the textbox"});
    QCOMPARE(steps->text(), QString("+5,"));
}

// The list has 16 entries: ten made from the region's formats and the weekday, then six from fixed
// patterns. Tests and settings reach them by position or text, so the order matters.
void TaskEditTest::dateTimeEntries()
{
    const QStringList c = DateTimeEntries(kSundayMorning, QLocale::c());
    QCOMPARE(c.size(), 16);
    QCOMPARE(c[9], QString("Sunday"));
    // Entries 7 and 8 are the dates of entries 4 and 6 with the weekday put straight behind,
    // without a blank.
    QCOMPARE(c[7], c[4] + "Sunday");
    QCOMPARE(c[8], c[6] + "Sunday");
    QCOMPARE(c[3], c[6] + " " + c[0]);
    QCOMPARE(c[1], QString("10:07"));
    QCOMPARE(c[2], QString("10:07 AM"));
    QVERIFY(c[0].startsWith("10:07:09"));
    // A region's long time format can carry the time zone, which must not appear in this entry.
    QVERIFY(!c[0].contains("UTC"));
    QCOMPARE(c[5], QString("02-Jun-24"));
    const QStringList patterns = c.mid(10);
    QCOMPARE(patterns, QStringList({"02/06/2024", "02/06/24", "02/06", "10-07-09", "10.07.09", "10-07"}));

    // The date separator is the region's; the time patterns keep their own characters.
    const QStringList de = DateTimeEntries(QDateTime(QDate(2024, 6, 3), QTime(22, 5, 0)),
                                           QLocale(QLocale::German, QLocale::Germany));
    // The weekday entry stays English in a German region, while the long date two lines further
    // down starts with the German name.
    QCOMPARE(de[9], QString("Monday"));
    QCOMPARE(de.mid(10), QStringList({"03.06.2024", "03.06.24", "03.06", "22-05-00", "22.05.00", "22-05"}));
    QCOMPARE(de[1], QString("22:05"));
    QVERIFY(de[4].startsWith("Montag"));

    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    auto* list = qobject_cast<QComboBox*>(control(dlg, "Combox_id(0)"));
    QCOMPARE(list->count(), 16);
    // Entry 10 is the first fixed pattern, day/month/year, and is selected when the dialog opens.
    QCOMPARE(list->currentIndex(), 10);
    QVERIFY(!list->isEditable());
    QCOMPARE(list->itemText(9), QString("Sunday"));
    list->setCurrentIndex(9);
    // The settings hold the text of the entry and not its position.
    QCOMPARE(dlg.settings().dateTimeText, std::string("Sunday"));
}

// The numbers run from 1 for Sunday to 7 for Saturday. Anything outside, here 0, 8 and -1, gives
// an empty text rather than wrapping round.
void TaskEditTest::weekdayText()
{
    const char* names[] = {"", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", ""};
    for (int n = 0; n <= 8; ++n)
        QCOMPARE(WeekdayText(n), QString(names[n]));
    QCOMPARE(WeekdayText(-1), QString());
    // QDate counts Monday as 1 and Sunday as 7, so the number has to be shifted: Sunday 2 June
    // gives 1 and Saturday 8 June gives 7.
    QCOMPARE(SundayFirstWeekday(QDate(2024, 6, 2)), 1);
    QCOMPARE(SundayFirstWeekday(QDate(2024, 6, 8)), 7);
}

// Double-clicking a template puts its text into the expression box. The list has 12 rows in which
// three names repeat four times.
void TaskEditTest::filterTemplateList()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    auto* list = qobject_cast<QTreeWidget*>(control(dlg, "ListView_id"));
    QCOMPARE(list->topLevelItemCount(), 12);
    QCOMPARE(list->headerItem()->text(0), QString("Filter Template Name"));
    QCOMPARE(list->headerItem()->text(1), QString("Filter Template Description"));
    QCOMPARE(list->headerItem()->text(2), QString("Filter Template Text"));
    const char* names[] = {"Email", "Web site", "Phone"};
    for (int i = 0; i < 12; ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        QCOMPARE(row->text(0), QString(names[i % 3]));
        QVERIFY(row->text(1).startsWith(QString(names[i % 3]) + ":"));
        // Row 0 alone has a template text, its description followed by "1111"; the other eleven
        // are empty.
        QCOMPARE(row->text(2), i == 0 ? row->text(1) + "1111" : QString());
    }

    QVERIFY(click(dlg, "Check5"));
    QLineEdit* pattern = line(dlg, "Text_id(3)");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The list has to be on the front tab before its rows are measured and clicked, or the
    // positions would not match what is on show.
    dlg.tabs()->setCurrentIndex(3);
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    // A user's double-click begins with a single click, so that is sent first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(pattern->text(), list->topLevelItem(0)->text(2));
    const QRect fourth = list->visualItemRect(list->topLevelItem(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, fourth.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, fourth.center());
    // The fourth row's text is empty, and it replaces the expression instead of leaving the old
    // one there.
    QCOMPARE(pattern->text(), QString());
}

// The library edits just its own two lists. The settings are compared before and after, and the
// target folder is checked, to show that none of its buttons touches the task.
void TaskEditTest::templateLibrary()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    dlg.setTarget(dir.filePath("t"));
    dlg.show();
    QWidget* panel = control(dlg, "frame_temp");
    // The panel starts hidden; opening it hides the tabs, so the two are not on show together.
    QVERIFY(!panel->isVisible());
    auto* library = qobject_cast<QTreeWidget*>(control(dlg, "list_temp"));
    auto* selected = qobject_cast<QTreeWidget*>(control(dlg, "list_select"));

    const TaskSettings before = dlg.settings();
    QVERIFY(click(dlg, "apply"));  // "Save asTemplate"
    QVERIFY(click(dlg, "Opent"));
    QVERIFY(panel->isVisible());
    QVERIFY(!dlg.tabs()->isVisible());
    QVERIFY(click(dlg, "Opent"));
    QCOMPARE(library->topLevelItemCount(), 6);
    QCOMPARE(library->topLevelItem(3)->text(0), QString("hello every one"));
    QCOMPARE(library->topLevelItem(5)->text(1), QString("reverse"));

    // With no row selected, the add and delete buttons do nothing, neither failing nor showing a
    // message.
    QVERIFY(click(dlg, "cmd_add"));  // nothing selected
    QVERIFY(click(dlg, "cmd_delete"));
    QVERIFY(click(dlg, "cmd_delete1"));
    QCOMPARE(library->topLevelItemCount(), 6);
    QCOMPARE(selected->topLevelItemCount(), 0);

    library->setCurrentItem(library->topLevelItem(1));
    // Adding copies the row, so pressing twice gives two equal rows on the right and the library
    // keeps its six.
    QVERIFY(click(dlg, "cmd_add"));
    QVERIFY(click(dlg, "cmd_add"));
    QCOMPARE(selected->topLevelItemCount(), 2);
    QCOMPARE(selected->topLevelItem(1)->text(0), QString("let me talk about"));
    QCOMPARE(selected->topLevelItem(1)->text(1), QString("file index"));
    QCOMPARE(library->topLevelItemCount(), 6);

    QVERIFY(click(dlg, "cmd_apply"));
    selected->setCurrentItem(selected->topLevelItem(0));
    // cmd_delete1 removes from the selected list and cmd_delete, further down, from the library;
    // each leaves the other list alone.
    QVERIFY(click(dlg, "cmd_delete1"));
    QCOMPARE(selected->topLevelItemCount(), 1);
    library->setCurrentItem(library->topLevelItem(0));
    QVERIFY(click(dlg, "cmd_delete"));
    QCOMPARE(library->topLevelItemCount(), 5);
    QCOMPARE(library->topLevelItem(0)->text(0), QString("let me talk about"));

    QVERIFY(dlg.settings() == before);
    QVERIFY(QDir(dir.path()).isEmpty());
    QCOMPARE(script.texts(), QStringList());
}

// A chosen file replaces the path in the box, while a cancelled choice leaves it as it was.
void TaskEditTest::openFileButton()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QVERIFY(click(dlg, "Check5"));
    QLineEdit* path = line(dlg, "Text_id(1)");
    path->setText("/before.txt");
    // One answer is queued for two presses. The second press finds the queue empty, which counts
    // as cancelled.
    script.files = {"/home/u/notes.txt"};
    QVERIFY(click(dlg, "Command_id"));
    QCOMPARE(path->text(), QString("/home/u/notes.txt"));
    QCOMPARE(script.fileCaptions.last(), QString("Select File"));
    // Qt splits the filter text into choices at ";;" and takes the patterns from the last
    // brackets. The endings are listed in both cases because file names can be case-sensitive.
    QVERIFY(script.fileFilters.last().startsWith("Text File (*.TXT;*.htm;*.html) (*.txt *.TXT *.htm *.HTM *.html *.HTML);;"));
    QVERIFY(script.fileFilters.last().endsWith(";;All Files(*.*) (*)"));
    QVERIFY(click(dlg, "Command_id"));  // cancelled
    QCOMPARE(path->text(), QString("/home/u/notes.txt"));
}

// Compares the texts character for character, with their spelling, runs of blanks and blanks at
// the end, so a changed caption has to be changed here as well.
void TaskEditTest::captionsAndNames()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    QCOMPARE(dlg.objectName(), QString("taskedit"));
    QCOMPARE(dlg.windowTitle(), QString("TaskEdit"));
    const QStringList tabs = {"Edit Range ", "Calculate", "Find and Replace ", "Insert Or Filter", "Divide Or Merge"};
    QCOMPARE(dlg.tabs()->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(dlg.tabs()->tabText(i), tabs[i]);

    const QList<QPair<const char*, const char*>> captions = {
        {"Option1(0)", "all range"}, {"Option1(1)", "select by row and column"},
        {"Check2", "take the operating ranges out  "}, {"Check3", "Selected to edit this task page"},
        {"Check6", "Selected to edit this task page"}, {"Command_cal(2)", "×"},
        {"Check_id(3)", "filter and replace with:"}, {"Check_id(5)", "filter and output"},
        {"Check_dm(3)", "divide by range-column:"}, {"Check_dm(4)", "merge:"}, {"Command_id", "open"},
        {"Opent", "OpenTemplate"}, {"apply", "Save asTemplate"}, {"ok", "ok"}, {"cancel", "cancel"},
        {"cmd_add", "→"}, {"cmd_delete", "selected delete"}, {"cmd_apply", "Apply"}};
    // The captions are read as UTF-8 because two of them, "×" and "→", are not ASCII.
    for (const auto& [name, caption] : captions)
        QCOMPARE(qobject_cast<QAbstractButton*>(control(dlg, name))->text(), QString::fromUtf8(caption));
    QCOMPARE(qobject_cast<QLabel*>(control(dlg, "Label_id"))->text(), QString("    regular expression:"));
    // check1(1) is a label despite its name, so it is cast to QLabel and was never a box to click.
    QCOMPARE(qobject_cast<QLabel*>(control(dlg, "check1(1)"))->text(), QString("column"));
    QCOMPARE(control(dlg, "Command_cal(1)")->toolTip(), QString("subtration"));

    // These labels are looked up by their text, so the test does not depend on their object names.
    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"decimal     number:", "alignment   in    file:", "non-numeric  Alert:",
                             "cross-border Alert:", "calculate steps:", "text  to  find:", "raplace with:",
                             "Following Replacement Can Work At The Same Time!", "divide filename template:",
                             "range of (*):", "select by row and column only", "Template Library",
                             "Selected Template",
                             "(example:   1-1,100-200,1000-10000)    blank stand for all row",
                             "If you choose this option,the operate ranges will be taked out and then go on"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);

    auto* align = qobject_cast<QComboBox*>(control(dlg, "Combox_cal(1)"));
    QCOMPARE(align->currentText(), QString("Left"));
    QCOMPARE(align->count(), 2);
    QCOMPARE(qobject_cast<QComboBox*>(control(dlg, "Combox_cal(3)"))->currentText(), QString("No"));
    // isHidden() asks whether the widget itself was hidden. isVisible() would be false for any
    // control here, because the dialog is never shown.
    QVERIFY(control(dlg, "lujing")->isHidden());
}

// Follows Qt's focus chain once round from the tab bar and compares the names met with the order
// laid out in the table.
void TaskEditTest::tabOrderFollowsTheLayout()
{
    ScriptedDialogs script;
    TaskEdit dlg({}, nullptr, kSundayMorning);
    const QStringList pages[] = {
        {"Option1(0)", "Option1(1)", "Text_row", "Text_column", "Check2", "Combox_encoding"},
        {"Check3", "Text_cal(0)", "Combox_cal(1)", "Combox_cal(2)", "Combox_cal(3)", "Command_cal(0)", "Text_cal(1)",
         "Command_cal(1)", "Text_cal(2)", "Command_cal(2)", "Text_cal(3)", "Command_cal(3)", "Text_cal(4)",
         "Command_cal(4)", "Text_cal(5)", "Command_cal(5)", "Text_cal(6)", "Text_cal(7)"},
        {"Check4", "Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"},
        {"Check5", "Check_id(0)", "Combox_id(0)", "Check_id(1)", "Text_id(0)", "Check_id(2)", "Text_id(1)",
         "Command_id", "Check_id(3)", "Text_id(2)", "Check_id(4)", "Check_id(5)", "Text_id(3)", "Text_id(4)",
         "ListView_id"},
        {"Check6", "Check_dm(0)", "Text_dm(0)", "Check_dm(1)", "Text_dm(1)", "Check_dm(2)", "Check_dm(3)",
         "Check_dm(4)", "Text_dm(2)", "Text_dm(3)", "Text_dm(4)"},
    };
    // The dialog's own order: the tabs, their pages one after another, then the buttons.
    QStringList expected = {"qt_tabwidget_tabbar"};
    for (const QStringList& page : pages)
        expected << page;
    expected << QStringList{"apply", "Opent", "ok", "cancel"};
    QStringList walked;
    QTabBar* bar = dlg.tabs()->tabBar();
    QWidget* w = bar;
    // The chain is a ring that starts and ends at the tab bar, so the test for the end has to come
    // after the first step.
    do {
        // The tab bar's scroll arrows and the tab widget itself pass the focus on at once.
        const bool passesOn = w->parentWidget() == bar || w == dlg.tabs();
        // Unavailable controls are counted on purpose, since their place matters once they come
        // on. Hidden widgets and those of the template library are left out.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden() && !passesOn
            && !dlg.templatePanel()->isAncestorOf(w))
            walked << w->objectName();
        w = w->nextInFocusChain();
    } while (w != bar);
    QCOMPARE(walked, expected);
}

// Every Edit Task loads the editor afresh; cancel and the close box write nothing and unload it,
// and OK tells the window.
void TaskEditTest::cancelAndTheCloseBoxWriteNothing()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    FakeWindow fake;
    QWidget window;
    QVERIFY(!LoadedTaskEdit(&window));
    // Each round has two steps: BringUpTaskEdit makes the editor, and ShowTaskEdit runs it until
    // it closes and returns how it ended.
    TaskEdit* editor = BringUpTaskEdit(&window, fake.hooks());
    QCOMPARE(LoadedTaskEdit(&window), editor);
    // Queued before ShowTaskEdit, which does not return until the editor has closed. The lambda
    // uses the editor variable by reference.
    QTimer::singleShot(0, [&] {
        QVERIFY(click(*editor, "Check4"));
        line(*editor, "Text1")->setText("cat");
        QVERIFY(click(*editor, "cancel"));
    });
    QCOMPARE(ShowTaskEdit(editor, dir.filePath("A")), TaskEdit::Outcome::Cancelled);
    // The editor is unloaded by the time ShowTaskEdit returns, so the old pointer must not be used
    // again; the next round sets it anew.
    QVERIFY(!LoadedTaskEdit(&window));
    QVERIFY(!QFileInfo::exists(dir.filePath("A.ttp")));

    editor = BringUpTaskEdit(&window, fake.hooks());
    QCOMPARE(line(*editor, "Text1")->text(), QString());  // the opening defaults again
    QTimer::singleShot(0, [&] {
        line(*editor, "Text_dm(2)")->setText("changed");
        editor->close();
    });
    // The close box gives Discarded and the cancel button Cancelled. The callers can tell them
    // apart, though neither writes a file.
    QCOMPARE(ShowTaskEdit(editor, dir.filePath("A")), TaskEdit::Outcome::Discarded);
    QVERIFY(!LoadedTaskEdit(&window));
    QVERIFY(!QFileInfo::exists(dir.filePath("A.ttp")));
    // Neither way out may tell the window that settings were saved; the count moves to 1 just
    // after OK below.
    QCOMPARE(fake.saved, 0);

    editor = BringUpTaskEdit(&window, fake.hooks());
    QTimer::singleShot(0, [&] {
        QVERIFY(click(*editor, "Check4"));
        line(*editor, "Text1")->setText("cat");
        QVERIFY(click(*editor, "ok"));
    });
    QCOMPARE(ShowTaskEdit(editor, dir.filePath("C")), TaskEdit::Outcome::Saved);
    QVERIFY(!LoadedTaskEdit(&window));
    QCOMPARE(fake.saved, 1);
    QCOMPARE(script.texts(), QStringList());
}

// Saved settings come back into the controls and OK writes them back byte for byte; values no
// control can hold keep their defaults and are named in a note.
void TaskEditTest::savedSettingsAreShown()
{
    QTemporaryDir dir;
    ScriptedDialogs script;
    TaskSettings saved;
    // The values set here differ from the opening defaults, so a control that was not filled would
    // show up in the comparison.
    saved.rangeMode = "2";
    saved.rowRanges = "2-3";
    saved.takeRangesOut = "1";
    saved.pageCode = "6";
    saved.alignment = "Right";
    saved.calcSteps = "+5,";
    saved.find4 = "two\nlines";
    // An action of a page that is not chosen: page 6 is the divide page, but the insert code has
    // to survive the round trip too.
    saved.insertFilterCode = "2";
    // Not among the entries made for the fixed moment, so the list has to take in the saved text
    // to be able to show it.
    saved.dateTimeText = "01/02/2003";
    saved.insertString = "s";
    saved.divideMergeCode = "1";
    saved.rowsPerFile = "10";
    saved.numberFrom = "007";
    saved.encoding = "GBK";
    {
        TaskEdit dlg({}, nullptr, kSundayMorning);
        QCOMPARE(dlg.showSettings(saved), QStringList());
        // The dialog is never shown, so isVisible() would be false in any case. isVisibleTo() asks
        // whether the note would appear along with the dialog.
        QVERIFY(!dlg.findChild<QLabel*>("loadNote")->isVisibleTo(&dlg));
        QCOMPARE(dlg.settings(), saved);
        QVERIFY(qobject_cast<QCheckBox*>(control(dlg, "Check6"))->isChecked());
        QVERIFY(line(dlg, "Text_dm(0)")->isEnabled());
        // The saved code 1 checks Check_dm(0), and loading has to apply the same exclusion as a
        // click, so the action beside it is unavailable.
        QVERIFY(!qobject_cast<QWidget*>(control(dlg, "Check_dm(1)"))->isEnabled());
        dlg.setTarget(dir.filePath("T"));
        // No clicks in between: what was loaded goes through OK's checks and into the file, and
        // must read back equal.
        dlg.ok();
        TaskSettings back;
        std::string error;
        QVERIFY(ReadTaskSettings(dir.filePath("T.ttp").toStdString(), back, error));
        QCOMPARE(back, saved);
    }

    // The same settings with two values that no control can show. The rest still has to be loaded,
    // as the rows per file at the end prove.
    TaskSettings odd = saved;
    odd.pageCode = "9";
    odd.alignment = "Middle";
    TaskEdit dlg({}, nullptr, kSundayMorning);
    const QStringList notShown = dlg.showSettings(odd);
    // Each value is named with its text in quotes, and the note shown in the dialog repeats it.
    QCOMPARE(notShown, (QStringList{"page code \"9\"", "alignment \"Middle\""}));
    auto* note = dlg.findChild<QLabel*>("loadNote");
    QVERIFY(note->isVisibleTo(&dlg));
    QVERIFY(note->text().contains("page code \"9\""));
    const TaskSettings shown = dlg.settings();
    QCOMPARE(shown.pageCode, std::string("0"));  // no page chosen: OK asks for one
    QCOMPARE(shown.alignment, std::string("Left"));
    QCOMPARE(shown.rowsPerFile, std::string("10"));
}

// Makes the program's main() with a QApplication, which the widgets need, and runs the slots in
// the order they are declared.
QTEST_MAIN(TaskEditTest)
#include "taskedit_test.moc"
