/*
 * Shows a TaskTree to Qt views as a one-column item model whose indexes carry the node pointers,
 * so no second copy of the tree exists. Changes of the tree are wrapped in Qt's begin and end
 * calls, with m_changing raised in between. In the other direction, an edit in the view is only
 * announced by a signal, and a drag carries a node's id.
 */
#include "workspace/ui/tasktreemodel.h"

#include "ui/images.h"

#include <QMimeData>

namespace qm {

TaskTreeModel::TaskTreeModel(TaskTree& tree, QObject* parent) : QAbstractItemModel(parent), m_tree(tree)
{
    m_tree.addObserver(&m_bridge);
}

TaskTreeModel::~TaskTreeModel()
{
    // The tree holds a plain pointer to the bridge and would go on calling it after the model is
    // gone. The tree must therefore outlive the model.
    m_tree.removeObserver(&m_bridge);
}

TaskNode* TaskTreeModel::node(const QModelIndex& index) const
{
    // An index of another model carries a foreign pointer, so it is turned away. Null also stands
    // for the invisible root, which the tree reads as its top-level list.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TaskNode*>(index.internalPointer());
}

QModelIndex TaskTreeModel::indexOf(const TaskNode* n) const
{
    if (n == nullptr)
        return {};
    return createIndex(n->row(), 0, const_cast<TaskNode*>(n));
}

QModelIndex TaskTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return {};
    TaskNode* p = node(parent);
    if (row >= m_tree.childCount(p))
        return {};
    return createIndex(row, 0, m_tree.child(p, row));
}

QModelIndex TaskTreeModel::parent(const QModelIndex& child) const
{
    TaskNode* n = node(child);
    return n ? indexOf(n->parent()) : QModelIndex();
}

int TaskTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return m_tree.childCount(node(parent));
}

int TaskTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool TaskTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant TaskTreeModel::data(const QModelIndex& index, int role) const
{
    const TaskNode* n = node(index);
    if (n == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(n->Text());
    case Qt::DecorationRole: {
        // A node without a selected image of its own keeps its image while selected.
        const bool selected = m_tree.selected() == n;
        const int image = selected && n->SelectedImage() != 0 ? n->SelectedImage() : n->Image();
        // Image 0 has two meanings: a node without a link gets the blank picture, one with a link
        // the picture for unlisted files.
        if (image == 0)
            return n->Tag().empty() ? blankTreeImage() : unlistedFileImage();
        return treeImage(image);
    }
    case Qt::ToolTipRole: {
        const std::string path = LinkPath(*n);
        if (path.empty())
            return {};
        return QString::fromStdString(path);
    }
    default:
        return {};
    }
}

bool TaskTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TaskNode* n = node(index);
    if (n == nullptr || role != Qt::EditRole)
        return false;
    // The tree is left unchanged here; the view shows a new text only once the tree itself reports
    // it.
    emit textEdited(n, value.toString());
    return true;
}

Qt::ItemFlags TaskTreeModel::flags(const QModelIndex& index) const
{
    // The invalid index is the empty area of the view, which accepts drops but nothing else.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled;
}

QStringList TaskTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(kNodeMimeType)};
}

QMimeData* TaskTreeModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    const TaskNode* n = node(indexes.first());
    if (n == nullptr)
        return nullptr;
    auto* data = new QMimeData;
    // Only the first index is carried, as decimal text: id 42 becomes "42". An id can be looked up
    // again even if its node was removed during the drag.
    data->setData(QString::fromLatin1(kNodeMimeType), QByteArray::number(qulonglong(n->id())));
    return data;
}

std::uint64_t TaskTreeModel::nodeIdFrom(const QMimeData* data)
{
    // 0 means no node, as ids start at 1. toULongLong also gives 0 for data that is not a number.
    if (data == nullptr || !data->hasFormat(QString::fromLatin1(kNodeMimeType)))
        return 0;
    return data->data(QString::fromLatin1(kNodeMimeType)).toULongLong();
}

void TaskTreeModel::beforeInsert(TaskNode* parent, int row)
{
    // Raised before Qt is told and lowered after the end call, so code run by Qt's signals in
    // between finds it above zero.
    ++m_changing;
    beginInsertRows(indexOf(parent), row, row);
}

void TaskTreeModel::afterInsert(TaskNode*, int)
{
    endInsertRows();
    --m_changing;
}

void TaskTreeModel::beforeRemove(TaskNode* parent, int row)
{
    ++m_changing;
    beginRemoveRows(indexOf(parent), row, row);
}

void TaskTreeModel::afterRemove(TaskNode*, int)
{
    endRemoveRows();
    --m_changing;
}

void TaskTreeModel::beforeMove(TaskNode* srcParent, int srcRow, TaskNode* dstParent, int dstRow)
{
    ++m_changing;
    // Qt refuses a move that changes nothing or leads into the row's own subtree. moveToLastChild
    // returns before notifying in both cases.
    beginMoveRows(indexOf(srcParent), srcRow, srcRow, indexOf(dstParent), dstRow);
}

void TaskTreeModel::afterMove(TaskNode*, int, TaskNode*, int)
{
    endMoveRows();
    --m_changing;
}

void TaskTreeModel::nodeChanged(TaskNode* n)
{
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i);
}

void TaskTreeModel::beforeSort(TaskNode* parent)
{
    ++m_changing;
    QList<QPersistentModelIndex> parents;
    // For the top level the list stays empty, which Qt takes as a change of the whole model.
    if (parent != nullptr)
        parents.append(QPersistentModelIndex(indexOf(parent)));
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void TaskTreeModel::afterSort(TaskNode* parent)
{
    // Every index points at its node; only the rows changed.
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& old : persistent) {
        TaskNode* n = node(old);
        // `old` still has its row from before the sort, while the node has the new one. Indexes
        // elsewhere in the tree have equal rows and are skipped.
        if (n != nullptr && n->row() != old.row())
            changePersistentIndex(old, createIndex(n->row(), 0, n));
    }
    QList<QPersistentModelIndex> parents;
    if (parent != nullptr)
        parents.append(QPersistentModelIndex(indexOf(parent)));
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
    --m_changing;
}

void TaskTreeModel::beforeReset()
{
    ++m_changing;
    beginResetModel();
}

void TaskTreeModel::afterReset()
{
    endResetModel();
    --m_changing;
    // Selection and expansion notices were held back during the reset, so both are announced again
    // here, parents before their children.
    m_shownSelected = m_tree.selected() ? m_tree.selected()->id() : 0;
    emit treeSelectionChanged(m_tree.selected());
    for (TaskNode* n : m_tree.nodesInDisplayOrder())
        if (n->isExpanded())
            emit treeExpansionChanged(n);
}

void TaskTreeModel::selectionChanged(TaskNode* n)
{
    // The selected node may show another picture; redraw the old and the new one.
    if (TaskNode* old = m_tree.nodeById(m_shownSelected))
        nodeChanged(old);
    // Kept as an id because remove() frees the old node before this notice; nodeById then gives
    // null and the redraw is skipped.
    m_shownSelected = n ? n->id() : 0;
    if (n != nullptr)
        nodeChanged(n);
    emit treeSelectionChanged(n);
}

} // namespace qm
