// Stand-in until the task editor is built: Edit Task does its file work alone.
#include "app/taskeditorhook.h"

namespace qm {

void ShowTaskEditor(frmBook&, const std::string&) {}

} // namespace qm
