// What one run decides once from the task's settings and shares with every file and every part of
// it: the branch and the operation the settings select, the row and column ranges read once,
// the report of problems and the test whether a destination is one of the run's inputs. Each
// operation is a FileOperation, made once per run and handed the listed files one by one.
#pragma once

#include "engine/columns.h"
#include "engine/lineio.h"
#include "engine/ranges.h"
#include "engine/run.h"
#include "engine/schedule.h"
#include "taskdef/tasksettings.h"

#include <atomic>
#include <memory>
#include "engine/checksum.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>
#include <sys/types.h>
#include <utility>

namespace qm {

// rangeMode "1" (with takeRangesOut "0" or "1"), rangeMode "2" with takeRangesOut "0" or "1";
// None for any other pair: nothing is written.
enum class Branch { WholeFile, InPlace, TakeOut, None };

enum class Operation {
    None, // no operation for this branch, page and choice: nothing is written
    Calculate,
    Replace,
    InsertDate,
    InsertString,
    InsertFile,
    Filter,
    DivideByRow,
    DivideByColumn,
    DivideByRangeRow,
    DivideByRangeColumn,
    Merge,
};

Branch ChooseBranch(const TaskSettings& settings);
// The operation of pageCode and, for pages "5" and "6", insertFilterCode or divideMergeCode.
Operation ChooseOperation(Branch branch, const TaskSettings& settings);
// What the operation writes for each file besides the merge file.
EntryOutput EntryOutputOf(Operation operation);

// The run's listed inputs, by path (PathKeys) and by identity (device and inode), gathered once
// by whichever of the run's threads first needs them. A destination is one of the inputs when
// it is listed, also when it does not exist yet (an earlier file of the run may make it), or
// when it is the same file as an input: so the answer depends on the list alone, not on which
// results happen to exist already.
class InputIdentities {
public:
    explicit InputIdentities(const TaskFileList& files) : m_files(files) {}
    // Takes the inputs as the run already looked at them (one for each listed file), before
    // anything asks; otherwise the first question gathers them.
    void provide(const std::vector<ListedInput>& inputs);
    // `keys` is the asking thread's own (it keeps the real paths of folders it has seen).
    bool contains(const std::string& path, PathKeys& keys);
    // Whether the listed file at `index` was a regular file when the inputs were looked at (false
    // before they were).
    bool lookedRegular(std::size_t index) const { return index < m_regular.size() && m_regular[index]; }

private:
    void gather(const std::vector<ListedInput>& inputs);

    const TaskFileList& m_files;
    std::once_flag m_gathered;
    std::unordered_set<std::string> m_keys;
    std::set<std::pair<dev_t, ino_t>> m_inputs;
    std::vector<char> m_regular; // by list position, when provided
};

// The run's watch over its readers: the readers of the listed inputs count towards the run's
// progress, and every reader of the run stops when the run is asked to stop.
//
// A run on several threads gives each worker a RunContext of its own, made from the run's: it
// shares the settings, the ranges, the stop and the inputs' identities, reports problems to the
// worker's callbacks and the bytes read of the file in hand to the worker's sink, so that the
// coordinating thread passes everything on in list order.
class RunContext : public ReadWatch {
public:
    RunContext(const TaskSettings& settings, const TaskFileList& files, const RunOptions& options,
               const RunCallbacks& callbacks);
    // A worker's context: its file's report is taken with takeReport(); `fileBytes` receives the
    // bytes read of the file in hand so far (a file read over counted once).
    RunContext(RunContext& run, const RunCallbacks& callbacks, std::function<void(std::uint64_t)> fileBytes);

    // Takes the sizes of the inputs at these list positions, the run's work (only when the
    // callbacks take byte progress).
    void measure(const std::vector<std::size_t>& entries);
    std::uint64_t sizeOf(std::size_t index) const { return index < m_sizes.size() ? m_sizes[index] : 0; }
    std::uint64_t totalBytes() const { return m_totalBytes; }
    // Byte progress of a run on several threads: `done` bytes in all, the earliest file in hand
    // at list position `file` (kept from going back).
    void doneBytes(std::uint64_t done, int file);

    const TaskSettings& settings;
    const Branch branch;
    const Operation operation;
    const RangeList rows;          // rowRanges
    const ColumnSelection columns; // columnRanges: every treatment of the run selects with it
    const LineEnds lineEnds;
    // The encoding the files are read in unless a byte-order mark says otherwise (the options'
    // over the task's); null when its name is not known: then nothing is written.
    const TextEncoding* const encoding;
    const std::string encodingName;
    const RunOptions& options;
    // The process's umask as the run began, which every result's permission bits leave out.
    const mode_t umask;

    // The whole file list (a shard takes only some of it).
    const TaskFileList& files() const { return m_files; }

    // Reports one problem of one file and counts it.
    void problem(const std::string& message);
    int problems() const { return m_problems; }

    // Whether `path` names one of the listed inputs (the same file, by device and inode), so that
    // nothing the run writes can land on an input.
    bool isInput(const std::string& path);
    // The run looked at its listed inputs before it began (LookAtListedInputs): isInput() and
    // inputLookedRegular() answer from that look.
    void provideInputs(const std::vector<ListedInput>& inputs) { m_inputs->provide(inputs); }
    // Whether the file in hand was a regular file when the run looked at it before it began, so
    // that it need not be looked at again before it is opened.
    bool inputLookedRegular() const { return m_file >= 0 && m_inputs->lookedRegular(static_cast<std::size_t>(m_file)); }

    // The listed file at `index` is taken, and done (its report goes to the caller). A file
    // that is not read here (`reads` false: a worker read it) is not checksummed here either.
    // The run's own context takes its files in the run's order, and tells its sink so.
    void beginFile(int index, bool reads = true);
    void endFile();

    // The report of the file in hand: a complete result (a second one of the same path only
    // updates its size; after the last file, one that spans the run such as the merge file goes
    // to finalOutputs()), its modified copy's changed lines, its parts, its merged lines.
    void wrote(const std::string& path, std::uint64_t bytes);
    void changedLines(std::int64_t lines) { m_report.changedLines = lines; }
    void replacements(std::int64_t count) { m_report.replacements = count; }
    void dividing() { m_report.parts = 0; }
    void merged(std::int64_t lines) { m_report.mergedLines = lines; }
    std::vector<OutputFile>& finalOutputs() { return m_finalOutputs; }
    // A worker's: the report of its file, once done.
    FileReport takeReport() { return std::move(m_report); }
    // On the coordinating thread, for the file in hand: what a worker's report of it says, as if
    // it were said here (its problems reported one by one, in their order); `stopped` when the
    // stop reached the file on the worker.
    void absorb(FileReport&& report, bool stopped);
    // Whether the run was asked to stop; once a reader has stopped for it, the problems of the
    // unfinished file are not reported (the stop is what happened to it).
    bool stopRequested() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    bool stoppedReading() const { return m_stoppedReading; }

    // ReadWatch, for the readers of the listed inputs.
    bool goOn() override;
    void read(std::size_t bytes) override;
    void expectPasses(std::int64_t passes) override;
    // A recorded run checksums each listed input as it is read, once, however often it is read.
    void readData(std::uint64_t offset, const char* data, std::size_t size) override;
    bool checksumsInput() const { return m_hashing; }
    // How many threads may treat the pieces of one big file (1: the file is read as one); the
    // run's own context when it runs its files one after another. -1 marks the context of a
    // thread that treats pieces.
    int pieceWorkers = 1;
    void opened(std::uint64_t size, std::int64_t mtimeNs) override;
    // For the other readers of the run (the file to insert, a merge file read again): they stop
    // with the run but do not count as progress.
    ReadWatch& stopOnly() { return m_stopOnly; }

private:
    class StopOnly : public ReadWatch {
    public:
        explicit StopOnly(RunContext& run) : m_run(run) {}
        bool goOn() override { return m_run.goOn(); }
        void read(std::size_t) override {}

    private:
        RunContext& m_run;
    };

    void reportBytes();

    const TaskFileList& m_files;
    const RunCallbacks& m_callbacks;
    const std::atomic<bool>* m_stop;
    StopOnly m_stopOnly{*this};
    bool m_stoppedReading = false;
    // Progress: the sizes of the inputs, taken once; bytes of the finished files; the file in
    // hand, its bytes read so far and how many times it is read over.
    std::vector<std::uint64_t> m_sizes;
    std::uint64_t m_totalBytes = 0;
    std::uint64_t m_doneBefore = 0;
    std::uint64_t m_lastDone = 0;
    int m_file = -1;
    std::uint64_t m_fileRead = 0;
    std::uint64_t m_passes = 1;
    std::function<void(std::uint64_t)> m_fileBytes; // a worker's: where its bytes read go
    const bool m_worker = false; // a worker's context: the run's own passes its files on
    bool m_tagged = false;       // the sink was told that this thread treats the file in hand
    int m_problems = 0;
    FileReport m_report;
    bool m_reportStopped = false; // absorbed: the stop reached the file on a worker
    std::vector<OutputFile> m_finalOutputs;
    std::shared_ptr<InputIdentities> m_inputs;
    PathKeys m_pathKeys;
    // The checksum of the file in hand, over its first m_hashed bytes.
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> m_hash{nullptr, &XXH3_freeState};
    bool m_hashing = false;
    bool m_openedSeen = false; // the file in hand was opened and its look passed on
    std::uint64_t m_hashed = 0;

};

// One operation applied to the listed files, one after another.
class FileOperation {
public:
    virtual ~FileOperation() = default;
    // Processes one listed file; its problems go to the run's report.
    virtual void process(const std::string& path) = 0;
    // process() ran out of memory (a line longer than memory can hold): reports it, drops the
    // file's unfinished output and gives back what it can.
    virtual void outOfMemory(const std::string& path) = 0;
    // What keeps the task from being run at all (the same for every file, such as a pattern that
    // does not compile), before any file is read; empty when nothing does.
    virtual std::string taskProblem() { return {}; }
    // After the last listed file, or after the file in hand when the run was stopped: a result
    // that spans the run is then dropped, unfinished.
    virtual void finish(bool stopped) {}
};

// operation.process(path), and outOfMemory(path) when that ran out of memory.
void ProcessListedFile(FileOperation& operation, const std::string& path);

// "<path> not processed: there is not enough memory to hold one of its lines".
std::string OutOfMemoryMessage(const std::string& path);

} // namespace qm
