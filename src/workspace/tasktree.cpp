/*
 * Keeps the document in two structures: child lists that own the nodes, hanging from a hidden
 * root, and a flat collection of plain pointers in the order of adding. A structural change tells
 * the observers, edits the child list, renumbers the rows behind the change and tells the
 * observers again. Adding and removing also update the collection, while moving and sorting leave
 * it alone. Inside a reset the single notices are held back, and one pair around the whole batch
 * replaces them.
 */
#include "workspace/tasktree.h"

#include "base/ascii.h"

#include <algorithm>

namespace qm {

// --- TaskNode ------------------------------------------------------------------------------

TaskNode* TaskNode::child(int row) const
{
    if (row < 0 || row >= childCount())
        return nullptr;
    return m_children[static_cast<std::size_t>(row)].get();
}

TaskNode* TaskNode::nextSibling() const
{
    // Going through m_holder rather than m_parent lets top-level nodes, whose parent is null, find
    // their siblings in the hidden root. child() turns a row past either end into null.
    return m_holder ? m_holder->child(m_row + 1) : nullptr;
}

TaskNode* TaskNode::previousSibling() const
{
    return m_holder ? m_holder->child(m_row - 1) : nullptr;
}

bool TaskNode::isWithin(const TaskNode* ancestor) const
{
    for (const TaskNode* n = this; n; n = n->m_parent)
        if (n == ancestor)
            return true;
    return false;
}

int TaskNode::depth() const
{
    int d = 0;
    for (const TaskNode* n = m_parent; n; n = n->m_parent)
        ++d;
    return d;
}

// --- links ---------------------------------------------------------------------------------

std::string LinkPath(std::string_view tag)
{
    // Only the first NUL splits the tag: "draft", NUL, "a.txt" gives the path "a.txt", and a
    // second NUL would stay in the path.
    const std::size_t nul = tag.find('\0');
    return std::string(nul == std::string_view::npos ? tag : tag.substr(nul + 1));
}

std::string LinkPath(const TaskNode& node) { return LinkPath(node.Tag()); }

std::string LinkRemark(std::string_view tag)
{
    const std::size_t nul = tag.find('\0');
    return nul == std::string_view::npos ? std::string() : std::string(tag.substr(0, nul));
}

std::string LinkRemark(const TaskNode& node) { return LinkRemark(node.Tag()); }

// --- TaskTree ------------------------------------------------------------------------------

TaskTree::TaskTree() : m_root(new TaskNode) {}

// Frees a subtree without recursion, so that a deep chain of children cannot exhaust the stack.
void TaskTree::destroySubtree(std::unique_ptr<TaskNode> top)
{
    std::vector<std::unique_ptr<TaskNode>> pending;
    pending.push_back(std::move(top));
    while (!pending.empty()) {
        std::unique_ptr<TaskNode> n = std::move(pending.back());
        pending.pop_back();
        if (!n)
            continue;
        // The children move to `pending` before `n` is destroyed at the end of this pass, so its
        // destructor finds no children to descend into.
        for (auto& c : n->m_children)
            pending.push_back(std::move(c));
        n->m_children.clear();
    }
}

TaskTree::~TaskTree()
{
    destroySubtree(std::move(m_root));
}

void TaskTree::addObserver(TaskTreeObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TaskTree::removeObserver(TaskTreeObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template <typename Fn>
void TaskTree::notify(Fn&& fn)
{
    // Silent while a reset is open, which is why beginReset and endReset call the observers
    // directly.
    if (quiet())
        return;
    // A copy, so that an observer may remove itself while being told.
    const std::vector<TaskTreeObserver*> observers = m_observers;
    for (TaskTreeObserver* o : observers)
        fn(*o);
}

TaskNode* TaskTree::nodeByIndex(int index) const
{
    if (index < 1 || index > count())
        return nullptr;
    return m_collection[static_cast<std::size_t>(index - 1)];
}

TaskNode* TaskTree::nodeById(std::uint64_t id) const
{
    // The id of a removed node matches nothing and gives null. So does 0, because m_nextId starts
    // at 1.
    for (TaskNode* n : m_collection)
        if (n->m_id == id)
            return n;
    return nullptr;
}

bool TaskTree::contains(const TaskNode* node) const
{
    // Only addresses are compared; the node itself is not read.
    return node && std::find(m_collection.begin(), m_collection.end(), node) != m_collection.end();
}

TaskNode* TaskTree::holderOf(const TaskNode* parent) const
{
    // Null stands for the hidden root, so the top level is handled like any other child list.
    // parentOf is the reverse step.
    return parent ? const_cast<TaskNode*>(parent) : m_root.get();
}

int TaskTree::childCount(const TaskNode* parent) const { return holderOf(parent)->childCount(); }

TaskNode* TaskTree::child(const TaskNode* parent, int row) const { return holderOf(parent)->child(row); }

std::vector<TaskNode*> TaskTree::nodesInDisplayOrder() const
{
    std::vector<TaskNode*> out;
    out.reserve(m_collection.size());
    // Iterative walk: a deep chain of children must not exhaust the stack.
    std::vector<std::pair<const TaskNode*, int>> stack{{m_root.get(), 0}};
    while (!stack.empty()) {
        auto& [holder, next] = stack.back();
        if (next >= holder->childCount()) {
            stack.pop_back();
            continue;
        }
        // `next` is advanced before the push below, which may reallocate the stack and invalidate
        // both references. A task A with files a1 and a2, followed by a task B, comes out as A,
        // a1, a2, B.
        TaskNode* n = holder->child(next++);
        out.push_back(n);
        if (n->hasChildren())
            stack.emplace_back(n, 0);
    }
    return out;
}

TaskNode* TaskTree::makeNode(std::string text, int image, int selectedImage)
{
    // The new node is in no list yet. insertAt takes ownership of it and fills in its parent,
    // holder, row and index.
    auto* n = new TaskNode;
    n->m_text = std::move(text);
    n->m_image = image;
    n->m_selectedImage = selectedImage;
    n->m_id = m_nextId++;
    return n;
}

void TaskTree::renumberRows(TaskNode* holder, int from)
{
    for (int i = std::max(from, 0); i < holder->childCount(); ++i)
        holder->m_children[static_cast<std::size_t>(i)]->m_row = i;
}

TaskNode* TaskTree::insertAt(TaskNode* holder, int row, TaskNode* node)
{
    // Owned from the start, so an exception thrown by an observer deletes the node instead of
    // leaking it.
    std::unique_ptr<TaskNode> owned(node);
    TaskNode* parent = parentOf(holder);
    notify([&](TaskTreeObserver& o) { o.beforeInsert(parent, row); });
    node->m_parent = parent;
    node->m_holder = holder;
    holder->m_children.insert(holder->m_children.begin() + row, std::move(owned));
    renumberRows(holder, row);
    // The collection grows at its end whatever the row: a node inserted at row 0 of a tree with
    // five nodes gets Index 6.
    m_collection.push_back(node);
    node->m_index = static_cast<int>(m_collection.size());
    notify([&](TaskTreeObserver& o) { o.afterInsert(parent, row); });
    return node;
}

TaskNode* TaskTree::addTopLevel(std::string text, int image, int selectedImage)
{
    return insertAt(m_root.get(), m_root->childCount(), makeNode(std::move(text), image, selectedImage));
}

TaskNode* TaskTree::addNextSibling(TaskNode* sibling, std::string text, int image, int selectedImage)
{
    if (!sibling)
        return addTopLevel(std::move(text), image, selectedImage);
    // The sibling's holder, not its parent, is the target, so this also works between top-level
    // nodes.
    return insertAt(sibling->m_holder, sibling->m_row + 1, makeNode(std::move(text), image, selectedImage));
}

TaskNode* TaskTree::addLastChild(TaskNode* parent, std::string text, int image, int selectedImage)
{
    TaskNode* holder = holderOf(parent);
    return insertAt(holder, holder->childCount(), makeNode(std::move(text), image, selectedImage));
}

void TaskTree::forgetSubtree(TaskNode* node)
{
    // Marks the subtree by index, then compacts the collection once and renumbers what follows.
    std::vector<char> gone(m_collection.size(), 0);
    std::vector<TaskNode*> stack{node};
    while (!stack.empty()) {
        TaskNode* n = stack.back();
        stack.pop_back();
        // The index leads straight to the slot, which relies on m_collection[i] having index i +
        // 1.
        gone[static_cast<std::size_t>(n->m_index - 1)] = 1;
        for (auto& c : n->m_children)
            stack.push_back(c.get());
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_collection.size(); ++i) {
        if (gone[i])
            continue;
        // Kept nodes slide down in their old order: when 2 and 3 of five go, the old 1, 4 and 5
        // become 1, 2 and 3.
        m_collection[out] = m_collection[i];
        m_collection[out]->m_index = static_cast<int>(out + 1);
        ++out;
    }
    m_collection.resize(out);
}

void TaskTree::remove(TaskNode* node)
{
    if (!node)
        return;
    TaskNode* holder = node->m_holder;
    TaskNode* parent = node->m_parent;
    const int row = node->m_row;

    // The replacement is chosen while the node is still in its list, because the sibling lookups
    // need its row and holder.
    TaskNode* newSelection = m_selected;
    const bool selectionGoes = m_selected && m_selected->isWithin(node);
    if (selectionGoes) {
        newSelection = node->nextSibling();
        if (!newSelection)
            newSelection = node->previousSibling();
        if (!newSelection)
            newSelection = parent;
    }

    notify([&](TaskTreeObserver& o) { o.beforeRemove(parent, row); });
    // Cleared before the node leaves, so an observer that asks for the selection in afterRemove
    // gets null and not a node about to be freed.
    if (selectionGoes)
        m_selected = nullptr;
    forgetSubtree(node);
    std::unique_ptr<TaskNode> owned = std::move(holder->m_children[static_cast<std::size_t>(row)]);
    holder->m_children.erase(holder->m_children.begin() + row);
    renumberRows(holder, row);
    notify([&](TaskTreeObserver& o) { o.afterRemove(parent, row); });
    // Freed only after afterRemove, so node pointers that observers still hold stay readable until
    // all of them have been told.
    destroySubtree(std::move(owned));

    if (selectionGoes) {
        // Set directly, not through select(): m_selected is already null, so with no replacement
        // select() would return early and nobody would hear that the selection is gone.
        m_selected = newSelection;
        notify([&](TaskTreeObserver& o) { o.selectionChanged(m_selected); });
    }
}

void TaskTree::clear()
{
    // Opens the reset before anything is dropped, so observers hear beforeReset with the old nodes
    // still alive. Within an outer reset this adds no notice of its own. m_nextId is not set back,
    // so ids from before the clear are not handed out again.
    beginReset();
    m_selected = nullptr;
    m_collection.clear();
    for (auto& top : m_root->m_children)
        destroySubtree(std::move(top));
    m_root->m_children.clear();
    endReset();
}

bool TaskTree::moveToLastChild(TaskNode* node, TaskNode* newParent)
{
    // Moving a node below itself would cut the subtree off from the root in a cycle. isWithin
    // starts at the node itself, so newParent == node is refused too.
    if (!node || (newParent && newParent->isWithin(node)))
        return false;
    TaskNode* srcHolder = node->m_holder;
    TaskNode* srcParent = node->m_parent;
    TaskNode* dstHolder = holderOf(newParent);
    const int srcRow = node->m_row;
    // Counted before the node leaves its old list. Moving row 0 of three children to the end of
    // the same list reports 3, though the node ends up at row 2.
    const int dstRow = dstHolder->childCount();
    if (srcHolder == dstHolder && srcRow == dstRow - 1)
        return true;   // already the last child there

    notify([&](TaskTreeObserver& o) { o.beforeMove(srcParent, srcRow, newParent, dstRow); });
    std::unique_ptr<TaskNode> owned = std::move(srcHolder->m_children[static_cast<std::size_t>(srcRow)]);
    srcHolder->m_children.erase(srcHolder->m_children.begin() + srcRow);
    renumberRows(srcHolder, srcRow);
    // Only the moved node's own links change. Its descendants still point at it, and Index follows
    // the order of adding, not the position.
    node->m_parent = newParent;
    node->m_holder = dstHolder;
    dstHolder->m_children.push_back(std::move(owned));
    renumberRows(dstHolder, dstHolder->childCount() - 1);
    notify([&](TaskTreeObserver& o) { o.afterMove(srcParent, srcRow, newParent, dstRow); });
    return true;
}

void TaskTree::sortChildren(TaskNode* parent)
{
    TaskNode* holder = holderOf(parent);
    notify([&](TaskTreeObserver& o) { o.beforeSort(parent); });
    std::stable_sort(holder->m_children.begin(), holder->m_children.end(),
                     [](const std::unique_ptr<TaskNode>& a, const std::unique_ptr<TaskNode>& b) {
                         // Letters compared without case, as a tree view sorts its labels.
                         return LessNoCase(a->m_text, b->m_text);
                     });
    // Rows must be right before afterSort, since an observer may compare each node's new row with
    // the one it remembers.
    renumberRows(holder, 0);
    notify([&](TaskTreeObserver& o) { o.afterSort(parent); });
}

void TaskTree::setText(TaskNode* node, std::string text)
{
    // An equal text returns early, so observers are not told of a change that did not happen.
    if (!node || node->m_text == text)
        return;
    node->m_text = std::move(text);
    notify([&](TaskTreeObserver& o) { o.dataChanged(node); });
}

void TaskTree::setTag(TaskNode* node, std::string tag)
{
    if (!node || node->m_tag == tag)
        return;
    node->m_tag = std::move(tag);
    notify([&](TaskTreeObserver& o) { o.dataChanged(node); });
}

void TaskTree::setImages(TaskNode* node, int image, int selectedImage)
{
    if (!node || (node->m_image == image && node->m_selectedImage == selectedImage))
        return;
    node->m_image = image;
    node->m_selectedImage = selectedImage;
    notify([&](TaskTreeObserver& o) { o.dataChanged(node); });
}

void TaskTree::setKey(TaskNode* node, std::string key)
{
    if (!node || node->m_key == key)
        return;
    node->m_key = std::move(key);
}

void TaskTree::applyGroupImages(TaskNode* node)
{
    // Image 0 counts as having none; any other image is kept. setImages tells the observers.
    if (node && node->m_image == 0)
        setImages(node, kGroupImage, kGroupSelectedImage);
}

void TaskTree::select(TaskNode* node)
{
    if (m_selected == node)
        return;
    // The pointer is stored as given, so it must be null or a live node of this tree.
    m_selected = node;
    notify([&](TaskTreeObserver& o) { o.selectionChanged(node); });
}

void TaskTree::setExpanded(TaskNode* node, bool expanded)
{
    if (!node || node->m_expanded == expanded)
        return;
    node->m_expanded = expanded;
    notify([&](TaskTreeObserver& o) { o.expansionChanged(node); });
}

void TaskTree::ensureVisible(TaskNode* node)
{
    if (!node)
        return;
    // Opens the ancestors from the nearest upwards, but not the node itself. During a reset the
    // expanded flags are still set, while the scroll request is dropped.
    for (TaskNode* a = node->m_parent; a; a = a->m_parent)
        setExpanded(a, true);
    notify([&](TaskTreeObserver& o) { o.scrollToRequested(node); });
}

void TaskTree::beginReset()
{
    // The depth goes up before the observers are told, so changes they make in beforeReset send no
    // single notices. Only the outermost call reports.
    if (m_resetDepth++ == 0) {
        for (TaskTreeObserver* o : std::vector<TaskTreeObserver*>(m_observers))
            o->beforeReset();
    }
}

void TaskTree::endReset()
{
    // A call without a matching beginReset is ignored, which keeps the depth from going negative.
    if (m_resetDepth == 0)
        return;
    // The depth is back at 0 before afterReset is sent, so changes made by an observer there are
    // notified again.
    if (--m_resetDepth == 0) {
        for (TaskTreeObserver* o : std::vector<TaskTreeObserver*>(m_observers))
            o->afterReset();
    }
}

} // namespace qm
