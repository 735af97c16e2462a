/*
 * Runs the workspace commands on small TaskTree objects and checks the tree, the returned result
 * and the DocumentState flag after each step. Many commands take their node from the tree's
 * selection, so a test selects a node, calls the command and then compares the tree through dump,
 * which catches unwanted moves as well as the wanted one. What a window should show next, such as
 * a caption, a node to edit or a pane, comes back as a value, so no window is needed.
 * DocumentChanged stays set once raised; tests therefore call markSaved before checking that a
 * later step leaves it alone.
 */
#include "workspace/commands.h"

#include "../support/tempdir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qm {
namespace {

// Text and images of every node in display order, indented by depth.
std::string dump(const TaskTree& t)
{
    std::ostringstream out;
    // The image pair tells a group from a plain node: in these tests 12/13 stands on tasks that
    // hold files, 0/0 on bare ones.
    for (TaskNode* n : t.nodesInDisplayOrder())
        out << std::string(static_cast<std::size_t>(n->depth()) * 2, ' ') << n->Text() << " " << n->Image() << "/"
            << n->SelectedImage() << "\n";
    return out.str();
}

// The first task with two files, the first task selected.
struct TwoFiles {
    // Default member initializers run in declaration order, and the nodes below are built inside
    // tree, so tree has to stay declared above them.
    TaskTree tree;
    DocumentState state;
    TaskNode* task = AddFirstTask(tree);
    TaskNode* a = tree.addLastChild(task, "a", 11);
    TaskNode* b = tree.addLastChild(task, "b", 11);
    TwoFiles() { tree.select(task); }
};

// The number in the new text is the node count before the insertion, files included: the first
// task, a, b and "later" make 4. The new task goes between the selected task and "later", not to
// the end.
TEST(AddTask, NumbersByNodeCountAndGoesRightAfterTheSelection)
{
    TwoFiles f;
    f.tree.addTopLevel("later");
    const CommandResult r = AddTask(f.tree, f.state);
    EXPECT_EQ(dump(f.tree), "My Batch Task 12/13\n  a 11/0\n  b 11/0\nMy Batch Task 4 0/0\nlater 0/0\n");
    EXPECT_EQ(f.tree.selected(), r.editNode);
    EXPECT_EQ(r.editNode->Text(), "My Batch Task 4");
    EXPECT_TRUE(f.state.DocumentChanged);

    // With no nodes the count is 0 and the text carries no number. There is also no selection to
    // insert after, so the new node becomes the first top-level one.
    TaskTree empty;
    DocumentState s;
    const CommandResult e = AddTask(empty, s);
    EXPECT_EQ(dump(empty), "My Batch Task 0/0\n");
    EXPECT_EQ(e.editNode, empty.firstTopLevel());
}

TEST(ImportFiles, OneFileUnderTheTaskOrBesideIt)
{
    TwoFiles f;
    TaskNode* bare = f.tree.addTopLevel("bare");
    // The last argument of ImportFiles chooses the place: true puts the file under the selected
    // task, false beside the selected node. Gaining its first child turns bare from 0/0 into
    // 12/13.
    f.tree.select(bare);
    CommandResult r = ImportFiles(f.tree, f.state, FileSelectionFromPaths({"/data/in/x.txt"}), true);
    EXPECT_EQ(dump(f.tree), "My Batch Task 12/13\n  a 11/0\n  b 11/0\nbare 12/13\n  x 11/0\n");
    EXPECT_EQ(f.tree.selected()->Text(), "x");
    EXPECT_EQ(LinkPath(*f.tree.selected()), "/data/in/x.txt");
    // For a single file DataPath keeps its final slash; the test with several files below expects
    // "/data" without one.
    EXPECT_EQ(r.DataPath, "/data/in/");
    EXPECT_EQ(r.caption, "x");
    EXPECT_EQ(r.status, "/data/in/x.txt");
    EXPECT_TRUE(f.state.DocumentChanged);

    // Beside a means directly after it, so y takes index 1 and b moves to index 2. The image
    // follows the file extension: .log gives 0 where .txt gives 11.
    f.tree.select(f.a);
    ImportFiles(f.tree, f.state, FileSelectionFromPaths({"/data/y.log"}), false);
    EXPECT_EQ(f.task->child(1)->Text(), "y");
    EXPECT_EQ(f.task->child(1)->Image(), 0);

    // An empty tree has no task to hold the file, so the first task is created and z goes under
    // it.
    TaskTree empty;
    DocumentState s;
    ImportFiles(empty, s, FileSelectionFromPaths({"/d/z.htm"}), true);
    EXPECT_EQ(dump(empty), "My Batch Task 12/13\n  z 10/0\n");
}

// As children the files are appended, giving a, b, c. As siblings each one is inserted directly
// after T while the selection stays on T, so the list grows as a, then b a, then c b a.
TEST(ImportFiles, SeveralFilesKeepOrderAsChildrenAndReverseAsSiblings)
{
    for (bool sub : {true, false}) {
        SCOPED_TRACE(sub);
        TaskTree t;
        DocumentState s;
        TaskNode* task = t.addTopLevel("T");
        t.addTopLevel("U");
        t.select(task);
        const CommandResult r = ImportFiles(t, s, FileSelectionFromPaths({"/data/a.txt", "/data/b.txt", "/data/c.txt"}), sub);
        if (sub) {
            EXPECT_EQ(dump(t), "T 12/13\n  a 11/0\n  b 11/0\n  c 11/0\nU 0/0\n");
            EXPECT_EQ(t.selected(), task);   // the parent of the last file
            EXPECT_EQ(r.caption, "c");
            EXPECT_EQ(r.status, "/data/c.txt");
        } else {
            EXPECT_EQ(dump(t), "T 0/0\nc 11/0\nb 11/0\na 11/0\nU 0/0\n");
            EXPECT_EQ(t.selected(), task);   // the last file has no parent: selection stays
            EXPECT_EQ(r.caption, "c");   // the last one added, now just below T
        }
        EXPECT_EQ(r.DataPath, "/data");
        EXPECT_TRUE(s.DocumentChanged);
    }
}

TEST(ImportFiles, SelectionFormsAndTheRootFolderRule)
{
    // Backslash paths are checked by a round trip: whatever way they are split into folder and
    // names, joining must give back the same strings.
    EXPECT_EQ(SelectedPaths(FileSelectionFromPaths({"C:\\a.txt", "C:\\b.txt"})),
              (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
    EXPECT_EQ(SelectedPaths(FileSelection{"/d", {"a", "b"}}), (std::vector<std::string>{"/d/a", "/d/b"}));
    // The root folder already ends in a slash, so joining must not add another; "/" and "a.txt"
    // give "/a.txt", while "/d" and "a" above do need one inserted.
    const FileSelection fromRoot = FileSelectionFromPaths({"/a.txt", "/b.txt"});
    EXPECT_EQ(fromRoot.folder, "/");
    EXPECT_EQ(SelectedPaths(fromRoot), (std::vector<std::string>{"/a.txt", "/b.txt"}));
    const FileSelection fromDir = FileSelectionFromPaths({"/d/e/a.txt", "/d/e/b.txt"});
    EXPECT_EQ(fromDir.folder, "/d/e");
    EXPECT_EQ(fromDir.names, (std::vector<std::string>{"a.txt", "b.txt"}));
    // A single path is not treated as several files, yet SelectedPaths still returns it whole, so
    // callers can handle both forms alike.
    const FileSelection one = FileSelectionFromPaths({"/d/e/a.txt"});
    EXPECT_FALSE(one.several());
    EXPECT_EQ(SelectedPaths(one), (std::vector<std::string>{"/d/e/a.txt"}));
}

TEST(MatchFile, LinksRenamesOnlyTheFirstTaskTextAndCountsOnlyWhenShown)
{
    TwoFiles f;
    // Asking for a file is not yet an edit: the prompt is returned and the changed flag stays
    // clear until a file is matched.
    const CommandResult begin = MatchFileBegin(f.tree, f.state);
    EXPECT_EQ(begin.status, "Please select files you want to add");
    EXPECT_FALSE(f.state.DocumentChanged);
    MatchResult m = MatchFile(f.tree, f.state, "/d/report.txt", true);
    EXPECT_EQ(f.task->Text(), "report");
    EXPECT_EQ(f.task->Tag(), "/d/report.txt");
    EXPECT_EQ(f.task->Image(), 11);
    EXPECT_EQ(f.task->SelectedImage(), 0);
    EXPECT_TRUE(m.showFile);
    EXPECT_EQ(m.shown.caption, "report");
    EXPECT_TRUE(f.state.DocumentChanged);

    // Clearing the flag here lets the last check of this step show that the second match did not
    // raise it.
    f.state.markSaved();
    f.tree.select(f.a);
    // Both the node and the last argument differ from the first match. The child keeps its text
    // "a" although the file is called missing, and only its image follows the .zip extension. With
    // false, nothing is to be shown and the document does not count as changed.
    m = MatchFile(f.tree, f.state, "/d/missing.zip", false);
    EXPECT_EQ(f.a->Text(), "a");
    EXPECT_EQ(f.a->Image(), 2);
    EXPECT_FALSE(m.showFile);
    EXPECT_FALSE(f.state.DocumentChanged);

    TaskTree empty;
    DocumentState s;
    const CommandResult e = MatchFileBegin(empty, s);
    // Needed before the next line, which would also pass if both pointers were null.
    ASSERT_NE(e.editNode, nullptr);
    EXPECT_EQ(empty.selected(), e.editNode);
}

// Unlinking empties the Tag and resets the images by structure: the task has children and returns
// to 12/13, while the leaf a goes to 0/0.
TEST(CancelMatch, GroupImagesBackOnlyForNodesWithChildren)
{
    TwoFiles f;
    f.tree.setTag(f.task, "/x.bmp");
    f.tree.setImages(f.task, 1, 0);
    f.tree.setTag(f.a, "/a.txt");
    EXPECT_TRUE(CancelMatch(f.tree).runNodeSelection);
    EXPECT_EQ(f.task->Tag(), "");
    EXPECT_EQ(f.task->Image(), 12);
    EXPECT_EQ(f.task->SelectedImage(), 13);
    f.tree.select(f.a);
    CancelMatch(f.tree);
    EXPECT_EQ(f.a->Image(), 0);
    EXPECT_EQ(f.a->SelectedImage(), 0);
    // CancelMatch receives just the tree, so the document state is not touched by it.
    EXPECT_FALSE(f.state.DocumentChanged);
}

// The last argument of DeleteSelected is the user's answer to the confirmation. It matters for a
// task with files; a single file is removed even when it is false.
TEST(DeleteSelected, AsksForATaskWithFilesAndAlwaysMarksChanged)
{
    TwoFiles f;
    EXPECT_TRUE(DeleteNeedsConfirmation(f.tree));
    // A refused delete keeps all three nodes but still raises the changed flag.
    DeleteSelected(f.tree, f.state, false);
    EXPECT_EQ(f.tree.count(), 3);
    EXPECT_TRUE(f.state.DocumentChanged);

    f.tree.select(f.a);
    EXPECT_FALSE(DeleteNeedsConfirmation(f.tree));
    const CommandResult r = DeleteSelected(f.tree, f.state, false);
    EXPECT_EQ(dump(f.tree), "My Batch Task 12/13\n  b 11/0\n");
    // The selection moves on to the sibling that followed the deleted file, and runNodeSelection
    // asks the caller to show it.
    EXPECT_EQ(f.tree.selected(), f.b);
    EXPECT_TRUE(r.runNodeSelection);

    f.tree.select(f.task);
    // Deleting the task takes its remaining file along and leaves nothing to select, so no node
    // selection is requested.
    EXPECT_FALSE(DeleteSelected(f.tree, f.state, true).runNodeSelection);
    EXPECT_TRUE(f.tree.empty());
    // The flag is cleared first to show that deleting in an already empty tree raises it again.
    f.state.markSaved();
    DeleteSelected(f.tree, f.state, true);
    EXPECT_TRUE(f.state.DocumentChanged);
}

// The selection decides which level is sorted. With m selected, m and n change places and z stays
// before y; with z selected, the top level is sorted and the children of z travel with it.
TEST(FileSort, SortsTheSelectedNodesSiblingsOnly)
{
    TaskTree t;
    DocumentState s;
    TaskNode* z = t.addTopLevel("z");
    t.addLastChild(z, "n");
    TaskNode* m = t.addLastChild(z, "m");
    t.addTopLevel("y");
    t.select(m);
    FileSort(t);
    EXPECT_EQ(dump(t), "z 0/0\n  m 0/0\n  n 0/0\ny 0/0\n");
    t.select(z);
    FileSort(t);
    EXPECT_EQ(dump(t), "y 0/0\nz 0/0\n  m 0/0\n  n 0/0\n");
    EXPECT_FALSE(s.DocumentChanged);
}

TEST(Renaming, LabelEditAndSetToTitle)
{
    TwoFiles f;
    CommandResult r = FinishLabelEdit(f.tree, f.state, f.a, "renamed");
    EXPECT_EQ(f.a->Text(), "renamed");
    EXPECT_EQ(r.caption, "renamed");
    EXPECT_TRUE(f.state.DocumentChanged);

    // Ended with the text unchanged: nothing to save.
    f.state.markSaved();
    // The flag depends on comparing old and new text, not on the edit having taken place.
    FinishLabelEdit(f.tree, f.state, f.a, "renamed");
    EXPECT_FALSE(f.state.DocumentChanged);

    std::string selection;
    // Seventy-nine one-byte letters; the two-byte character put in front makes 80 characters in 81
    // bytes.
    for (int i = 0; i < 79; ++i)
        selection += static_cast<char>('A' + i % 26);
    selection = "ä" + selection;   // 80 characters, the first of two bytes
    SetToTitle(f.tree, f.state, true, selection);
    // The cut counts characters, not bytes: 2 bytes for the first and 49 for the letters after it
    // give 51. A cut at 50 bytes would lose one letter.
    EXPECT_EQ(f.task->Text(), selection.substr(0, 51));   // 50 characters, 51 bytes
    EXPECT_TRUE(f.state.DocumentChanged);

    // An empty selection must not wipe the text, so the earlier title is expected to remain.
    SetToTitle(f.tree, f.state, true, "");
    EXPECT_EQ(f.task->Text(), selection.substr(0, 51));
    // The literal is split because a hex escape takes in every hex digit that follows; written as
    // one piece, the a and b would become part of the second escape.
    SetToTitle(f.tree, f.state, true, "\xFF\xFE" "ab");   // stray bytes count one each
    EXPECT_EQ(f.task->Text(), "\xFF\xFE" "ab");
    // With false the result names the node whose label is to be edited.
    r = SetToTitle(f.tree, f.state, false, "ignored");
    EXPECT_EQ(r.editNode, f.task);
}

TEST(NodeSelection, ShowCantFindEmptyOrLeave)
{
    test::TempDir dir;
    dir.write("here.txt", "x");
    TaskTree t;
    TaskNode* linked = t.addTopLevel("linked");
    // The Tag holds a remark, a NUL and the path. The length 7 covers six letters and the NUL;
    // without it the string would end before the NUL.
    t.setTag(linked, std::string("remark\0", 7) + dir.path("here.txt"));
    TaskNode* gone = t.addTopLevel("gone");
    t.setTag(gone, dir.path("gone.txt"));
    TaskNode* bare = t.addTopLevel("bare");

    // The second argument is the path now on display. The link differs from it and the file
    // exists, so it is to be shown; the status carries the path without the remark.
    NodeSelectionView v = NodeSelection(*linked, "");
    EXPECT_EQ(v.pane, NodeSelectionView::Pane::Show);
    EXPECT_EQ(v.tag, linked->Tag());
    EXPECT_EQ(v.caption, "linked");
    EXPECT_EQ(v.status, dir.path("here.txt"));
    // When the linked file is already on display, the pane is left as it is.
    EXPECT_EQ(NodeSelection(*linked, dir.path("here.txt")).pane, NodeSelectionView::Pane::Leave);

    v = NodeSelection(*gone, dir.path("here.txt"));
    EXPECT_EQ(v.pane, NodeSelectionView::Pane::CantFind);
    EXPECT_EQ(v.paneText, "Can't find file - " + dir.path("gone.txt"));
    // Reported as missing, ShownFile is emptied: the next click checks again.
    EXPECT_EQ(NodeSelection(*gone, "").pane, NodeSelectionView::Pane::CantFind);
    // Nothing about the missing file is remembered: the same call succeeds as soon as the file
    // exists.
    dir.write("gone.txt", "back");
    EXPECT_EQ(NodeSelection(*gone, "").pane, NodeSelectionView::Pane::Show);

    v = NodeSelection(*bare, dir.path("here.txt"));
    EXPECT_EQ(v.pane, NodeSelectionView::Pane::Empty);
    EXPECT_EQ(v.status, "");
}

// Compares every item up to Count with the expected list, so an item that is wrongly on fails just
// like one that is wrongly off.
TEST(CommandStates, TableForEachCategory)
{
    using C = CommandItem;
    TwoFiles f;
    TaskNode* bare = f.tree.addTopLevel("bare");
    struct Case { const TaskNode* node; bool saved; std::vector<C> on; };
    const std::vector<C> always = {C::mnuDeleteFile, C::Button12, C::mnuTDeleteFile};
    auto with = [&](std::vector<C> extra) {
        extra.insert(extra.end(), always.begin(), always.end());
        return extra;
    };
    const std::vector<C> task = {C::mnuAddfile, C::mnuAddPoint, C::Button8, C::Button9, C::mnuTAddFile, C::mnuTAddPoint};
    std::vector<C> withFiles = task;
    // The lists build on each other: holding files adds three items to a bare task, and being
    // saved adds three more on top of those.
    withFiles.insert(withFiles.end(), {C::mnuEditCap, C::Button10, C::mnuTDelete});
    std::vector<C> withFilesSaved = withFiles;
    withFilesSaved.insert(withFilesSaved.end(), {C::RunTask, C::Button11, C::mnuSplit8});
    const std::vector<C> child = {C::mnuSort, C::mnuExec, C::mnuMatch, C::mnuClearLink, C::mnuTExec};
    // A null node behaves like a bare task. The saved flag makes a difference just for a task with
    // files; the bare and child rows expect the same list both ways.
    const Case cases[] = {
        {bare, false, with(task)},
        {bare, true, with(task)},
        {nullptr, true, with(task)},
        {f.task, false, with(withFiles)},
        {f.task, true, with(withFilesSaved)},
        {f.a, false, with(child)},
        {f.a, true, with(child)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.node ? c.node->Text() : "none") + (c.saved ? " saved" : ""));
        const CommandStates s = CommandStatesFor(c.node, c.saved);
        for (int i = 0; i < static_cast<int>(C::Count); ++i) {
            const bool expected = std::find(c.on.begin(), c.on.end(), static_cast<C>(i)) != c.on.end();
            EXPECT_EQ(s[static_cast<C>(i)], expected) << "item " << i;
        }
    }
    // The second argument picks between two images for one index: 10 gives 15 with true and 22
    // with false.
    EXPECT_EQ(ToolbarImage(10, true), 15);
    EXPECT_EQ(ToolbarImage(10, false), 22);
    EXPECT_EQ(ToolbarImage(11, false), 23);
    EXPECT_EQ(ToolbarImage(12, false), 9);
}

// Drop takes the target before the dragged node; its last argument asks for the same level instead
// of nesting. Each block builds its own Fixture because a drop rearranges the tree.
TEST(Drop, SameLevelAndNestingRules)
{
    struct Fixture {
        TaskTree t;
        DocumentState s;
        TaskNode* A = t.addTopLevel("A", 12, 13);
        TaskNode* a1 = t.addLastChild(A, "a1");
        TaskNode* a2 = t.addLastChild(A, "a2");
        TaskNode* a3 = t.addLastChild(A, "a3");
        TaskNode* B = t.addTopLevel("B", 12, 13);
        TaskNode* b1 = t.addLastChild(B, "b1");
        TaskNode* C = t.addTopLevel("C");
    };
    {   // same level, onto a file of another task: the end of that task's files
        // Although the target is b1, a1 joins the files of B as a sibling of b1. A keeps 12/13
        // because two files remain.
        Fixture f;
        EXPECT_TRUE(Drop(f.t, f.s, f.b1, f.a1, true));
        EXPECT_EQ(dump(f.t), "A 12/13\n  a2 0/0\n  a3 0/0\nB 12/13\n  b1 0/0\n  a1 0/0\nC 0/0\n");
        EXPECT_TRUE(f.s.DocumentChanged);
    }
    {   // same level, a task with files onto a task: recreated last, files reversed
        Fixture f;
        f.t.setTag(f.A, "/link.txt");
        f.t.select(f.A);
        EXPECT_TRUE(Drop(f.t, f.s, f.C, f.A, true));
        EXPECT_EQ(dump(f.t), "B 12/13\n  b1 0/0\nC 0/0\nA 12/13\n  a3 0/0\n  a2 0/0\n  a1 0/0\n");
        // The dragged task is replaced by a new node, so it is looked up by position instead of
        // through f.A. Its link and the selection must have been carried over.
        TaskNode* copy = f.t.topLevel(2);
        EXPECT_EQ(copy->Tag(), "/link.txt");
        EXPECT_EQ(f.t.selected(), copy);
        EXPECT_EQ(f.a1->parent(), copy);   // the files are the same nodes, moved
    }
    {   // no option: last child of the target, which becomes a group
        // C had no children and showed 0/0; receiving a2 gives it the group images 12/13.
        Fixture f;
        EXPECT_TRUE(Drop(f.t, f.s, f.C, f.a2, false));
        EXPECT_EQ(dump(f.t), "A 12/13\n  a1 0/0\n  a3 0/0\nB 12/13\n  b1 0/0\nC 12/13\n  a2 0/0\n");
        EXPECT_EQ(f.t.selected(), f.a2);
    }
    {   // refused or pointless drops change nothing
        Fixture f;
        const std::string before = dump(f.t);
        // Accepting this would make A a descendant of its own child and detach both from the tree.
        EXPECT_FALSE(Drop(f.t, f.s, f.a1, f.A, false));   // onto its own file
        EXPECT_FALSE(Drop(f.t, f.s, f.A, f.A, true));
        EXPECT_FALSE(Drop(f.t, f.s, nullptr, f.A, true));
        EXPECT_FALSE(Drop(f.t, f.s, f.B, nullptr, false));
        EXPECT_EQ(dump(f.t), before);
        EXPECT_FALSE(f.s.DocumentChanged);
    }
}

} // namespace
} // namespace qm
