// Edit Task's editor: the window's task editor, loaded when first needed and kept hidden after
// a Cancel; it clears and sets the window's TaskPagesSaved and switches the Run Task commands.
#include "app/taskeditorhook.h"

#include "app/commandstates.h"
#include "app/frmbook.h"
#include "taskdef/ui/taskedit.h"

namespace qm {

void ShowTaskEditor(frmBook& book, const std::string& settingsStem)
{
    const TaskEditWindow hooks{
        [&book](bool saved) { book.setTaskPagesSaved(saved); },
        [&book](bool available) { book.commandStates().setRunTaskAvailable(available); },
    };
    ShowTaskEdit(BringUpTaskEdit(&book, hooks), settingsStem);
}

} // namespace qm
