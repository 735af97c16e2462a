// The task document as an ordered forest of nodes: top-level nodes are tasks, their children the
// task's files. This is the one copy of the tree; views adapt it and learn of every change
// through TaskTreeObserver, told before and after each change happens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TaskTree;

// Image indexes of the tree's image list: 1..11 file types, 12 / 13 a group (normal / selected).
inline constexpr int kGroupImage = 12;
inline constexpr int kGroupSelectedImage = 13;

// One entry of the tree. Read it freely; change it only through TaskTree, so that observers hear
// of the change. A node keeps its address and its id() for its whole life.
class TaskNode {
public:
    TaskNode(const TaskNode&) = delete;
    TaskNode& operator=(const TaskNode&) = delete;

    const std::string& Text() const { return m_text; }
    // Empty, a bare path, or remark + NUL + path; read it through LinkPath / LinkRemark.
    const std::string& Tag() const { return m_tag; }
    int Image() const { return m_image; }
    int SelectedImage() const { return m_selectedImage; }
    // Assigned only while a document is written, empty before the first write.
    const std::string& Key() const { return m_key; }
    // 1-based position in the node collection: the order in which the nodes were added.
    int Index() const { return m_index; }

    // Never reused within one program run; safe to keep where a pointer might dangle.
    std::uint64_t id() const { return m_id; }

    // Null for a top-level node.
    TaskNode* parent() const { return m_parent; }
    // Position among the parent's children (or among the top-level nodes), 0-based.
    int row() const { return m_row; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    TaskNode* child(int row) const;
    TaskNode* firstChild() const { return child(0); }
    TaskNode* lastChild() const { return child(childCount() - 1); }
    bool hasChildren() const { return !m_children.empty(); }
    TaskNode* nextSibling() const;
    TaskNode* previousSibling() const;
    bool isTopLevel() const { return m_parent == nullptr; }
    // True when `ancestor` is this node or lies above it.
    bool isWithin(const TaskNode* ancestor) const;
    int depth() const;

    bool isExpanded() const { return m_expanded; }

private:
    friend class TaskTree;
    TaskNode() = default;

    std::string m_text;
    std::string m_tag;
    int m_image = 0;
    int m_selectedImage = 0;
    std::string m_key;
    int m_index = 0;
    std::uint64_t m_id = 0;
    TaskNode* m_parent = nullptr;   // null for top-level (the hidden root holds those)
    TaskNode* m_holder = nullptr;   // the node whose list holds this one: parent or hidden root
    int m_row = 0;
    bool m_expanded = false;
    std::vector<std::unique_ptr<TaskNode>> m_children;
};

// The path part of a node's link: the text after the first NUL of its Tag, the whole Tag when it
// has no NUL.
std::string LinkPath(std::string_view tag);
std::string LinkPath(const TaskNode& node);
// The remark part of a node's link: the text before the first NUL; empty without NUL.
std::string LinkRemark(std::string_view tag);
std::string LinkRemark(const TaskNode& node);

// Told of every change of a TaskTree. A `parent` of null means the top-level list. Rows are
// 0-based. Every notification is optional to handle.
//
// The pairs map one to one onto a Qt item model's begin/end calls:
//   beforeInsert / afterInsert   beginInsertRows(parent, row, row) / endInsertRows
//   beforeRemove / afterRemove   beginRemoveRows(parent, row, row) / endRemoveRows (whole subtree)
//   beforeMove / afterMove       beginMoveRows(srcParent, srcRow, srcRow, dstParent, dstRow) /
//                                endMoveRows; dstRow is the row in the destination list before
//                                the move, as Qt counts it. A move that would change nothing is
//                                neither made nor notified.
//   dataChanged                  dataChanged(index, index): text, tag or images changed
//   beforeSort / afterSort       layoutAboutToBeChanged / layoutChanged: the children of `parent`
//                                were reordered; every node keeps its address, only rows change
//   beforeReset / afterReset     beginResetModel / endResetModel: clear, load
// Between beforeX and afterX the tree is in its old state; afterX sees the new one.
class TaskTreeObserver {
public:
    virtual ~TaskTreeObserver() = default;
    virtual void beforeInsert(TaskNode* parent, int row) {}
    virtual void afterInsert(TaskNode* parent, int row) {}
    virtual void beforeRemove(TaskNode* parent, int row) {}
    virtual void afterRemove(TaskNode* parent, int row) {}
    virtual void beforeMove(TaskNode* srcParent, int srcRow, TaskNode* dstParent, int dstRow) {}
    virtual void afterMove(TaskNode* srcParent, int srcRow, TaskNode* dstParent, int dstRow) {}
    virtual void dataChanged(TaskNode* node) {}
    virtual void beforeSort(TaskNode* parent) {}
    virtual void afterSort(TaskNode* parent) {}
    virtual void beforeReset() {}
    virtual void afterReset() {}
    // The selected node changed (null: nothing selected).
    virtual void selectionChanged(TaskNode* node) {}
    // A node was expanded or collapsed.
    virtual void expansionChanged(TaskNode* node) {}
    // The node should be scrolled into view; its ancestors are already expanded.
    virtual void scrollToRequested(TaskNode* node) {}
};

class TaskTree {
public:
    TaskTree();
    ~TaskTree();
    TaskTree(const TaskTree&) = delete;
    TaskTree& operator=(const TaskTree&) = delete;

    // Observers are not owned; remove one before it dies.
    void addObserver(TaskTreeObserver* observer);
    void removeObserver(TaskTreeObserver* observer);

    // --- reading -----------------------------------------------------------------------
    int count() const { return static_cast<int>(m_collection.size()); }
    bool empty() const { return m_collection.empty(); }
    // The node with that Index (1-based), or null.
    TaskNode* nodeByIndex(int index) const;
    // The live node with that id, or null.
    TaskNode* nodeById(std::uint64_t id) const;
    int topLevelCount() const { return m_root->childCount(); }
    TaskNode* topLevel(int row) const { return m_root->child(row); }
    TaskNode* firstTopLevel() const { return m_root->firstChild(); }
    // Children of `parent`, or the top-level list for null.
    int childCount(const TaskNode* parent) const;
    TaskNode* child(const TaskNode* parent, int row) const;
    // Every node in display order (depth first, parents before their children).
    std::vector<TaskNode*> nodesInDisplayOrder() const;
    // True when the node belongs to this tree and is alive.
    bool contains(const TaskNode* node) const;

    // --- adding (each returns the new node) --------------------------------------------
    TaskNode* addTopLevel(std::string text, int image = 0, int selectedImage = 0);
    // Inserted directly after `sibling`, under the same parent.
    TaskNode* addNextSibling(TaskNode* sibling, std::string text, int image = 0, int selectedImage = 0);
    TaskNode* addLastChild(TaskNode* parent, std::string text, int image = 0, int selectedImage = 0);

    // --- removing and moving -----------------------------------------------------------
    // Removes the node with its whole subtree. If the selection lay inside it, a neighbour is
    // selected: the next sibling, else the previous one, else the parent.
    void remove(TaskNode* node);
    void clear();
    // Moves the node with its subtree to the end of `newParent`'s children (null: the end of
    // the top-level list). Refused (false, nothing changed) when `newParent` is the node itself
    // or one of its descendants.
    bool moveToLastChild(TaskNode* node, TaskNode* newParent);
    // Sorts the children of `parent` (null: the top-level list) once, ascending by Text; equal
    // texts keep their order.
    void sortChildren(TaskNode* parent);

    // --- changing fields ---------------------------------------------------------------
    void setText(TaskNode* node, std::string text);
    void setTag(TaskNode* node, std::string tag);
    void setImages(TaskNode* node, int image, int selectedImage);
    // Keys are not shown, so setting one tells no observer (a save keys every node).
    void setKey(TaskNode* node, std::string key);
    // A node that receives a child and has no image of its own is shown as a group.
    void applyGroupImages(TaskNode* node);

    // --- selection and expansion -------------------------------------------------------
    TaskNode* selected() const { return m_selected; }
    void select(TaskNode* node);
    void setExpanded(TaskNode* node, bool expanded);
    // Expands every ancestor and asks the view to scroll to the node.
    void ensureVisible(TaskNode* node);

    // --- batch replacement -------------------------------------------------------------
    // Between beginReset and endReset, single-change notifications are held back and the
    // observers hear one beforeReset / afterReset pair instead (selection and expansion
    // included: read selected() and isExpanded() again after afterReset). Calls nest.
    void beginReset();
    void endReset();

private:
    TaskNode* makeNode(std::string text, int image, int selectedImage);
    TaskNode* insertAt(TaskNode* holder, int row, TaskNode* node);
    void renumberRows(TaskNode* holder, int from);
    void forgetSubtree(TaskNode* node);
    TaskNode* parentOf(TaskNode* holder) const { return holder == m_root.get() ? nullptr : holder; }
    TaskNode* holderOf(const TaskNode* parent) const;
    bool quiet() const { return m_resetDepth > 0; }
    static void destroySubtree(std::unique_ptr<TaskNode> top);

    template <typename Fn>
    void notify(Fn&& fn);

    std::unique_ptr<TaskNode> m_root;
    std::vector<TaskNode*> m_collection;   // addition order; m_collection[i]->Index() == i + 1
    std::vector<TaskTreeObserver*> m_observers;
    TaskNode* m_selected = nullptr;
    std::uint64_t m_nextId = 1;
    int m_resetDepth = 0;
};

} // namespace qm
