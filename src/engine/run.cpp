#include "engine/run.h"

#include "engine/divide.h"
#include "engine/merge.h"
#include "engine/modifiedcopy.h"
#include "engine/runcontext.h"
#include "engine/schedule.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace qm {

bool LoadTask(const std::string& settingsPath, const std::string& listPath, TaskSettings& settings,
              TaskFileList& files, std::string& error)
{
    return ReadTaskSettings(settingsPath, settings, error) && ReadTaskFileList(listPath, files, error);
}

namespace {

// The run's operation, or null when the settings select none: then nothing is written.
std::unique_ptr<FileOperation> makeOperation(RunContext& run, const std::string& dataFolder, int fileCount,
                                             const RunCallbacks& callbacks)
{
    switch (run.operation) {
    case Operation::None:
        return nullptr;
    case Operation::Merge:
        return MakeMerge(run, dataFolder, fileCount, callbacks.mergeCompleted);
    case Operation::DivideByRow:
    case Operation::DivideByColumn:
    case Operation::DivideByRangeRow:
    case Operation::DivideByRangeColumn:
        return MakeDivide(run);
    default:
        return MakeModifiedCopy(run);
    }
}

void processFile(FileOperation& operation, const std::string& path)
{
    // A line is held whole, however long: a file of one endless line (a disk image of zeros)
    // can need more memory than there is. That file is reported and the run goes on.
    try {
        operation.process(path);
        return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    operation.outOfMemory(path);
}

} // namespace

RunSummary RunTaskFiles(const TaskSettings& settings, const TaskFileList& files,
                        const std::string& dataFolder, int fileCount, const RunOptions& options,
                        const RunCallbacks& callbacks)
{
    RunContext run(settings, files, options, callbacks);
    const std::unique_ptr<FileOperation> operation = makeOperation(run, dataFolder, fileCount, callbacks);
    const bool sharded = options.shardCount >= 1;
    std::vector<std::size_t> entries;
    if (sharded) {
        const RunOrder order = PlanRunOrder(files, EntryOutputOf(run.operation),
                                            run.operation == Operation::InsertFile ? settings.insertFilePath : "");
        entries = ShardEntries(order, options.shardIndex, options.shardCount);
        run.takesOnly(entries);
    } else {
        entries.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            entries[i] = i;
    }
    // A shard counts its own entries.
    const int total = sharded ? static_cast<int>(entries.size()) : std::max(fileCount, 0);
    if (operation) {
        if (std::string problem = operation->taskProblem(); !problem.empty()) {
            run.problem(problem);
            if (callbacks.progress)
                callbacks.progress(0, total);
            RunSummary summary{0, run.problems()};
            summary.taskProblem = std::move(problem);
            return summary;
        }
    }
    int counter = 0;
    bool stopped = false;
    for (const std::size_t entry : entries) {
        if (run.stopRequested()) {
            stopped = true;
            break;
        }
        run.beginFile(static_cast<int>(entry));
        if (operation)
            processFile(*operation, files[entry]);
        run.endFile();
        if (run.stoppedReading()) {
            stopped = true;
            break;
        }
        ++counter;
        if (callbacks.progress)
            callbacks.progress(std::min(counter, total), total);
    }
    if (operation)
        operation->finish(stopped);
    if (callbacks.progress)
        callbacks.progress(0, total);
    RunSummary summary{counter, run.problems()};
    summary.stopped = stopped;
    summary.finalOutputs = std::move(run.finalOutputs());
    return summary;
}

} // namespace qm
