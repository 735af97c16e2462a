/*
 * Connects the user's actions on the tree with the workspace functions that change it. The menu
 * handlers collect what a function needs, from a dialog or the window, call it and hand its
 * CommandResult to show(), which updates the window in a fixed order. A drag spans two calls:
 * mousePressed() notes the source and dropped() uses it. NodeSelection() decides what the pane
 * shows and keeps ShownFile in step with it.
 */
#include "app/treecommands.h"

#include "app/actions.h"
#include "app/commandstates.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/pane.h"
#include "app/statusbar.h"
#include "app/viewerhooks.h"
#include "base/filetypes.h"
#include "ui/dialogs.h"
#include "viewer/ui/textpane.h"
#include "workspace/commands.h"
#include "workspace/ui/tasktreeview.h"

#include <QFileInfo>
#include <QMenu>

namespace qm {
namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

TreeCommands::TreeCommands(frmBook& book) : m_book(book) {}

// Looks the node up by its id each time, since a stored pointer would dangle if the node were
// deleted between press and drop.
TaskNode* TreeCommands::DragNode() const
{
    return m_book.tree().nodeById(m_dragNode);
}

void TreeCommands::NodeSelection(TaskNode* node)
{
    // The pointer is checked against the tree before it is dereferenced, so a node that has since
    // been removed is ignored.
    if (node == nullptr || !m_book.tree().contains(node))
        return;
    // The qualifier is needed: inside the class the plain name finds this method, not the
    // workspace function.
    const NodeSelectionView view = qm::NodeSelection(*node, m_book.ShownFile);
    m_book.pane().setCaption(qs(view.caption));
    m_book.sbMain()->setPanelText(2, qs(view.status));
    switch (view.pane) {
    // ShownFile is not touched here because the viewer sets it once the file has loaded. The cases
    // that put other content in the pane clear it, and Leave keeps both the pane and ShownFile.
    case NodeSelectionView::Pane::Show:
        m_book.viewer().loadtext(view.tag, node);
        break;
    case NodeSelectionView::Pane::CantFind:
    case NodeSelectionView::Pane::NotRegular:
        m_book.txtMain()->setPlainText(qs(view.paneText));
        m_book.ShownFile.clear();
        break;
    case NodeSelectionView::Pane::Empty:
        m_book.txtMain()->clear();
        m_book.ShownFile.clear();
        break;
    case NodeSelectionView::Pane::Leave:
        break;
    }
}

// Applies only the fields the result carries. The selection runs after caption and status, so its
// own values replace theirs, and in-place editing starts last, when the rest of the window is up
// to date.
void TreeCommands::show(const CommandResult& r)
{
    if (r.caption)
        m_book.pane().setCaption(qs(*r.caption));
    if (r.status)
        m_book.sbMain()->setPanelText(2, qs(*r.status));
    if (r.DataPath)
        m_book.options().set(&Preferences::DataPath, *r.DataPath);
    // A command may have changed what the selected node is (a task that got its first file, a
    // renamed task whose settings file is another), not only which node is selected.
    m_book.commandStates().refresh();
    if (r.runNodeSelection)
        NodeSelection(m_book.tree().selected());
    if (r.editNode != nullptr)
        m_book.tvMain()->editNode(r.editNode);
}

void TreeCommands::mousePressed(Qt::MouseButton button, TaskNode* under, const QPoint& globalPos)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    TaskNode* selected = m_book.tree().selected();
    m_book.commandStates().refresh();
    if (button == Qt::LeftButton) {
        // A press on empty ground stores 0, so that a source from an earlier press is not dragged
        // again.
        m_dragNode = under ? under->id() : 0;
        m_book.tvMain()->setDropHighlight(nullptr);
    } else {
        // The menu's items are set for the selected node before popup() displays them. The drag
        // source stays as it was.
        m_book.commandStates().applyTreeMenu(selected);
        m_book.actions().mnuTree->popup(globalPos);
    }
}

void TreeCommands::dropped()
{
    TaskTreeView* view = m_book.tvMain();
    // The highlighted node is the drop target, so it must be read before the highlight is cleared.
    // The command states are refreshed here because this path does not go through show().
    Drop(m_book.tree(), m_book.doc(), view->dropHighlight(), DragNode(),
         m_book.options().value().dragSameLevel);
    view->setDropHighlight(nullptr);
    m_book.commandStates().refresh();
}

void TreeCommands::labelEdited(TaskNode* node, const QString& text)
{
    if (node == nullptr || !m_book.tree().contains(node))
        return;
    show(FinishLabelEdit(m_book.tree(), m_book.doc(), node, text.toStdString()));
}

void TreeCommands::mnuAddfile_Click()
{
    const QStringList chosen = dialogs().openFiles(&m_book, QStringLiteral("Select File"), qs(m_book.options().value().DataPath),
                                                   QStringLiteral("Text File (*.txt);;All Files(*)"));
    if (chosen.isEmpty())
        return;
    std::vector<std::string> paths;
    paths.reserve(size_t(chosen.size()));
    for (const QString& p : chosen)
        paths.push_back(p.toStdString());
    show(ImportFiles(m_book.tree(), m_book.doc(), FileSelectionFromPaths(paths),
                     m_book.options().value().addFileInSub));
}

void TreeCommands::mnuAddPoint_Click()
{
    show(AddTask(m_book.tree(), m_book.doc()));
}

void TreeCommands::mnuDeleteFile_Click()
{
    // Stays true when no question is needed. After a No, DeleteSelected() is still called and
    // receives the answer.
    bool confirmed = true;
    if (DeleteNeedsConfirmation(m_book.tree()))
        confirmed = dialogs().message(&m_book, qs(std::string(kDeleteConfirmText)),
                                      qs(std::string(kDeleteConfirmTitle)), Dialogs::Buttons::YesNo,
                                      Dialogs::Icon::Question)
                    == Dialogs::Answer::Yes;
    show(DeleteSelected(m_book.tree(), m_book.doc(), confirmed));
}

void TreeCommands::mnuSort_Click()
{
    show(FileSort(m_book.tree()));
}

void TreeCommands::mnuMatch_Click()
{
    // Shown before the dialog opens, so this first result stands even if the user cancels.
    show(MatchFileBegin(m_book.tree(), m_book.doc()));
    const auto patterns = [](FileGroup group) { return QString::fromStdString(FileGroupPatterns(group)); };
    // One arg() call fills all three places in a single pass, so a percent sign inside a pattern
    // is not taken for a place marker.
    const QString path = dialogs().openFile(
        &m_book, QStringLiteral("\u9009\u62E9\u6587\u4EF6"), QString(),
        QStringLiteral("Text File (*.TXT;*.htm;*.html) (%1);;Archive(*.ZIP;*.EXE;*.CHM) (%2);;"
                       "Multimedia(*.MP3;*.MID;*.JPG;*.GIF;*.BMP) (%3);;\u6240\u6709\u6587\u4EF6(*.*) (*)")
            .arg(patterns(FileGroup::Text), patterns(FileGroup::Archive), patterns(FileGroup::Multimedia)));
    if (path.isEmpty())
        return;
    // False for a folder or a path that does not exist; MatchFile() receives the answer as a flag.
    const bool canShow = QFileInfo(path).isFile();
    const MatchResult r = MatchFile(m_book.tree(), m_book.doc(), path.toStdString(), canShow);
    show(r.shown);
    // The selected node is fetched only after show(), which may have run a selection of its own.
    if (r.showFile)
        if (TaskNode* n = m_book.tree().selected())
            m_book.viewer().loadtext(n->Tag(), n);
}

void TreeCommands::mnuClearLink_Click()
{
    show(CancelMatch(m_book.tree()));
}

void TreeCommands::mnuXCap_Click()
{
    // Asks the window for its own focus widget, which it remembers even while it is not the active
    // window.
    QWidget* focus = m_book.focusWidget();
    const bool paneActive = focus == m_book.txtMain();
    const QString selection = m_book.txtMain()->selectedText();
    show(SetToTitle(m_book.tree(), m_book.doc(), paneActive, selection.toStdString()));
}

} // namespace qm
