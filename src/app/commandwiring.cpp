/*
 * Ties the window's signals to the objects that carry out the commands. WireCommands makes the
 * connections, with menu items that share a command listed together, while toolbar clicks pass
 * through tbMain_ButtonClick, which first looks at the state of the button's picture. The handlers
 * hold references to parts reached through the window, so those parts must exist before wiring and
 * live as long as the window does. WireCommands is meant to run once per window, since a second
 * call would make its commands run twice for one click.
 */
#include "app/commandwiring.h"

#include "app/actions.h"
#include "app/booklayout.h"
#include "app/commandstates.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/pane.h"
#include "app/previewtaskcommand.h"
#include "app/runscommand.h"
#include "app/runtaskcommand.h"
#include "app/splitbar.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "app/treecommands.h"
#include "app/viewerhooks.h"
#include "ui/dialogs.h"
#include "viewer/ui/textpane.h"
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <QMenu>
#include <initializer_list>

namespace qm {
namespace {

// Every item in `items` runs `fn`.
template <typename Fn>
void on(frmBook& book, std::initializer_list<QAction*> items, Fn fn)
{
    // The window is the context object, so Qt drops the connection when the window is destroyed.
    // Each item gets its own copy of fn, and the checked flag that triggered carries is dropped
    // because fn takes no argument.
    for (QAction* item : items)
        QObject::connect(item, &QAction::triggered, &book, fn);
}

void toggleBar(frmBook& book, QAction* item, QWidget* bar)
{
    // The item's check mark has already flipped when triggered.
    bar->setVisible(item->isChecked());
    // The layout takes the bars' presence from the check marks of their menu items, not from the
    // widgets, so showing or hiding a bar needs a new layout to give its height to the other parts
    // or take it back.
    book.layoutParts().ControlSize();
}

// Gives the option items their preference fields. The two options that also have a toolbar button
// are shown there by showOn, while a click on that button is stored by cases 17 and 18 of
// tbMain_ButtonClick; a new option with a button needs both.
void bindOptions(frmBook& book)
{
    const BookActions& a = book.actions();
    BookOptions& options = book.options();
    BookToolBar* tb = book.tbMain();
    options.bind(a.mnuSun, &Preferences::dragSameLevel);
    options.showOn(tb->button(17), &Preferences::dragSameLevel);
    options.bind(a.mnuHtml, &Preferences::showHtml);
    options.showOn(tb->button(18), &Preferences::showHtml);
    options.bind(a.mnuAFSon, &Preferences::addFileInSub);
    options.bind(a.mnuDrag, &Preferences::drag);
    // These three items are alternatives for one setting, so each is bound with the value it
    // stands for and not with a field of its own.
    options.bindLineEnds(a.mnuLineEndsAuto, LineEndChoice::AsEachFileHasThem);
    options.bindLineEnds(a.mnuLineEndsCrLf, LineEndChoice::WindowsCrLf);
    options.bindLineEnds(a.mnuLineEndsLf, LineEndChoice::UnixLf);
    for (QAction* item : a.mnuJobsItems)
        options.bindJobs(item);
}

} // namespace

void tbMain_ButtonClick(frmBook& book, int index)
{
    BookToolBar* tb = book.tbMain();
    DocumentCommands& docs = book.documents();
    TreeCommands& tree = book.treeCommands();
    auto remind = [&book](const char* text) {
        dialogs().message(&book, QString::fromLatin1(text), {}, Dialogs::Buttons::Ok, Dialogs::Icon::None);
    };
    // Read before the command runs, since a command may move the selection and with it change the
    // pictures.
    const bool active = tb->isActive(index);
    switch (index) {
    case 2: docs.mnuNew_Click(); break;
    case 3: docs.mnuOpen_Click(); break;
    case 4: docs.mnuSave_Click(); break;
    // With the inactive picture the click only shows the reminder, and the command is not called.
    case 8: active ? tree.mnuAddfile_Click() : remind("please select task"); break;
    case 9: active ? tree.mnuAddPoint_Click() : remind("please select task"); break;
    case 10: active ? book.runTask().EditTask() : remind("please import file"); break;
    case 11: active ? book.runTask().RunTask_Click() : remind("please edit task"); break;
    case 12:
        // Button 12 has no reminder: with the inactive picture a click does nothing.
        if (active)
            tree.mnuDeleteFile_Click();
        break;
    case 14: tree.mnuXCap_Click(); break;
    case 15: tree.mnuSort_Click(); break;
    case 16: book.viewer().OpenInDefault(); break;
    // The button's own check mark is the new value, so the option follows the button here.
    case 17: book.options().set(&Preferences::dragSameLevel, tb->button(17)->isChecked()); break;
    case 18:
        // The option is stored before the viewer is told, so that the viewer finds the new value
        // when it reads the option.
        book.options().set(&Preferences::showHtml, tb->button(18)->isChecked());
        book.viewer().ShowHtmlChanged();
        break;
    default: break;
    }
}

void WireCommands(frmBook& book)
{
    // These names refer to objects the window owns, and the handlers below go on using them after
    // this function has returned. The accessors must therefore give the parts themselves, never
    // temporary copies.
    const BookActions& a = book.actions();
    DocumentCommands& docs = book.documents();
    TreeCommands& tree = book.treeCommands();
    RunTaskCommand& run = book.runTask();
    BookPane& pane = book.pane();
    BookViewer& viewer = book.viewer();

    // File
    on(book, {a.mnuNew}, [&docs] { docs.mnuNew_Click(); });
    on(book, {a.mnuOpen}, [&docs] { docs.mnuOpen_Click(); });
    on(book, {a.mnuSave}, [&docs] { docs.mnuSave_Click(); });
    on(book, {a.mnuSaveAs}, [&docs] { docs.mnuSaveAs_Click(); });
    // close() sends the window a close event, which can be refused, so Exit may leave the window
    // open.
    on(book, {a.mnuExit}, [&book] { book.close(); });
    // Edit
    on(book, {a.mnuCopy}, [&pane] { pane.copy(); });
    // Control, and the tree menu's items that do the same
    on(book, {a.mnuAddfile, a.mnuTAddFile}, [&tree] { tree.mnuAddfile_Click(); });
    // The names mislead here: mnuTDelete opens the task editor like mnuEditCap, and mnuSplit8 on
    // the next line runs the task. Deleting is mnuTDeleteFile.
    on(book, {a.mnuEditCap, a.mnuTDelete}, [&run] { run.EditTask(); });
    on(book, {a.RunTask, a.mnuSplit8}, [&run] { run.RunTask_Click(); });
    on(book, {a.PreviewTask, a.mnuTPreview}, [&book] { book.previewTask().PreviewTask_Click(); });
    on(book, {a.mnuRuns, a.mnuTRuns}, [&book] { book.runs().mnuRuns_Click(); });
    on(book, {a.mnuDeleteFile, a.mnuTDeleteFile}, [&tree] { tree.mnuDeleteFile_Click(); });
    on(book, {a.mnuAddPoint, a.mnuTAddPoint}, [&tree] { tree.mnuAddPoint_Click(); });
    on(book, {a.mnuSort}, [&tree] { tree.mnuSort_Click(); });
    on(book, {a.mnuMatch}, [&tree] { tree.mnuMatch_Click(); });
    on(book, {a.mnuClearLink}, [&tree] { tree.mnuClearLink_Click(); });
    on(book, {a.mnuExec, a.mnuXExec}, [&viewer] { viewer.OpenInDefault(); });
    on(book, {a.RunCancel}, [&run] { run.cancel(); });
    // This item is kept apart from mnuExec because it calls another viewer method, the one for the
    // selected node.
    on(book, {a.mnuTExec}, [&viewer] { viewer.OpenSelectedInDefault(); });
    // option
    on(book, {a.mnuTool}, [&book, item = a.mnuTool] { toggleBar(book, item, book.tbMain()); });
    on(book, {a.mnuStatus}, [&book, item = a.mnuStatus] { toggleBar(book, item, book.sbMain()); });
    on(book, {a.mnuFont, a.mnuXFont}, [&viewer] { viewer.chooseFont(); });
    // This comes before the line-end connections further down. Qt calls the slots of a signal in
    // the order they were connected, so a choice bound to the same signal is stored before reshow
    // reads it.
    bindOptions(book);
    // txt
    on(book, {a.mnuWrap}, [&book] { book.txtMain()->SetWrap(true); });
    on(book, {a.mnuWrapCancel}, [&book] { book.txtMain()->SetWrap(false); });
    on(book, {a.mnuXCap}, [&tree] { tree.mnuXCap_Click(); });
    // The handler copies the item pointer, as the loop variable is gone by the time of the click.
    // The encoding's name travels in the item's data.
    for (QAction* item : a.mnuXReloadEncodings)
        QObject::connect(item, &QAction::triggered, &book,
                         [&viewer, item] { viewer.reloadWithEncoding(item->data().toString()); });
    // The pane counts rows as Run Task will: a new line-end choice shows the file again.
    on(book, {a.mnuLineEndsAuto, a.mnuLineEndsCrLf, a.mnuLineEndsLf}, [&viewer] { viewer.reshow(); });

    QObject::connect(book.tbMain(), &BookToolBar::buttonClicked, &book,
                     [&book](int index) { tbMain_ButtonClick(book, index); });
    QObject::connect(book.sbMain(), &BookStatusBar::feedbackClicked, &book, [&viewer] { viewer.Feedback(); });

    // The commands follow the selected node, whatever moved the selection.
    QObject::connect(book.treeModel(), &TaskTreeModel::treeSelectionChanged, &book,
                     [&book] { book.commandStates().refresh(); });

    TaskTreeView* view = book.tvMain();
    // The tree only reports what happened to it; selecting, dropping and renaming are all carried
    // out by TreeCommands.
    QObject::connect(view, &TaskTreeView::nodeClicked, &book, [&tree](TaskNode* n) { tree.NodeSelection(n); });
    QObject::connect(view, &TaskTreeView::mousePressed, &book,
                     [&tree](Qt::MouseButton b, TaskNode* n, const QPoint& p) { tree.mousePressed(b, n, p); });
    QObject::connect(view, &TaskTreeView::nodeDropped, &book, [&tree] { tree.dropped(); });
    QObject::connect(book.treeModel(), &TaskTreeModel::textEdited, &book,
                     [&tree](TaskNode* n, const QString& t) { tree.labelEdited(n, t); });

    TextPane* txt = book.txtMain();
    // The two enabled states are set just before the menu opens, because the pane's text selection
    // and the shown file can change without any signal handled here. txt is a local pointer and so
    // is captured by value.
    QObject::connect(txt, &QWidget::customContextMenuRequested, &book, [&a, &book, txt](const QPoint& pos) {
        // Set to Title renames a node, which a run going on may not see changed.
        a.mnuXCap->setEnabled(txt->textCursor().hasSelection() && !book.runTask().running());
        a.mnuXReload->setEnabled(!book.ShownFile.empty());
        // popup takes screen coordinates and returns at once, without waiting for a choice.
        a.mnuTxt->popup(txt->mapToGlobal(pos));
    });

    // The three signals form one drag: buttonDown stores the grab position, moved measures from
    // it, and buttonUp clears it and, with live dragging off, lays out the window. Positions
    // arrive in twips.
    SplitBar* bar = book.picSplit();
    BookLayout& layout = book.layoutParts();
    QObject::connect(bar, &SplitBar::buttonDown, &book,
                     [&layout](Qt::MouseButton b, int x) { layout.splitDown(b, x); });
    QObject::connect(bar, &SplitBar::moved, &book, [&layout](Qt::MouseButtons b, int x) { layout.splitMove(b, x); });
    QObject::connect(bar, &SplitBar::buttonUp, &book, [&layout](Qt::MouseButton b, int x) { layout.splitUp(b, x); });
}

} // namespace qm
