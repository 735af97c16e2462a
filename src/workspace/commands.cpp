/*
 * Carries out the commands on the task tree and works out what the window should then show. A
 * command typically acts on the tree's selected node, marks the DocumentState when it has altered
 * something to be saved, and returns a result with the caption, the status, a node to edit or a
 * request to run the node selection. NodeSelection and CommandStatesFor change nothing: they
 * derive the pane's content and the enabled items from a node. Import goes from the chosen paths
 * to a FileSelection and back to full paths before nodes are added.
 */
#include "workspace/commands.h"

#include "base/fileio.h"
#include "base/utf8.h"
#include "workspace/paths.h"

#include <filesystem>

namespace qm {

namespace {

// The number is the tree's count before the new node goes in: at a count of 3 the text ends in "
// 3". The very first task has no number, which is how MatchFile can tell its text apart.
std::string taskTextFor(int nodeCount)
{
    return std::string(kFirstTaskText) + " " + std::to_string(nodeCount);
}

bool fileExists(const std::string& path)
{
    // The error_code overloads return false on a failed lookup instead of throwing, so a path that
    // cannot be examined counts as missing.
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

} // namespace

// --- Add Task ------------------------------------------------------------------------------

CommandResult AddTask(TaskTree& tree, DocumentState& state)
{
    CommandResult r;
    TaskNode* node = nullptr;
    if (tree.empty())
        node = tree.addTopLevel(std::string(kFirstTaskText));
    else if (TaskNode* anchor = tree.selected())
        node = tree.addNextSibling(anchor, taskTextFor(tree.count()));
    else
        node = tree.addTopLevel(taskTextFor(tree.count()));
    tree.ensureVisible(node);
    tree.select(node);
    r.editNode = node;
    state.markChanged();
    return r;
}

// --- Import File ---------------------------------------------------------------------------

FileSelection FileSelectionFromPaths(const std::vector<std::string>& paths)
{
    FileSelection sel;
    if (paths.size() == 1) {
        // A single path stays whole in `names` with `folder` empty; SelectedPaths relies on this
        // when it returns `names` as they are.
        sel.names = paths;
        return sel;
    }
    if (paths.empty())
        return sel;
    // The first path's folder stands for all of them, so several paths must come from one folder.
    // For /a/b/x.txt and /a/b/y.txt it is "/a/b"; the size test keeps the root "/" from becoming
    // empty.
    sel.folder = GetFilePath(paths.front());
    if (sel.folder.size() > 1 && sel.folder.back() == '/')
        sel.folder.pop_back();
    for (const std::string& p : paths)
        sel.names.push_back(p.substr(GetFilePath(p).size()));
    return sel;
}

std::vector<std::string> SelectedPaths(const FileSelection& selection)
{
    if (!selection.several())
        return selection.names;
    std::vector<std::string> out;
    // The root folder keeps its separator, so "/" and "x" join to "/x", while "/a" and "x" need
    // one put between them.
    const bool endsWithSeparator = !selection.folder.empty() && IsPathSeparator(selection.folder.back());
    for (const std::string& name : selection.names)
        out.push_back(endsWithSeparator ? selection.folder + name : selection.folder + "/" + name);
    return out;
}

CommandResult ImportFiles(TaskTree& tree, DocumentState& state, const FileSelection& files, bool addFileInSub)
{
    CommandResult r;
    const std::vector<std::string> paths = SelectedPaths(files);
    if (paths.empty())
        return r;
    // The new nodes are placed relative to an anchor, so there must be one before addOne runs: the
    // selected node, a first task made for an empty tree, or the first top-level node when nothing
    // is selected.
    TaskNode* anchor = tree.selected();
    if (tree.empty())
        anchor = AddFirstTask(tree);
    else if (!anchor)
        anchor = tree.firstTopLevel();

    auto addOne = [&](const std::string& path) {
        TaskNode* n = addFileInSub ? tree.addLastChild(anchor, GetMainName(path), Imagen(path))
                                   : tree.addNextSibling(anchor, GetMainName(path), Imagen(path));
        tree.setTag(n, path);
        return n;
    };

    if (!files.several()) {
        const std::string& path = paths.front();
        TaskNode* n = addOne(path);
        tree.ensureVisible(n);
        tree.select(n);
        // A file added beside a top-level node has no parent whose images could change.
        if (n->parent())
            tree.applyGroupImages(n->parent());
        r.DataPath = GetFilePath(path);
        r.caption = GetMainName(path);
        r.status = path;
    } else {
        r.DataPath = files.folder;
        if (addFileInSub)
            tree.applyGroupImages(anchor);
        // `paths` is known not to be empty here, so `last` is set once the loop is done.
        TaskNode* last = nullptr;
        for (const std::string& path : paths)
            last = addOne(path);
        tree.ensureVisible(last);
        // After several files their parent is selected, not the last file, though the caption and
        // status below describe that file. Among top-level nodes the selection stays as it was.
        if (last->parent())
            tree.select(last->parent());
        r.caption = last->Text();
        r.status = LinkPath(*last);
    }
    state.markChanged();
    return r;
}

// --- Match File and Cancel Match -----------------------------------------------------------

CommandResult MatchFileBegin(TaskTree& tree, DocumentState& state)
{
    CommandResult r;
    // MatchFile needs a selected node, and AddTask selects the one it makes. The prompt is set
    // afterwards because this assignment replaces the whole result.
    if (tree.empty())
        r = AddTask(tree, state);
    r.status = std::string(kMatchFilePrompt);
    return r;
}

MatchResult MatchFile(TaskTree& tree, DocumentState& state, const std::string& path, bool fileCanBeShown)
{
    MatchResult m;
    TaskNode* node = tree.selected();
    if (!node)
        return m;
    tree.setTag(node, path);
    tree.setImages(node, Imagen(path), 0);
    // Only the untouched first text gives way to the file's name; a numbered or renamed task keeps
    // its own.
    if (node->Text() == kFirstTaskText)
        tree.setText(node, GetMainName(path));
    m.shown.caption = GetMainName(path);
    m.shown.status = path;
    if (fileCanBeShown) {
        m.showFile = true;
        state.markChanged();
    }
    return m;
}

CommandResult CancelMatch(TaskTree& tree)
{
    CommandResult r;
    TaskNode* node = tree.selected();
    if (tree.empty() || !node)
        return r;
    tree.setTag(node, {});
    if (node->hasChildren())
        tree.setImages(node, kGroupImage, kGroupSelectedImage);
    else
        tree.setImages(node, 0, 0);
    // With the tag now empty, running the selection leads NodeSelection to Pane::Empty, so the
    // pane stops showing the former file.
    r.runNodeSelection = true;
    return r;
}

// --- Delete, Sort, renaming ----------------------------------------------------------------

bool DeleteNeedsConfirmation(const TaskTree& tree)
{
    // Asked before DeleteSelected, which leaves a node with children in place unless `confirmed`
    // is true.
    return tree.selected() && tree.selected()->hasChildren();
}

CommandResult DeleteSelected(TaskTree& tree, DocumentState& state, bool confirmed)
{
    CommandResult r;
    if (TaskNode* node = tree.selected()) {
        if (!node->hasChildren() || confirmed)
            tree.remove(node);
        // The selection is read again, since `node` may have just been removed.
        r.runNodeSelection = !tree.empty() && tree.selected();
    }
    // Marked changed even when nothing was removed.
    state.markChanged();
    return r;
}

CommandResult FileSort(TaskTree& tree)
{
    // Sorts the level the selected node stands in, not its own children; for a top-level node the
    // parent passed is null.
    if (TaskNode* node = tree.selected())
        tree.sortChildren(node->parent());
    return {};
}

CommandResult FinishLabelEdit(TaskTree& tree, DocumentState& state, TaskNode* node, std::string newText)
{
    CommandResult r;
    if (!node)
        return r;
    // Set before the comparison so that an unchanged edit also returns its caption, and before
    // newText is moved from below.
    r.caption = newText;
    // An edit ended with the text as it was changes nothing, so Exit has nothing to ask about.
    if (newText == node->Text())
        return r;
    tree.setText(node, std::move(newText));
    state.markChanged();
    return r;
}

CommandResult SetToTitle(TaskTree& tree, DocumentState& state, bool paneIsActive, std::string_view paneSelection)
{
    CommandResult r;
    TaskNode* node = tree.selected();
    if (paneIsActive) {
        // The cut is counted in characters, not bytes, so a multi-byte UTF-8 character is not
        // split at the limit. An empty selection leaves the title alone.
        if (node && !paneSelection.empty())
            tree.setText(node, std::string(paneSelection.substr(
                                   0, AdvanceCharacters(paneSelection, 0, kTitleLength))));
    } else {
        r.editNode = node;
    }
    state.markChanged();
    return r;
}

// --- node selection ------------------------------------------------------------------------

NodeSelectionView NodeSelection(const TaskNode& node, std::string_view shownFile)
{
    NodeSelectionView v;
    v.caption = node.Text();
    v.status = LinkPath(node);
    // A file already shown is not loaded again: a tagged node whose path equals shownFile ends in
    // Pane::Leave.
    if (!node.Tag().empty() && v.status != shownFile) {
        const std::string kind = NonRegularKind(v.status);
        // This test must precede fileExists, which is true for a pipe or a device as well. A
        // folder is let through on purpose: fileExists rejects it, so it ends in Pane::CantFind.
        if (!kind.empty() && kind != "a folder") {
            // A pipe or a device: never opened, so the window cannot wait on it.
            v.pane = NodeSelectionView::Pane::NotRegular;
            v.paneText = std::string(kNotRegularFile) + v.status + " (" + kind + ")";
        } else if (fileExists(v.status)) {
            v.pane = NodeSelectionView::Pane::Show;
            v.tag = node.Tag();
        } else {
            v.pane = NodeSelectionView::Pane::CantFind;
            v.paneText = std::string(kCantFindFile) + v.status;
        }
    } else if (node.Tag().empty()) {
        v.pane = NodeSelectionView::Pane::Empty;
    } else {
        v.pane = NodeSelectionView::Pane::Leave;
    }
    return v;
}

// --- command states ------------------------------------------------------------------------

NodeCategory CategoryOf(const TaskNode* node)
{
    // Having a parent decides first, so a child that has children of its own is still Child. Null
    // falls through to the last case, so no selection gets the same command states as a task
    // without files.
    if (node && node->parent())
        return NodeCategory::Child;
    if (node && node->hasChildren())
        return NodeCategory::TopLevelWithFiles;
    return NodeCategory::TopLevelWithoutFiles;
}

namespace {

// What each item is for each category; `Saved` means "while the task's settings are complete".
enum State : unsigned char { Off, On, Saved };

struct StateRow {
    CommandItem item;
    State withoutFiles, withFiles, child;
};

// Rows are found by their `item`, so their order is free. A Saved entry depends on `runnable`:
// RunTask is on for a top-level node with children when that is true, and off in the other two
// columns whatever it is.
constexpr StateRow kStateTable[] = {
    {CommandItem::mnuAddfile,     On,  On,    Off},
    {CommandItem::mnuAddPoint,    On,  On,    Off},
    {CommandItem::mnuDeleteFile,  On,  On,    On},
    {CommandItem::mnuSort,        Off, Off,   On},
    {CommandItem::mnuExec,        Off, Off,   On},
    {CommandItem::mnuMatch,       Off, Off,   On},
    {CommandItem::mnuClearLink,   Off, Off,   On},
    {CommandItem::mnuEditCap,     Off, On,    Off},
    {CommandItem::RunTask,        Off, Saved, Off},
    {CommandItem::Button8,        On,  On,    Off},
    {CommandItem::Button9,        On,  On,    Off},
    {CommandItem::Button10,       Off, On,    Off},
    {CommandItem::Button11,       Off, Saved, Off},
    {CommandItem::Button12,       On,  On,    On},
    {CommandItem::mnuTAddFile,    On,  On,    Off},
    {CommandItem::mnuTAddPoint,   On,  On,    Off},
    {CommandItem::mnuTExec,       Off, Off,   On},
    {CommandItem::mnuTDeleteFile, On,  On,    On},
    {CommandItem::mnuTDelete,     Off, On,    Off},
    {CommandItem::mnuSplit8,      Off, Saved, Off},
};
// Catches an item added without a row, but compares just the totals: a row entered twice in place
// of another would pass and leave that other item unset.
static_assert(std::size(kStateTable) == static_cast<std::size_t>(CommandItem::Count));

} // namespace

CommandStates CommandStatesFor(const TaskNode* selected, bool runnable)
{
    CommandStates s;
    const NodeCategory cat = CategoryOf(selected);
    for (const StateRow& row : kStateTable) {
        const State st = cat == NodeCategory::Child ? row.child
                         : cat == NodeCategory::TopLevelWithFiles ? row.withFiles
                                                                  : row.withoutFiles;
        s.on[static_cast<int>(row.item)] = st == On || (st == Saved && runnable);
    }
    return s;
}

// Picks the image number for a button's enabled or disabled look. Button 12 has one image for
// both, in line with its row in kStateTable, which is On in every column.
int ToolbarImage(int button, bool active)
{
    switch (button) {
    case 8: return active ? 5 : 20;
    case 9: return active ? 6 : 21;
    case 10: return active ? 15 : 22;
    case 11: return active ? 8 : 23;
    case 12: return 9;
    default: return 0;
    }
}

// --- drop ----------------------------------------------------------------------------------

bool Drop(TaskTree& tree, DocumentState& state, TaskNode* target, TaskNode* dragged, bool dragInSameLevel)
{
    // Both pointers are checked against the tree before anything is read through them, and a node
    // dropped on itself is refused.
    if (!target || !dragged || target == dragged || !tree.contains(target) || !tree.contains(dragged))
        return false;
    if (dragInSameLevel) {
        // Dropping beside a child means joining its parent as the last child. A refused move
        // returns before the document is marked changed.
        if (TaskNode* parent = target->parent()) {
            if (!tree.moveToLastChild(dragged, parent))
                return false;
        } else {
            // A top-level target has no parent to move under, so a new top-level node takes over
            // the text, images, tag and children. The selection is noted first, because `dragged`
            // is gone after the removal; callers must not use that pointer afterwards.
            const bool wasSelected = tree.selected() == dragged;
            TaskNode* copy = tree.addTopLevel(dragged->Text(), dragged->Image(), dragged->SelectedImage());
            tree.setTag(copy, dragged->Tag());
            // The children have to leave before `dragged` is removed, or they would go with it.
            while (dragged->hasChildren())
                tree.moveToLastChild(dragged->lastChild(), copy);
            tree.remove(dragged);
            if (wasSelected)
                tree.select(copy);
        }
    } else {
        if (!tree.moveToLastChild(dragged, target))
            return false;
        // The target now has a child, so it takes the group images, as a parent does after an
        // import.
        tree.applyGroupImages(target);
        tree.select(dragged);
        tree.ensureVisible(dragged);
    }
    state.markChanged();
    return true;
}

} // namespace qm
