#include "app/commandstates.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/runtaskcommand.h"
#include "app/toolbar.h"
#include "workspace/edittask.h"
#include "workspace/commands.h"

#include <QAction>
#include <initializer_list>
#include <utility>

namespace qm {

void BookCommandStates::applyStartup()
{
    refresh();
}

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
        setOffered(action, s[item]);

    BookToolBar* tb = m_book.tbMain();
    const CommandItem buttons[] = {CommandItem::Button8, CommandItem::Button9, CommandItem::Button10,
                                   CommandItem::Button11, CommandItem::Button12};
    for (int b = 8; b <= 12; ++b)
        tb->setButtonImage(b, ToolbarImage(b, s[buttons[b - 8]]));
}

void BookCommandStates::applyTreeMenu(const TaskNode* node)
{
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
}

bool BookCommandStates::runnable(const TaskNode* node) const
{
    // Only a task with files can run, so only then is its settings file read.
    return CategoryOf(node) == NodeCategory::TopLevelWithFiles
        && HasCompleteSettings(*node, m_book.runTask().dataFolder());
}

} // namespace qm
