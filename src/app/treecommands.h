// The tree's side of the window: node selection, what a mouse press on the tree does (command
// states, the drag source, the tree menu), drops, in-place editing, and the task and file
// commands (Import File, Add Task, Delete, File Sort, Match File, Cancel Match, Set to Title).
// The rules are the workspace's; this part asks the user and shows their results.
#pragma once

#include <QObject>
#include <QPoint>
#include <cstdint>

namespace qm {

class frmBook;
class TaskNode;
struct CommandResult;

class TreeCommands final : public QObject {
    Q_OBJECT
public:
    explicit TreeCommands(frmBook& book);

    void NodeSelection(TaskNode* node);
    void mousePressed(Qt::MouseButton button, TaskNode* underPointer, const QPoint& globalPos);
    void dropped();
    void labelEdited(TaskNode* node, const QString& text);

    void mnuAddfile_Click();
    void mnuAddPoint_Click();
    void mnuDeleteFile_Click();
    void mnuSort_Click();
    void mnuMatch_Click();
    void mnuClearLink_Click();
    void mnuXCap_Click();

    // The node under the pointer at the last left-button press (the drag source), or null.
    TaskNode* DragNode() const;

private:
    void show(const CommandResult& result);

    frmBook& m_book;
    std::uint64_t m_dragNode = 0;
};

} // namespace qm
