// The task document: the ".tsk" file that stores a TaskTree, its writer and reader, and the
// document state of the main window (which file is open, whether it has unsaved changes) with the
// transitions that opening, loading and saving make. No dialogs here: the window asks for file
// names and shows what these functions return.
#pragma once

#include "workspace/tasktree.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm {

inline constexpr std::string_view kFirstTaskText = "My Batch Task";
inline constexpr std::string_view kUntitledCaption = "Quillmere v1.0";
// Record and parent numbers are 16-bit in the format.
inline constexpr int kMaxDocumentNodes = 32767;

// The document fields of the main window. The window only shows them; every change goes through
// the functions below.
struct DocumentState {
    std::string DocumentPath;     // empty while untitled
    bool HasDocumentPath = false; // Save asks for a name only while false
    bool DocumentChanged = false;
    std::string RelativeBase;     // folder of the document with its separator; empty when untitled

    // "Quillmere v1.0", or "Quillmere v1.0 - " and the path once the document has a file.
    std::string caption() const;

    // The document now has this file (Save As chose it, Open or a load by path named it).
    void setTitled(const std::string& path);
    // New, or a load by path that failed: no file, no base.
    void setUntitled();
    void markChanged() { DocumentChanged = true; }
    void markSaved() { DocumentChanged = false; }
};

// Adds the first task ("My Batch Task", group images) as the last top-level node.
TaskNode* AddFirstTask(TaskTree& tree);

// New: the tree holds the first task alone, selected; the document is untitled and unchanged.
// The caller asks about unsaved changes first and then runs the node selection for the result.
TaskNode* NewDocument(TaskTree& tree, DocumentState& state);

// --- writing -------------------------------------------------------------------------------

// The stored form of a link path: relative to `relativeBase` when it lies below it (compared
// with case), unchanged otherwise. A path whose remainder would read back as absolute stays
// absolute, so that reading always gives the same path again.
std::string FNtoSave(std::string_view path, std::string_view relativeBase);

// The whole document text: one record per node in display order, CR LF after each. Gives every
// node its Key ("K 1", "K 2" ...), adds the first task to an empty tree, and fails with a
// message when the tree holds more nodes than the format can number.
std::optional<std::string> FormatDocument(TaskTree& tree, std::string_view relativeBase,
                                          std::string& error);

// Save and Save As once the name is known (`state.HasDocumentPath` must be true): writes the
// tree to `state.DocumentPath` as a whole (WriteFileAtomically), then marks the document
// saved. On failure nothing on disk changed, the document stays changed and `error` says why.
bool SaveDocument(TaskTree& tree, DocumentState& state, std::string& error);

// --- reading -------------------------------------------------------------------------------

struct ReadResult {
    bool complete = true;  // false: a record was malformed and reading stopped there
    int records = 0;       // records read into the tree
    int failedRecord = 0;  // the record that stopped the reading (1-based), 0 when complete
    std::string error;     // what was wrong with it
};

// Reads a document text into `tree` (which is cleared first), resolving relative paths against
// `documentFolder` (the folder of the document, with its separator). Stops at the first
// malformed record; the nodes read before it stay. Does not add the first task.
ReadResult ReadDocument(TaskTree& tree, std::string_view text, std::string_view documentFolder);

// What a load tells the window, besides the tree and the state it changed.
struct LoadOutcome {
    bool opened = false;     // the file could be read at all; when false the tree is untouched
    bool complete = false;   // every record was read
    std::string message;     // for the user when the load failed or stopped; names the record
    std::optional<std::string> BOIPath;   // new folder for the Open dialog, when it changes
    std::optional<std::string> DataPath;  // new folder for the Import dialog, when it changes
    bool addToRecentFiles = false;
    TaskNode* selectNode = nullptr;  // selected and expanded; run the node selection for it
};

// Open, after the user chose `path`. When the file cannot be read, nothing changes. Otherwise
// the tree is replaced; a document read only in part keeps the nodes read so far but is left
// untitled, so that a later Save cannot overwrite the whole file with the part that was read.
LoadOutcome Loadfile(TaskTree& tree, DocumentState& state, const std::string& path);

// A load by path (the command line at start-up, a recent file). DocumentChanged is not touched.
// On any failure the document is left untitled; nodes read before a malformed record stay, and
// an unreadable file leaves the tree untouched. An empty path fails without a message.
LoadOutcome CommandLineLoad(TaskTree& tree, DocumentState& state, const std::string& path);

} // namespace qm
