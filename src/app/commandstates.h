// The one place where the window's command states are set: the Control-menu items, the toolbar
// pictures of buttons 8 to 12 and the tree-menu items, for the selected node on a mouse press,
// at start-up, and for the Run Task commands when the editor saves or opens.
#pragma once

namespace qm {

class frmBook;
class TaskNode;

class BookCommandStates {
public:
    explicit BookCommandStates(frmBook& book) : m_book(book) {}

    // Start-up: the task commands that need a task with files or a file are withdrawn, Edit Task
    // and Run Task show their inactive pictures, Strict Drag is pressed.
    void applyStartup();
    // After start-up has loaded the document: Import File and Add New Task of the tree menu wait
    // for the first right-button press.
    void applyStartupTreeMenu();

    // A press on the tree: the Control menu and the toolbar for `node` (null: no node at all).
    void applyForPress(const TaskNode* node);
    // A right-button press also sets the tree menu.
    void applyTreeMenu(const TaskNode* node);

    // The three Run Task commands: menu, tree menu, toolbar button 11.
    void setRunTaskAvailable(bool available);

private:
    frmBook& m_book;
};

} // namespace qm
