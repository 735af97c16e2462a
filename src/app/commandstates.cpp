#include "app/commandstates.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/toolbar.h"
#include "workspace/commands.h"

#include <QAction>
#include <initializer_list>
#include <utility>

namespace qm {

void BookCommandStates::applyStartup()
{
    for (const char* n : {"mnuEditCap", "RunTask", "mnuSort", "mnuExec", "mnuMatch", "mnuClearLink"})
        setOffered(m_book.action(n), false);
    BookToolBar* tb = m_book.tbMain();
    tb->setButtonImage(10, ToolbarImage(10, false));
    tb->setButtonImage(11, ToolbarImage(11, false));
    tb->button(17)->setChecked(true);
}

void BookCommandStates::applyStartupTreeMenu()
{
    setOffered(m_book.action("mnuTAddFile"), false);
    setOffered(m_book.action("mnuTAddPoint"), false);
}

void BookCommandStates::applyForPress(const TaskNode* node)
{
    const CommandStates s = CommandStatesFor(node, m_book.TaskPagesSaved());
    for (const auto& [name, item] : std::initializer_list<std::pair<const char*, CommandItem>>{
             {"mnuAddfile", CommandItem::mnuAddfile},
             {"mnuAddPoint", CommandItem::mnuAddPoint},
             {"mnuDeleteFile", CommandItem::mnuDeleteFile},
             {"mnuSort", CommandItem::mnuSort},
             {"mnuExec", CommandItem::mnuExec},
             {"mnuMatch", CommandItem::mnuMatch},
             {"mnuClearLink", CommandItem::mnuClearLink},
             {"mnuEditCap", CommandItem::mnuEditCap},
             {"RunTask", CommandItem::RunTask}})
        setOffered(m_book.action(name), s[item]);

    BookToolBar* tb = m_book.tbMain();
    const CommandItem buttons[] = {CommandItem::Button8, CommandItem::Button9, CommandItem::Button10,
                                   CommandItem::Button11, CommandItem::Button12};
    for (int b = 8; b <= 12; ++b)
        tb->setButtonImage(b, ToolbarImage(b, s[buttons[b - 8]]));
}

void BookCommandStates::applyTreeMenu(const TaskNode* node)
{
    const CommandStates s = CommandStatesFor(node, m_book.TaskPagesSaved());
    for (const auto& [name, item] : std::initializer_list<std::pair<const char*, CommandItem>>{
             {"mnuTAddFile", CommandItem::mnuTAddFile},
             {"mnuTAddPoint", CommandItem::mnuTAddPoint},
             {"mnuTExec", CommandItem::mnuTExec},
             {"mnuTDeleteFile", CommandItem::mnuTDeleteFile},
             {"mnuTDelete", CommandItem::mnuTDelete},
             {"mnuSplit8", CommandItem::mnuSplit8}})
        setOffered(m_book.action(name), s[item]);
}

void BookCommandStates::setRunTaskAvailable(bool available)
{
    setOffered(m_book.action("RunTask"), available);
    setOffered(m_book.action("mnuSplit8"), available);
    m_book.tbMain()->setButtonImage(11, ToolbarImage(11, available));
}

} // namespace qm
