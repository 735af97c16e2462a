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

namespace qm {

// `completed` is called with the merge folder once the merge is complete.
std::unique_ptr<FileOperation> MakeMerge(RunContext& run, const std::string& dataFolder, int fileCount,
                                         std::function<void(const std::string& mergeFolder)> completed);

} // namespace qm
