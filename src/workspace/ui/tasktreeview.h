// The tree view tvMain over the TaskTreeModel. It keeps the view's selection and expansion in
// step with the core tree, reports mouse presses with the node under the pointer, drags a node
// with the tree as source and shows the drop highlight, and leaves every decision to the window.
#pragma once

#include "workspace/tasktree.h"

#include <QTreeView>

namespace qm {

class TaskTreeModel;

class TaskTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit TaskTreeView(TaskTreeModel* model, QWidget* parent = nullptr);

    TaskTreeModel* treeModel() const { return m_model; }
    TaskNode* nodeAt(const QPoint& viewportPos) const;

    // The drop highlight: the node something is dragged over, or none.
    TaskNode* dropHighlight() const;
    void setDropHighlight(TaskNode* node);

    // Starts in-place editing of the node's text.
    void editNode(TaskNode* node);
    bool isEditing() const { return state() == EditingState; }
    // Ends an open in-place edit as Enter would: the typed text is handed to the model (which
    // reports it through textEdited) and the editor closes. Nothing happens when none is open.
    void commitEdit();
    using QTreeView::edit;

signals:
    // A mouse button went down over the tree; `underPointer` is null over empty space. Emitted
    // after the view has selected the node under the pointer.
    void mousePressed(Qt::MouseButton button, qm::TaskNode* underPointer, const QPoint& globalPos);
    // The user picked a node (click, or moving the current node with the keyboard).
    void nodeClicked(qm::TaskNode* node);
    // A dragged node was dropped on the tree.
    void nodeDropped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    int sizeHintForColumn(int column) const override;

private:
    void followTreeSelection(TaskNode* node);

    TaskTreeModel* m_model;
    std::uint64_t m_dropHighlight = 0;
    QPersistentModelIndex m_editing;  // the row whose in-place editor was opened last
    bool m_syncing = false;
};

} // namespace qm
