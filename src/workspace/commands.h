// The commands that change the task tree (add, import, match, delete, sort, rename), what a
// node selection shows, which commands are offered for the selected node, and the drop rules.
// Each function does its work on the tree and the document state and returns what the window
// must show; dialogs and message boxes stay with the window.
#pragma once

#include "workspace/document.h"
#include "workspace/tasktree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// What a command asks the window to show after it changed the tree. The tree has already
// selected, expanded and scrolled as needed (observers were told).
struct CommandResult {
    TaskNode* editNode = nullptr;          // start in-place editing of this node's text
    std::optional<std::string> caption;    // new text of the caption label lbCaption
    std::optional<std::string> status;     // new text of the status bar's second panel
    std::optional<std::string> DataPath;   // new folder for the Import File dialog
    bool runNodeSelection = false;         // run NodeSelection for tree.selected()
};

// Add Task: "My Batch Task N" (N = the node count before the add) directly after the selected
// node, or "My Batch Task" on an empty tree; selected, visible and put into editing.
CommandResult AddTask(TaskTree& tree, DocumentState& state);

// The open dialog's answer for Import File. One file: `names` holds its full path and `folder`
// is empty. Several: the folder as the dialog gave it and the bare names in its order.
struct FileSelection {
    std::string folder;
    std::vector<std::string> names;
    bool several() const { return !folder.empty() || names.size() > 1; }
};
// From a list of full paths (a toolkit's dialog, which picks several files in one folder): one
// path as is, several as the first path's folder and the names. The folder has no trailing
// separator unless it is the root.
FileSelection FileSelectionFromPaths(const std::vector<std::string>& paths);
// The full paths: folder + name when the folder ends with a separator (a root folder), else
// folder + "/" + name.
std::vector<std::string> SelectedPaths(const FileSelection& selection);

// Import File with the chosen files (never empty; a cancelled dialog does not call it). With
// `addFileInSub` every file becomes the last child of the selected node, else it is inserted
// directly after it, so that later files end up above earlier ones. An empty tree first gets the
// first task as the anchor.
CommandResult ImportFiles(TaskTree& tree, DocumentState& state, const FileSelection& files, bool addFileInSub);

// Match File, before its dialog: an empty tree gets a task first (as Add Task), and the status
// prompt is shown.
CommandResult MatchFileBegin(TaskTree& tree, DocumentState& state);
inline constexpr std::string_view kMatchFilePrompt = "Please select files you want to add";
// Match File with the chosen path: links the selected node to it (image from the path, no
// selected image) and renames a node called "My Batch Task" after the file. `showFile` tells
// whether the window can show the file; only then does the document count as changed, as the
// command ends early on a file that cannot be shown.
struct MatchResult {
    CommandResult shown;
    bool showFile = false;   // show this node's file in the pane (the viewer's load)
};
MatchResult MatchFile(TaskTree& tree, DocumentState& state, const std::string& path, bool fileCanBeShown);

// Cancel Match: the selected node loses its link; group images when it has children, none
// otherwise. The document's changed mark is not touched.
CommandResult CancelMatch(TaskTree& tree);

// Delete Task Or File. Ask first (Yes / No, question icon) when this returns true.
bool DeleteNeedsConfirmation(const TaskTree& tree);
inline constexpr std::string_view kDeleteConfirmText = "Delete this task with all folders and files？";
inline constexpr std::string_view kDeleteConfirmTitle = "Request confirmation";
// Removes the selected node with its subtree unless `confirmed` is false for a node that needed
// asking. The document is marked changed either way. No file on disk is touched.
CommandResult DeleteSelected(TaskTree& tree, DocumentState& state, bool confirmed);

// File Sort: the sibling list holding the selected node, once, by text. Not a change.
CommandResult FileSort(TaskTree& tree);

// The in-place edit of `node` ended with `newText` (not called when the edit was cancelled). The
// same text as before is no change.
CommandResult FinishLabelEdit(TaskTree& tree, DocumentState& state, TaskNode* node, std::string newText);

// Set to Title. With the text pane active: the selected node takes the first 50 characters of
// the pane's selected text (when there is one). With the tree active: editing starts. The
// document is marked changed in every case.
CommandResult SetToTitle(TaskTree& tree, DocumentState& state, bool paneIsActive, std::string_view paneSelection);
inline constexpr std::size_t kTitleLength = 50;

// --- node selection ------------------------------------------------------------------------

// What selecting a node shows, given the file the pane shows now.
struct NodeSelectionView {
    enum class Pane {
        Show,      // load the file with the viewer, passing `tag` (remark and path)
        CantFind,  // set the pane's text to `paneText`; ShownFile becomes empty
        NotRegular, // the same, for a pipe, a device or a socket, which is never opened
        Empty,     // empty the pane; ShownFile becomes empty
        Leave,     // the file is already shown
    };
    std::string caption;   // lbCaption
    std::string status;    // the status bar's second panel: the node's LinkPath
    Pane pane = Pane::Leave;
    std::string tag;
    std::string paneText;
};
inline constexpr std::string_view kCantFindFile = "Can't find file - ";
// Followed by the path and what it names: "Not a regular file - /tmp/feed (a named pipe)".
inline constexpr std::string_view kNotRegularFile = "Not a regular file - ";
// The file test is made now, so a file deleted since the last click is reported again.
NodeSelectionView NodeSelection(const TaskNode& node, std::string_view shownFile);

// --- command states ------------------------------------------------------------------------

// The items whose state follows the selected node: Control menu, toolbar buttons and tree menu.
enum class CommandItem {
    mnuAddfile, mnuAddPoint, mnuDeleteFile, mnuSort, mnuExec, mnuMatch, mnuClearLink, mnuEditCap, RunTask,
    Button8, Button9, Button10, Button11, Button12,   // toolbar: Import, Add Task, Edit, Run, Delete
    mnuTAddFile, mnuTAddPoint, mnuTExec, mnuTDeleteFile, mnuTDelete, mnuSplit8,
    Count
};
enum class NodeCategory { TopLevelWithoutFiles, TopLevelWithFiles, Child };
// No node at all counts as a top-level node without files.
NodeCategory CategoryOf(const TaskNode* node);

struct CommandStates {
    bool on[static_cast<int>(CommandItem::Count)] = {};
    // Enabled (menu items) or active (toolbar buttons).
    bool operator[](CommandItem item) const { return on[static_cast<int>(item)]; }
};
// `runnable`: the selected task's settings are complete, so Run Task can be offered for it.
CommandStates CommandStatesFor(const TaskNode* selected, bool runnable);

// The image a toolbar button shows for its state (buttons 8..12); Delete (12) has no inactive
// image and keeps its active one. 0 for any other button.
int ToolbarImage(int button, bool active);

// --- drag and drop -------------------------------------------------------------------------

// A dragged node D dropped on the highlighted node T. With "Drag in the same level", D becomes
// the last sibling of a T that is a child; dropped on a top-level T, D is recreated as the last
// top-level node, its children moved over last-first (so they come out reversed). Without the
// option D becomes T's last child, T a group, and T is expanded so that D, selected, is in
// sight (a key like Delete then acts on a node the user sees). A refused move (onto D's own subtree) changes
// nothing. Returns whether the tree changed; the document is then marked changed.
bool Drop(TaskTree& tree, DocumentState& state, TaskNode* target, TaskNode* dragged, bool dragInSameLevel);

} // namespace qm
