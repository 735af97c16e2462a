/*
 * Keeps a QTreeView and the core TaskTree in step in both directions. The tree's notices arrive as
 * model signals and are applied to the view while m_syncing is set, so the view's own reactions
 * are not written back as if the user had made them. The user's changes travel the other way,
 * through currentChanged, expanded, collapsed and mousePressEvent into the tree. A drag moves no
 * rows here: the node under the pointer is kept as the drop highlight, and nodeDropped is emitted
 * while that highlight still stands, so the receiver can read the target from it.
 */
#include "workspace/ui/tasktreeview.h"

#include "workspace/ui/tasktreemodel.h"

#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace qm {

TaskTreeView::TaskTreeView(TaskTreeModel* model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    setObjectName(QStringLiteral("tvMain"));
    setModel(model);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(16, 16));
    setAnimated(false);
    // Long names scroll sideways instead of being cut, as the tree's labels are the files' names.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setExpandsOnDoubleClick(true);

    TaskTree& tree = model->tree();
    connect(model, &TaskTreeModel::treeSelectionChanged, this,
            [this](TaskNode* n) { followTreeSelection(n); });
    // The comparison with the view's state ends the round trip: when the user opened the node, the
    // view already agrees with the tree and nothing is left to set.
    connect(model, &TaskTreeModel::treeExpansionChanged, this, [this](TaskNode* n) {
        const QModelIndex i = m_model->indexOf(n);
        if (i.isValid() && isExpanded(i) != n->isExpanded()) {
            m_syncing = true;
            setExpanded(i, n->isExpanded());
            m_syncing = false;
        }
    });
    connect(model, &TaskTreeModel::treeScrollRequested, this,
            [this](TaskNode* n) { scrollTo(m_model->indexOf(n)); });
    connect(this, &QTreeView::expanded, this, [this, &tree](const QModelIndex& i) {
        if (!m_syncing)
            if (TaskNode* n = m_model->node(i))
                tree.setExpanded(n, true);
    });
    connect(this, &QTreeView::collapsed, this, [this, &tree](const QModelIndex& i) {
        if (!m_syncing)
            if (TaskNode* n = m_model->node(i))
                tree.setExpanded(n, false);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (TaskNode* n = m_model->node(i))
            emit nodeClicked(n);
    });
    // A selection made in the tree before these connections existed sent no signal here, so it is
    // fetched once.
    followTreeSelection(tree.selected());
}

TaskNode* TaskTreeView::nodeAt(const QPoint& viewportPos) const
{
    return m_model->node(indexAt(viewportPos));
}

TaskNode* TaskTreeView::dropHighlight() const
{
    return m_model->tree().nodeById(m_dropHighlight);
}

// The highlight is kept as an id and looked up again in dropHighlight(), so no node pointer is
// held between events. Id 0 stands for none, and an unchanged id skips the repaint, as drag moves
// come in quick succession.
void TaskTreeView::setDropHighlight(TaskNode* node)
{
    const std::uint64_t id = node ? node->id() : 0;
    if (id == m_dropHighlight)
        return;
    m_dropHighlight = id;
    viewport()->update();
}

void TaskTreeView::editNode(TaskNode* node)
{
    const QModelIndex i = m_model->indexOf(node);
    if (!i.isValid())
        return;
    scrollTo(i);
    edit(i);
}

// Remembers the row whose editor really opened, since commitEdit() needs an index to find the
// editor widget.
bool TaskTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool opened = QTreeView::edit(index, trigger, event);
    if (opened)
        m_editing = index;
    return opened;
}

void TaskTreeView::commitEdit()
{
    if (state() != EditingState || !m_editing.isValid())
        return;
    QWidget* editor = indexWidget(m_editing);
    if (editor == nullptr)
        return;
    // The text must be handed over before the editor closes, because closing drops it. NoHint
    // keeps the view from opening an editor on a neighbouring row.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Shows the tree's selection in the view. An invalid index, as for no node, clears the view's
// selection and current row.
void TaskTreeView::followTreeSelection(TaskNode* node)
{
    const QModelIndex i = m_model->indexOf(node);
    m_syncing = true;
    if (i.isValid())
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
    m_syncing = false;
}

void TaskTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    // Skips moves that followTreeSelection made and moves Qt makes while rows change; passing
    // these on would let the view overrule the tree's own choice of selection.
    if (m_syncing || m_model->isChanging())
        return;
    TaskNode* n = m_model->node(current);
    if (n == nullptr)
        return;
    m_model->tree().select(n);
    // A mouse click reports itself through clicked(); keyboard moves report here.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        emit nodeClicked(n);
}

void TaskTreeView::updateGeometries()
{
    // The one column is never narrower than the view, so a selected row is highlighted across
    // the tree and an in-place editor has room; longer names still widen it and scroll sideways.
    const int width = viewport()->width();
    // Setting the size only when it differs keeps the header from starting another round of
    // geometry updates each time.
    if (width > 0 && header()->minimumSectionSize() != width)
        header()->setMinimumSectionSize(width);
    QTreeView::updateGeometries();
}

int TaskTreeView::sizeHintForColumn(int column) const
{
    // A little room after the longest name, so its last letter is never cut by the view's edge.
    const int hint = QTreeView::sizeHintForColumn(column);
    // A hint of 120 with an average letter of 7 pixels gives 127; zero or a negative hint is
    // passed on unchanged.
    return hint > 0 ? hint + fontMetrics().averageCharWidth() : hint;
}

void TaskTreeView::mousePressEvent(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        event->accept(); // other buttons change nothing
        return;
    }
    // The node is taken before the base handler runs, since that may scroll or run slots that
    // change the tree; contains() then confirms it is still there. A right press skips the base
    // handler, so select() is what moves the selection for it.
    TaskNode* under = nodeAt(event->position().toPoint());
    if (button == Qt::LeftButton)
        QTreeView::mousePressEvent(event);
    if (under != nullptr && m_model->tree().contains(under))
        m_model->tree().select(under);
    emit mousePressed(button, under, event->globalPosition().toPoint());
}

void TaskTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex i = currentIndex();
    QMimeData* data = m_model->mimeData({i});
    if (data == nullptr)
        return;
    // The view is given as the drag's source, which is what the source() tests in the drag and
    // drop handlers compare with.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QIcon icon = i.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(iconSize()));
    // The drop rearranges the core tree itself; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void TaskTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && TaskTreeModel::nodeIdFrom(event->mimeData()) != 0) {
        setDropHighlight(nodeAt(event->position().toPoint()));
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TaskTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event); // scrolls near the edges
    setDropHighlight(nodeAt(event->position().toPoint()));
    // The base handler above decides acceptance by its own rules, so the action and the acceptance
    // are set again after it.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TaskTreeView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTreeView::dragLeaveEvent(event);
    setDropHighlight(nullptr);
}

void TaskTreeView::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The highlight is brought up to the drop point before nodeDropped is emitted. QTreeView's own
    // dropEvent is not called, so auto-scroll and the dragging state are ended by hand below.
    setDropHighlight(nodeAt(event->position().toPoint()));
    event->setDropAction(Qt::CopyAction); // so no view removes the dragged rows itself
    event->accept();
    emit nodeDropped();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

void TaskTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    // Paints the drop target as if selected, on a copy of the style option, leaving the real
    // selection alone.
    if (m_dropHighlight != 0 && m_model->node(index)
        && m_model->node(index)->id() == m_dropHighlight) {
        QStyleOptionViewItem highlighted(option);
        highlighted.state |= QStyle::State_Selected | QStyle::State_Active;
        QTreeView::drawRow(painter, highlighted, index);
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

} // namespace qm
