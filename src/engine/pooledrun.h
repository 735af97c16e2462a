// A run on several threads. Workers take the listed files as they become free, each with an
// operation and buffers of its own; the coordinating thread (the caller's) passes on what each
// file did (its problems, the progress, its piece of the merge) strictly in list order, so what
// the caller sees is what one file after another gives. Files that touch one file (RunOrder)
// still run one after the other, and a worker takes a file only a few places ahead of the last
// one passed on, so the results waiting to be passed on stay few.
#pragma once

#include "engine/merge.h"
#include "engine/runcontext.h"
#include "engine/schedule.h"

#include <functional>
#include <memory>
#include <vector>

namespace qm {

struct PooledRun {
    RunContext& run;               // the caller's: problems and progress go through it
    const TaskFileList& files;
    const std::vector<std::size_t>& entries; // the list positions to run, in list order
    const RunOrder& order;
    int workers = 2;
    int total = 0;                 // the progress counter's maximum
    const RunCallbacks* callbacks = nullptr;
    // The merge, when the run merges: it takes the pieces the workers read ahead.
    MergeOperation* merge = nullptr;
    // Otherwise each worker's operation, made with the worker's context.
    std::function<std::unique_ptr<FileOperation>(RunContext& worker)> makeOperation;
};

// Runs the entries; returns the files passed on and whether the run was stopped. The caller
// finishes its operation afterwards.
struct PooledOutcome {
    bool started = true; // false when not one thread could be had: nothing was run
    int files = 0;
    bool stopped = false;
};
PooledOutcome RunPooled(const PooledRun& pooled);

} // namespace qm
