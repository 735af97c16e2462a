// SPDX-License-Identifier: MIT
// The record every run leaves in the data folder (DATA/runs/<task>/<time>.json): the settings as
// run, the line-end and encoding choices, each input with its size, time and checksum, each
// result with its size and checksum, and the folders the run made. From it a run's results can
// be verified, removed (only those that are still as the run left them) and made again for the
// inputs that changed since.
#pragma once

#include "engine/outputsink.h"
#include "engine/run.h"
#include "taskdef/tasksettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

struct RecordedInput {
    std::string path;
    bool present = false; // false: it could not be looked at when the run began
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0; // modification time, nanoseconds since 1970
    std::string checksum;     // XXH3-64 in hex; empty when it could not be read
};

struct RecordedOutput {
    std::string path;
    std::uint64_t size = 0;
    std::string checksum;
};

struct RunRecord {
    static constexpr int kVersion = 1;

    std::string task;
    std::string started; // UTC, "2026-12-18T22:15:40.123456Z"
    TaskSettings settings;
    std::string lineEnds; // "auto", "crlf" or "lf"
    std::string encoding; // "UTF-8" or the task's encoding
    bool stopped = false;
    int files = 0;
    int problems = 0;
    std::vector<RecordedInput> inputs; // each listed path once, in list order
    std::vector<RecordedOutput> outputs;
    std::vector<std::string> folders; // folders the run created
};

// XXH3-64 of the file's bytes in 16 hex digits. False with `error` naming the file.
bool FileChecksum(const std::string& path, std::string& checksum, std::uint64_t* size, std::string& error);

std::string FormatRunRecord(const RunRecord& record);
// Strict: a record of another version, one cut short or damaged anywhere is refused, with a
// message saying why, and `record` is then left as it was.
bool ParseRunRecord(std::string_view text, RunRecord& record, std::string& error);
bool ReadRunRecord(const std::string& path, RunRecord& record, std::string& error);

// The folder of the task's records below the data folder.
std::string RunRecordFolder(const std::string& dataFolder, const std::string& task);
// The task's records, oldest first (their names sort by time).
std::vector<std::string> ListRunRecords(const std::string& dataFolder, const std::string& task);
class RunRecorder;
// Writes the record atomically as a new file of the task's folder (made when missing); `path`
// receives its name. With `results` the record lists the recorder's results instead of
// `record.outputs`.
bool WriteRunRecord(const std::string& dataFolder, const RunRecord& record, std::string& path, std::string& error,
                    RunRecorder* results = nullptr);

// The inputs as they are now: size, time and checksum.
RecordedInput LookAtInput(const std::string& path, bool checksum = true);

// Each listed path once, in list order, as it is now. Without `checksums` the checksums are
// left empty (a recorded run takes them as it reads).
std::vector<RecordedInput> LookAtInputs(const TaskFileList& files, bool checksums = true);

// The time now in the form of RunRecord::started.
std::string RecordTimeNow();
// The record of a finished (or stopped) run: `inputs` as LookAtInputs saw them before it, the
// results and folders the recorder was told of.
RunRecord RecordOfRun(const std::string& task, const std::string& started, const TaskSettings& settings,
                      const RunOptions& options, const RunSummary& summary, std::vector<RecordedInput> inputs,
                      RunRecorder& recorder);

// The sink that a recorded run writes through: results are written as ever, and the sink is
// told of each finished one and each folder made.
//
// The results are listed in the run's order: file by file in list order (as one file after
// another takes them), each file's in the order they were completed, so that the list is the
// same whatever order the threads finished in. Those of the file next in order go to the list
// at once; a file finished ahead of its turn waits with its own results only. The list itself
// waits in an unnamed scratch file a block at a time, so that a divide into hundreds of
// thousands of parts holds little more than a key of each result's path in memory (a result
// made again by a later file of the run is listed once, as it stands last).
class RunRecorder final : public OutputSink {
public:
    // The list waits in `spoolFolder` (the temporary-files folder when empty; in memory when no
    // file can be made there), `block` bytes at a time.
    explicit RunRecorder(std::string spoolFolder = {}, std::size_t block = std::size_t(256) << 10);
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    bool writesFiles() const override { return true; }
    std::unique_ptr<Output> create(const std::string&) override { return nullptr; }
    void folder(const std::string& path) override;
    void written(const std::string& path, std::uint64_t size, std::string_view checksum) override;
    void inputRead(int index, std::uint64_t size, std::uint64_t checksum) override;
    void inputOpened(int index, std::uint64_t size, std::int64_t mtimeNs) override;
    void fileBegun(int index) override;
    void fileEnded() override;
    void nextInOrder(int index) override;

    // The results in their order, each path once, with size and checksum as written (a result
    // whose writer could not follow every byte is read for its checksum when it is complete;
    // one that cannot be read is left out). Read back from the list: for records of small runs.
    std::vector<RecordedOutput> outputs();
    // The list as a record's "outputs" array holds it between its brackets (empty, or each
    // result on a line of its own, led by a line end), handed to `write` a block at a time;
    // false when `write` failed or the list could not be kept, with `error` saying why.
    bool writeOutputs(const std::function<bool(std::string_view)>& write, std::string& error);
    std::vector<std::string> folders() const;
    // Each path of the run's list once, in list order, as the run first opened it (size and
    // time), with its checksum when the run read it through in that many bytes; one the run did
    // not open is looked at now. Other checksums are left empty.
    std::vector<RecordedInput> inputsAsOpened(const TaskFileList& files) const;

private:
    struct Waiting;
    class Keys;
    // A listed input as the run saw it, by list position.
    struct Input {
        bool opened = false;
        bool read = false; // read through
        std::uint64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::uint64_t readSize = 0;
        std::uint64_t checksum = 0;
    };
    Input& inputAt(int index);

    static thread_local Waiting t_batch;

    void handOn(Waiting& batch);
    void list(std::string_view entry, std::uint64_t key, int file);
    void listWaiting(Waiting& waiting);
    void listAllWaiting();
    void spillWhenFull(std::unique_lock<std::mutex>& lock);
    bool readList(const std::function<bool(std::string_view)>& text, std::string& error);
    bool forEachListed(const std::function<bool(std::string_view)>& entry, std::string& error);

    mutable std::mutex m_mutex;
    const std::string m_spoolFolder;
    const std::size_t m_block;
    bool m_inMemory = false; // no scratch file could be made: the list stays in m_text
    std::string m_text;      // the list after what the scratch file holds
    // The scratch file's, under its own lock (taken with m_mutex held, never the other way).
    std::mutex m_spoolMutex;
    int m_spool = -1;            // the scratch file, once the list outgrew a block
    int m_spoolErrno = 0;        // writing the scratch file failed: the list is incomplete
    std::uint64_t m_spooled = 0; // bytes of the list in the scratch file
    std::string m_spare;         // the buffer of the block last written
    std::size_t m_listed = 0;
    int m_next = -1; // the file whose results are listed as they come
    std::vector<Waiting> m_waiting;
    std::unique_ptr<Keys> m_keys; // of every path listed
    std::set<std::string, std::less<>> m_repeated; // quoted paths whose key was listed before
    // The folders a file of the run made (by the key of their quoted path up to its last slash),
    // with that file: its results there are not keyed, since only a file that lists results
    // there too can make one again, and that makes the folder shared. A divide into fresh part
    // folders then keeps nothing for each part.
    std::unordered_map<std::uint64_t, std::pair<std::string, int>> m_ownFolders;
    std::set<std::string, std::less<>> m_sharedFolders; // ... where another file listed results too

    std::set<std::string> m_folderSet;
    std::vector<std::string> m_folders;
    std::vector<Input> m_inputs;
};

// What became of one recorded result or input.
enum class FileState { Same, Changed, Missing, Link };
const char* FileStateName(FileState state);

struct VerifyLine {
    std::string path;
    bool isInput = false;
    FileState state = FileState::Same;
};

// Every input and output of the record against the disk.
std::vector<VerifyLine> VerifyRun(const RunRecord& record);

struct RemoveResult {
    std::vector<std::string> removed;
    std::vector<VerifyLine> kept; // changed, moved away or replaced by a link since
    std::vector<std::string> foldersRemoved;
    std::vector<std::string> problems;
};

// Deletes the outputs that still match their checksums, never one that is also an input of the
// record, then the folders the run made when they are left empty.
RemoveResult RemoveRunOutputs(const RunRecord& record);

// The listed paths to run again, each against the newest of `records` (newest first) that holds
// it: those in none, those whose size, time or checksum differ from it, and those with a result
// it recorded that is missing now. A merge takes every path when any one is to run again,
// since its file holds them all.
TaskFileList ChangedInputs(const std::vector<RunRecord>& records, const TaskFileList& files, bool merges);

// --- what the runner's commands and the window's Runs share ---------------------------------

// Runs the task as RunTaskFiles does, leaving its record (`options.sink` is the recorder's):
// the inputs looked at before, the record written atomically after, also when the run was
// stopped. A record that cannot be written counts as one more problem, with `error` saying why;
// `recordPath` receives the record's name.
RunSummary RecordedRun(const std::string& task, const TaskSettings& settings, const TaskFileList& files,
                       const std::string& dataFolder, int fileCount, RunOptions options, const RunCallbacks& callbacks,
                       std::string& recordPath, std::string& error);

// The task's records, newest first. False with `error` at the first one that cannot be read.
bool ReadTaskRecords(const std::string& dataFolder, const std::string& task, std::vector<RunRecord>& records,
                     std::string& error);

// The inputs of `files` to run again (ChangedInputs against the task's records, a merge taking
// all). False with `error` when a record cannot be read; `hadRecords` false when the task has
// none (then every file is to run).
bool InputsToRunAgain(const std::string& dataFolder, const std::string& task, const TaskSettings& settings,
                      const TaskFileList& files, TaskFileList& again, bool& hadRecords, std::string& error);

// The lines the runner prints for --runs (one record), --verify and --remove-outputs.
std::string RunListLine(const RunRecord& record, const std::string& path);
// Each input and result no longer as recorded, then the count line; `changed` receives how
// many there are.
std::vector<std::string> VerifyReport(const RunRecord& record, int& changed);
// What was removed and kept; the problems are not among them.
std::vector<std::string> RemoveReport(const RemoveResult& result);

} // namespace qm
