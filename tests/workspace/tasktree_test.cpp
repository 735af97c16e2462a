/*
 * Drives the task tree through adding, removing, moving, sorting and resetting, and compares its
 * shape with a text dump and its notifications with a recorded event list. Each test builds its
 * own tree; where the order of notices matters, a recorder is attached only after the setup, so
 * the list holds just the calls under test. The last tests split link tags into path and remark
 * and run very deep chains through the tree.
 */
#include "workspace/tasktree.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qm {
namespace {

// Records every notification with the tree's state at that moment, so a test can check both the
// order of the calls and that "before" sees the old tree and "after" the new one.
class Recorder : public TaskTreeObserver {
public:
    // Registers itself with the tree and unregisters in the destructor, so a Recorder must be
    // declared after its tree: locals are destroyed in reverse order, and the tree has to be alive
    // for removeObserver.
    explicit Recorder(TaskTree& t) : tree(t) { tree.addObserver(this); }
    ~Recorder() override { tree.removeObserver(this); }

    // A null node is written as "-", which means the top level when it is a parent and no
    // selection in a "sel" event.
    std::string name(TaskNode* n) const { return n ? n->Text() : "-"; }
    // The count is read while the notice is being delivered; this is what shows whether the tree
    // had already changed at that point.
    void log(const std::string& s) { events.push_back(s + " n=" + std::to_string(tree.count())); }

    void beforeInsert(TaskNode* p, int r) override { log("bi " + name(p) + " " + std::to_string(r)); }
    void afterInsert(TaskNode* p, int r) override { log("ai " + name(p) + " " + std::to_string(r)); }
    void beforeRemove(TaskNode* p, int r) override { log("br " + name(p) + " " + std::to_string(r)); }
    void afterRemove(TaskNode* p, int r) override { log("ar " + name(p) + " " + std::to_string(r)); }
    void beforeMove(TaskNode* sp, int sr, TaskNode* dp, int dr) override
    {
        log("bm " + name(sp) + " " + std::to_string(sr) + " " + name(dp) + " " + std::to_string(dr));
    }
    void afterMove(TaskNode* sp, int sr, TaskNode* dp, int dr) override
    {
        log("am " + name(sp) + " " + std::to_string(sr) + " " + name(dp) + " " + std::to_string(dr));
    }
    void dataChanged(TaskNode* n) override { log("dc " + name(n)); }
    void beforeSort(TaskNode* p) override { log("bs " + name(p)); }
    void afterSort(TaskNode* p) override { log("as " + name(p)); }
    void beforeReset() override { log("bx"); }
    void afterReset() override { log("ax"); }
    void selectionChanged(TaskNode* n) override { log("sel " + name(n)); }

    TaskTree& tree;
    std::vector<std::string> events;
};

// The tree in display order, one node per line, indented by depth, with Index.
std::string dump(const TaskTree& t)
{
    std::ostringstream out;
    for (TaskNode* n : t.nodesInDisplayOrder())
        out << std::string(static_cast<std::size_t>(n->depth()) * 2, ' ') << n->Text() << "#" << n->Index() << "\n";
    return out.str();
}

// Checks that every node's cached row, parent and holder agree with the lists.
void expectConsistent(const TaskTree& t)
{
    for (TaskNode* n : t.nodesInDisplayOrder()) {
        // A top-level node has a null parent, and child() then looks in the top-level list, so the
        // same check serves every depth.
        EXPECT_EQ(t.child(n->parent(), n->row()), n) << n->Text();
        EXPECT_EQ(t.nodeByIndex(n->Index()), n) << n->Text();
    }
}

TEST(TaskTree, AddPlacesNodesAndNumbersThemInAdditionOrder)
{
    TaskTree t;
    TaskNode* a = t.addTopLevel("A", 12, 13);
    TaskNode* f1 = t.addLastChild(a, "f1");
    TaskNode* f2 = t.addLastChild(a, "f2");
    TaskNode* b = t.addNextSibling(a, "B");   // after A's subtree, before nothing
    TaskNode* f0 = t.addNextSibling(f1, "f0");
    // Index follows the order of the add calls and not the position: f0 was added fifth, so it
    // shows #5 although it stands between #2 and #3.
    EXPECT_EQ(dump(t), "A#1\n  f1#2\n  f0#5\n  f2#3\nB#4\n");
    EXPECT_EQ(a->Image(), 12);
    EXPECT_EQ(f0->parent(), a);
    EXPECT_EQ(f0->row(), 1);
    EXPECT_EQ(f2->row(), 2);
    EXPECT_EQ(b->row(), 1);
    EXPECT_EQ(a->firstChild(), f1);
    EXPECT_EQ(a->lastChild(), f2);
    EXPECT_EQ(f1->nextSibling(), f0);
    EXPECT_EQ(f1->previousSibling(), nullptr);
    EXPECT_EQ(t.firstTopLevel(), a);
    expectConsistent(t);
}

TEST(TaskTree, RemovalShiftsLaterIndexesDownAndSelectsANeighbour)
{
    TaskTree t;
    TaskNode* a = t.addTopLevel("A");
    TaskNode* f1 = t.addLastChild(a, "f1");
    t.addLastChild(f1, "deep");
    TaskNode* f2 = t.addLastChild(a, "f2");
    TaskNode* b = t.addTopLevel("B");
    // The id is kept because it stays with the node, while B's Index drops from 5 to 3 when the
    // subtree before it goes.
    const auto bId = b->id();
    t.select(f1);
    Recorder rec(t);
    t.remove(f1);
    EXPECT_EQ(dump(t), "A#1\n  f2#2\nB#3\n");
    EXPECT_EQ(t.selected(), f2);   // the next sibling
    // Removing f1 takes "deep" with it, so the count falls from 5 to 3 under a single pair of
    // notices for the subtree's root. The selection notice comes last, when the tree is already in
    // its new state.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"br A 0 n=5", "ar A 0 n=3", "sel f2 n=3"}));
    EXPECT_EQ(t.nodeById(bId), b);
    t.remove(f2);
    EXPECT_EQ(t.selected(), a);    // no sibling left: the parent
    t.select(b);
    t.remove(b);
    EXPECT_EQ(t.selected(), a);    // the previous sibling
    expectConsistent(t);
    t.clear();
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.selected(), nullptr);
    // Clearing also restarts the numbering, so the next node gets Index 1 again.
    EXPECT_EQ(t.addTopLevel("new")->Index(), 1);
}

TEST(TaskTree, MoveAsLastChildIsRefusedOntoItsOwnSubtree)
{
    TaskTree t;
    TaskNode* a = t.addTopLevel("A");
    TaskNode* f1 = t.addLastChild(a, "f1");
    TaskNode* f2 = t.addLastChild(a, "f2");
    TaskNode* b = t.addTopLevel("B");
    Recorder rec(t);
    // Either move would make A its own ancestor and cut the subtree off from the top level. The
    // refusal returns false and sends no notice, as the empty event list below confirms.
    EXPECT_FALSE(t.moveToLastChild(a, f1));
    EXPECT_FALSE(t.moveToLastChild(a, a));
    EXPECT_TRUE(t.moveToLastChild(f2, a));  // already last: nothing to do, nothing told
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(t.moveToLastChild(f1, b));
    EXPECT_TRUE(t.moveToLastChild(a, b));
    EXPECT_EQ(dump(t), "B#4\n  f1#2\n  A#1\n    f2#3\n");
    // Each notice gives source parent and row, then destination parent and row. B is empty for the
    // first move, so f1 lands at row 0; A then follows it at row 1. Moving leaves the Index values
    // alone.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"bm A 0 B 0 n=4", "am A 0 B 0 n=4",
                                                    "bm - 0 B 1 n=4", "am - 0 B 1 n=4"}));
    EXPECT_TRUE(t.moveToLastChild(f2, nullptr));
    EXPECT_EQ(f2->parent(), nullptr);
    EXPECT_EQ(f2->row(), 1);
    expectConsistent(t);
}

TEST(TaskTree, SortOrdersOneSiblingListOnly)
{
    TaskTree t;
    TaskNode* z = t.addTopLevel("zeta");
    for (const char* s : {"b", "C", "a", "b"})
        t.addLastChild(z, s);
    TaskNode* alpha = t.addTopLevel("Alpha");
    t.addLastChild(alpha, "y");
    t.addLastChild(alpha, "x");
    Recorder rec(t);
    t.sortChildren(z);
    // The order ignores case, which puts C after b, and is stable: the two equal names keep their
    // earlier order, #2 before #5. Alpha's children stay y, x because only zeta's list was sorted.
    EXPECT_EQ(dump(t), "zeta#1\n  a#4\n  b#2\n  b#5\n  C#3\nAlpha#6\n  y#7\n  x#8\n");
    t.sortChildren(nullptr);
    EXPECT_EQ(t.firstTopLevel(), alpha);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"bs zeta n=8", "as zeta n=8", "bs - n=8", "as - n=8"}));
    expectConsistent(t);
}

TEST(TaskTree, ChangesAreToldOnceAndResetsCollapseSingleNotices)
{
    TaskTree t;
    TaskNode* a = t.addTopLevel("A");
    Recorder rec(t);
    t.setText(a, "A");   // unchanged: no notice
    // The length is passed explicitly because a plain literal would end at the NUL and lose the
    // path.
    t.setTag(a, std::string("r\0/p", 4));
    t.setImages(a, 0, 0);
    // The first call sets images 12 and 13; the second finds them in place and must stay silent.
    t.applyGroupImages(a);
    t.applyGroupImages(a);
    EXPECT_EQ(a->Image(), 12);
    EXPECT_EQ(a->SelectedImage(), 13);
    t.beginReset();
    t.clear();
    t.addTopLevel("X");
    t.endReset();
    // Five setter calls leave only two data notices. Between beginReset and endReset the clear and
    // the add send nothing of their own; both counts are 1 because A is replaced by X.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"dc A n=1", "dc A n=1", "bx n=1", "ax n=1"}));
}

TEST(TaskTree, ExpandingForVisibilityOpensEveryAncestor)
{
    TaskTree t;
    TaskNode* a = t.addTopLevel("A");
    TaskNode* b = t.addLastChild(a, "B");
    TaskNode* c = t.addLastChild(b, "C");
    // Only the ancestors have to be open for C to show, so C itself stays collapsed.
    t.ensureVisible(c);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(b->isExpanded());
    EXPECT_FALSE(c->isExpanded());
}

TEST(Link, PathAndRemarkSplitAtTheFirstNul)
{
    struct Case { std::string tag, path, remark; };
    // A tag without a NUL is all path and has an empty remark. Only the first NUL separates, so
    // later ones stay in the path: r, NUL, /a, NUL, b gives the remark r and a four-character
    // path.
    const Case cases[] = {
        {std::string("report\0C:\\f.bmp", 15), "C:\\f.bmp", "report"},
        {"C:\\f.bmp", "C:\\f.bmp", ""},
        {"", "", ""},
        {std::string("\0/a", 3), "/a", ""},
        {std::string("r\0/a\0b", 6), std::string("/a\0b", 4), "r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LinkPath(c.tag), c.path);
        EXPECT_EQ(LinkRemark(c.tag), c.remark);
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// With 200000 levels, one stack frame per level could overflow the stack, so walking, removing and
// freeing must each use a loop. The chain is built three times to cover remove(), clear() and the
// destructor separately.
TEST(TaskTree, DeepChainIsWalkedRemovedAndFreedWithoutRecursion)
{
    TaskTree t;
    TaskNode* n = t.addTopLevel("root");
    TaskNode* top = n;
    for (int i = 0; i < 200000; ++i)
        n = t.addLastChild(n, "c");
    EXPECT_EQ(t.nodesInDisplayOrder().size(), 200001u);
    t.remove(top->firstChild());
    EXPECT_EQ(t.count(), 1);
    n = top;
    for (int i = 0; i < 200000; ++i)
        n = t.addLastChild(n, "c");
    t.clear();
    // After clear() the old n points to a freed node, so the first round passes null to start a
    // new top-level node, and n is valid again from then on.
    for (int i = 0; i < 200000; ++i)
        n = t.addLastChild(i ? n : nullptr, "c");
    // and the destructor frees the last chain
}

} // namespace
} // namespace qm
