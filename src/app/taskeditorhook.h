// Where the task editor plugs into Edit Task. By the time it is called the task's file list is
// written and its settings file emptied; the editor shows itself modally for the settings stem
// (the settings path without ".ttp") and returns when it closes. It reports the saved pages to
// the window with frmBook::setTaskPagesSaved.
#pragma once

#include <string>

namespace qm {

class frmBook;

void ShowTaskEditor(frmBook& book, const std::string& settingsStem);

} // namespace qm
