// Edit Task's editor: a fresh editor for every Edit Task, showing the task's saved settings.
#include "app/taskeditorhook.h"

#include "app/commandstates.h"
#include "app/frmbook.h"
#include "taskdef/ui/taskedit.h"

namespace qm {

void ShowTaskEditor(frmBook& book, const std::string& settingsStem, const std::optional<TaskSettings>& saved)
{
    const TaskEditWindow hooks{[&book] { book.commandStates().refresh(); }};
    TaskEdit* editor = BringUpTaskEdit(&book, hooks);
    if (saved)
        editor->showSettings(*saved);
    ShowTaskEdit(editor, settingsStem);
    book.commandStates().refresh();
}

} // namespace qm
