// Connects every command of the window (menu items, toolbar buttons, the tree's and the pane's
// events) to the part that carries it out, and applies the toolbar's image rule.
#pragma once

namespace qm {

class frmBook;

void WireCommands(frmBook& book);

// A click on toolbar button `index` (1..18). Buttons 8 to 12 run their command only while they
// show their active picture; otherwise 8 to 11 remind the user what is missing.
void tbMain_ButtonClick(frmBook& book, int index);

} // namespace qm
