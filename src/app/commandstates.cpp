/*
 * Turns the rules for a tree node into enabled menu items and toolbar pictures, and lays the state
 * of a run over them. refresh takes the tree's selected node and hands it to applyFor, which asks
 * CommandStatesFor what the node allows and withdraws what a run must not disturb. applyTreeMenu
 * does the same for the tree's own menu. applyRunning switches the parts that depend on the run
 * alone and then calls refresh for the rest. Nothing is cached here, so a caller changes the
 * selection or the run first and calls these methods afterwards.
 */
#include "app/commandstates.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/runtaskcommand.h"
#include "app/toolbar.h"
#include "app/viewerhooks.h"
#include "workspace/ui/tasktreeview.h"
#include "workspace/edittask.h"
#include "workspace/commands.h"

#include <QAction>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qm {

void BookCommandStates::applyStartup()
{
    refresh();
}

// This overrides two tree-menu items only until the next applyTreeMenu, which computes both again
// from the node it is given.
void BookCommandStates::applyStartupTreeMenu()
{
    setOffered(m_book.actions().mnuTAddFile, false);
    setOffered(m_book.actions().mnuTAddPoint, false);
}

void BookCommandStates::refresh()
{
    applyFor(m_book.tree().selected());
}

void BookCommandStates::applyFor(const TaskNode* node)
{
    const CommandStates s = CommandStatesFor(node, runnable(node));
    const bool running = m_book.runTask().running();
    const BookActions& a = m_book.actions();
    for (const auto& [action, item] : std::initializer_list<std::pair<QAction*, CommandItem>>{
             {a.mnuAddfile, CommandItem::mnuAddfile},
             {a.mnuAddPoint, CommandItem::mnuAddPoint},
             {a.mnuDeleteFile, CommandItem::mnuDeleteFile},
             {a.mnuSort, CommandItem::mnuSort},
             {a.mnuExec, CommandItem::mnuExec},
             {a.mnuMatch, CommandItem::mnuMatch},
             {a.mnuClearLink, CommandItem::mnuClearLink},
             {a.mnuEditCap, CommandItem::mnuEditCap},
             {a.RunTask, CommandItem::RunTask}})
        // Open In Default only reads.
        setOffered(action, s[item] && (!running || item == CommandItem::mnuExec));
    // Preview Task goes with Run Task: the same rule, and neither while either goes on.
    setOffered(a.PreviewTask, s[CommandItem::RunTask] && !running);
    // Past runs belong to the task as a whole, so a selected file does not offer them, and neither
    // does an empty selection.
    setOffered(a.mnuRuns, hasTask(node) && !running);

    BookToolBar* tb = m_book.tbMain();
    const CommandItem buttons[] = {CommandItem::Button8, CommandItem::Button9, CommandItem::Button10,
                                   CommandItem::Button11, CommandItem::Button12};
    // The array starts at button 8, so button 10 reads buttons[2], which is Button10. The run is
    // left out of the picture on purpose: applyRunning disables the buttons themselves.
    for (int b = 8; b <= 12; ++b)
        tb->setButtonImage(b, ToolbarImage(b, s[buttons[b - 8]]));
}

void BookCommandStates::applyTreeMenu(const TaskNode* node)
{
    // Unlike applyFor, the loop below does not look at the run; only the preview and the runs
    // items after it do. Preview has no rule of its own and borrows that of mnuSplit8, the tree
    // menu's Run Task.
    const CommandStates s = CommandStatesFor(node, runnable(node));
    const BookActions& a = m_book.actions();
    for (const auto& [action, item] : std::initializer_list<std::pair<QAction*, CommandItem>>{
             {a.mnuTAddFile, CommandItem::mnuTAddFile},
             {a.mnuTAddPoint, CommandItem::mnuTAddPoint},
             {a.mnuTExec, CommandItem::mnuTExec},
             {a.mnuTDeleteFile, CommandItem::mnuTDeleteFile},
             {a.mnuTDelete, CommandItem::mnuTDelete},
             {a.mnuSplit8, CommandItem::mnuSplit8}})
        setOffered(action, s[item]);
    const bool running = m_book.runTask().running();
    setOffered(a.mnuTPreview, s[CommandItem::mnuSplit8] && !running);
    setOffered(a.mnuTRuns, hasTask(node) && !running);
}

bool BookCommandStates::hasTask(const TaskNode* node)
{
    // Null is ruled out first because the second test only asks for "not a file", which no node at
    // all could pass too.
    return node != nullptr && CategoryOf(node) != NodeCategory::Child;
}

void BookCommandStates::applyRunning()
{
    // The run's state is read here and not passed in, so this must be called after the run has
    // begun or ended, once at each change.
    const bool running = m_book.runTask().running();
    const BookActions& a = m_book.actions();
    m_book.tvMain()->setEnabled(!running);
    std::vector<QAction*> items{a.mnuNew, a.mnuOpen, a.mnuSave, a.mnuSaveAs, a.mnuLineEndsAuto,
                                a.mnuLineEndsCrLf, a.mnuLineEndsLf};
    items.insert(items.end(), a.mnuJobsItems.begin(), a.mnuJobsItems.end());
    for (QAction* item : items)
        item->setEnabled(!running);
    // Buttons 8 to 12 keep the picture their rule gives; the run takes away the click.
    for (const int b : {2, 3, 4, 8, 9, 10, 11, 12, 14, 15})
        m_book.tbMain()->button(b)->setEnabled(!running);
    // The recent-file items are not simply enabled again after a run; ShowRecentFiles sets them up
    // from the list.
    if (running) {
        for (QAction* recent : a.mLastFile)
            recent->setEnabled(false);
    } else {
        m_book.viewer().ShowRecentFiles();
    }
    // The tree menu needs no more: it opens on the tree, which is disabled.
    refresh();
}

// The order of the two tests matters: the node is dereferenced only after its category has
// matched, which keeps a null node away from HasCompleteSettings.
bool BookCommandStates::runnable(const TaskNode* node) const
{
    // Only a task with files can run, so only then is its settings file read.
    return CategoryOf(node) == NodeCategory::TopLevelWithFiles
        && HasCompleteSettings(*node, m_book.runTask().dataFolder());
}

} // namespace qm
