#include "app/commandwiring.h"

#include "app/booklayout.h"
#include "ui/dialogs.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/pane.h"
#include "app/runtaskcommand.h"
#include "app/splitbar.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "app/treecommands.h"
#include "app/viewerhooks.h"
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <functional>
#include <QMenu>
#include <QPlainTextEdit>

namespace qm {
namespace {

void on(frmBook& book, const char* name, std::function<void()> fn)
{
    QObject::connect(book.action(name), &QAction::triggered, &book, [fn = std::move(fn)] { fn(); });
}

void toggleBar(frmBook& book, const char* item, QWidget* bar)
{
    // The item's check mark has already flipped when triggered.
    bar->setVisible(book.action(item)->isChecked());
    book.layoutParts().ControlSize();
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
    const bool active = tb->isActive(index);
    switch (index) {
    case 2: docs.mnuNew_Click(); break;
    case 3: docs.mnuOpen_Click(); break;
    case 4: docs.mnuSave_Click(); break;
    case 8: active ? tree.mnuAddfile_Click() : remind("please select task"); break;
    case 9: active ? tree.mnuAddPoint_Click() : remind("please select task"); break;
    case 10: active ? book.runTask().EditTask() : remind("please import file"); break;
    case 11: active ? book.runTask().RunTask_Click() : remind("please edit task"); break;
    case 12:
        if (active)
            tree.mnuDeleteFile_Click();
        break;
    case 14: tree.mnuXCap_Click(); break;
    case 15: tree.mnuSort_Click(); break;
    case 16: viewer::OpenInDefault(book); break;
    case 17: book.action("mnuSun")->setChecked(tb->button(17)->isChecked()); break;
    case 18: viewer::ShowHtmlClicked(book, tb->button(18)->isChecked()); break;
    default: break;
    }
}

void WireCommands(frmBook& book)
{
    DocumentCommands& docs = book.documents();
    TreeCommands& tree = book.treeCommands();
    RunTaskCommand& run = book.runTask();
    BookPane& pane = book.pane();

    // File
    on(book, "mnuNew", [&docs] { docs.mnuNew_Click(); });
    on(book, "mnuOpen", [&docs] { docs.mnuOpen_Click(); });
    on(book, "mnuSave", [&docs] { docs.mnuSave_Click(); });
    on(book, "mnuSaveAs", [&docs] { docs.mnuSaveAs_Click(); });
    on(book, "mnuExit", [&book] { book.close(); });
    // Edit
    on(book, "mnuCopy", [&pane] { pane.copy(); });
    // Control, and the tree menu's items that forward to it
    for (const char* n : {"mnuAddfile", "mnuTAddFile"})
        on(book, n, [&tree] { tree.mnuAddfile_Click(); });
    for (const char* n : {"mnuEditCap", "mnuTDelete"})
        on(book, n, [&run] { run.EditTask(); });
    for (const char* n : {"RunTask", "mnuSplit8"})
        on(book, n, [&run] { run.RunTask_Click(); });
    for (const char* n : {"mnuDeleteFile", "mnuTDeleteFile"})
        on(book, n, [&tree] { tree.mnuDeleteFile_Click(); });
    for (const char* n : {"mnuAddPoint", "mnuTAddPoint"})
        on(book, n, [&tree] { tree.mnuAddPoint_Click(); });
    on(book, "mnuSort", [&tree] { tree.mnuSort_Click(); });
    on(book, "mnuMatch", [&tree] { tree.mnuMatch_Click(); });
    on(book, "mnuClearLink", [&tree] { tree.mnuClearLink_Click(); });
    for (const char* n : {"mnuExec", "mnuTExec", "mnuXExec"})
        on(book, n, [&book] { viewer::OpenInDefault(book); });
    // option
    on(book, "mnuTool", [&book] { toggleBar(book, "mnuTool", book.tbMain()); });
    on(book, "mnuStatus", [&book] { toggleBar(book, "mnuStatus", book.sbMain()); });
    for (const char* n : {"mnuFont", "mnuXFont"})
        on(book, n, [&pane] { pane.chooseFont(); });
    // txt
    on(book, "mnuWrap", [&pane] { pane.SetWrap(true); });
    on(book, "mnuWrapCancel", [&pane] { pane.SetWrap(false); });
    on(book, "mnuXCap", [&tree] { tree.mnuXCap_Click(); });

    QObject::connect(book.tbMain(), &BookToolBar::buttonClicked, &book,
                     [&book](int index) { tbMain_ButtonClick(book, index); });
    QObject::connect(book.sbMain(), &BookStatusBar::feedbackClicked, &book,
                     [&book] { viewer::Feedback(book); });

    TaskTreeView* view = book.tvMain();
    QObject::connect(view, &TaskTreeView::nodeClicked, &book, [&tree](TaskNode* n) { tree.NodeSelection(n); });
    QObject::connect(view, &TaskTreeView::mousePressed, &book,
                     [&tree](Qt::MouseButton b, TaskNode* n, const QPoint& p) { tree.mousePressed(b, n, p); });
    QObject::connect(view, &TaskTreeView::nodeDropped, &book, [&tree] { tree.dropped(); });
    QObject::connect(book.treeModel(), &TaskTreeModel::textEdited, &book,
                     [&tree](TaskNode* n, const QString& t) { tree.labelEdited(n, t); });

    QPlainTextEdit* txt = book.txtMain();
    QObject::connect(txt, &QWidget::customContextMenuRequested, &book, [&book, txt](const QPoint& pos) {
        book.action("mnuXCap")->setEnabled(txt->textCursor().hasSelection());
        book.mnuTxt()->popup(txt->mapToGlobal(pos));
    });

    SplitBar* bar = book.picSplit();
    BookLayout& layout = book.layoutParts();
    QObject::connect(bar, &SplitBar::buttonDown, &book,
                     [&layout](Qt::MouseButton b, int x) { layout.splitDown(b, x); });
    QObject::connect(bar, &SplitBar::moved, &book, [&layout](Qt::MouseButtons b, int x) { layout.splitMove(b, x); });
    QObject::connect(bar, &SplitBar::buttonUp, &book, [&layout](Qt::MouseButton b, int x) { layout.splitUp(b, x); });
}

} // namespace qm
