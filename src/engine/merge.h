// The merge: every listed file appended to the one merge file below the data folder, whole (every
// line, whatever the branch selects, in place too) or, taken out, the TakeColumnsOut text of its
// selected rows. The merge file is written as one unfinished file through the whole run and takes
// its name when the merge completes, after the file whose merge ordinal equals the task's file
// count (or at the end of the run), so it never looks complete before.
#pragma once

#include "engine/runcontext.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class MergeOperation : public FileOperation {
public:
    // For a run on several threads, on the coordinating thread in list order: appends the file's
    // piece (its lines as the merge takes them, read ahead on a worker by ReadMergePiece) where
    // process() would read the file, taking the worker's report of that reading (its problems,
    // the lines merged) where it would; `opened` says whether the file could be opened at all
    // (one that could not holds no place in the merge), `mode` its permission bits.
    virtual void appendPiece(const std::string& path, LineWriter& piece, bool opened, mode_t mode,
                             FileReport&& report) = 0;
    // How the merge file is written: in the form of the first file of the list that can be
    // read (its line ends, encoding and byte-order mark), known before any file is merged.
    virtual const TextForm& form() const = 0;
    // The folder where pieces too large for memory go: the merge folder, made if missing (a
    // failure is reported when the merge starts).
    virtual std::string scratchFolder() = 0;
};

// `completed` is called with the merge folder once the merge is complete.
std::unique_ptr<MergeOperation> MakeMerge(RunContext& run, const std::string& dataFolder, int fileCount,
                                          std::function<void(const std::string& mergeFolder)> completed);

// On a worker: the lines that `path` adds to the merge, into the scratch output `piece` as the
// merge file holds them (`mergeForm`), with the worker's reader and line buffer; problems go to the worker's `run`, and a file that cannot
// be read (or not held in memory) leaves the piece empty. False when it could not be opened;
// else `mode` is its permission bits.
bool ReadMergePiece(RunContext& run, LineReader& reader, std::string& out, const std::string& path,
                    LineWriter& piece, mode_t& mode, const TextForm& mergeForm);

} // namespace qm
