// The one place where the window's command states are set: the Control-menu items, the toolbar
// pictures of buttons 8 to 12 and the tree-menu items. They follow the selected node: they are
// recomputed whenever the selection changes, however it changed (a click, the arrow keys, a
// command that selects), after every tree command and after the task editor closes. While a
// run goes on, every command that would change what it reads or writes is unavailable.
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
    // A run began or ended: the tree, the document commands, the options a run reads and the
    // task commands are withdrawn while it goes on and come back by the rules when it ends.
    void applyRunning();

private:
    // Run Task is offered for a task with files whose settings file is complete.
    bool runnable(const TaskNode* node) const;
    // A task is selected (not one of its files): the commands on the task as a whole.
    static bool hasTask(const TaskNode* node);

    frmBook& m_book;
};

} // namespace qm
