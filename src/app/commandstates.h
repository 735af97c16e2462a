// The one place where the window's command states are set: the Control-menu items, the toolbar
// pictures of buttons 8 to 12 and the tree-menu items. They follow the selected node: they are
// recomputed whenever the selection changes, however it changed (a click, the arrow keys, a
// command that selects), after every tree command and after the task editor closes.
#pragma once

namespace qm {

class frmBook;
class TaskNode;

class BookCommandStates {
public:
    explicit BookCommandStates(frmBook& book) : m_book(book) {}

    // Start-up: the states of the selected first task (the task commands that need a task with
    // files or a file withdrawn, Edit Task and Run Task showing their inactive pictures).
    void applyStartup();
    // After start-up has loaded the document: Import File and Add New Task of the tree menu wait
    // for the first right-button press.
    void applyStartupTreeMenu();

    // The Control menu and the toolbar for the selected node.
    void refresh();
    // The same for `node` (null: no node at all).
    void applyFor(const TaskNode* node);
    // A right-button press also sets the tree menu.
    void applyTreeMenu(const TaskNode* node);

private:
    // Run Task is offered for a task with files whose settings file is complete.
    bool runnable(const TaskNode* node) const;

    frmBook& m_book;
};

} // namespace qm
