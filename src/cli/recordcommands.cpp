// SPDX-License-Identifier: MIT
#include "cli/recordcommands.h"

#include "engine/runrecord.h"

#include <cstdio>

namespace qm {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitProblems = 1;
constexpr int kExitUnreadable = 2;

bool readRecord(const std::string& path, RunRecord& record)
{
    std::string error;
    if (ReadRunRecord(path, record, error))
        return true;
    std::fprintf(stderr, "quillmere-run: %s\n", error.c_str());
    return false;
}

} // namespace

int ListRunsCommand(const std::string& dataFolder, const std::string& task)
{
    int status = kExitDone;
    for (const std::string& path : ListRunRecords(dataFolder, task)) {
        RunRecord record;
        std::string error;
        if (!ReadRunRecord(path, record, error)) {
            std::fprintf(stderr, "quillmere-run: %s\n", error.c_str());
            status = kExitProblems;
            continue;
        }
        std::printf("%s\t%d files\t%d problems\t%zu results%s\t%s\n", record.started.c_str(), record.files,
                    record.problems, record.outputs.size(), record.stopped ? "\tstopped" : "", path.c_str());
    }
    return status;
}

int VerifyRunCommand(const std::string& recordPath)
{
    RunRecord record;
    if (!readRecord(recordPath, record))
        return kExitUnreadable;
    int changed = 0;
    for (const VerifyLine& line : VerifyRun(record)) {
        if (line.state == FileState::Same)
            continue;
        ++changed;
        std::printf("%s %s: %s\n", line.isInput ? "input" : "result", FileStateName(line.state), line.path.c_str());
    }
    std::printf("%zu inputs and %zu results recorded, %d no longer as recorded\n", record.inputs.size(),
                record.outputs.size(), changed);
    return changed == 0 ? kExitDone : kExitProblems;
}

int RemoveOutputsCommand(const std::string& recordPath)
{
    RunRecord record;
    if (!readRecord(recordPath, record))
        return kExitUnreadable;
    const RemoveResult result = RemoveRunOutputs(record);
    for (const std::string& path : result.removed)
        std::printf("removed: %s\n", path.c_str());
    for (const std::string& folder : result.foldersRemoved)
        std::printf("removed folder: %s\n", folder.c_str());
    for (const VerifyLine& kept : result.kept)
        std::printf("kept, %s: %s\n", kept.isInput ? "it is one of the inputs" : FileStateName(kept.state),
                    kept.path.c_str());
    for (const std::string& problem : result.problems)
        std::fprintf(stderr, "quillmere-run: %s\n", problem.c_str());
    return result.kept.empty() && result.problems.empty() ? kExitDone : kExitProblems;
}

} // namespace qm
