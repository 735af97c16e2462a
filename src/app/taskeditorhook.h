// Where the task editor plugs into Edit Task. By the time it is called the task's file list is
// written and its settings file exists; the editor shows the task's saved settings (when the file
// holds complete ones) modally for the settings stem (the settings path without ".ttp") and
// returns when it closes. The window's command states follow what the file holds afterwards.
#pragma once

#include "taskdef/tasksettings.h"

#include <optional>
#include <string>

namespace qm {

class frmBook;

void ShowTaskEditor(frmBook& book, const std::string& settingsStem, const std::optional<TaskSettings>& saved);

} // namespace qm
