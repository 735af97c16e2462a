// The run driver: applies one task's settings to every file of its file list and writes the
// results beside the inputs (modified copies, part folders) or into the merge file below the
// data folder. It reads and writes files only; progress, the finished merge and problems reach
// the caller through callbacks, so the window and the runner each show them their own way.
#pragma once

#include "engine/outputsink.h"
#include "engine/textform.h"
#include "taskdef/tasksettings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm {

struct RunOptions {
    // How input lines end and results are written: as each file has them, or forced.
    LineEnds lineEnds = LineEnds::Auto;
    // The encoding the files are read in, over the task's own choice; empty keeps the task's.
    std::string encoding;
    // Set (from any thread) to stop the run. It is looked at before every block of input is
    // read and before every file: the file in hand then leaves no unfinished result (parts and
    // files already complete stay), nothing more is read, and the run returns stopped.
    const std::atomic<bool>* stop = nullptr;
    // With shardCount >= 1 the run is shard `shardIndex` (0 <= shardIndex < shardCount) of a run
    // cut into shardCount pieces (ShardEntries tells which entries it takes): together the
    // shards do what one run does. A merge then writes the shard's piece of the merge file
    // (MergeShardPath), for JoinMergeShards to put together, and never reports completion.
    int shardIndex = 0;
    int shardCount = 0;
    // A preview: with a sink the run creates no file and no folder; every result it would write
    // goes to the sink instead, made by the very code that would write it. (A sink that
    // writesFiles() is only told of the results and folders the run makes: a run's record.)
    OutputSink* sink = nullptr;
    // How many files are processed at once, each on a thread of its own: 0 for one per core
    // (AvailableCores), 1 for one file after another. What the callbacks see is the same
    // either way: problems, progress and the merge in list order.
    int jobs = 0;
    // The longest line (bytes) held whole by a treatment that needs the whole line: a file with a
    // longer one is reported ("line N is longer than the limit of X MB") and gets no result.
    // Lines that a treatment does not need whole are streamed, whatever their length.
    std::size_t lineLimit = std::size_t(256) << 20;
};

// The number of cores this process may run on (at least 1).
int AvailableCores();

// How far a run has read, by bytes of its listed inputs.
struct RunProgress {
    std::uint64_t doneBytes = 0;  // never more than totalBytes, never less than before
    std::uint64_t totalBytes = 0; // the sizes of the listed inputs when the run began
    int file = 0;                 // the list position of the file in hand, from 0
    int files = 0;                // paths in the list
    const std::string* path = nullptr; // the file in hand
};

// A result file as it stands complete.
struct OutputFile {
    std::string path;
    std::uint64_t bytes = 0;
};

// What the run did with one listed file.
struct FileReport {
    int index = 0; // the list position, from 0
    std::string input;
    // The complete results it wrote: its modified copy, its parts (in the order written, each
    // once), or the merge file once the merge is complete.
    std::vector<OutputFile> outputs;
    // A modified copy: its lines that are not the input's line as it was read (a line added
    // counts, a line left out does not); for Find and Replace instead the replacements made.
    // -1 when no copy was written (or the other count was given).
    std::int64_t changedLines = -1;
    std::int64_t replacements = -1;
    std::int64_t parts = -1;       // a divide: the part files written; -1 for no divide
    std::int64_t mergedLines = -1; // a merge: the lines it added to the merge file; -1 for none
    std::vector<std::string> problems; // each also went to RunCallbacks::problem
    bool stopped = false;              // the run stopped while this file was in hand
};

struct RunCallbacks {
    // After each listed file: the file counter and the task's file count. `done` is kept within
    // 0..total, also when the list holds more paths than the count.
    std::function<void(int done, int total)> progress;
    // As a file is read: after every block read from it (up to 256 KiB at a time, so the caller
    // decides how often to show it) and once it is done.
    std::function<void(const RunProgress& progress)> bytes;
    // The file whose merge ordinal equals the file count has been merged and the merge file is
    // complete: the merge folder, to be shown.
    std::function<void(const std::string& mergeFolder)> mergeCompleted;
    // One problem of one file, as a line that names the file. Reported once per file and
    // cause; the run goes on with the next file. A problem of the task itself (a pattern that
    // does not compile, a file to insert that cannot be read) is reported once, before any file
    // is read, and then no file is read.
    std::function<void(const std::string& message)> problem;
    // Once each listed file is done (also a missing one, or the one in hand when the run
    // stopped), in list order.
    std::function<void(const FileReport& report)> fileDone;
};

// The callbacks are called on the thread that runs RunTaskFiles, one at a time.

struct RunSummary {
    int files = 0;    // paths of the list taken (the file counter at the end); when stopped,
                      // the files finished before the stop
    int problems = 0; // problems reported
    bool stopped = false; // RunOptions::stop was set before the list was done
    std::string taskProblem; // the problem of the task itself, when no file was read for it
    // Results completed after the last file: a merge whose last file did not complete it.
    std::vector<OutputFile> finalOutputs;
};

// Runs the task. `fileCount` is the task's file count (the window: the task node's number of
// children; the runner: the number of paths in the list); it decides when the merge is complete.
// Inputs are never changed: every result is written as an unfinished file that replaces its
// destination only when complete, and a result whose destination is one of the listed inputs is
// reported and not written.
RunSummary RunTaskFiles(const TaskSettings& settings, const TaskFileList& files,
                        const std::string& dataFolder, int fileCount, const RunOptions& options,
                        const RunCallbacks& callbacks);

// Puts the pieces that the `shardCount` shards of a merge run wrote together, in shard order,
// into the merge file, removes them and reports the completed merge. Nothing is written, and
// the problem is reported, when a piece is missing (its shard did not finish); nothing is done
// when the task does not merge or its list is empty (then no shard merged anything).
RunSummary JoinMergeShards(const TaskSettings& settings, const TaskFileList& files,
                           const std::string& dataFolder, int shardCount, const RunCallbacks& callbacks);

// Reads a task's settings file and file list. False, with a message naming the file, when either
// cannot be read or the settings file holds fewer than 31 lines (such as the empty file a
// cancelled edit leaves); nothing may be run then.
bool LoadTask(const std::string& settingsPath, const std::string& listPath, TaskSettings& settings,
              TaskFileList& files, std::string& error);

} // namespace qm
