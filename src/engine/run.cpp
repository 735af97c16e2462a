#include "engine/run.h"

#include "base/message.h"
#include "engine/divide.h"
#include "engine/merge.h"
#include "engine/modifiedcopy.h"
#include "engine/runcontext.h"
#include "engine/pooledrun.h"
#include "engine/schedule.h"

#include <algorithm>
#include <memory>
#include <new>
#include <sched.h>
#include <stdexcept>
#include <thread>

namespace qm {

bool LoadTask(const std::string& settingsPath, const std::string& listPath, TaskSettings& settings,
              TaskFileList& files, std::string& error)
{
    return ReadTaskSettings(settingsPath, settings, error) && ReadTaskFileList(listPath, files, error);
}

namespace {

// The files of a task whose encoding is not known: each is reported, none is written.
class UnknownEncoding final : public FileOperation {
public:
    explicit UnknownEncoding(RunContext& run) : m_run(run) {}
    void process(const std::string& path) override
    {
        m_run.problem(Quoted(path) + " not processed: the encoding " + Quoted(m_run.encodingName)
                      + " is not known");
    }
    void outOfMemory(const std::string&) override {}

private:
    RunContext& m_run;
};

// The operation of a run that does not merge, or null when the settings select none: then
// nothing is written.
std::unique_ptr<FileOperation> makeOperation(RunContext& run)
{
    if (run.operation != Operation::None && !run.encoding)
        return std::make_unique<UnknownEncoding>(run);
    switch (run.operation) {
    case Operation::None:
    case Operation::Merge:
        return nullptr;
    case Operation::DivideByRow:
    case Operation::DivideByColumn:
    case Operation::DivideByRangeRow:
    case Operation::DivideByRangeColumn:
        return MakeDivide(run);
    default:
        return MakeModifiedCopy(run);
    }
}

// One file after another on the calling thread.
PooledOutcome runInTurn(RunContext& run, FileOperation* operation, const TaskFileList& files,
                        const std::vector<std::size_t>& entries, int total, const RunCallbacks& callbacks)
{
    PooledOutcome outcome;
    for (const std::size_t entry : entries) {
        if (run.stopRequested()) {
            outcome.stopped = true;
            break;
        }
        run.beginFile(static_cast<int>(entry));
        if (operation)
            ProcessListedFile(*operation, files[entry]);
        run.endFile();
        if (run.stoppedReading()) {
            outcome.stopped = true;
            break;
        }
        ++outcome.files;
        if (callbacks.progress)
            callbacks.progress(std::min(outcome.files, total), total);
    }
    return outcome;
}

} // namespace

int AvailableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

RunSummary RunTaskFiles(const TaskSettings& settings, const TaskFileList& files,
                        const std::string& dataFolder, int fileCount, const RunOptions& options,
                        const RunCallbacks& callbacks)
{
    RunContext run(settings, files, options, callbacks);
    std::unique_ptr<MergeOperation> merge;
    std::unique_ptr<FileOperation> copies;
    if (run.operation == Operation::Merge && run.encoding)
        merge = MakeMerge(run, dataFolder, fileCount, callbacks.mergeCompleted);
    else
        copies = makeOperation(run);
    FileOperation* const operation = merge ? static_cast<FileOperation*>(merge.get()) : copies.get();

    const bool sharded = options.shardCount >= 1;
    const int jobs = options.jobs > 0 ? options.jobs : AvailableCores();
    // A merge stays on one thread: its files all go into one output in list order, and handing
    // each file's piece across costs more than the reading it would share.
    const bool pooled = copies && jobs > 1 && files.size() > 1;
    // Files run one after another take every core for the pieces of a big one instead, the
    // calling thread's among them (it writes the results, and treats pieces while it waits).
    if (!pooled && jobs >= 2)
        run.pieceWorkers = jobs;
    // Copies and divides ask for each result whether it would land on an input: the inputs are
    // looked at once, on every core, for that and for the order.
    const EntryOutput output = EntryOutputOf(run.operation);
    std::vector<ListedInput> listed;
    if (copies && output != EntryOutput::None) {
        listed = LookAtListedInputs(files);
        run.provideInputs(listed);
    }
    RunOrder order;
    if (sharded || pooled) {
        const std::string shared = run.operation == Operation::InsertFile ? settings.insertFilePath : "";
        // Without the inputs looked at (no copy or divide to make), the order looks for itself.
        order = listed.empty() ? PlanRunOrder(files, output, shared) : PlanRunOrder(files, listed, output, shared);
    }
    std::vector<std::size_t> entries;
    if (sharded) {
        entries = ShardEntries(order, options.shardIndex, options.shardCount);
    } else {
        entries.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            entries[i] = i;
    }
    run.measure(entries);
    // A shard counts its own entries.
    const int total = sharded ? static_cast<int>(entries.size()) : std::max(fileCount, 0);
    if (operation) {
        if (std::string problem = operation->taskProblem(); !problem.empty()) {
            run.problem(problem);
            if (callbacks.progress)
                callbacks.progress(0, total);
            RunSummary summary;
            summary.problems = run.problems();
            summary.taskProblem = std::move(problem);
            return summary;
        }
    }

    PooledOutcome outcome;
    outcome.started = false;
    if (pooled && entries.size() > 1) {
        const PooledRun pool{
            .run = run,
            .files = files,
            .entries = entries,
            .order = order,
            .workers = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), entries.size())),
            .total = total,
            .callbacks = &callbacks,
            .merge = merge.get(),
            .makeOperation = [](RunContext& worker) { return makeOperation(worker); },
        };
        outcome = RunPooled(pool);
    }
    if (!outcome.started)
        outcome = runInTurn(run, operation, files, entries, total, callbacks);
    if (operation)
        operation->finish(outcome.stopped);
    if (callbacks.progress)
        callbacks.progress(0, total);
    RunSummary summary;
    summary.files = outcome.files;
    summary.problems = run.problems();
    summary.stopped = outcome.stopped;
    summary.finalOutputs = std::move(run.finalOutputs());
    return summary;
}

} // namespace qm
