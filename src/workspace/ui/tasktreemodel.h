// The Qt item model over the core TaskTree: maps indexes to nodes and turns the tree's change
// notices into the matching begin/end calls. It holds no copy of the tree.
#pragma once

#include "workspace/tasktree.h"

#include <QAbstractItemModel>

namespace qm {

class TaskTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr const char* kNodeMimeType = "application/x-quillmere-node";

    explicit TaskTreeModel(TaskTree& tree, QObject* parent = nullptr);
    ~TaskTreeModel() override;

    TaskTree& tree() const { return m_tree; }
    TaskNode* node(const QModelIndex& index) const;
    // True between a change's before and after notice: what a view does then (moving its
    // current index off removed rows, say) must not be taken for the user's doing.
    bool isChanging() const { return m_changing > 0; }
    QModelIndex indexOf(const TaskNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An in-place edit: the new text is reported through textEdited; the window applies it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Drops are carried out by the window through the tree's own rules, never by the model.
    bool dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) override
    {
        return false;
    }

    // The node id carried by a drag, 0 when the data holds none.
    static std::uint64_t nodeIdFrom(const QMimeData* data);

signals:
    void textEdited(qm::TaskNode* node, const QString& text);
    void treeSelectionChanged(qm::TaskNode* node);
    void treeExpansionChanged(qm::TaskNode* node);
    void treeScrollRequested(qm::TaskNode* node);

private:
    // Forwards the tree's notices to the model without mixing their names into its interface.
    class Bridge final : public TaskTreeObserver {
    public:
        explicit Bridge(TaskTreeModel& m) : m(m) {}
        void beforeInsert(TaskNode* p, int r) override { m.beforeInsert(p, r); }
        void afterInsert(TaskNode* p, int r) override { m.afterInsert(p, r); }
        void beforeRemove(TaskNode* p, int r) override { m.beforeRemove(p, r); }
        void afterRemove(TaskNode* p, int r) override { m.afterRemove(p, r); }
        void beforeMove(TaskNode* sp, int sr, TaskNode* dp, int dr) override { m.beforeMove(sp, sr, dp, dr); }
        void afterMove(TaskNode* sp, int sr, TaskNode* dp, int dr) override { m.afterMove(sp, sr, dp, dr); }
        void dataChanged(TaskNode* n) override { m.nodeChanged(n); }
        void beforeSort(TaskNode* p) override { m.beforeSort(p); }
        void afterSort(TaskNode* p) override { m.afterSort(p); }
        void beforeReset() override { m.beforeReset(); }
        void afterReset() override { m.afterReset(); }
        void selectionChanged(TaskNode* n) override { m.selectionChanged(n); }
        void expansionChanged(TaskNode* n) override { emit m.treeExpansionChanged(n); }
        void scrollToRequested(TaskNode* n) override { emit m.treeScrollRequested(n); }

    private:
        TaskTreeModel& m;
    };

    void beforeInsert(TaskNode* parent, int row);
    void afterInsert(TaskNode* parent, int row);
    void beforeRemove(TaskNode* parent, int row);
    void afterRemove(TaskNode* parent, int row);
    void beforeMove(TaskNode* srcParent, int srcRow, TaskNode* dstParent, int dstRow);
    void afterMove(TaskNode* srcParent, int srcRow, TaskNode* dstParent, int dstRow);
    void nodeChanged(TaskNode* node);
    void beforeSort(TaskNode* parent);
    void afterSort(TaskNode* parent);
    void beforeReset();
    void afterReset();
    void selectionChanged(TaskNode* node);

    TaskTree& m_tree;
    Bridge m_bridge{*this};
    std::uint64_t m_shownSelected = 0;   // the node last drawn with its selected image
    int m_changing = 0;                  // depth of the change notices under way
};

} // namespace qm
